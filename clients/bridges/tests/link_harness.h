// The built orvanta-browser-link as a browser starts it, and a scripted server endpoint on the
// test's own thread, both driven by the test's event loop (testsupport::waitUntil).
#pragma once

#include "common/ipc_framing.h"
#include "common/ipc_records.h"
#include "common/paths.h"
#include "tests/support/program_runner.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace linktest {

// Both parts are built with explicit lengths, so a zero byte in the header or the body does not
// cut the frame short. A short body such as "{}" has zero bytes in its length.
inline QByteArray nativeFrame(std::string_view body) {
  const auto header = ipc::encodeFrameLength(std::uint32_t(body.size()));
  return QByteArray(header.data(), qsizetype(header.size())) + QByteArray(body.data(), qsizetype(body.size()));
}

// The link's frames on standard output, cut from the bytes seen so far.
inline std::vector<std::string> nativeFrames(const QByteArray &bytes) {
  // Starts at the first byte on every call and keeps no state. With a frame holding "{}" and three
  // bytes of the next, it returns one frame: at moves to 6, and three bytes are too few for a
  // length.
  std::vector<std::string> frames;
  qsizetype at = 0;
  while (bytes.size() - at >= 4) {
    const std::uint32_t length = ipc::decodeFrameLength(bytes.constData() + at);
    // A body still on its way is left out, not returned in part. It shows up in a later call, once
    // the caller passes more bytes.
    if (bytes.size() - at - 4 < qsizetype(length))
      break;
    frames.emplace_back(bytes.constData() + at + 4, length);
    at += 4 + qsizetype(length);
  }
  return frames;
}

// Both output streams are gathered from the start and never cleared, so a wait also succeeds on
// something that arrived before it was called.
class LinkProcess {
public:
  explicit LinkProcess(const QProcessEnvironment &environment) {
    // Has to come before start(), as a running process keeps the environment it was given.
    m_process.setProcessEnvironment(environment);
    // Chromium browsers pass the calling extension's origin as the first argument of a native
    // messaging host.
    m_process.start(testsupport::programPath(QStringLiteral("orvanta-browser-link")),
                    {QStringLiteral("chrome-extension://test/")});
    m_started = m_process.waitForStarted();
  }
  ~LinkProcess() {
    // A test that stops early may leave the link running. It is killed and waited for here, so
    // that it does not outlive the test.
    if (m_process.state() != QProcess::NotRunning) {
      m_process.kill();
      m_process.waitForFinished();
    }
  }

  bool started() const { return m_started; }
  // QProcess queues the bytes and writes them as the event loop runs, so a write should be
  // followed by one of the waits.
  void write(const QByteArray &bytes) { m_process.write(bytes); }
  void writeFrame(std::string_view body) { write(nativeFrame(body)); }
  // The channel closes once the queued bytes are written, so frames written just before still
  // arrive.
  void closeInput() { m_process.closeWriteChannel(); }

  const QByteArray &output() {
    // Reading empties QProcess's own buffer, so each piece has to be appended or it would be lost
    // to the next call.
    m_output += m_process.readAllStandardOutput();
    return m_output;
  }
  std::vector<std::string> frames() { return nativeFrames(output()); }
  const QByteArray &errors() {
    m_errors += m_process.readAllStandardError();
    return m_errors;
  }
  std::vector<std::string> errorLines() {
    std::vector<std::string> lines;
    for (const QByteArray &line : errors().split('\n'))
      lines.push_back(line.toStdString());
    // Text ending in a line feed splits into one empty part too many: "a\n" gives "a" and "". No
    // output at all also gives one empty part, and so no lines. Only one part is dropped, so a
    // blank line before the end stays.
    if (!lines.empty() && lines.back().empty())
      lines.pop_back();
    return lines;
  }

  bool waitForError(const QByteArray &text) {
    return testsupport::waitUntil([&] { return errors().contains(text); }, std::chrono::seconds(30));
  }
  // Succeeds with more frames than asked for as well; a test that needs an exact number has to
  // compare frames() itself.
  bool waitForFrames(std::size_t count) {
    return testsupport::waitUntil([&] { return frames().size() >= count; }, std::chrono::seconds(30));
  }
  // The exit status; -1 when it had not ended after 30 s or a signal ended it.
  int waitForExit() {
    if (!testsupport::waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, std::chrono::seconds(30)))
      return -1;
    output();
    errors();
    // QProcess's exit code means something only after a normal exit.
    return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
  }
  bool running() const { return m_process.state() != QProcess::NotRunning; }

private:
  QProcess m_process;
  bool m_started = false;
  QByteArray m_output;
  QByteArray m_errors;
};

