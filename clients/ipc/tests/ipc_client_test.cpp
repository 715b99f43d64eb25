// The blocking client against a scripted server: a QLocalServer on the endpoint that the real
// server uses, served by this thread's event loop, while the client runs on a thread of its own
// as in a client program.
#include "clients/ipc/ipc_client.h"
#include "common/ipc_framing.h"

#include "common/paths.h"
#include "tests/support/temp_profile.h"
#include "win32/simulated_desktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QTimer>

#include <gtest/gtest.h>

#ifndef _WIN32
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#endif

#include <atomic>
#include <cstring>
#include <format>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using namespace std::string_literals;

constexpr const char *kUser = "alice";

std::string frame(std::string_view message) {
  const auto header = ipc::encodeFrameLength(std::uint32_t(message.size()));
  return std::string(header.data(), header.size()) + std::string(message);
}

// A server that cuts what each client sends into messages and answers through a script.
class FakeServer {
public:
  // Called for every message received, with the connection it came on.
  std::function<void(QLocalSocket *, const std::string &)> onMessage;
  // Called when a client connects.
  std::function<void(QLocalSocket *)> onConnection;

  std::vector<std::string> received;
  int connections = 0;
  int closed = 0; // connections that have ended, everything they sent read

  bool listen(const std::string &address) {
    QObject::connect(&m_server, &QLocalServer::newConnection, [this] { accept(); });
    return m_server.listen(QString::fromStdString(address));
  }

  // Closes every connection: a client blocked in a read comes back.
  void abortAll() {
    for (auto &[socket, reader] : m_readers)
      socket->abort();
  }

  static void write(QLocalSocket *socket, std::string_view bytes) {
    socket->write(bytes.data(), qint64(bytes.size()));
    socket->flush();
  }
  static void writeFrame(QLocalSocket *socket, std::string_view message) { write(socket, frame(message)); }

private:
  void accept() {
    while (QLocalSocket *socket = m_server.nextPendingConnection()) {
      ++connections;
      m_readers[socket];
      QObject::connect(socket, &QLocalSocket::readyRead, socket, [this, socket] { read(socket); });
      QObject::connect(socket, &QLocalSocket::disconnected, socket, [this] { ++closed; });
      if (onConnection)
        onConnection(socket);
    }
  }

  void read(QLocalSocket *socket) {
    ipc::FrameReader &reader = m_readers[socket];
    const QByteArray bytes = socket->readAll();
    reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    while (auto message = reader.next()) {
      if (!*message)
        return;
      const std::string text(**message);
      received.push_back(text);
      if (onMessage)
        onMessage(socket, text);
    }
  }

  QLocalServer m_server;
  std::map<QLocalSocket *, ipc::FrameReader> m_readers;
};

class IpcClientTest : public ::testing::Test {
protected:
  void SetUp() override {
    win32sim::SimulatedDesktop::instance().setUserName(kUser);
    ASSERT_EQ(core::serverPipeName(), "orvanta-alice");
    address = core::localEndpointAddress(core::serverPipeName());
  }
  void TearDown() override { win32sim::SimulatedDesktop::instance().reset(); }

  // The endpoint's private folder, as the real server makes it, and the server listening in it.
  void startServer() {
    const QString folder = QFileInfo(QString::fromStdString(address)).absolutePath();
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    ASSERT_TRUE(server.listen(address));
  }

  // Runs `body` on a thread of its own while this thread serves the fake server, until the body
  // has returned and the server has seen `connections` more connections end. A client left
  // waiting for a reply that the script never sends is freed by closing its connection, and the
  // test fails; so does a body that throws (it cannot use ASSERT_*).
  template <class Body> auto runClient(Body body, int connections = 1) -> decltype(body()) {
    std::optional<decltype(body())> result;
    std::atomic<bool> done = false;
    const int closedBefore = server.closed;
    std::string failure;
    std::thread thread([&] {
      try {
        result.emplace(body());
      } catch (const std::exception &error) {
        failure = error.what();
      }
      done = true;
      QMetaObject::invokeMethod(QCoreApplication::instance(), [] {}, Qt::QueuedConnection); // wake the loop
    });
    bool stuck = false;
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [&] {
      stuck = true;
      server.abortAll();
    });
    guard.start(30000);
    while (!stuck && !(done && server.closed >= closedBefore + connections))
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    thread.join();
    EXPECT_FALSE(stuck) << "the client waited for a message that never came";
    EXPECT_EQ(failure, "") << "the client gave up";
    return result ? std::move(*result) : decltype(body())();
  }

  testsupport::TempProfile profile;
  std::string address;
  FakeServer server;
};

