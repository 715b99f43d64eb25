// The built orvanta-url-handler against a scripted endpoint: which arguments it forwards, the one
// request it writes, and how the server's answer becomes its exit code.
#include "clients/bridges/tests/link_harness.h"

#include "tests/support/ipc_failure_kinds.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

namespace {

using linktest::FakeEndpoint;

// The defaults stand for a run that did not start or took over 30 seconds. No test expects -1, so
// such a run fails its test instead of passing for a refusal.
struct HandlerRun {
  int exitCode = -1;
  // Standard output followed by standard error, so an empty value shows that the handler wrote to
  // neither.
  QByteArray output;
};

// Runs the handler while the test's event loop serves the endpoint.
HandlerRun runHandler(const testsupport::TempProfile &profile, const QStringList &arguments) {
  QProcess process;
  // Must come before start(), since a process gets its environment when it is started. This is
  // what ties the handler to the test's profile.
  process.setProcessEnvironment(profile.environment());
  process.start(testsupport::programPath(QStringLiteral("orvanta-url-handler")), arguments);
  if (!process.waitForStarted())
    return {};
  // A plain waitForFinished() here would block the event loop that serves the endpoint, and the
  // handler would wait for an answer that cannot come.
  if (!testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; }, std::chrono::seconds(30))) {
    process.kill();
    // Lets the killed process end before the QProcess is destroyed, which must not happen while it
    // still runs.
    process.waitForFinished();
    return {};
  }
  HandlerRun run;
  run.output = process.readAllStandardOutput() + process.readAllStandardError();
  // The exit code means something only after a normal exit, so a crash is turned into -1.
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

// urlJson is the link as JSON text, quotes included. The tests compare the whole string, so the
// order of the members and the id 1 are fixed here too.
std::string expectedRequest(std::string_view urlJson) {
  return R"({"jsonrpc":"2.0","method":"Ipc/deeplink","id":1,"params":{"req":{"url":)" + std::string(urlJson) + "}}}";
}

// Both a missing and a second argument fail, even if each of the two would do alone. The rest are
// near misses: a capital in the scheme, no slash after the colon, no colon, and a scheme that is
// not forwarded.
TEST(UrlHandlerProgram, ArgumentsThatAreNotOneDeepLinkFailWithoutConnecting) {
  testsupport::TempProfile profile;
  FakeEndpoint endpoint;
  ASSERT_TRUE(endpoint.listening());
  const std::vector<QStringList> cases = {
      {},
      {QStringLiteral("orvanta://open"), QStringLiteral("orvanta://toggle")},
      {QStringLiteral("Orvanta://x")},
      {QStringLiteral("orvanta:x")},
      {QStringLiteral("orvanta")},
      {QStringLiteral("https://example.com/")},
  };
  for (const QStringList &arguments : cases) {
    const HandlerRun run = runHandler(profile, arguments);
    EXPECT_EQ(run.exitCode, 1) << arguments.join(' ').toStdString();
    EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
  }
  // A connection may still be waiting for the event loop when the handler has exited. Without this
  // pause the count could be read as 0 too early.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(endpoint.connections(), 0);
}

