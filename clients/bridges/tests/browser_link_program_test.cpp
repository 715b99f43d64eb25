// The built orvanta-browser-link between real native-messaging frames on its standard input and
// output and a scripted server endpoint: how it starts, every way it ends, and the server's
// requests relayed to the extension and back.
#include "clients/bridges/tests/link_harness.h"

#include "tests/support/temp_profile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <format>
#include <string>

namespace {

using linktest::FakeEndpoint;
using linktest::LinkProcess;

// Runs the built link as a child process under a temporary profile and judges it from outside: by
// its exit code, the lines on its standard error, the frames on its standard output and what a
// scripted endpoint in the test received. A session starts with the line "Listening for
// messages...", and the tests that talk to a running link wait for it before they write, close or
// break something, so that the order of the later lines is fixed. Input closed by the extension
// and a lost server both end with exit code 0; a link that did not get to listen ends with 1.
const std::string kExiting = "Native host is exiting.";
const std::string kInputClosed = "extension input closed, exiting...";
const std::string kServerGone = "The connection to the orvanta daemon broke, exiting...";

std::string text(const QByteArray &bytes) { return bytes.toStdString(); }

TEST(BrowserLinkProgram, StartedFromATerminalRefusesWithoutReadingOrConnecting) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  ASSERT_TRUE(endpoint.listening());
  // Standard input on a pseudo-terminal holding a typed line; what is still unread there
  // afterwards shows that the program never read it.
  const QString script = QStringLiteral(R"(
import os, pty, subprocess, sys
master, slave = pty.openpty()
os.write(master, b"typed\n")
run = subprocess.run([sys.argv[1]], stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=60)
os.set_blocking(slave, False)
try:
    unread = os.read(slave, 100)
except BlockingIOError:
    unread = b""
sys.stdout.buffer.write(b"stdout:" + run.stdout + b"\n")
sys.stdout.buffer.write(b"stderr:" + run.stderr)
sys.stdout.buffer.write(b"unread:" + unread)
sys.exit(run.returncode)
)");
  // The script exits with the program's own return code, so run.exitCode is the link's. Both of
  // the link's streams come back inside the script's standard output, behind the marks stdout:,
  // stderr: and unread:, which leaves the script's own standard error for troubles of Python
  // itself.
  const auto run = testsupport::runCommand(QStringLiteral("python3"),
                                           {QStringLiteral("-c"), script,
                                            testsupport::programPath(QStringLiteral("orvanta-browser-link"))},
                                           profile.environment(), std::chrono::seconds(60));
  EXPECT_EQ(run.exitCode, 1) << text(run.standardError);
  // Nothing may stand on standard output, where the browser expects frames. The script adds no
  // line break in front of unread:, so the link's message has to bring its own.
  EXPECT_EQ(text(run.standardOutput),
            "stdout:\n"
            "stderr:This executable is meant to be started by the orvanta browser extension using native host "
            "messaging (https://developer.chrome.com/docs/extensions/develop/concepts/native-messaging). Do not "
            "start manually.\n"
            "unread:typed\n");
  // A connection could be noticed a little after the program has ended; a count read at once might
  // be zero too early.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(endpoint.connections(), 0);
}

TEST(BrowserLinkProgram, WithoutAServerItFailsToConnect) {
  testsupport::TempProfile profile;
  LinkProcess link(profile.environment());
  ASSERT_TRUE(link.started());
  EXPECT_EQ(link.waitForExit(), 1);
  EXPECT_TRUE(link.errors().startsWith("Failed to connect to orvanta server: ")) << text(link.errors());
  // One line in total, and it is the failure above: the link does not announce that it listens
  // before it has a connection.
  EXPECT_EQ(link.errorLines().size(), 1) << text(link.errors());
  EXPECT_TRUE(link.output().isEmpty());
}