std::string pipePath() { return R"(\\.\pipe\orvanta-alice)"; }

// The error text of a result, or "<ok>".
template <class T> std::string errorOf(const ipc::Result<T> &result) { return result ? "<ok>" : result.error(); }
template <class T> std::string errorOf(const cli::CallResult<T> &result) { return result ? "<ok>" : result.error().message; }

TEST_F(IpcClientTest, ConnectingWithoutAServerFailsAtOnceWithFileNotFound) {
  auto client = cli::IpcClient::connect();
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().message, "Failed to connect to " + pipePath() + ": error 2");
}

#ifndef _WIN32
// A Unix socket bound at the endpoint's address, listening with the given queue length, or
// left behind unlistened when `backlog` is negative.
int bindEndpoint(const std::string &address, int backlog) {
  const QString folder = QFileInfo(QString::fromStdString(address)).absolutePath();
  QDir().mkpath(folder);
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un socketAddress{};
  socketAddress.sun_family = AF_UNIX;
  std::strncpy(socketAddress.sun_path, address.c_str(), sizeof(socketAddress.sun_path) - 1);
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&socketAddress), sizeof(socketAddress)) != 0)
    return -1;
  if (backlog >= 0 && ::listen(fd, backlog) != 0)
    return -1;
  return fd;
}

TEST_F(IpcClientTest, ASocketLeftBehindByAServerThatIsGoneIsFileNotFound) {
  const int stale = bindEndpoint(address, -1);
  ASSERT_GE(stale, 0);
  ::close(stale);
  auto client = cli::IpcClient::connect();
  ASSERT_FALSE(client);
  EXPECT_EQ(client.error().message, "Failed to connect to " + pipePath() + ": error 2");
}

TEST_F(IpcClientTest, APipeInAFolderOthersCanEnterIsRefused) {
  startServer();
  const QString folder = QFileInfo(QString::fromStdString(address)).absolutePath();
  for (const auto extra : {QFile::ExeGroup, QFile::ReadOther, QFile::WriteGroup}) {
    ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | extra));
    auto client = cli::IpcClient::connect();
    ASSERT_FALSE(client);
    EXPECT_EQ(client.error().message, "Failed to connect to " + pipePath() + ": error 5");
  }
  EXPECT_EQ(server.connections, 0);
}

TEST_F(IpcClientTest, ConnectingToAServerThatTakesNoMoreConnectionsIsPipeBusy) {
  // A listener that never accepts and queues a single connection.
  const int listener = bindEndpoint(address, 0);
  ASSERT_GE(listener, 0);

  auto first = cli::IpcClient::connect();
  ASSERT_TRUE(first) << first.error();
  auto second = cli::IpcClient::connect();
  ASSERT_FALSE(second);
  EXPECT_EQ(second.error().message, "Failed to connect to " + pipePath() + ": The server is busy (error 231)");
  EXPECT_EQ(second.error().code, ipc::IpcErrorCode::ServerBusy);
  ::close(listener);
}
#endif