TEST(UrlHandlerProgram, ForwardsTheLinkUnchangedAndExitsZeroOnAResult) {
  testsupport::TempProfile profile;
  // The result carries id 1, the one the handler writes in its request; any other id would make it
  // exit with 1.
  FakeEndpoint endpoint([](const ipc::RpcMessage &, std::string_view) {
    return std::vector<std::string>{FakeEndpoint::result(1, "{}")};
  });
  ASSERT_TRUE(endpoint.listening());
  struct Case {
    QString link;
    std::string urlJson;
  };
  // One slash after the colon is enough. Nothing in a link is encoded or decoded on the way: a
  // space and %20 both stay, and é travels as its two UTF-8 bytes. Only JSON's own escaping is
  // added, as for the quotes around 2.
  const std::vector<Case> cases = {
      {QStringLiteral("orvanta:/toggle"), R"("orvanta:/toggle")"},
      {QStringLiteral("orvanta:/"), R"("orvanta:/")"},
      {QStringLiteral("raycast://confetti"), R"("raycast://confetti")"},
      {QStringLiteral("com.raycast://x"), R"("com.raycast://x")"},
      {QStringLiteral("orvanta://launch/a b%20c?x=1&y=\"2\""), R"("orvanta://launch/a b%20c?x=1&y=\"2\"")"},
      {QStringLiteral("orvanta://launch/caf\u00e9"), "\"orvanta://launch/caf\xc3\xa9\""},
  };
  std::size_t seen = 0;
  for (const Case &c : cases) {
    const HandlerRun run = runHandler(profile, {c.link});
    EXPECT_EQ(run.exitCode, 0) << c.link.toStdString();
    EXPECT_TRUE(run.output.isEmpty()) << run.output.toStdString();
    // Growing by exactly one per run shows that each handler sends a single request. It is an
    // ASSERT because back() below needs an entry.
    ASSERT_EQ(endpoint.received().size(), ++seen);
    EXPECT_EQ(endpoint.received().back(), expectedRequest(c.urlJson));
  }
  EXPECT_EQ(endpoint.connections(), int(cases.size()));
}

// The first message read decides. In the "notification first" case a good result with the right id
// follows, and the exit code is still 1.
TEST(UrlHandlerProgram, AnyAnswerButADecodableResultExitsOne) {
  testsupport::TempProfile profile;
  struct Case {
    const char *name;
    std::vector<std::string> replies; // empty: the endpoint closes the connection
  };
  const std::vector<Case> cases = {
      {"error", {R"({"id":1,"jsonrpc":"2.0","error":{"code":-32000,"message":"Already opened"}})"}},
      {"undecodable result", {FakeEndpoint::result(1, R"({"x":1})")}},
      {"notification first",
       {R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})", FakeEndpoint::result(1, "{}")}},
      {"other id", {FakeEndpoint::result(2, "{}")}},
      {"closes", {}},
  };
  for (const Case &c : cases) {
    // The callback needs the endpoint it is passed to, which does not exist yet, so it goes
    // through this pointer. It is set before the handler starts, and so before any request can
    // call the callback.
    FakeEndpoint *self = nullptr;
    FakeEndpoint endpoint([&](const ipc::RpcMessage &, std::string_view) {
      if (c.replies.empty())
        self->closeClient();
      return c.replies;
    });
    self = &endpoint;
    ASSERT_TRUE(endpoint.listening()) << c.name;
    const HandlerRun run = runHandler(profile, {QStringLiteral("orvanta:/toggle")});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    // The request arrives whole in every case, so the exit code comes from the answer alone.
    EXPECT_EQ(endpoint.received(), std::vector<std::string>{expectedRequest(R"("orvanta:/toggle")")}) << c.name;
  }
}

// A link the server had no place for, or whose answer never came, is one the person opened and
// saw nothing of: they are told in a message box (written to standard error here). A refusal of
// the server's own is its answer, and a missing server drops the link, both without a word.
TEST(UrlHandlerProgram, ALinkTurnedAwayOrLeftUnansweredIsShownToThePerson) {
  testsupport::TempProfile profile;
  struct Case {
    const char *name;
    std::vector<std::string> replies;
    bool close;
    std::string shown;
  };
  // What is shown follows the reply's code, whatever its words.
  const std::string busy =
      R"({"jsonrpc":"2.0","method":"","id":0,"error":{"code":-32001,"message":"The server is busy: all places for clients are in use"}})";
  // Code -32001 is shown with the server's words in any language, while -32000 stays silent even
  // with the busy words. The busy replies carry id 0 and not the request's 1, and are taken as its
  // answer all the same.
  const std::vector<Case> cases = {
      {"turned away as busy", {busy}, true,
       "Orvanta: Failed to open the link: The server is busy: all places for clients are in use\n"},
      {"turned away as busy, in other words",
       {R"({"jsonrpc":"2.0","method":"","id":0,"error":{"code":-32001,"message":"Serveur occupé"}})"}, true,
       "Orvanta: Failed to open the link: Serveur occupé\n"},
      {"refused with the busy words but not as busy",
       {R"({"jsonrpc":"2.0","method":"","id":1,"error":{"code":-32000,"message":"The server is busy"}})"}, false, ""},
      {"closed before the answer", {}, true, "Orvanta: Failed to open the link: Failed to read response size\n"},
      {"refused by the router", {R"({"id":1,"jsonrpc":"2.0","method":"","error":"Already opened"})"}, false, ""},
  };
  for (const Case &c : cases) {
    FakeEndpoint *self = nullptr;
    FakeEndpoint endpoint([&](const ipc::RpcMessage &, std::string_view) {
      // Sent by hand so that the replies go out before the connection is closed. The empty vector
      // returned below adds nothing to them.
      for (const std::string &reply : c.replies)
        self->send(reply);
      if (c.close)
        self->closeClient();
      return std::vector<std::string>{};
    });
    self = &endpoint;
    ASSERT_TRUE(endpoint.listening()) << c.name;
    const HandlerRun run = runHandler(profile, {QStringLiteral("orvanta://open")});
    EXPECT_EQ(run.exitCode, 1) << c.name;
    EXPECT_EQ(run.output.toStdString(), c.shown) << c.name;
  }
}

// Every kind the endpoint tells: only a link turned away or left unanswered is shown, by its code,
// whatever the words say.
TEST(UrlHandlerProgram, EachKindOfFailureIsShownOrNotByItsCode) {
  testsupport::TempProfile profile;
  for (const testsupport::IpcFailureRow &row : testsupport::kIpcFailureRows) {
    SCOPED_TRACE(ipc_gen::ipcErrorWords(row.kind));
    FakeEndpoint endpoint([&](const ipc::RpcMessage &, std::string_view) {
      // Answers with the request's own id, so the rows differ only in the error they carry.
      return std::vector<std::string>{testsupport::errorReplyOf(1, row)};
    });
    ASSERT_TRUE(endpoint.listening());
    const HandlerRun run = runHandler(profile, {QStringLiteral("orvanta://open")});
    EXPECT_EQ(run.exitCode, 1);
    // The message is shown as the row has it, behind a fixed opening. The exit code is 1 whether
    // or not anything is shown.
    EXPECT_EQ(run.output.toStdString(),
              row.urlHandlerTells ? "Orvanta: Failed to open the link: " + std::string(row.message) + "\n" : "");
  }
}

// No endpoint is created here, so there is nothing to connect to. As runHandler gives -1 after 30
// seconds, the 1 also shows that the handler does not wait for a server to appear.
TEST(UrlHandlerProgram, WithoutAServerItExitsOneAtOnce) {
  testsupport::TempProfile profile;
  const HandlerRun run = runHandler(profile, {QStringLiteral("orvanta://open")});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_TRUE(run.output.isEmpty());
}

} // namespace
