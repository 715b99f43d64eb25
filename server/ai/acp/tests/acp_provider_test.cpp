// The agent as a provider: its status while it starts and when it cannot, the models and
// reasoning levels learnt from the agent's configuration options, the model it suggests, the
// levels it sets before a turn, how it takes its settings, and what it does not do.
#include "acp_agent_fixture.h"

#include "tests/support/log_capture.h"

#include <QSignalSpy>

namespace {

using acptest::AcpAgentTest;
using Status = std::optional<AI::ProviderStatus>;

class AcpProviderTest : public AcpAgentTest {
protected:
  // Refreshes and waits until the status has settled.
  void discover() {
    // Must come after makeProvider(). The spied test calls refreshModels() directly instead,
    // because it needs to see the state before the wait.
    provider->refreshModels();
    // An empty status means ready and kind 0 means still starting, so both a success and a failure
    // (kind 1) end the wait. A timeout here leaves just this helper; the calling test goes on with
    // a failure recorded.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !provider->status() || provider->status()->kind != 0; }));
  }

  std::vector<std::string> modelIds(std::optional<std::uint32_t> bits = std::nullopt) const {
    std::vector<std::string> ids;
    for (const AI::Model &model : provider->models(bits))
      ids.push_back(model.id);
    return ids;
  }
};

// A model option with a grouped part, a current value, and levels of thinking.
constexpr const char *kOptions = R"([
  {"id":"model","category":"model","currentValue":"sonnet","options":[
    {"value":"opus","name":"Opus","description":"The big one"},
    {"name":"Others","options":[{"value":"sonnet","name":"Sonnet"},{"value":"haiku-fast"}]},
    {"value":"o-mini"}]},
  {"id":"effort","category":"thought_level","type":"select","currentValue":"low","options":[
    {"value":"low","name":"Low"},{"value":"high","name":"High"}]}])";

TEST_F(AcpProviderTest, DiscoveryWithoutOptionsOffersOneDefaultModel) {
  scenario(R"({})");
  makeProvider();
  // Connected before refreshModels(), so that a signal emitted during that call is counted too.
  QSignalSpy updates(provider.get(), &AI::AbstractProvider::modelsUpdated);
  provider->refreshModels();
  // Checked without waiting: refreshModels() sets the starting status before it returns, while the
  // agent still has to answer.
  EXPECT_EQ(provider->status(), (Status{{0, "Starting Test agent…"}}));
  EXPECT_TRUE(provider->models().empty()) << "nothing before the first session";
  ASSERT_TRUE(testsupport::waitUntil([&] { return !provider->status(); }));
  const std::vector<AI::Model> models = provider->models();
  ASSERT_EQ(models.size(), 1U);
  EXPECT_EQ(models[0].id, "default");
  EXPECT_EQ(models[0].name, "Test agent");
  // 5 is 1 + 4. The bit with value 2 stands for image input and appears once the agent declares
  // image prompts, which makes 7 in the next test.
  EXPECT_EQ(models[0].capabilities, 5U) << "no image prompts";
  // The agent sent no configuration options, so the stand-alone default model has no levels to
  // choose from.
  EXPECT_EQ(provider->reasoningOptions("default"), std::nullopt);
  EXPECT_GE(updates.count(), 2);
  EXPECT_EQ(provider->sessions().size(), 1U) << "the discovery session stays for the first turn";
  EXPECT_TRUE(provider->idleTimer()->isActive());
}

TEST_F(AcpProviderTest, ModelsAndReasoningFromTheAgentsOptions) {
  // The pieces join into one JSON object: the text before kOptions leaves three objects open, and
  // the three braces after it close them.
  scenario(std::string(R"({"initialize":{"result":{"agentCapabilities":{"promptCapabilities":{"image":true}}}},)"
                       R"("session/new":{"result":{"configOptions":)") +
           kOptions + "}}}");
  makeProvider();
  discover();
  ASSERT_EQ(provider->status(), std::nullopt);
  EXPECT_EQ(modelIds(), (std::vector<std::string>{"opus", "sonnet", "haiku-fast", "o-mini"}))
      << "a group's choices follow their entry";
  const std::vector<AI::Model> models = provider->models();
  EXPECT_EQ(models[0].name, "Opus");
  EXPECT_EQ(models[0].description, "The big one");
  EXPECT_EQ(models[2].name, "haiku-fast") << "no name: the value";
  EXPECT_EQ(models[0].capabilities, 7U) << "images accepted";
  EXPECT_EQ(models[0].icon, provider->icon());
  // The models have 7, that is 1 + 2 + 4. Asking for 2 | 8 = 10 finds just the 2, so no model
  // passes; asking for 2 alone lets all four through.
  EXPECT_EQ(modelIds(2U | 8U), std::vector<std::string>{}) << "every requested bit counts";
  EXPECT_EQ(modelIds(2U).size(), 4U);

  // session-1 is the session opened by discovery. Its model comes from the option's currentValue,
  // although "opus" stands first in the list.
  EXPECT_EQ(provider->findSession("session-1")->model, "sonnet");
  // Made of the option's id, its value and name pairs in the agent's order, and its currentValue
  // as the default level.
  const AI::ReasoningOptions levels{"effort", {{"low", "Low"}, {"high", "High"}}, "low"};
  EXPECT_EQ(provider->reasoningOptions("sonnet"), levels);
  EXPECT_EQ(provider->findSession("session-1")->reasoning, levels);
}

