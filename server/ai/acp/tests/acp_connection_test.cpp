// The agent connection with a scripted agent: the handshake, request ids and replies, the agent's
// own requests, sessions and their pool, the reply timeout, the child's exit and the idle stop.
#include "tests/support/log_capture.h"

#include "acp_agent_fixture.h"

#include "build_info.h"
#include "common/paths.h"
#include "server/ai/json_line_process.h"

#include <format>

namespace {

using acptest::AcpAgentTest;
using RpcReply = std::expected<std::string, AI::AcpProvider::RpcError>;
using RpcError = AI::AcpProvider::RpcError;

// Every reply a request got, by its name.
struct Replies {
  AI::AcpProvider::RequestCallback to(const std::string &name) {
    return [this, name](const RpcReply &reply) { got.emplace_back(name, reply); };
  }
  std::vector<std::pair<std::string, RpcReply>> got;
};

class AcpConnectionTest : public AcpAgentTest {};

TEST_F(AcpConnectionTest, HandshakeLineAndIdsThatGrowAcrossRestarts) {
  scenario(R"({})");
  makeProvider();
  ASSERT_TRUE(ready());
  EXPECT_TRUE(provider->isInitialized());
  const std::vector<std::string> first = sent("initialize");
  ASSERT_EQ(first.size(), 1U);
  EXPECT_EQ(first[0],
            std::format(R"({{"jsonrpc":"2.0","id":1,"method":"initialize","params":{{"protocolVersion":1,)"
                        R"("clientCapabilities":{{"fs":{{"readTextFile":false,"writeTextFile":false}},"terminal":false}},)"
                        R"("clientInfo":{{"name":"orvanta","title":"Orvanta","version":"v{}"}}}}}})",
                        build_info::version));
  // The agent runs in the agents' folder.
  EXPECT_TRUE(logged("CWD " + AI::agentWorkingDirectory().toStdString()));

  provider->shutdown(QStringLiteral("again"));
  EXPECT_FALSE(provider->isRunning());
  ASSERT_TRUE(ready());
  ASSERT_TRUE(waitForSent("initialize", 2));
  EXPECT_TRUE(sent("initialize")[1].starts_with(R"({"jsonrpc":"2.0","id":2,)")) << sent("initialize")[1];
}

TEST_F(AcpConnectionTest, RepliesAreMatchedByTheLeadingDigitsOfTheirId) {
  // Requests 2 to 7 wait; the last one makes the agent answer with ids of every shape.
  scenario(R"({"probe":[{"ignore":true},{"ignore":true},{"ignore":true},{"ignore":true},{"ignore":true},
    {"ignore":true,"before":[
      "{\"jsonrpc\":\"2.0\",\"id\":\"2\",\"result\":\"a string id\"}",
      "{\"jsonrpc\":\"2.0\",\"id\":+3,\"result\":\"a plus\"}",
      "{\"jsonrpc\":\"2.0\",\"id\":99,\"result\":\"nobody asked\"}",
      "{\"jsonrpc\":\"2.0\",\"id\":007,\"result\":\"seven\"}",
      "{\"jsonrpc\":\"2.0\",\"id\":6.0,\"error\":{\"code\":-5,\"message\":\"six failed\"}}",
      "{\"jsonrpc\":\"2.0\",\"id\":4}"]}]})");
  makeProvider();
  ASSERT_TRUE(ready());
  Replies replies;
  for (int n = 2; n <= 7; ++n)
    provider->request("probe", "{}", replies.to(std::to_string(n)));
  ASSERT_TRUE(testsupport::waitUntil([&] { return replies.got.size() == 3; }));
  EXPECT_EQ(replies.got[0], (std::pair<std::string, RpcReply>{"7", R"("seven")"}));
  EXPECT_EQ(replies.got[1], (std::pair<std::string, RpcReply>{"6", std::unexpected(RpcError{-5, "six failed"})}));
  EXPECT_EQ(replies.got[2], (std::pair<std::string, RpcReply>{"4", "null"})) << "no result reads as null";

  provider->shutdown(QStringLiteral("Stopped."));
  ASSERT_EQ(replies.got.size(), 6U);
  for (std::size_t n = 3; n < 6; ++n) {
    EXPECT_TRUE(replies.got[n].first == "2" || replies.got[n].first == "3" || replies.got[n].first == "5");
    EXPECT_EQ(replies.got[n].second, RpcReply(std::unexpected(RpcError{0, "Stopped."})));
  }

  Replies late;
  provider->request("probe", "{}", late.to("late"));
  ASSERT_EQ(late.got.size(), 1U);
  EXPECT_EQ(late.got[0].second, RpcReply(std::unexpected(RpcError{0, "The agent is not running."})));
}

