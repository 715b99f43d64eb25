/*
 * Runs a local socket server on its own Qt thread, without an event loop: short blocking waits
 * alternate with checks of a stop flag. Bytes from the client pass through a frame reader, and
 * each complete message is recorded, given to the script and answered in the order the script
 * lists. The constructor returns only when the attempt to listen is decided, and the destructor
 * waits for the thread to end.
 */
#include "tests/support/fake_ipc_server.h"

#include "common/ipc_framing.h"
#include "common/ipc_records.h"
#include "common/paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QThread>

#include <cstring>
#include <future>
#include <memory>

namespace testsupport {

namespace {

// Escapes quotes, backslashes and newlines, and copies every other byte unchanged, so UTF-8 text
// passes through.
std::string quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (c == '\n') {
      out += "\\n";
    } else {
      out += c;
    }
  }
  return out + '"';
}

void writeFrame(QLocalSocket &socket, std::string_view message) {
  const std::string frame = ipc::encodeFrame(message);
  socket.write(frame.data(), qint64(frame.size()));
  // No event loop runs on this thread to flush the socket, so the write is pushed out here,
  // waiting at most five seconds.
  socket.waitForBytesWritten(5000);
}

} // namespace

FakeIpcServer::FakeIpcServer(Script script) : m_script(std::move(script)) {
  std::promise<bool> ready;
  auto started = ready.get_future();
  // `ready` lives on the constructor's stack, so serve() must not touch it after setting its
  // value.
  m_thread.reset(QThread::create([this, &ready] { serve(&ready); }));
  m_thread->start();
  m_listening = started.get();
}

FakeIpcServer::~FakeIpcServer() {
  m_stop = true;
  m_thread->wait();
}

std::vector<FakeIpcServer::Message> FakeIpcServer::received() const {
  std::lock_guard lock(m_mutex);
  return m_received;
}

void FakeIpcServer::serve(std::promise<bool> *ready) {
  const QString address = QString::fromStdString(core::localEndpointAddress(core::serverPipeName()));
  const QString folder = QFileInfo(address).absolutePath();
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  // Clears a socket file left by an earlier server, which would make listen() fail.
  QLocalServer::removeServer(address);
  QLocalServer server;
  const bool ok = server.listen(address);
  ready->set_value(ok);
  if (!ok)
    return;

  while (!m_stop) {
    // The 20 ms limit here and on reads bounds how long the idle thread takes to notice m_stop.
    if (!server.waitForNewConnection(20))
      continue;
    std::unique_ptr<QLocalSocket> socket(server.nextPendingConnection());
    if (!socket)
      continue;
    ++m_connections;
    ipc::FrameReader reader;
    bool open = true;
    while (open && !m_stop) {
      // Bytes still buffered after a disconnect are processed first, so a client may send and
      // leave at once.
      if (socket->state() != QLocalSocket::ConnectedState && socket->bytesAvailable() == 0)
        break;
      socket->waitForReadyRead(20);
      const QByteArray bytes = socket->readAll();
      reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
      for (;;) {
        auto next = reader.next();
        // An empty optional means the frame is incomplete and more bytes are needed; an error from
        // the reader ends the connection.
        if (!next || !*next) {
          open = open && next.has_value();
          break;
        }
        Message message;
        message.raw = std::string(**next);
        if (auto envelope = ipc::fromJson<ipc::RpcMessage>(message.raw)) {
          message.method = envelope->method.value_or("");
          message.id = envelope->id;
          message.params = std::string(envelope->params);
        }
        {
          // Stored before the script runs, and the lock is released by then, so a script may
          // itself call received().
          std::lock_guard lock(m_mutex);
          m_received.push_back(message);
        }
        const Answer answer = m_script ? m_script(message) : Answer{};
        for (const auto &reply : answer.messages)
          writeFrame(*socket, reply);
        if (answer.close) {
          socket->disconnectFromServer();
          open = false;
          break;
        }
      }
    }
    socket->abort();
  }
}

// `resultJson` is inserted unquoted and must already be valid JSON: id 3 with "null" gives
// {"id":3,"jsonrpc":"2.0","result":null}.
std::string FakeIpcServer::result(std::int32_t id, std::string_view resultJson) {
  return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":)" + std::string(resultJson) + "}";
}

std::string FakeIpcServer::error(std::int32_t id, std::string_view text) {
  return R"({"jsonrpc":"2.0","method":"","id":)" + std::to_string(id) + R"(,"error":)" + quoted(text) + "}";
}

std::string FakeIpcServer::notification(std::string_view method, std::string_view paramsJson) {
  return R"({"jsonrpc":"2.0","method":)" + quoted(method) + R"(,"params":)" + std::string(paramsJson) + "}";
}

FakeIpcServer::Script replyTo(std::string method, std::string resultJson) {
  return [method = std::move(method), resultJson = std::move(resultJson)](const FakeIpcServer::Message &message) {
    FakeIpcServer::Answer answer;
    // A message without an id is a notification, which expects no reply.
    if (!message.id)
      return answer;
    answer.messages.push_back(message.method == method ? FakeIpcServer::result(*message.id, resultJson)
                                                       : FakeIpcServer::error(*message.id, "Unknown method"));
    return answer;
  };
}

} // namespace testsupport
