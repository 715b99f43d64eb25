// A bare client of the IPC endpoint for tests: writes whatever bytes it is given and collects
// what the server sends, both as raw bytes and cut into frames. It also plays the browser link:
// it reads the server's requests and answers them when the test says, late, or never. Runs on
// the test's thread; every wait spins the event loop, so the server in the same process gets to
// work.
#pragma once

#include "common/ipc_framing.h"
#include "common/ipc_records.h"

#include <QFuture>
#include <QLocalSocket>
#include <QTest>

#include <chrono>
#include <cstdint>
#include <expected>
#include <format>
#include <optional>
#include <string>
#include <string_view>

namespace ipctest {

// Generous: the waits end as soon as their condition holds.
inline constexpr int kWaitMs = 10000;

// The endpoint name of the tests' own servers.
inline const std::string kName = "orvanta-test";

inline const std::string kPing = R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})";

// A frame read, or a marker for none.
inline std::string text(const std::optional<std::string> &frame) { return frame ? *frame : "<no frame>"; }

// The error reply the server sends for request `id`: its words, and why as a code.
inline std::string errorReply(int id, std::string_view error, ipc_gen::IpcErrorCode code = ipc_gen::IpcErrorCode::Failed) {
  return std::format(R"({{"jsonrpc":"2.0","method":"","id":{},"error":{{"code":{},"message":"{}"}}}})", id,
                     std::int32_t(code), error);
}

// How a request's future ended, without ever blocking on it: its error text, "<ok>", or a
// marker for a future that has not finished or has no result.
template <class T> std::string outcome(const QFuture<std::expected<T, std::string>> &future) {
  if (!future.isFinished())
    return "<unfinished>";
  if (future.isCanceled() || future.resultCount() == 0)
    return "<no result>";
  const auto result = future.result();
  return result ? std::string("<ok>") : result.error();
}

template <class T> std::string outcome(const QFuture<ipc_gen::Outcome<T>> &future) {
  if (!future.isFinished())
    return "<unfinished>";
  if (future.isCanceled() || future.resultCount() == 0)
    return "<no result>";
  const auto result = future.result();
  return result ? std::string("<ok>") : result.error().message;
}

// The same, with the failure's kind before its words: "not found: Unknown ...".
template <class T> std::string kindAndOutcome(const QFuture<ipc_gen::Outcome<T>> &future) {
  if (future.isFinished() && !future.isCanceled() && future.resultCount() > 0 && !future.result())
    return std::string(ipc_gen::ipcErrorWords(future.result().error().code)) + ": " + outcome(future);
  return outcome(future);
}

class RawClient {
public:
  explicit RawClient(const QString &address) {
    QObject::connect(&m_socket, &QLocalSocket::readyRead, [this] { pull(); });
    m_socket.connectToServer(address);
    m_socket.waitForConnected(kWaitMs);
  }

  bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }
  QLocalSocket &socket() { return m_socket; }

  void send(QByteArrayView bytes) {
    m_socket.write(bytes.data(), bytes.size());
    m_socket.flush();
  }
  void sendMessage(std::string_view json) {
    const std::string frame = ipc::encodeFrame(json);
    send(QByteArrayView(frame.data(), qsizetype(frame.size())));
  }

  // The next whole frame's body, or nothing when none comes in time or the server closes.
  std::optional<std::string> nextFrame(std::chrono::milliseconds wait = std::chrono::milliseconds(kWaitMs)) {
    std::optional<std::string> body;
    const auto take = [&] {
      auto next = m_reader.next();
      if (next && *next)
        body = std::string(**next);
      return body.has_value();
    };
    (void)QTest::qWaitFor([&] { return take() || !isConnected(); }, int(wait.count()));
    if (!body && !isConnected()) {
      pull(); // bytes that came just before the close
      take();
    }
    return body;
  }

  // Waits until at least `count` bytes have arrived in all; returns everything received.
  QByteArray waitForBytes(qsizetype count) {
    (void)QTest::qWaitFor([&] { return m_received.size() >= count; }, kWaitMs);
    return m_received;
  }

  // A request of the server's, as read off the wire.
  struct Request {
    std::int32_t id = 0;
    std::string method;
    std::string params; // raw JSON
    std::string frame;  // the whole message
  };

  // The next frame read as a request, or nothing when none comes or the frame is no request.
  std::optional<Request> nextRequest() {
    const std::optional<std::string> frame = nextFrame();
    if (!frame)
      return std::nullopt;
    const auto message = ipc_gen::fromJson<ipc_gen::RpcMessage>(*frame);
    if (!message || !message->id || !message->method || message->method->empty())
      return std::nullopt;
    return Request{*message->id, *message->method, std::string(message->params), *frame};
  }

  // Answers a request of the server's with a result (raw JSON) or an error text.
  void reply(std::int32_t id, std::string_view resultJson) {
    sendMessage(std::format(R"({{"id":{},"jsonrpc":"2.0","result":{}}})", id, resultJson));
  }
  // `error` is written as is: no quote or backslash in it.
  void replyError(std::int32_t id, std::string_view error) {
    sendMessage(std::format(R"({{"jsonrpc":"2.0","method":"","id":{},"error":"{}"}})", id, error));
  }

  // Calls a method of the server and returns its reply's frame.
  std::optional<std::string> call(std::string_view method, std::string_view paramsJson, std::int32_t id) {
    sendMessage(std::format(R"({{"jsonrpc":"2.0","method":"{}","id":{},"params":{}}})", method, id, paramsJson));
    return nextFrame();
  }

  void disconnect() { m_socket.disconnectFromServer(); }

  bool waitForDisconnected() {
    return QTest::qWaitFor([&] { return !isConnected(); }, kWaitMs);
  }

private:
  void pull() {
    const QByteArray bytes = m_socket.readAll();
    m_received += bytes;
    m_reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
  }

  QLocalSocket m_socket;
  ipc::FrameReader m_reader;
  QByteArray m_received;
};

} // namespace ipctest