TEST_F(AcpProviderTest, SuggestedModels) {
  // The option's id is "m", so it can be recognised as the model choice by its category alone. The
  // current value is neither the first entry nor a light model, which keeps the three possible
  // answers apart.
  scenario(R"({"session/new":{"result":{"configOptions":[{"id":"m","category":"model","currentValue":"large",
    "options":[{"value":"first"},{"value":"Claude-MINI"},{"value":"large"},{"value":"flash"}]}]}}})");
  makeProvider();
  discover();
  // The second argument 1 asks for a light model. "Claude-MINI" wins over "flash" because it comes
  // earlier in the list, and over "large" although that one is current.
  EXPECT_EQ(provider->suggestModel(0, 1)->id, "Claude-MINI") << "the first light one, case aside";
  EXPECT_EQ(provider->suggestModel(0, 0)->id, "large") << "the agent's current model";
  EXPECT_EQ(provider->suggestModel(16, 1), std::nullopt) << "no model has the bits";
}

TEST_F(AcpProviderTest, SuggestedModelsWithoutALightOneOrACurrentOne) {
  scenario(R"({"session/new":{"result":{"configOptions":[{"id":"m","category":"model",
    "options":[{"value":"first"},{"value":"second"}]}]}}})");
  makeProvider();
  discover();
  // Neither name marks a light model and the option has no currentValue, so the choice falls to
  // the first entry. The same holds for 7, a value without a meaning of its own here.
  EXPECT_EQ(provider->suggestModel(0, 1)->id, "first");
  EXPECT_EQ(provider->suggestModel(0, 7)->id, "first");
}

TEST_F(AcpProviderTest, SessionFailuresBecomeTheStatus) {
  struct Case {
    std::string kind;
    std::string error;
    Status expected;
  };
  // The first two rows share the error code -32000 and differ in the provider's kind, which
  // decides the sign-in hint. The third has another code, so its message is kept as the detail of
  // a general start failure.
  for (const Case &row : std::vector<Case>{
           {"acp", R"({"code":-32000,"message":"Authentication required"})",
            AI::ProviderStatus{1, "Not signed in. Sign in to the agent from a terminal."}},
           {"claude-code", R"({"code":-32000,"message":"Authentication required"})",
            AI::ProviderStatus{1, "Not signed in. Run \"claude\" in a terminal to sign in."}},
           {"acp", R"({"code":-32603,"message":"Internal error"})",
            AI::ProviderStatus{1, "Could not start Test agent.", "Internal error", "Internal error"}},
       }) {
    scenario(R"({"session/new":{"error":)" + row.error + "}}");
    // Created before the provider, so that the warning logged while the session fails is captured.
    // A new one for each row keeps an earlier row's warning from satisfying the check.
    testsupport::LogCapture log;
    makeProvider(row.kind);
    // Returns on failure as well, since an error status has kind 1 and not 0.
    discover();
    EXPECT_EQ(provider->status(), row.expected) << row.kind << ' ' << row.error;
    EXPECT_FALSE(provider->isRunning()) << "the agent is stopped";
    EXPECT_TRUE(provider->models().empty());
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string &warning) {
      return warning.starts_with("Could not start an ACP session with a:");
    }));
    // The next row needs a provider of another kind that reads its own scenario, so this one goes
    // before the loop continues.
    dropProvider();
  }
}

TEST_F(AcpProviderTest, ALaunchFailureBecomesTheStatus) {
  scenario(R"({})");
  // The path names no program, so the scenario is not played and the status comes from the launch
  // itself.
  makeProvider("acp", QStringLiteral("/no/such/agent"));
  discover();
  EXPECT_EQ(provider->status(), (Status{{1, "Could not find /no/such/agent."}}));
}

