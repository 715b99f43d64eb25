// The endpoint end to end: an IpcCommandServer and bare clients over real local sockets in a
// private profile (TempProfile points TMPDIR, and so the endpoint folder, into the test's folder).
#include "server/ipc/tests/ipc_test_client.h"

#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_connection.h"
#include "server/ipc/ipc_server_service.h"
#include "common/ipc_records.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QCoreApplication>
#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>
#include <format>
#include <memory>
#include <string>

#include <sys/stat.h>
#include <unistd.h>

using namespace std::chrono_literals;
using ipctest::errorReply;
using ipctest::kName;
using ipctest::kWaitMs;
using ipctest::outcome;
using ipctest::RawClient;
using ipctest::text;

namespace {


// The header of a body of `size` bytes, spelled out byte by byte.
QByteArray le32(std::size_t size) {
  // Lowest byte first, each shifted down and masked. A size of 300 is 0x12C, so the bytes are 2C
  // 01 00 00.
  const char bytes[4] = {char(size & 0xFF), char((size >> 8) & 0xFF), char((size >> 16) & 0xFF),
                         char((size >> 24) & 0xFF)};
  // The length is passed because most headers contain zero bytes. Read as a C string, the header
  // of 300 would end after 2C 01.
  return QByteArray(bytes, 4);
}

// Puts header and body together without the server's own framing code, so a mistake there can't
// cancel itself out in the expected bytes.
QByteArray frameOf(const std::string &json) { return le32(json.size()) + QByteArray::fromStdString(json); }

// The doubled braces are std::format's escape for literal ones. The pid is this process's own
// because the server under test runs inside the test program.
std::string pingReply(int id) {
  return std::format(R"({{"id":{},"jsonrpc":"2.0","result":{{"version":"{}","pid":{}}}}})", id,
                     IpcService::versionText(), QCoreApplication::applicationPid());
}


// Gives each test a listening server of its own. The server's context reads the launcher state
// through a lambda, so a test can change `launcher` while the server runs and the next request
// sees the new value.
class IpcEndpoint : public ::testing::Test {
protected:
  // A failed ASSERT in SetUp makes gtest skip the test body, so the tests can use `server` without
  // checking that it listens.
  void SetUp() override {
    server = std::make_unique<IpcCommandServer>(IpcContext{.launcherState = [this] { return launcher; }});
    ASSERT_TRUE(server->listen(kName));
  }

  // A connected client and the server's connection for it.
  std::pair<std::unique_ptr<RawClient>, IpcConnection *> connectClient() {
    // The count is taken before connecting. The client's side can be connected before the server
    // has accepted, so the helper runs the event loop until the list has grown and then takes its
    // last entry as the new connection.
    const qsizetype before = server->connections().size();
    auto client = std::make_unique<RawClient>(server->fullServerName());
    EXPECT_TRUE(client->isConnected());
    (void)QTest::qWaitFor([&] { return server->connections().size() > before; }, kWaitMs);
    const auto connections = server->connections();
    // A connection that didn't show up in time gives nullptr instead of an older client's
    // connection. The pointer is borrowed: the server owns the object, and it must not be used
    // once that connection has closed.
    return {std::move(client), connections.size() > before ? connections.back() : nullptr};
  }

  // Waits for the exact count while events are processed, since the server learns of a closed
  // socket through the event loop.
  bool waitForConnectionCount(qsizetype count) {
    return QTest::qWaitFor([&] { return server->connections().size() == count; }, kWaitMs);
  }

  // The order of these members matters. They are destroyed in reverse, so the server goes first,
  // while the launcher state its lambda reads and the folder its socket lives in still exist.
  testsupport::TempProfile profile;
  IpcLauncherState launcher;
  std::unique_ptr<IpcCommandServer> server;
};

TEST_F(IpcEndpoint, PingAndDescribeAreAnswered) {
  auto [client, connection] = connectClient();
  ASSERT_NE(connection, nullptr);
  // No "jsonrpc" key: it is never looked at.
  client->sendMessage(R"({"method":"Ipc/ping","id":7,"params":{}})");
  EXPECT_EQ(text(client->nextFrame()), pingReply(7));

  // The fixture's launcher state is still the default one here, which is reported as closed with
  // an empty entrypoint.
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/describe","id":3,"params":{}})");
  EXPECT_EQ(text(client->nextFrame()), R"({"id":3,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})");