TEST_F(AcpConnectionTest, AgentRequestsAreRefusedWithTheirRawIdAndOddLinesAreDropped) {
  scenario(R"({"initialize":{"result":{},"after":[
      "{\"jsonrpc\":\"2.0\",\"id\":\"r-1\",\"method\":\"fs/read_text_file\",\"params\":{\"path\":\"/etc/passwd\"}}",
      "{\"jsonrpc\":\"2.0\",\"id\":12,\"method\":\"terminal/create\",\"params\":null}",
      "{\"jsonrpc\":\"2.0\",\"method\":\"session/update\",\"params\":null}",
      "{\"jsonrpc\":\"2.0\",\"method\":\"other/notice\"}",
      "{not json",
      "{\"jsonrpc\":\"2.0\"}"]}})");
  testsupport::LogCapture log;
  makeProvider();
  ASSERT_TRUE(ready());
  const std::string refused = R"(,"error":{"code":-32601,"message":"Not supported by Orvanta"}})";
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const std::vector<std::string> lines = agentLog();
    return std::ranges::count_if(lines, [&](const std::string &line) { return line.ends_with(refused); }) == 2;
  }));
  const std::vector<std::string> lines = agentLog();
  EXPECT_NE(std::ranges::find(lines, R"({"jsonrpc":"2.0","id":"r-1")" + refused), lines.end());
  EXPECT_NE(std::ranges::find(lines, R"({"jsonrpc":"2.0","id":12)" + refused), lines.end());

  std::vector<std::string> parseWarnings;
  for (const std::string &warning : log.texts(QtWarningMsg))
    if (warning.starts_with("Failed to parse ACP message:"))
      parseWarnings.push_back(warning);
  EXPECT_EQ(parseWarnings.size(), 1U);
  EXPECT_TRUE(provider->isRunning());
}

TEST_F(AcpConnectionTest, NewSessionsNameTheAgentsFolderAndTheBridge) {
  scenario(R"({})");
  makeProvider().bridge = QStringLiteral("/opt/orvanta/orvanta-mcp");
  ASSERT_TRUE(ready());
  const auto session = createSession();
  ASSERT_TRUE(session);
  EXPECT_EQ(*session, "session-1");
  const std::string cwd = acptest::jsonString(AI::agentWorkingDirectory());
  EXPECT_TRUE(AI::agentWorkingDirectory().endsWith(QStringLiteral("/ai-cli")));
  ASSERT_EQ(sent("session/new").size(), 1U);
  // Without a runtime folder the endpoint is in the temporary folder, which the bridge is told,
  // and told not to take a runtime folder the agent's environment may name.
  EXPECT_EQ(sent("session/new")[0],
            std::format(R"({{"jsonrpc":"2.0","id":2,"method":"session/new","params":{{"cwd":{},"mcpServers":[)"
                        R"({{"name":"orvanta","command":"/opt/orvanta/orvanta-mcp","args":["--socket","{}"],)"
                        R"("env":[{{"name":"XDG_RUNTIME_DIR","value":""}},{{"name":"TMPDIR","value":{}}}]}}]}}}})",
                        cwd, core::serverPipeName(), acptest::jsonString(profile.tmp())));

  provider->bridge.reset();
  ASSERT_TRUE(createSession());
  EXPECT_EQ(sent("session/new")[1],
            std::format(R"({{"jsonrpc":"2.0","id":3,"method":"session/new","params":{{"cwd":{},"mcpServers":[]}}}})", cwd));

  const AI::AcpProvider::Session *made = provider->findSession("session-1");
  ASSERT_TRUE(made);
  EXPECT_TRUE(made->fresh);
  EXPECT_FALSE(made->busy);
  EXPECT_EQ(made->fingerprint, QByteArray()) << "set, and empty";
}