TEST_F(AcpProviderTest, SettingsChangesRestartOnlyWhenSomethingChanged) {
  // The agent leaves "probe" unanswered. The request therefore stays open until the provider gives
  // it up, which makes it a marker for a restart.
  scenario(R"({"probe":{"ignore":true}})");
  makeProvider();
  discover();
  ASSERT_EQ(sent("initialize").size(), 1U);
  std::optional<std::expected<std::string, AI::AcpProvider::RpcError>> waiting;
  provider->request("probe", "{}", [&waiting](const auto &reply) { waiting = reply; });

  // Equal in content to the settings in use, so configure() has to leave the process, the open
  // request and the learnt models alone.
  const std::string same = R"({"name":"Test agent","command":)" + acptest::jsonString(acptest::agentScript()) + "}";
  provider->configure(acptest::settingsOf(same));
  EXPECT_TRUE(provider->isRunning());
  EXPECT_FALSE(waiting);
  EXPECT_EQ(provider->models().size(), 1U);

  // The same program, written differently.
  const std::string changed = R"({"name":"Test agent","command":)" +
                              acptest::jsonString(QStringLiteral("\"") + acptest::agentScript() + u'"') + "}";
  provider->configure(acptest::settingsOf(changed));
  // No wait: configure() fails the open requests before it returns. Code 0 marks an error made by
  // the provider, not one sent by the agent.
  ASSERT_TRUE(waiting);
  EXPECT_EQ(*waiting, (std::expected<std::string, AI::AcpProvider::RpcError>(
                          std::unexpected(AI::AcpProvider::RpcError{0, "The agent was reconfigured."}))));
  EXPECT_EQ(provider->status(), (Status{{0, "Starting Test agent…"}})) << "discovery again";
  EXPECT_TRUE(provider->models().empty());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !provider->status(); }));
  // The record of what agents read spans both processes, so the restart adds one to the first
  // "initialize".
  EXPECT_EQ(sent("initialize").size(), 2U);
  EXPECT_EQ(provider->models().size(), 1U);

  // A new name shows at once.
  provider->configure(acptest::settingsOf(R"({"name":"Renamed","command":)" + acptest::jsonString(QStringLiteral("\"") + acptest::agentScript() + u'"') + "}"));
  // Read straight after configure(), without waiting for a discovery.
  EXPECT_EQ(provider->displayName(), "Renamed");
}

TEST_F(AcpProviderTest, IdentityAndTranscription) {
  // Built directly, with no scenario and no refresh: these answers come from the type and id
  // alone, and the status stays empty as nothing was started.
  provider = std::make_unique<acptest::BridgedAcpProvider>("c", "codex");
  EXPECT_EQ(provider->displayName(), "Codex");
  EXPECT_EQ(provider->type(), "codex");
  EXPECT_EQ(provider->id(), "c");
  EXPECT_TRUE(provider->icon().isValid());
  EXPECT_FALSE(provider->description().empty());
  EXPECT_EQ(provider->status(), std::nullopt);
  EXPECT_FALSE(provider->downloadModel("x"));

  const auto transcription = provider->transcribe({}, {});
  // The future has to be finished already, because result() would otherwise block the test.
  ASSERT_TRUE(transcription.isFinished());
  ASSERT_FALSE(transcription.result());
  EXPECT_EQ(transcription.result().error(), "Agents do not support transcription");

  // A type that is not known falls back to the id as its name and has no icon.
  acptest::BridgedAcpProvider unknown("u", "not-a-type");
  EXPECT_EQ(unknown.displayName(), "u");
  EXPECT_FALSE(unknown.icon().isValid());
}

// Without an explicit effort, thinking 0 to 3 maps to none, low, medium and high, and 9 to medium.
// A mapped level that is not offered gives nothing, as for lowHigh with 2. An explicit effort is
// returned even when it is not offered, which lets the caller report it.
TEST(AcpReasoningLevel, WantedLevels) {
  const AI::ReasoningOptions all{"t", {{"none", "None"}, {"low", "Low"}, {"medium", "Medium"}, {"high", "High"}}, {}};
  const AI::ReasoningOptions lowHigh{"t", {{"low", "Low"}, {"high", "High"}}, {}};
  struct Case {
    const AI::ReasoningOptions *options;
    std::int32_t thinking;
    std::optional<std::string> effort;
    std::optional<std::string> wanted;
  };
  for (const Case &row : std::vector<Case>{
           {&all, 0, {}, "none"},
           {&all, 1, {}, "low"},
           {&all, 2, {}, "medium"},
           {&all, 3, {}, "high"},
           {&all, 9, {}, "medium"},
           {&lowHigh, 2, {}, std::nullopt},
           {&lowHigh, 3, {}, "high"},
           {&lowHigh, 2, "gone", "gone"},
       })
    EXPECT_EQ(AI::AcpProvider::wantedReasoningLevel(*row.options, row.thinking, row.effort), row.wanted)
        << row.thinking << ' ' << row.effort.value_or("-");
}