TEST_F(IpcClientTest, PingIsOneRequestAndOneReplyWithIdsFromOnePerConnection) {
  startServer();
  server.onMessage = [](QLocalSocket *socket, const std::string &message) {
    const std::string id = message.substr(message.find(R"("id":)") + 5, 1);
    FakeServer::writeFrame(socket, R"({"id":)" + id + R"(,"jsonrpc":"2.0","result":{"version":"v0.1.0","pid":)" +
                                       id + "}}");
  };
  const auto pids = runClient([] {
    std::vector<std::int32_t> seen;
    for (int connection = 0; connection < 2; ++connection) {
      auto client = cli::IpcClient::connect();
      EXPECT_TRUE(client) << client.error();
      if (!client)
        break;
      for (int call = 0; call < 2; ++call) {
        auto pong = client->ping();
        EXPECT_TRUE(pong) << pong.error();
        if (pong) {
          EXPECT_EQ(pong->version, "v0.1.0");
          seen.push_back(pong->pid);
        }
      }
    }
    return seen;
  }, 2);
  EXPECT_EQ(pids, (std::vector<std::int32_t>{1, 2, 1, 2}));
  EXPECT_EQ(server.connections, 2);
  ASSERT_EQ(server.received.size(), 4u);
  EXPECT_EQ(server.received[0], R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
  EXPECT_EQ(server.received[2], R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
}

TEST_F(IpcClientTest, AMovedClientWorksOnTheSamePipe) {
  startServer();
  server.onMessage = [](QLocalSocket *socket, const std::string &) {
    FakeServer::writeFrame(socket, R"({"id":1,"result":{"open":true,"entrypoint":"core:search"}})");
  };
  const auto described = runClient([] {
    auto connected = cli::IpcClient::connect();
    if (!connected)
      return cli::CallResult<ipc::DescribeResponse>(std::unexpected(connected.error()));
    cli::IpcClient client = std::move(*connected);
    return client.describe();
  });
  ASSERT_TRUE(described) << described.error();
  EXPECT_TRUE(described->open);
  EXPECT_EQ(server.connections, 1);
}

TEST_F(IpcClientTest, FramesArriveHoweverTheServerSplitsItsWrites) {
  startServer();
  const std::vector<std::string> messages = {R"({"id":1,"result":{}})", "", std::string(70000, 'z'), "{}"};
  server.onConnection = [&](QLocalSocket *socket) {
    // The first frame byte by byte, the others merged into one write.
    for (const char byte : frame(messages[0]))
      FakeServer::write(socket, std::string_view(&byte, 1));
    FakeServer::write(socket, frame(messages[1]) + frame(messages[2]) + frame(messages[3]));
  };
  const auto got = runClient([&] {
    std::vector<std::string> read;
    auto client = cli::IpcClient::connect();
    if (!client)
      throw std::runtime_error(client.error());
    for (std::size_t i = 0; client && i < messages.size(); ++i) {
      auto message = client->readMessage();
      EXPECT_TRUE(message) << message.error();
      read.push_back(message.value_or("<error>"));
    }
    return read;
  });
  EXPECT_EQ(got, messages);
}

TEST_F(IpcClientTest, APipeEndingInsideAFrameIsAReadError) {
  startServer();
  struct Case {
    std::string bytes;
    std::string error;
  };
  const std::vector<Case> cases = {
      {"", "Failed to read response size"},
      {"\x05"s, "Failed to read response size"},
      {"\x05\x00"s, "Failed to read response size"},
      {"\x05\x00\x00"s, "Failed to read response size"},
      {"\x05\x00\x00\x00"s, "Failed to read response data"},
      {"\x05\x00\x00\x00{}"s, "Failed to read response data"},
  };
  std::size_t next = 0;
  server.onConnection = [&](QLocalSocket *socket) {
    FakeServer::write(socket, cases[next++].bytes);
    socket->disconnectFromServer();
  };
  for (const Case &c : cases) {
    const auto error = runClient([] {
      auto client = cli::IpcClient::connect();
      if (!client)
        throw std::runtime_error(client.error());
      return errorOf(client->readMessage());
    });
    EXPECT_EQ(error, c.error) << "after " << c.bytes.size() << " bytes";
  }
}

TEST_F(IpcClientTest, AnOversizedFrameIsRefusedUnreadAndEndsTheConnection) {
  startServer();
  const std::uint32_t length = ipc::kMaxFrameSize + 1;
  server.onConnection = [&](QLocalSocket *socket) {
    const auto header = ipc::encodeFrameLength(length);
    // Only the length: a client that tried to read the announced bytes would wait for ever.
    FakeServer::write(socket, std::string_view(header.data(), header.size()));
  };
  server.onMessage = [](QLocalSocket *socket, const std::string &) {
    FakeServer::writeFrame(socket, R"({"id":1,"result":{}})");
  };
  const auto errors = runClient([] {
    auto client = cli::IpcClient::connect();
    if (!client)
      throw std::runtime_error(client.error());
    std::vector<std::string> texts;
    texts.push_back(errorOf(client->readMessage()));
    texts.push_back(errorOf(client->readMessage()));
    auto pong = client->ping();
    texts.push_back(pong ? "<pong>" : pong.error().message);
    return texts;
  });
  const std::string refused = ipc::frameTooLargeError(length);
  EXPECT_EQ(errors, (std::vector<std::string>{refused, refused, refused}));
  EXPECT_TRUE(server.received.empty());
}

#ifndef _WIN32
// The resident size of this process, in bytes.
std::size_t residentBytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("VmRSS:"))
      return std::size_t(std::stoull(line.substr(6))) * 1024;
  return 0;
}