// A server endpoint at the address of the current environment's endpoint (a TempProfile must be
// alive first), speaking common's framing. It keeps every message a client sends, answers with
// what `script` returns for it, and sends what the test tells it to.
class FakeEndpoint {
public:
  // Whole messages to send back for one received message.
  using Script = std::function<std::vector<std::string>(const ipc::RpcMessage &envelope, std::string_view raw)>;

  explicit FakeEndpoint(Script script = {}) : m_script(std::move(script)) {
    const QString address = QString::fromStdString(core::localEndpointAddress(core::serverPipeName()));
    const QString folder = QFileInfo(address).absolutePath();
    // The folder has to exist before listen() can create a socket in it. Its permissions are set
    // separately, because mkpath leaves an existing folder as it was.
    QDir().mkpath(folder);
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A socket file left by a server that did not close properly would make listen() fail.
    QLocalServer::removeServer(address);
    m_listening = m_server.listen(address);
    QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] { accept(); });
  }

  bool listening() const { return m_listening; }
  int connections() const { return m_connections; }
  const std::vector<std::string> &received() const { return m_received; }
  // False before the first client as well, since a client has to have come before it can be gone.
  bool clientGone() const { return m_client && m_client->state() == QLocalSocket::UnconnectedState; }

  // The last socket is kept after it disconnects, so this returns at once when a client has ever
  // connected.
  bool waitForClient() {
    return testsupport::waitUntil([&] { return m_client != nullptr; }, std::chrono::seconds(30));
  }
  bool waitForMessages(std::size_t count) {
    return testsupport::waitUntil([&] { return m_received.size() >= count; }, std::chrono::seconds(30));
  }
  void send(std::string_view message) { sendBytes(ipc::encodeFrame(message)); }
  // Sends bytes without framing, so a test can split a frame or send a broken one. A client must
  // have connected first, as m_client is used unchecked; the same holds for send(), closeClient()
  // and holdBack().
  void sendBytes(std::string_view bytes) {
    m_client->write(bytes.data(), qint64(bytes.size()));
    m_client->flush();
  }
  void closeClient() { m_client->disconnectFromServer(); }
  // Stops reading what the client sends (beyond a few bytes), as a busy server would, or goes on.
  void holdBack(bool hold) {
    // Set before the read below, which would otherwise return at once. The small buffer makes the
    // socket stop taking bytes, so the client's writes back up; 0 lifts the limit. Bytes already
    // buffered may bring no further readyRead, so they are read directly.
    m_holding = hold;
    m_client->setReadBufferSize(hold ? 4096 : 0);
    if (!hold)
      read(*m_client);
  }

  // Method and params go in unescaped, so they must already be valid JSON text. Without params the
  // member is left out, not written as null: method "m" with id 3 gives
  // {"jsonrpc":"2.0","method":"m","id":3}.
  static std::string request(std::string_view method, std::int32_t id, std::optional<std::string_view> params) {
    std::string text = R"({"jsonrpc":"2.0","method":")" + std::string(method) + R"(","id":)" + std::to_string(id);
    if (params)
      text += R"(,"params":)" + std::string(*params);
    return text + "}";
  }
  static std::string result(std::int32_t id, std::string_view resultJson = "null") {
    return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":)" + std::string(resultJson) + "}";
  }

private:
  void accept() {
    // One signal may stand for several waiting connections. The newest replaces the one before,
    // whose socket is deleted.
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
      ++m_connections;
      m_client.reset(socket);
      // Half a frame from the previous client would otherwise be taken as the start of the new
      // one's first message. The received messages are kept across clients.
      m_reader.reset();
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { read(*socket); });
    }
  }
  void read(QLocalSocket &socket) {
    if (m_holding)
      return;
    const QByteArray bytes = socket.readAll();
    m_reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    // One read may bring several messages or part of one. The loop ends when no whole frame is
    // left, and also when the reader reports an error.
    for (;;) {
      auto next = m_reader.next();
      if (!next || !*next)
        return;
      const std::string raw(**next);
      // Recorded before the envelope is read, so a message that is no valid JSON still counts for
      // waitForMessages(); it just gets no scripted reply.
      m_received.push_back(raw);
      ipc::RpcMessage envelope;
      if (m_script && !ipc::read(envelope, raw))
        for (const std::string &reply : m_script(envelope, raw))
          send(reply);
    }
  }

  Script m_script;
  QLocalServer m_server;
  bool m_listening = false;
  bool m_holding = false;
  int m_connections = 0;
  // Declared after m_server so that it is destroyed first. The socket is also a child of the
  // server, which would otherwise delete it before this pointer does.
  std::unique_ptr<QLocalSocket> m_client;
  ipc::FrameReader m_reader;
  std::vector<std::string> m_received;
};

} // namespace linktest