TEST_F(AcpConnectionTest, APoolOfSixDropsItsLeastRecentlyUsedIdleSession) {
  scenario(R"({"initialize":{"result":{"agentCapabilities":{"sessionCapabilities":{"close":{}}}}}})");
  makeProvider();
  ASSERT_TRUE(ready());
  for (int n = 0; n < 6; ++n)
    ASSERT_TRUE(createSession());
  // The first one was used last: the second is the oldest now.
  provider->findSession("session-1")->lastUsed = std::chrono::steady_clock::now();
  ASSERT_TRUE(createSession());
  ASSERT_TRUE(waitForSent("session/close"));
  EXPECT_NE(sent("session/close")[0].find(R"("params":{"sessionId":"session-2"})"), std::string::npos)
      << sent("session/close")[0];
  EXPECT_EQ(provider->sessions().size(), 6U);
  EXPECT_FALSE(provider->findSession("session-2"));

  // All busy: nothing can go, the pool grows.
  for (const AI::AcpProvider::Session &session : provider->sessions())
    provider->findSession(session.id)->busy = true;
  ASSERT_TRUE(createSession());
  EXPECT_EQ(provider->sessions().size(), 7U);
  EXPECT_EQ(sent("session/close").size(), 1U);
}

TEST_F(AcpConnectionTest, SessionsOfAnAgentThatCannotCloseThemAreJustForgotten) {
  scenario(R"({})");
  makeProvider();
  ASSERT_TRUE(ready());
  ASSERT_TRUE(createSession());
  provider->closeSession("session-1");
  EXPECT_TRUE(provider->sessions().empty());
  ASSERT_TRUE(createSession());
  EXPECT_TRUE(sent("session/close").empty());
}

TEST_F(AcpConnectionTest, OneTimeoutFailsEveryWaitingRequestAndStopsTheAgent) {
  scenario(R"({"probe":{"ignore":true},"session/new":{"ignore":true}})");
  makeProvider();
  ASSERT_TRUE(ready());
  EXPECT_TRUE(replyTimers().empty()) << "the handshake's timer is gone with its reply";
  Replies replies;
  provider->request("probe", "{}", replies.to("untimed"));
  provider->request("probe", "{}", {}, 5);
  EXPECT_TRUE(replyTimers().empty()) << "no callback, no timer";
  std::optional<std::expected<std::string, RpcError>> session;
  provider->newSession([&session](const auto &outcome) { session = outcome; });
  ASSERT_TRUE(waitForSent("session/new"));
  const QList<QTimer *> timers = replyTimers();
  ASSERT_EQ(timers.size(), 1);
  EXPECT_EQ(timers[0]->interval(), AI::AcpProvider::kReplyTimeoutMs);

  timers[0]->start(0);
  const std::string timedOut = "Timed out waiting for Test agent to respond.";
  ASSERT_TRUE(testsupport::waitUntil([&] { return session.has_value(); }));
  EXPECT_EQ(*session, RpcReply(std::unexpected(RpcError{0, timedOut})));
  ASSERT_EQ(replies.got.size(), 1U);
  EXPECT_EQ(replies.got[0].second, RpcReply(std::unexpected(RpcError{0, timedOut})));
  EXPECT_FALSE(provider->isRunning());
  EXPECT_TRUE(provider->sessions().empty());
}

TEST_F(AcpConnectionTest, AHandshakeThatNeverEndsTimesOutForItsWaiters) {
  scenario(R"({"initialize":{"ignore":true}})");
  makeProvider();
  std::optional<std::expected<void, AI::ProviderStatus>> outcome;
  provider->ensureReady([&outcome](const auto &result) { outcome = result; });
  ASSERT_TRUE(waitForSent("initialize"));
  ASSERT_EQ(replyTimers().size(), 1);
  replyTimers()[0]->start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(*outcome, (std::expected<void, AI::ProviderStatus>(std::unexpected(AI::ProviderStatus{
                          1, "Could not start Test agent.", "Timed out waiting for Test agent to respond.",
                          "Timed out waiting for Test agent to respond."}))));
}