// Whether thread `tid` of this process is asleep (in a blocking call).
bool isAsleep(pid_t tid) {
  std::ifstream stat(std::format("/proc/self/task/{}/stat", tid));
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const auto close = text.rfind(')');
  return close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'S';
}

// A reply that announces the largest frame and sends a few bytes of it: the client waits for the
// rest holding what has come, not the 16 MiB announced.
TEST_F(IpcClientTest, AReplyIsBufferedAsItArrivesNotAsItIsAnnounced) {
  startServer();
  std::atomic<pid_t> clientThread = 0;
  std::optional<std::size_t> growth;
  std::size_t before = 0;
  QTimer check;
  server.onMessage = [&](QLocalSocket *socket, const std::string &) {
    before = residentBytes();
    const auto header = ipc::encodeFrameLength(ipc::kMaxFrameSize);
    FakeServer::write(socket, std::string(header.data(), header.size()) + std::string(100, '{'));
    QObject::connect(&check, &QTimer::timeout, socket, [&, socket] {
      // Everything sent has been read, and the client waits for more.
      int unread = -1;
      if (::ioctl(int(socket->socketDescriptor()), SIOCOUTQ, &unread) != 0 || unread != 0 || !isAsleep(clientThread))
        return;
      check.stop();
      growth = residentBytes() - std::min(before, residentBytes());
      socket->abort();
    });
    check.start(10);
  };
  const auto outcome = runClient([&] {
    clientThread = pid_t(::gettid());
    auto client = cli::IpcClient::connect();
    if (!client)
      throw std::runtime_error(client.error());
    return errorOf(client->ping());
  });
  EXPECT_EQ(outcome, "Failed to read response data");
  ASSERT_TRUE(growth.has_value());
  EXPECT_LT(*growth, std::size_t(4 * 1024 * 1024));
}
#endif

TEST_F(IpcClientTest, ACallTakesTheFirstMessageAsItsAnswer) {
  startServer();
  struct Case {
    const char *name;
    std::vector<std::string> frames; // what the server sends when the ping arrives
    std::string outcome;             // the pid, or the error text
  };
  const std::vector<Case> cases = {
      {"reply", {R"({"id":1,"result":{"version":"v1","pid":9}})"}, "9"},
      {"error reply", {R"({"jsonrpc":"2.0","method":"","id":1,"error":"Server is shutting down"})"},
       "Server is shutting down"},
      {"notification first", {R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{}})", R"({"id":1,"result":{}})"},
       "no response"},
      {"reply to another id", {R"({"id":4,"result":{}})"}, "no response"},
      {"not an envelope", {"[]"}, "Invalid message: expected_brace"},
      // What the server sends to a client it turns away, and to a message it cannot read.
      {"busy", {R"({"jsonrpc":"2.0","method":"","id":0,"error":"The server is busy: all places for clients are in use"})"},
       "The server is busy: all places for clients are in use"},
      {"error for no request", {R"({"jsonrpc":"2.0","method":"","id":0,"error":"Invalid message: not valid UTF-8"})"},
       "Invalid message: not valid UTF-8"},
      {"a result that does not fit", {R"({"id":1,"result":{"pid":"nine"}})"}, "parse_number_failure"},
  };
  const Case *current = nullptr;
  server.onMessage = [&](QLocalSocket *socket, const std::string &) {
    for (const std::string &message : current->frames)
      FakeServer::writeFrame(socket, message);
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    current = &c;
    const auto outcome = runClient([] {
      auto client = cli::IpcClient::connect();
      if (!client)
        throw std::runtime_error(client.error());
      auto pong = client->ping();
      return pong ? std::to_string(pong->pid) : pong.error();
    });
    EXPECT_TRUE(outcome.starts_with(c.outcome)) << outcome;
  }
}