TEST_F(AcpProviderTest, ATurnsModelAndLevelAreSetOnItsSessionFirst) {
  // The model change answers with the options of the new model; the level change with nothing.
  scenario(std::string(R"({"session/new":{"result":{"configOptions":)") + kOptions +
           R"(}},"session/set_config_option":[{"result":{"configOptions":[
             {"id":"model","category":"model","currentValue":"opus","options":[{"value":"opus"},{"value":"sonnet"}]},
             {"id":"effort","category":"thought_level","currentValue":"low","options":[{"value":"low"},{"value":"high"}]}]}},
             {"result":{}}]})");
  makeProvider();
  discover();
  using Setup = std::expected<void, AI::AcpProvider::RpcError>;
  auto configure = [&](const std::string &model, std::int32_t thinking, std::optional<std::string> effort) {
    std::optional<Setup> result;
    // The callback may run during the call or later, so the result is kept in an optional and
    // awaited.
    provider->configureSessionForTurn("session-1", model, thinking, effort,
                                      [&result](const Setup &outcome) { result = outcome; });
    EXPECT_TRUE(testsupport::waitUntil([&] { return result.has_value(); }));
    return result.value_or(std::unexpected(AI::AcpProvider::RpcError{0, "no answer"}));
  };

  // The current model, thinking 2: the agent offers no "medium", nothing is sent.
  ASSERT_TRUE(configure("sonnet", 2, std::nullopt));
  EXPECT_TRUE(sent("session/set_config_option").empty());
  // Low is already set.
  ASSERT_TRUE(configure("sonnet", 1, std::nullopt));
  EXPECT_TRUE(sent("session/set_config_option").empty());

  ASSERT_TRUE(configure("opus", 3, std::nullopt));
  const std::vector<std::string> changes = sent("session/set_config_option");
  // The model goes first because its reply replaces the levels. "high" is then looked up among the
  // levels of "opus" and sent, since that reply says "low" is current.
  ASSERT_EQ(changes.size(), 2U);
  EXPECT_NE(changes[0].find(R"("params":{"sessionId":"session-1","configId":"model","value":"opus"})"), std::string::npos);
  EXPECT_NE(changes[1].find(R"("params":{"sessionId":"session-1","configId":"effort","value":"high"})"), std::string::npos);
  EXPECT_EQ(provider->findSession("session-1")->model, "opus");
  EXPECT_EQ(provider->findSession("session-1")->reasoning->defaultValue, "high");

  // The explicit effort outranks thinking 0. "opus" is already set and "extreme" is not among its
  // levels, so the call fails without sending anything and the count stays at 2.
  EXPECT_EQ(configure("opus", 0, std::string("extreme")),
            Setup(std::unexpected(AI::AcpProvider::RpcError{
                0, "The selected reasoning level is no longer available. Choose another level and try again."})));
  EXPECT_EQ(sent("session/set_config_option").size(), 2U);
}

TEST_F(AcpProviderTest, PreparingReasoningLearnsTheLevelsOfAnotherModel) {
  scenario(std::string(R"({"session/new":{"result":{"configOptions":)") + kOptions +
           R"(}},"session/set_config_option":{"result":{"configOptions":[
             {"id":"model","category":"model","currentValue":"opus","options":[{"value":"opus"}]},
             {"id":"effort","category":"thought_level","currentValue":"max","options":[{"value":"max"}]}]}}})");
  makeProvider();
  // Called before any model is known, so it must do nothing, not even start a session.
  provider->prepareReasoning("opus");
  EXPECT_TRUE(sent("session/new").empty()) << "not before discovery";
  discover();
  provider->prepareReasoning("opus");
  ASSERT_TRUE(testsupport::waitUntil([&] { return provider->reasoningOptions("opus").has_value(); }));
  // Learnt by opening a second session and switching it to "opus". The level has no name, so its
  // value "max" is shown.
  EXPECT_EQ(provider->reasoningOptions("opus"), (AI::ReasoningOptions{"effort", {{"max", "max"}}, "max"}));
  EXPECT_EQ(sent("session/new").size(), 2U);
  EXPECT_EQ(provider->sessions().size(), 2U) << "the session stays in the pool";
  EXPECT_FALSE(provider->findSession("session-2")->busy);
  EXPECT_TRUE(provider->idleTimer()->isActive());

  // Known now: no further session.
  provider->prepareReasoning("opus");
  // Nothing signals that a request was not sent, so the test gives a wrong one time to arrive
  // before counting.
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(sent("session/new").size(), 2U);
}

} // namespace