  // Changed after the server was built and has already answered once, so the next reply shows that
  // the state is read per request. That request also carries another "jsonrpc" value and an
  // unknown "extra" key, and neither keeps it from being answered.
  launcher = {.open = true, .entrypoint = "clipboard:history"};
  client->sendMessage(R"({"jsonrpc":"1.0","method":"Ipc/describe","id":4,"params":{},"extra":{"a":[1]}})");
  EXPECT_EQ(text(client->nextFrame()),
            R"({"id":4,"jsonrpc":"2.0","result":{"open":true,"entrypoint":"clipboard:history"}})");
}

// Hand-written frames in, the exact reply bytes out: a 300-byte request, then in one write a
// 0-length frame (no JSON: answered with id 0) and a second request.
TEST_F(IpcEndpoint, ExactBytesOnTheWire) {
  auto [client, connection] = connectClient();
  const std::string prefix = R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{)";
  // Fills the params object with spaces, which JSON ignores, up to exactly 300 bytes; the 2 taken
  // off leave room for the closing braces. A length above 255 makes the second header byte count.
  const std::string body = prefix + std::string(300 - prefix.size() - 2, ' ') + "}}";
  ASSERT_EQ(body.size(), 300u);
  // The header is written as a literal, 0x2C + 0x01 * 256 = 300. The explicit length 4 keeps its
  // two zero bytes.
  client->send(QByteArray("\x2C\x01\x00\x00", 4) + QByteArray::fromStdString(body));

  const std::string describe = R"({"jsonrpc":"2.0","method":"Ipc/describe","id":2})";
  // Four zero bytes are a complete frame with an empty body. The describe request follows in the
  // same write, so the server has to find both frames in what it receives. It has no "params" key
  // and is still served.
  client->send(QByteArray(4, '\0') + le32(describe.size()) + QByteArray::fromStdString(describe));

  // The replies are expected in the order of the requests, with the error for the empty frame
  // between the two results.
  const QByteArray expected = frameOf(pingReply(1)) + frameOf(errorReply(0, "Invalid message: no_read_input", ipc_gen::IpcErrorCode::InvalidRequest)) +
                             frameOf(R"({"id":2,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})");
  // Compares raw bytes instead of decoded frames, so the reply headers are checked too.
  EXPECT_EQ(client->waitForBytes(expected.size()), expected);
}

TEST_F(IpcEndpoint, ARequestWithoutIdIsAnsweredWithIdZero) {
  auto [client, connection] = connectClient();
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","params":{}})");
  EXPECT_EQ(text(client->nextFrame()), pingReply(0));
  // A null id counts as a missing one, and so does a missing "params" as an empty object: the
  // reply is the same as before.
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","id":null})");
  EXPECT_EQ(text(client->nextFrame()), pingReply(0));
}