TEST_F(IpcClientTest, ALateReplyReachesNoCallThatHasReturned) {
  startServer();
  int pings = 0;
  server.onMessage = [&](QLocalSocket *socket, const std::string &) {
    if (++pings == 1) // a notification first: the first ping takes it for its answer
      FakeServer::writeFrame(socket, R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})");
    FakeServer::writeFrame(socket, R"({"id":)" + std::to_string(pings) + R"(,"result":{"pid":)" +
                                       std::to_string(pings) + "}}");
  };
  const auto outcomes = runClient([] {
    auto client = cli::IpcClient::connect();
    if (!client)
      throw std::runtime_error(client.error());
    std::vector<std::string> texts;
    for (int i = 0; i < 3; ++i) {
      auto pong = client->ping();
      texts.push_back(pong ? std::to_string(pong->pid) : pong.error());
    }
    return texts;
  });
  // The first call's reply lands while the second call waits; each call after it is one
  // message behind. Nothing crashes, and no call reports another's pid as its own.
  EXPECT_EQ(outcomes, (std::vector<std::string>{"no response", "no response", "no response"}));
}

TEST_F(IpcClientTest, AServerClosingBeforeItRepliesIsAReadError) {
  startServer();
  server.onMessage = [](QLocalSocket *socket, const std::string &) { socket->disconnectFromServer(); };
  const auto outcome = runClient([] {
    auto client = cli::IpcClient::connect();
    if (!client)
      throw std::runtime_error(client.error());
    auto models = client->aiListModels();
    return models ? "<models>"s : models.error();
  });
  EXPECT_EQ(outcome, "Failed to read response size");
}

TEST_F(IpcClientTest, TheClientAnswersServerRequestsItDoesNotServe) {
  startServer();
  bool asked = false;
  server.onMessage = [&](QLocalSocket *socket, const std::string &) {
    if (std::exchange(asked, true))
      return;
    FakeServer::writeFrame(socket, R"({"jsonrpc":"2.0","method":"Ipc/browserGetBookmarks","id":11,"params":{}})");
    FakeServer::writeFrame(socket, R"({"jsonrpc":"2.0","method":"Ipc/somethingNew","id":12,"params":{}})");
  };
  runClient([] {
    auto client = cli::IpcClient::connect();
    if (!client)
      throw std::runtime_error(client.error());
    EXPECT_EQ(errorOf(client->ping()), "no response"); // took the server's request as its answer
    EXPECT_EQ(errorOf(client->ping()), "no response"); // and the next one
    return 0;
  });
  // Replies the client wrote while it took those messages (the second ping's request between them).
  ASSERT_EQ(server.received.size(), 4u);
  EXPECT_EQ(server.received[1],
            R"({"jsonrpc":"2.0","method":"","id":11,"error":{"code":-32000,"message":"Method not implemented: Ipc/browserGetBookmarks"}})");
  EXPECT_EQ(server.received[3],
            R"({"jsonrpc":"2.0","method":"","id":12,"error":{"code":-32601,"message":"Method not found: Ipc/somethingNew"}})");
}