// Whoever listens in an endpoint folder that others may enter could be anyone: the link does not
// tell it the browser's tabs.
TEST(BrowserLinkProgram, AnEndpointInAFolderOpenToOthersIsNotContacted) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  ASSERT_TRUE(endpoint.listening());
  const QString folder =
      QFileInfo(QString::fromStdString(core::localEndpointAddress(core::serverPipeName()))).absolutePath();
  // Mode 0755: group and others may read and enter the folder but not write to it, and that is
  // already too open for the link. The change has to stand before the link starts, since the link
  // refuses when it connects.
  ASSERT_TRUE(QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther |
                                                QFile::ExeOther));
  LinkProcess link(profile.environment());
  EXPECT_EQ(link.waitForExit(), 1);
  EXPECT_EQ(text(link.errors()), "Failed to connect to orvanta server: " +
                                     core::localEndpointAddress(core::serverPipeName()) +
                                     ": the endpoint's folder is not private to the current user\n");
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(endpoint.connections(), 0);
}

TEST(BrowserLinkProgram, ClosedInputEndsTheProgram) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  LinkProcess link(profile.environment());
  ASSERT_TRUE(link.waitForError("Listening for messages..."));
  link.closeInput();
  EXPECT_EQ(link.waitForExit(), 0);
  EXPECT_EQ(link.errorLines(), (std::vector<std::string>{"Listening for messages...", kInputClosed, kExiting}));
  EXPECT_TRUE(link.output().isEmpty());
}

// 64 MiB is the largest message; a length of 0 or above 64 MiB ends the input as its end would,
// with standard input still open and a frame behind it that is never read.
TEST(BrowserLinkProgram, LengthFieldsAtTheLimits) {
  struct Case {
    std::uint32_t length;
    bool delivered;
  };
  for (const Case &c : {Case{67108864, true}, Case{0, false}, Case{67108865, false}}) {
    SCOPED_TRACE(c.length);
    testsupport::TempProfile profile;
    FakeEndpoint endpoint;
    LinkProcess link(profile.environment());
    ASSERT_TRUE(link.waitForError("Listening for messages..."));
    const auto header = ipc::encodeFrameLength(c.length);
    // The size is passed along because the header holds zero bytes, for a length of 0 nothing
    // else; a QByteArray made from the pointer alone would stop at the first one.
    QByteArray input(header.data(), qsizetype(header.size()));
    if (c.delivered) {
      const std::string head = R"({"method":"browser/bulk","data":")";
      const std::string tail = R"("})";
      // Filler brings the body to exactly c.length: head has 33 bytes and tail 2, so 67108864 - 35
      // = 67108829 letters go between them. One byte off would shift where the next frame begins.
      input += QByteArray::fromStdString(head) + QByteArray(qsizetype(c.length - head.size() - tail.size()), 'a') +
               QByteArray::fromStdString(tail);
    }
    input += linktest::nativeFrame(R"({"method":"browser/after"})");
    link.write(input);
    // The input is closed just in the delivered case, after both messages were logged. With a
    // refused length it stays open, so the exit has to come from the length itself; closing it
    // would hide a link that waits for more.
    if (c.delivered) {
      ASSERT_TRUE(link.waitForError("browser/after"));
      link.closeInput();
    }
    EXPECT_EQ(link.waitForExit(), 0);
    std::vector<std::string> expected{"Listening for messages..."};
    if (c.delivered)
      expected.insert(expected.end(), {"got message from extension: browser/bulk, no id, 67108864 bytes",
                                       "got message from extension: browser/after, no id, 26 bytes"});
    // A refused length leaves the same two lines as a closed input, with no message of its own.
    expected.insert(expected.end(), {kInputClosed, kExiting});
    EXPECT_EQ(link.errorLines(), expected);
  }
}