// A client is never left waiting: every request is answered, even when it names a method the
// server does not serve or cannot be read at all. Messages that are no request (a reply to
// nothing, a message with neither method nor id) get nothing, and the connection goes on.
TEST_F(IpcEndpoint, UnknownMethodsAndUnreadableFramesAreAnswered) {
  auto [client, connection] = connectClient();
  // A reply carries the id if it was read before the decoding failed, otherwise 0. With "method":7
  // the id 4 comes later in the text, so the answer has id 0; in the broken UTF-8 case id 5 comes
  // first and is kept. C3 opens a two-byte character that 28 cannot complete. 2147483648 is one
  // more than a signed 32-bit id can hold. Method names are case-sensitive, so Ipc/PING is
  // unknown.
  const struct {
    std::string message;
    std::string reply; // empty: none
  } cases[] = {
      {R"({"jsonrpc":"2.0","method":"Ipc/aiData","id":1,"params":{}})", errorReply(1, "Method not found: Ipc/aiData", ipc_gen::IpcErrorCode::MethodNotFound)},
      {R"({"jsonrpc":"2.0","method":"Ipc/PING","id":2,"params":{}})", errorReply(2, "Method not found: Ipc/PING", ipc_gen::IpcErrorCode::MethodNotFound)},
      {R"({"jsonrpc":"2.0","method":"Ipc/ping","id":"3","params":{}})",
       errorReply(0, "Invalid message: parse_number_failure", ipc_gen::IpcErrorCode::InvalidRequest)},
      {R"({"jsonrpc":"2.0","method":"Ipc/ping","id":2147483648})",
       errorReply(0, "Invalid message: parse_number_failure", ipc_gen::IpcErrorCode::InvalidRequest)},
      {R"({"jsonrpc":"2.0","method":"Ipc/ping","id":3.5})", errorReply(0, "Invalid message: parse_number_failure", ipc_gen::IpcErrorCode::InvalidRequest)},
      {R"({"jsonrpc":"2.0","method":7,"id":4})", errorReply(0, "Invalid message: expected_quote", ipc_gen::IpcErrorCode::InvalidRequest)},
      {"{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":\"Ipc/p\xC3\x28ing\"}", errorReply(5, "Invalid message: invalid_utf8", ipc_gen::IpcErrorCode::InvalidRequest)},
      {"", errorReply(0, "Invalid message: no_read_input", ipc_gen::IpcErrorCode::InvalidRequest)},
      {"not json", errorReply(0, "Invalid message: expected_brace", ipc_gen::IpcErrorCode::InvalidRequest)},
      {"[1,2]", errorReply(0, "Invalid message: expected_brace", ipc_gen::IpcErrorCode::InvalidRequest)},
      {R"({"jsonrpc":"2.0","method":"","params":{}})", ""},
      {R"({"id":5,"error":{"code":1,"message":"no"}})", ""},
  };
  // For a message without a reply there is nothing to wait for. Should one arrive after all, the
  // next nextFrame() would read it and the comparison there would fail, which is why the two
  // silent cases are covered by the ping after the loop.
  for (const auto &c : cases) {
    client->sendMessage(c.message);
    if (!c.reply.empty()) {
      EXPECT_EQ(text(client->nextFrame()), c.reply) << c.message;
    }
  }
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","id":9,"params":{}})");
  EXPECT_EQ(text(client->nextFrame()), pingReply(9));
  EXPECT_TRUE(client->isConnected());
}

// The params are decoded strictly, unlike the message around them, where an extra key is ignored.
// The message itself was readable, so both errors carry the request's own id.
TEST_F(IpcEndpoint, ParamsThatFailToDecodeGetTheErrorReply) {
  auto [client, connection] = connectClient();
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","id":5,"params":{"verbose":true}})");
  EXPECT_EQ(text(client->nextFrame()), errorReply(5, "unknown_key", ipc_gen::IpcErrorCode::InvalidParameters));
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/describe","id":6,"params":[]})");
  EXPECT_EQ(text(client->nextFrame()), errorReply(6, "expected_brace", ipc_gen::IpcErrorCode::InvalidParameters));
}

// A header over the limit closes that client's connection; its pending requests end, and another
// client goes on working.
TEST_F(IpcEndpoint, AnOversizedFrameClosesOnlyItsConnection) {
  // Installed before the clients connect, so that the warning about the refused frame is captured.
  testsupport::LogCapture log;
  auto [bad, badConnection] = connectClient();
  auto [good, goodConnection] = connectClient();
  ASSERT_NE(badConnection, nullptr);
  ASSERT_NE(goodConnection, nullptr);
  // A request the client will leave unanswered. With 60 s to run, it is the closing connection
  // that ends it and not its timeout; the text checked below tells the two apart.
  auto pending = badConnection->rpc().call<void>(ipc_gen::method::browserFocusTab,
                                                 ipc_gen::Ipc_browserFocusTab_Params{.tabId = 1}, 60s);

  // Two body bytes follow a header that announces one more than the limit, so the refusal has to
  // come from the header without waiting for the rest.
  bad->send(le32(ipc::kMaxFrameSize + 1) + QByteArray("{}"));
  EXPECT_TRUE(bad->waitForDisconnected());
  EXPECT_TRUE(waitForConnectionCount(1));
  // Checked without a further wait: by the time the connection has left the server's list, its
  // requests must already have ended.
  ASSERT_TRUE(pending.isFinished());
  EXPECT_EQ(outcome(pending), "Connection closed");
  EXPECT_FALSE(log.texts(QtWarningMsg).empty());

  good->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
  EXPECT_EQ(text(good->nextFrame()), pingReply(1));
}