TEST_F(IpcClientTest, TypedCallsSendTheirRecords) {
  startServer();
  server.onMessage = [](QLocalSocket *socket, const std::string &message) {
    std::string result = "{}";
    if (message.contains("Ipc/fsQuery"))
      result = R"([{"path":"/a.txt","score":3,"category":"document","mimeType":null},)"
               R"({"path":"/b","score":1,"category":"directory"}])";
    else if (message.contains("Ipc/launchApp"))
      result = R"({"focusedWindowTitle":"Editor"})";
    else if (message.contains("Ipc/listCommands"))
      result = R"({"commands":[{"id":"a:b","name":"B"}]})";
    const std::string id = message.substr(message.find(R"("id":)") + 5, 1);
    FakeServer::writeFrame(socket, R"({"id":)" + id + R"(,"result":)" + result + "}");
  };
  runClient([] {
    auto client = cli::IpcClient::connect();
    if (!client)
      throw std::runtime_error(client.error());
    auto files = client->fsQuery("report", 20, "document");
    EXPECT_TRUE(files) << files.error();
    EXPECT_EQ(files ? files->size() : 0u, 2u);
    if (files && files->size() == 2) {
      EXPECT_EQ((*files)[0].path, "/a.txt");
      EXPECT_FALSE((*files)[0].mimeType);
      EXPECT_EQ((*files)[1].score, 1u);
    }
    auto app = client->launchApp({.appId = "editor", .args = {"--new"}, .newInstance = false});
    EXPECT_TRUE(app && app->focusedWindowTitle == "Editor");
    auto commands = client->listCommands();
    EXPECT_TRUE(commands && commands->commands.size() == 1);
    auto launched = client->launchCommand({.entrypoint = "a:b", .args = {}, .cwd = "/home", .query = std::nullopt});
    EXPECT_TRUE(launched);
    return 0;
  });
  ASSERT_EQ(server.received.size(), 4u);
  EXPECT_EQ(server.received[0],
            R"({"jsonrpc":"2.0","method":"Ipc/fsQuery","id":1,)"
            R"("params":{"q":"report","params":{"limit":20,"category":"document"}}})");
  EXPECT_EQ(server.received[1],
            R"({"jsonrpc":"2.0","method":"Ipc/launchApp","id":2,)"
            R"("params":{"req":{"appId":"editor","args":["--new"],"newInstance":false}}})");
  EXPECT_EQ(server.received[2], R"({"jsonrpc":"2.0","method":"Ipc/listCommands","id":3,"params":{}})");
  EXPECT_EQ(server.received[3],
            R"({"jsonrpc":"2.0","method":"Ipc/launchCommand","id":4,)"
            R"("params":{"req":{"entrypoint":"a:b","args":[],"cwd":"/home"}}})");
}

// --- Streaming an AI answer -------------------------------------------------------------------

class StreamTest : public IpcClientTest {
protected:
  // Answers "Ipc/aiAsk" with completion-0, then sends these frames, then the trailing bytes,
  // and closes the connection when asked to.
  void serve(std::vector<std::string> frames, std::string trailing = {}, bool close = false) {
    server.onMessage = [frames, trailing, close](QLocalSocket *socket, const std::string &) {
      FakeServer::writeFrame(socket,
                             R"({"id":1,"jsonrpc":"2.0","result":{"completionId":"completion-0","model":"p:m"}})");
      for (const std::string &message : frames)
        FakeServer::writeFrame(socket, message);
      FakeServer::write(socket, trailing);
      if (close)
        socket->disconnectFromServer();
    };
  }

  void SetUp() override {
    IpcClientTest::SetUp();
    startServer();
  }

  struct Streamed {
    std::vector<std::string> chunks;
    std::string outcome; // "ok" or the error
  };

  Streamed ask() {
    return runClient([] {
      Streamed streamed;
      auto client = cli::IpcClient::connect();
      if (!client)
        throw std::runtime_error(client.error());
      auto asked = client->aiAsk({.prompt = "hi"});
      EXPECT_TRUE(asked) << asked.error();
      if (!asked)
        return streamed;
      EXPECT_EQ(asked->model, "p:m");
      auto done = client->streamCompletion(asked->completionId,
                                           [&](std::string_view chunk) { streamed.chunks.emplace_back(chunk); });
      streamed.outcome = done ? "ok" : done.error().message;
      // The hooks are gone with the call.
      EXPECT_FALSE(client->service().aiData);
      EXPECT_FALSE(client->service().aiFailed);
      return streamed;
    });
  }

  static std::string data(std::string_view id, std::string_view text, bool done) {
    return R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{"completionId":")" + std::string(id) +
           R"(","data":")" + std::string(text) + R"(","done":)" + (done ? "true" : "false") + "}}";
  }
};

TEST_F(StreamTest, ChunksArriveInOrderUntilTheLastOne) {
  serve({data("completion-0", "Hel", false), data("completion-9", "other", false),
         R"({"jsonrpc":"2.0","method":"Ipc/aiFailed","params":{"completionId":"completion-9","error":"x"}})",
         data("completion-0", "lo", false), data("completion-0", "", true), data("completion-0", "late", false)});
  const Streamed streamed = ask();
  EXPECT_EQ(streamed.chunks, (std::vector<std::string>{"Hel", "lo"}));
  EXPECT_EQ(streamed.outcome, "ok");
  EXPECT_EQ(server.received.at(0),
            R"({"jsonrpc":"2.0","method":"Ipc/aiAsk","id":1,"params":{"req":{"prompt":"hi","attachments":[]}}})");
}