// A server that stops reading stops the link reading the browser: what waits in between stays
// bounded, and once the server reads again every message arrives, in order.
TEST(BrowserLinkProgram, ABusyServerHoldsTheBrowserBack) {
  testsupport::TempProfile profile;
  // Answers what carries both a method and an id, as a server would answer the link's requests;
  // for other messages the empty list sends nothing.
  FakeEndpoint endpoint([](const ipc::RpcMessage &envelope, std::string_view) -> std::vector<std::string> {
    if (envelope.method && envelope.id)
      return {FakeEndpoint::result(*envelope.id)};
    return {};
  });
  LinkProcess link(profile.environment());
  ASSERT_TRUE(link.waitForError("Listening for messages..."));
  ASSERT_TRUE(endpoint.waitForClient());
  // Set once the client is there and before the first message is written, so that none of the 160
  // reaches a reading server early.
  endpoint.holdBack(true);

  constexpr int kMessages = 160; // 40 MiB, five times what the link may hold
  const std::string title(256 * 1024, 't');
  QByteArray input;
  for (int i = 0; i < kMessages; ++i)
    input += linktest::nativeFrame(std::format(R"({{"method":"browser/tabs-changed","data":[{{"id":{},"windowId":1,)"
                                               R"("title":"{}","url":"https://example.org/","active":true}}]}})",
                                               i, title));
  link.write(input);
  // The link writes this line when it takes a message from the browser, so the count tells how far
  // it has read, not what the server got.
  const auto routed = [&] { return link.errors().count("got message from extension: browser/tabs-changed"); };
  ASSERT_TRUE(testsupport::waitUntil([&] { return routed() > 0; }));
  testsupport::settle(std::chrono::seconds(1));
  // 8 MiB are about 32 of these messages. The limit of 80 leaves room for what sits in buffers on
  // the way and is still far from the 160 that a link without a bound could read.
  EXPECT_LT(routed(), kMessages / 2) << "the link read on while nothing could leave";

  endpoint.holdBack(false);
  ASSERT_TRUE(endpoint.waitForMessages(std::size_t(kMessages)));
  // Message i carries the tab id i, so a lost, doubled or swapped message shows at its place. The
  // comma after the number keeps id 1 from matching 10.
  for (int i = 0; i < kMessages; ++i)
    EXPECT_TRUE(endpoint.received()[std::size_t(i)].contains(std::format(R"("tabs":[{{"id":{},)", i))) << i;
  link.closeInput();
  EXPECT_EQ(link.waitForExit(), 0);
}

// The input thread may be blocked in a read for good: a lost server still ends the process.
TEST(BrowserLinkProgram, ALostServerEndsTheProgramWhileInputStaysOpen) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  LinkProcess link(profile.environment());
  ASSERT_TRUE(endpoint.waitForClient());
  ASSERT_TRUE(link.waitForError("Listening for messages..."));
  endpoint.closeClient();
  EXPECT_EQ(link.waitForExit(), 0);
  EXPECT_EQ(link.errorLines(), (std::vector<std::string>{"Listening for messages...", kServerGone, kExiting}));
}

// A frame above the IPC limit cannot be followed by anything: the link ends as if the server had
// gone, as soon as the length arrives.
TEST(BrowserLinkProgram, AnOversizedServerFrameEndsTheConnection) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  LinkProcess link(profile.environment());
  ASSERT_TRUE(endpoint.waitForClient());
  ASSERT_TRUE(link.waitForError("Listening for messages..."));
  // 17 * 1024 * 1024 = 17825792 bytes, 1 MiB above the limit of 16777216. No byte of a body
  // follows, so a link that waited for the body first would not end here.
  const auto header = ipc::encodeFrameLength(17u * 1024u * 1024u);
  endpoint.sendBytes(std::string_view(header.data(), header.size()));
  EXPECT_EQ(link.waitForExit(), 0);
  EXPECT_EQ(link.errorLines(),
            (std::vector<std::string>{"Listening for messages...",
                               "Failed to route orvanta message: Message of 17825792 bytes exceeds the limit of "
                               "16777216 bytes",
                               kServerGone, kExiting}));
  // The endpoint may notice the closed connection a little after the process has ended, hence the
  // wait.
  EXPECT_TRUE(testsupport::waitUntil([&] { return endpoint.clientGone(); }));
}