TEST_F(IpcEndpoint, ServerRequestsAreNumberedPerConnectionAndCompletedByReplies) {
  auto [first, firstConnection] = connectClient();
  auto [second, secondConnection] = connectClient();
  ASSERT_NE(firstConnection, nullptr);
  ASSERT_NE(secondConnection, nullptr);

  // Two requests on the first connection and one on the second. They get the ids 1 and 2, and 1
  // again, because the numbering belongs to the connection.
  auto a = firstConnection->rpc().call<void>(ipc_gen::method::browserCloseTab,
                                             ipc_gen::Ipc_browserCloseTab_Params{.tabId = 4}, 60s);
  auto b = firstConnection->rpc().call<std::vector<ipc_gen::BrowserHistoryItemInfo>>(
      ipc_gen::method::browserSearchHistory, ipc_gen::Ipc_browserSearchHistory_Params{.query = "q", .maxResults = 2},
      60s);
  auto c = secondConnection->rpc().call<void>(ipc_gen::method::browserClearHistory,
                                              ipc_gen::Ipc_browserClearHistory_Params{}, 60s);
  EXPECT_EQ(text(first->nextFrame()), R"({"jsonrpc":"2.0","method":"Ipc/browserCloseTab","id":1,"params":{"tabId":4}})");
  EXPECT_EQ(text(first->nextFrame()),
            R"({"jsonrpc":"2.0","method":"Ipc/browserSearchHistory","id":2,"params":{"query":"q","maxResults":2}})");
  EXPECT_EQ(text(second->nextFrame()), R"({"jsonrpc":"2.0","method":"Ipc/browserClearHistory","id":1,"params":{}})");

  // Replies as a browser link writes them: an error reply carries an empty method.
  first->sendMessage(R"({"id":2,"jsonrpc":"2.0","result":[{"id":"h","title":"t","url":"u","visitCount":3}]})");
  // Sent after the reply to id 2, so replies are matched by id and not by order. The error is a
  // plain string here, and it becomes the text the caller sees.
  first->sendMessage(R"({"jsonrpc":"2.0","method":"","id":1,"error":"No tab with id 4"})");
  // A null result completes a call that returns nothing. This id 1 belongs to the second
  // connection, so it completes `c` and leaves `a`, also number 1, with its own error.
  second->sendMessage(R"({"id":1,"jsonrpc":"2.0","result":null})");
  ASSERT_TRUE(QTest::qWaitFor([&] { return a.isFinished() && b.isFinished() && c.isFinished(); }, kWaitMs));
  EXPECT_EQ(outcome(a), "No tab with id 4");
  ASSERT_EQ(outcome(b), "<ok>");
  ASSERT_EQ(b.result()->size(), 1u);
  EXPECT_EQ(b.result()->front().visitCount, 3);
  EXPECT_EQ(outcome(c), "<ok>");
}