TEST_F(StreamTest, AFailureAfterTwoChunksKeepsThemAndReturnsItsText) {
  serve({data("completion-0", "a", false), data("completion-0", "b", false),
         R"({"jsonrpc":"2.0","method":"Ipc/aiFailed",)"
         R"("params":{"completionId":"completion-0","error":"Model went away"}})"});
  const Streamed streamed = ask();
  EXPECT_EQ(streamed.chunks, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(streamed.outcome, "Model went away");
}

TEST_F(StreamTest, TheLastChunkMayCarryText) {
  serve({data("completion-0", "all at once", true)});
  const Streamed streamed = ask();
  EXPECT_EQ(streamed.chunks, (std::vector<std::string>{"all at once"}));
  EXPECT_EQ(streamed.outcome, "ok");
}

TEST_F(StreamTest, APipeClosingMidStreamIsTheLostConnection) {
  for (const std::string &trailing : {""s, "\x40\x00"s, "\x40\x00\x00\x00{\"jsonrpc\""s}) {
    SCOPED_TRACE(trailing.size());
    serve({data("completion-0", "a", false)}, trailing, true);
    const Streamed streamed = ask();
    EXPECT_EQ(streamed.chunks, (std::vector<std::string>{"a"}));
    EXPECT_EQ(streamed.outcome, "Connection to the server was lost");
  }
}

// --- Deep links -----------------------------------------------------------------------------

TEST(PercentEncode, EscapesEveryByteButTheUnreservedOnes) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"a b", "a%20b"},          {"a/b", "a%2Fb"},       {"\xc3\xa9", "%C3%A9"}, {"Az09-._~", "Az09-._~"},
      {"100%", "100%25"},        {"", ""},               {"?&=#+", "%3F%26%3D%23%2B"},
      {std::string("\0\x7f", 2), "%00%7F"},
  };
  for (const auto &[input, output] : cases)
    EXPECT_EQ(cli::percentEncode(input), output) << input;
}

TEST_F(IpcClientTest, DeepLinksCarryTheirParametersEncoded) {
  startServer();
  server.onMessage = [](QLocalSocket *socket, const std::string &message) {
    if (message.contains("bad"))
      FakeServer::writeFrame(socket, R"({"jsonrpc":"2.0","method":"","id":1,"error":"Unsupported url scheme bad"})");
    else
      FakeServer::writeFrame(socket, R"({"id":1,"jsonrpc":"2.0","result":{}})");
  };
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  const auto outcomes = runClient([] {
    std::vector<std::string> texts;
    for (const auto &[url, pairs] : std::vector<std::pair<std::string, Pairs>>{
             {"orvanta://toggle", {{"fallbackText", "hello world"}}},
             {"orvanta://open", {{"popToRoot", "true"}, {"fallbackText", "a&b"}}},
             {"orvanta://close", {}},
             {"orvanta://x?y=1", {{"", ""}}},
             {"bad://x", {}}}) {
      auto sent = cli::sendDeeplink(url, pairs);
      texts.push_back(sent ? (sent->error ? *sent->error : "ok") : sent.error());
    }
    return texts;
  }, 5);
  EXPECT_EQ(outcomes, (std::vector<std::string>{"ok", "ok", "ok", "ok", "Unsupported url scheme bad"}));
  const std::string prefix = R"({"jsonrpc":"2.0","method":"Ipc/deeplink","id":1,"params":{"req":{"url":")";
  ASSERT_EQ(server.received.size(), 5u);
  EXPECT_EQ(server.received[0], prefix + R"(orvanta://toggle?fallbackText=hello%20world"}}})");
  EXPECT_EQ(server.received[1], prefix + R"(orvanta://open?popToRoot=true&fallbackText=a%26b"}}})");
  EXPECT_EQ(server.received[2], prefix + R"(orvanta://close"}}})");
  EXPECT_EQ(server.received[3], prefix + R"(orvanta://x?y=1?="}}})");
  EXPECT_EQ(server.connections, 5); // one connection per link
}

TEST_F(IpcClientTest, ADeepLinkWithoutAServerReportsTheConnectError) {
  auto sent = cli::sendDeeplink("orvanta://toggle", {});
  ASSERT_FALSE(sent);
  EXPECT_EQ(sent.error().message, "Failed to connect to " + pipePath() + ": error 2");
}

} // namespace