// The server's requests become numbered requests to the extension, whose answers go back to the
// server decoded and written in the server's records.
TEST(BrowserLinkProgram, ServerRequestsReachTheExtensionAndTheirAnswersTheServer) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  LinkProcess link(profile.environment());
  ASSERT_TRUE(endpoint.waitForClient());
  ASSERT_TRUE(link.waitForError("Listening for messages..."));

  // The link answers the server's requests in the order the extension answers them.
  const auto reply = [&](std::size_t count) {
    // count is the number of messages since the connection began, so reply(n) gives the n-th, and
    // the calls below go up by one.
    EXPECT_TRUE(endpoint.waitForMessages(count));
    // When the wait failed there may be no such message; the empty text then fails the comparison
    // instead of reading past the end.
    return endpoint.received().size() >= count ? endpoint.received()[count - 1] : std::string();
  };

  // The link numbers its requests to the extension from 0, apart from the server's ids: 3 becomes
  // 0 here, and the answer to 0 goes back under 3.
  endpoint.send(FakeEndpoint::request("Ipc/browserGetBookmarks", 3, "{}"));
  ASSERT_TRUE(link.waitForFrames(1));
  EXPECT_EQ(link.frames()[0], R"({"id":0,"method":"browser/get-bookmarks","data":{}})");
  link.writeFrame(R"({"id":0,"error":"x"})");
  EXPECT_EQ(reply(1), R"({"jsonrpc":"2.0","method":"","id":3,"error":{"code":-32000,"message":"x"}})");

  endpoint.send(FakeEndpoint::request("Ipc/browserGetBookmarks", 4, "{}"));
  ASSERT_TRUE(link.waitForFrames(2));
  EXPECT_EQ(link.frames()[1], R"({"id":1,"method":"browser/get-bookmarks","data":{}})");
  link.writeFrame(R"({"id":1,"result":[{"id":"b1","title":"Docs","url":"https://example.org/?token=secret-token",)"
                  R"("folder":["Bar","Qt"],"dateAdded":1700000000000,"parentId":"9"}]})");
  // The answer is not passed through as it came: parentId, which the server's record does not
  // have, is gone, while address, folder and date are kept.
  EXPECT_EQ(reply(2), R"({"id":4,"jsonrpc":"2.0","result":[{"id":"b1","title":"Docs",)"
                      R"("url":"https://example.org/?token=secret-token","folder":["Bar","Qt"],)"
                      R"("dateAdded":1700000000000}]})");

  endpoint.send(FakeEndpoint::request("Ipc/browserSearchHistory", 5, R"({"query":"qt docs","maxResults":25})"));
  ASSERT_TRUE(link.waitForFrames(3));
  EXPECT_EQ(link.frames()[2], R"({"id":2,"method":"browser/search-history","data":{"query":"qt docs","maxResults":25}})");
  link.writeFrame(R"({"id":2,"result":[]})");
  EXPECT_EQ(reply(3), FakeEndpoint::result(5, "[]"));

  endpoint.send(
      FakeEndpoint::request("Ipc/browserRemoveHistoryUrl", 6, R"({"url":"https://example.org/?token=secret-token"})"));
  ASSERT_TRUE(link.waitForFrames(4));
  EXPECT_EQ(link.frames()[3],
            R"({"id":3,"method":"browser/remove-history-url","data":{"url":"https://example.org/?token=secret-token"}})");
  link.writeFrame(R"({"id":3,"result":null})");
  EXPECT_EQ(reply(4), FakeEndpoint::result(6));

  // Refused by the link itself; nothing reaches the extension.
  endpoint.send(FakeEndpoint::request("Ipc/browserFoo", 7, "{}"));
  // An unknown method gives -32601, a known one without params (std::nullopt) -32602, each under
  // the server's own id.
  EXPECT_EQ(reply(5), R"({"jsonrpc":"2.0","method":"","id":7,"error":{"code":-32601,"message":"Method not found: Ipc/browserFoo"}})");
  endpoint.send(FakeEndpoint::request("Ipc/browserFocusTab", 8, std::nullopt));
  EXPECT_EQ(reply(6), R"({"jsonrpc":"2.0","method":"","id":8,"error":{"code":-32602,"message":"no_read_input"}})");
  // A message without an id gets no answer to wait for, so its line on standard error is the sign
  // that it was read. That the tabs below are reply(7), right after reply(6), shows that nothing
  // was sent back.
  endpoint.send(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})");
  ASSERT_TRUE(link.waitForError("Ipc/mcpMessage"));

  // The extension's own messages, tabs with a token in their address among them.
  link.writeFrame(R"({"method":"browser/tabs-changed","data":[{"id":1,"windowId":2,"title":"Mail",)"
                  R"("url":"https://mail.example.org/?token=secret-token","active":true,"muted":false,)"
                  R"("audible":false,"lastAccessed":1.7e12,"pinned":false}]})");
  // The link's requests to the server have ids of their own, starting with 1. The number 1.7e12 is
  // written out as 1700000000000.
  EXPECT_EQ(reply(7), R"({"jsonrpc":"2.0","method":"Ipc/browserTabsChanged","id":1,"params":{"tabs":[{"id":1,)"
                      R"("windowId":2,"title":"Mail","url":"https://mail.example.org/?token=secret-token",)"
                      R"("active":true,"muted":false,"audible":false,"lastAccessed":1700000000000,"pinned":false}]}})");
  endpoint.send(FakeEndpoint::result(1));
  ASSERT_TRUE(link.waitForError("got message from orvanta: answer, id 1,"));

  link.closeInput();
  EXPECT_EQ(link.waitForExit(), 0);
  EXPECT_EQ(link.frames().size(), 4u);
  // The bytes are those of the body without its length field: {"id":0,"error":"x"} is 20. Changing
  // a message above changes its count here.
  EXPECT_EQ(link.errorLines(), (std::vector<std::string>{
                                   "Listening for messages...",
                                   "got message from orvanta: Ipc/browserGetBookmarks, id 3, 71 bytes",
                                   "got message from extension: answer, id 0, 20 bytes",
                                   "got message from orvanta: Ipc/browserGetBookmarks, id 4, 71 bytes",
                                   "got message from extension: answer, id 1, 157 bytes",
                                   "got message from orvanta: Ipc/browserSearchHistory, id 5, 105 bytes",
                                   "got message from extension: answer, id 2, 20 bytes",
                                   "got message from orvanta: Ipc/browserRemoveHistoryUrl, id 6, 122 bytes",
                                   "got message from extension: answer, id 3, 22 bytes",
                                   "got message from orvanta: Ipc/browserFoo, id 7, 62 bytes",
                                   "got message from orvanta: Ipc/browserFocusTab, id 8, 55 bytes",
                                   "got message from orvanta: Ipc/mcpMessage, no id, 69 bytes",
                                   "got message from extension: browser/tabs-changed, no id, 213 bytes",
                                   "got message from orvanta: answer, id 1, 38 bytes",
                                   kInputClosed,
                                   kExiting,
                               }));
  // The token passed through the link in the bookmark, the history address and the tab; the lines
  // must hold none of it.
  EXPECT_FALSE(link.errors().contains("secret-token")) << text(link.errors());
}

// The answer to the server's last request leaves before the process ends, although the extension
// closed its input right behind it.
TEST(BrowserLinkProgram, AnAnswerWrittenJustBeforeTheEndReachesTheServer) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  LinkProcess link(profile.environment());
  ASSERT_TRUE(endpoint.waitForClient());
  ASSERT_TRUE(link.waitForError("Listening for messages..."));
  endpoint.send(FakeEndpoint::request("Ipc/browserCloseTab", 9, R"({"tabId":12})"));
  ASSERT_TRUE(link.waitForFrames(1));
  EXPECT_EQ(link.frames()[0], R"({"id":0,"method":"browser/close-tab","data":{"tabId":12}})");
  link.writeFrame(R"({"id":0,"result":true})");
  link.closeInput();
  EXPECT_EQ(link.waitForExit(), 0);
  EXPECT_TRUE(endpoint.waitForMessages(1));
  // The extension's true becomes a result of null for the server, and nothing else was sent.
  EXPECT_EQ(endpoint.received(), (std::vector<std::string>{FakeEndpoint::result(9)}));
}

} // namespace