TEST_F(IpcEndpoint, AServerRequestTimesOut) {
  auto [client, connection] = connectClient();
  // With a timeout of 0 ms the request expires as soon as the event loop gets to it, so the test
  // doesn't have to sleep. The request frame is still sent, and is read from the client further
  // down.
  auto request = connection->rpc().call<void>(ipc_gen::method::browserRequestPermission,
                                              ipc_gen::Ipc_browserRequestPermission_Params{.permission = "tabs"}, 0ms);
  ASSERT_TRUE(QTest::qWaitFor([&] { return request.isFinished(); }, kWaitMs));
  EXPECT_EQ(outcome(request), "Ipc/browserRequestPermission timed out");

  // The late reply is dropped; the connection goes on.
  ASSERT_TRUE(client->nextFrame());
  client->sendMessage(R"({"id":1,"jsonrpc":"2.0","result":null})");
  // If the late reply had been answered or had closed the connection, this ping would not get its
  // own reply as the next frame.
  client->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","id":2,"params":{}})");
  EXPECT_EQ(text(client->nextFrame()), pingReply(2));
  // The first outcome stands: the late success does not replace the timeout.
  EXPECT_EQ(outcome(request), "Ipc/browserRequestPermission timed out");
}

TEST_F(IpcEndpoint, AClosingConnectionEndsItsWaitingRequests) {
  auto [client, connection] = connectClient();
  auto request = connection->rpc().call<void>(ipc_gen::method::browserFocusTab,
                                              ipc_gen::Ipc_browserFocusTab_Params{.tabId = 2}, 60s);
  // The client's end closes this time. The server notices it while the wait below processes
  // events, and ends the request long before its 60 s are over.
  client->socket().disconnectFromServer();
  ASSERT_TRUE(QTest::qWaitFor([&] { return request.isFinished(); }, kWaitMs));
  EXPECT_EQ(outcome(request), "Connection closed");
  EXPECT_TRUE(waitForConnectionCount(0));
}

TEST_F(IpcEndpoint, DestroyingTheServerEndsItsConnections) {
  auto [client, connection] = connectClient();
  auto request = connection->rpc().call<void>(ipc_gen::method::browserFocusTab,
                                              ipc_gen::Ipc_browserFocusTab_Params{.tabId = 2}, 60s);
  // The requests end inside the destructor: the next line checks the result without running the
  // event loop. `connection` is dangling from here on, while `request` remains usable.
  server.reset();
  ASSERT_TRUE(request.isFinished());
  EXPECT_EQ(outcome(request), "Connection closed");
  EXPECT_TRUE(client->waitForDisconnected());
}

TEST_F(IpcEndpoint, NotificationsReachOnlyTheirOwnConnection) {
  auto [first, firstConnection] = connectClient();
  auto [second, secondConnection] = connectClient();
  ASSERT_NE(firstConnection, nullptr);
  ASSERT_NE(secondConnection, nullptr);
  EXPECT_NE(firstConnection->service(), secondConnection->service());

  // A notification has no id. Its payload is JSON text carried as a string, so its quotes arrive
  // escaped and the server does not unpack it.
  firstConnection->service()->mcpMessage({.message = R"({"jsonrpc":"2.0","id":1})"});
  EXPECT_EQ(text(first->nextFrame()),
            R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{\"jsonrpc\":\"2.0\",\"id\":1}"}})");
  // The ping reply is the first frame the second client reads, which shows that the notification
  // did not reach it as well.
  second->sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
  EXPECT_EQ(text(second->nextFrame()), pingReply(1));
}