// The status of a start the agent ended says so, with the last few lines the agent wrote, its one
// line being the agent's last word.
TEST_F(AcpConnectionTest, AnExitFailsTheWaitersWithTheAgentsLastWords) {
  scenario(R"({"initialize":{"ignore":true,"exit":3,"exitMessage":"one\ntwo\nthree\nno credentials here\n"}})");
  testsupport::LogCapture log;
  makeProvider();
  const auto outcome = ready();
  ASSERT_FALSE(outcome);
  const std::string ended = "Test agent ended while starting. The process exited with code 3.\n"
                            "The last lines of its standard error:\n";
  EXPECT_EQ(outcome.error(), (AI::ProviderStatus{1, "Could not start Test agent.",
                                                 ended + "  two\n  three\n  no credentials here",
                                                 "no credentials here"}));
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_NE(std::ranges::find(warnings, "ACP agent a exited: " + ended + "  two\n  three\n  no credentials here"),
            warnings.end())
      << testing::PrintToString(warnings);
  EXPECT_FALSE(provider->isRunning());

  scenario(R"({"initialize":{"ignore":true,"exit":4}})");
  const auto silent = ready();
  ASSERT_FALSE(silent);
  EXPECT_EQ(silent.error(), (AI::ProviderStatus{1, "Could not start Test agent.",
                                                "Test agent ended while starting. The process exited with code 4.",
                                                "The process exited with code 4."}));
}

TEST_F(AcpConnectionTest, AnErrorToTheHandshakeStopsTheAgent) {
  scenario(R"({"initialize":{"error":{"code":-32603,"message":"Unsupported protocol"}}})");
  makeProvider();
  const auto outcome = ready();
  ASSERT_FALSE(outcome);
  EXPECT_EQ(outcome.error(), (AI::ProviderStatus{1, "Could not start Test agent.", "Unsupported protocol", "Unsupported protocol"}));
  EXPECT_FALSE(provider->isRunning());
}

TEST_F(AcpConnectionTest, TheIdleStopWaitsForTurnsAndWaitersAndANewNeedStartsAFreshAgent) {
  scenario(R"({})");
  makeProvider();
  QTimer *idle = provider->idleTimer();
  EXPECT_EQ(idle->interval(), AI::AcpProvider::kIdleStopMs);
  EXPECT_TRUE(idle->isSingleShot());
  provider->updateIdleTimer();
  EXPECT_FALSE(idle->isActive()) << "no child";

  ASSERT_TRUE(ready());
  ASSERT_TRUE(createSession());
  provider->updateIdleTimer();
  EXPECT_TRUE(idle->isActive());
  provider->findSession("session-1")->busy = true;
  provider->updateIdleTimer();
  EXPECT_FALSE(idle->isActive()) << "a turn runs";
  provider->findSession("session-1")->busy = false;
  provider->updateIdleTimer();
  ASSERT_TRUE(idle->isActive());

  idle->start(0);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !provider->isRunning(); }));
  EXPECT_TRUE(provider->sessions().empty());
  EXPECT_FALSE(provider->isInitialized());

  ASSERT_TRUE(ready());
  EXPECT_EQ(sent("initialize").size(), 2U);
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return std::ranges::count(agentLog(), std::string(R"(ARGS [])")) == 2;
  })) << "a second child";
}

TEST_F(AcpConnectionTest, AWaiterThatAsksAgainWhileTheProviderGoesStartsNoNewAgent) {
  scenario(R"({"initialize":{"ignore":true}})");
  makeProvider();
  std::optional<AI::ProviderStatus> first;
  std::optional<AI::ProviderStatus> second;
  AI::AcpProvider *raw = provider.get();
  provider->ensureReady([&, raw](const std::expected<void, AI::ProviderStatus> &outcome) {
    first = outcome.error();
    raw->ensureReady([&second](const std::expected<void, AI::ProviderStatus> &again) { second = again.error(); });
  });
  ASSERT_TRUE(waitForSent("initialize"));
  dropProvider();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->details, "The agent was removed.");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->message, "The agent was removed.");
  testsupport::settle(std::chrono::milliseconds(200));
  EXPECT_EQ(std::ranges::count(agentLog(), std::string(R"(ARGS [])")), 1) << "one child only";
}

TEST_F(AcpConnectionTest, TheIdleStopWaitsWhileSomeoneWaitsForTheHandshake) {
  scenario(R"({"initialize":{"ignore":true}})");
  makeProvider();
  provider->ensureReady([](const auto &) {});
  ASSERT_TRUE(waitForSent("initialize"));
  provider->updateIdleTimer();
  EXPECT_FALSE(provider->idleTimer()->isActive());
}

} // namespace