// The endpoint folder: private to the user, and never a folder someone else prepared.
class IpcEndpointFolder : public ::testing::Test {
protected:
  // Spells out where the server is expected to put its folder, `<tmp>/<name>-ipc`, with the socket
  // inside it under the plain name. The tests use this to prepare the place before the server
  // listens.
  std::filesystem::path folder() const { return std::filesystem::path(profile.tmp().toStdString()) / (kName + "-ipc"); }
  std::filesystem::path socketPath() const { return folder() / kName; }
  // lstat describes a link itself and not what it points to. The mask drops the file type and
  // leaves the permission bits, so a private folder reads as 0700.
  static unsigned mode(const std::filesystem::path &path) {
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 07777;
  }
  // A full round trip with a client of its own, which proves more than listen() returning true:
  // the socket path can be reached and requests are served.
  bool pingWorks(IpcCommandServer &server) {
    RawClient client(server.fullServerName());
    client.sendMessage(R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
    return text(client.nextFrame()) == pingReply(1);
  }

  testsupport::TempProfile profile;
};

TEST_F(IpcEndpointFolder, ANewFolderIsPrivate) {
  IpcCommandServer server;
  ASSERT_TRUE(server.listen(kName));
  EXPECT_EQ(server.fullServerName().toStdString(), socketPath().string());
  EXPECT_EQ(mode(folder()), 0700u);
  // Masks out the owner's bits: what matters is that group and others have no access to the
  // socket.
  EXPECT_EQ(mode(socketPath()) & 077, 0u);
  EXPECT_TRUE(pingWorks(server));

  testsupport::LogCapture log;
  // Listening again on a server that already listens fails, and must not disturb the socket in
  // use. The second ping checks that.
  EXPECT_FALSE(server.listen(kName));
  EXPECT_TRUE(pingWorks(server));
}

TEST_F(IpcEndpointFolder, AnExistingFolderOfOursIsMadePrivateAndAStaleSocketRemoved) {
  std::filesystem::create_directory(folder());
  // Set explicitly because the mode create_directory gives depends on the umask. 0755 lets others
  // in, so the server has something to tighten.
  std::filesystem::permissions(folder(), std::filesystem::perms(0755));
  // An ordinary file stands in for the socket a dead server leaves behind. A local socket can't be
  // bound to a path that exists, so listen() succeeds only if the file is removed first.
  QFile stale(QString::fromStdString(socketPath().string()));
  ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
  stale.close();

  IpcCommandServer server;
  ASSERT_TRUE(server.listen(kName));
  EXPECT_EQ(mode(folder()), 0700u);
  EXPECT_TRUE(pingWorks(server));
}

TEST_F(IpcEndpointFolder, ALinkOrAFileInItsPlaceIsRefused) {
  testsupport::LogCapture log;
  const std::filesystem::path target = std::filesystem::path(profile.root().toStdString()) / "elsewhere";
  std::filesystem::create_directory(target);
  std::filesystem::permissions(target, std::filesystem::perms(0755));
  // The link leads to a folder of the same user, so following it would work without an error. The
  // refusal has to come from looking at the link itself.
  std::filesystem::create_directory_symlink(target, folder());
  {
    IpcCommandServer server;
    EXPECT_FALSE(server.listen(kName));
  }
  // Mode and content of the target are as before, so the server neither tightened the folder nor
  // created a socket through the link.
  EXPECT_EQ(mode(target), 0755u);
  EXPECT_TRUE(std::filesystem::is_empty(target));

  // Removes the link and leaves its target alone, which frees the path for the second case, a
  // regular file.
  std::filesystem::remove(folder());
  QFile file(QString::fromStdString(folder().string()));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.close();
  IpcCommandServer server;
  EXPECT_FALSE(server.listen(kName));
  // One warning for each of the two refusals.
  EXPECT_EQ(log.texts(QtWarningMsg).size(), 2u);
}

TEST_F(IpcEndpointFolder, AFolderOfAnotherUserIsRefused) {
  if (::geteuid() != 0)
    GTEST_SKIP() << "giving a folder to another user needs root";
  std::filesystem::create_directory(folder());
  // Root could use the folder whoever owns it, so a refusal can only come from comparing the
  // owner.
  ASSERT_EQ(::chown(folder().c_str(), 65534, 65534), 0);
  std::filesystem::permissions(folder(), std::filesystem::perms(0777));
  IpcCommandServer server;
  EXPECT_FALSE(server.listen(kName));
  // The folder is left as it was found: the owner is checked before the mode is changed.
  EXPECT_EQ(mode(folder()), 0777u);
}

TEST_F(IpcEndpointFolder, NamesThatWouldLeaveTheTemporaryFolderAreRefused) {
  testsupport::LogCapture log;
  // The name becomes part of a path, so one that is empty, a dot entry or has a separator could
  // lead elsewhere. The backslash is refused too, although it is an ordinary character in POSIX
  // file names.
  for (const char *name : {"", ".", "..", "../orvanta", "a/b", "a\\b"}) {
    IpcCommandServer server;
    EXPECT_FALSE(server.listen(name)) << name;
  }
}

} // namespace
