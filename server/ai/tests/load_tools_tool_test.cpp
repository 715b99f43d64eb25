// load_tools on its own: the description it builds from the agent's deferred tools, what a call
// with known, unknown and no names answers, and its summary.
#include "server/ai/load_tools_tool.h"

#include "server/ai/agent.h"
#include "tests/support/ai/fake_ai.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using testsupport::FakeTool;

// An agent in a running turn that allows `allowed`; its stream never answers.
class LoadToolsTest : public ::testing::Test {
protected:
  // The one step returns without sending anything, so the turn that start() opens stays running
  // for the rest of the test, and with it the tool names allowed for that turn.
  LoadToolsTest() {
    model.steps = {[](testsupport::FakeChatStream &) {}};
    agent = std::make_unique<AI::Agent>(model.factory(), [] { return std::string(); });
  }
  // Ends the turn that start() left open before the members are destroyed.
  ~LoadToolsTest() override { agent->cancel(); }

  void add(std::string name, bool deferred, std::string description = "A test tool.") {
    auto tool = std::make_unique<FakeTool>(std::move(name));
    tool->isDeferred = deferred;
    tool->descriptionText = std::move(description);
    // ASSERT leaves only this helper, not the test. The flags are set above because the move
    // empties the pointer.
    ASSERT_TRUE(agent->addTool(std::move(tool)));
  }
  void start(std::vector<std::string> allowed) {
    AI::Agent::Options options;
    options.toolNames = std::move(allowed);
    ASSERT_TRUE(agent->send(AI::ChatMessage::fromText(AI::ChatRole::User, "hi"), options));
  }
  // Calls the tool directly, not through a model's tool call. The future must already be finished,
  // because result() would otherwise block, and there must be no cancel function. These are
  // EXPECTs because ASSERT cannot be used in a function that returns a value.
  std::expected<AI::ToolOutput, std::string> run(const std::string &arguments) {
    AI::LoadToolsTool tool(*agent);
    const AI::ToolTask<AI::ToolOutput> task = tool.runRaw(arguments);
    EXPECT_TRUE(task.future.isFinished());
    EXPECT_FALSE(task.cancel);
    return task.future.result();
  }

  testsupport::ScriptedModel model;
  // Declared after the model whose factory it uses, so it is destroyed first.
  std::unique_ptr<AI::Agent> agent;
};

TEST_F(LoadToolsTest, TheDescriptionListsEachDeferredAvailableToolShortly) {
  EXPECT_EQ(AI::LoadToolsTool::kIntroduction.size(), 233u);
  std::string euros;
  // At three bytes each, 53 characters fill 159 bytes and the 54th would cross the limit of 160,
  // so the cut falls back to 159.
  for (int i = 0; i < 67; ++i)
    euros += "\xe2\x82\xac"; // 201 bytes of three-byte characters
  add("plain", false);
  add("read", true, "Reads files. Also writes them.");
  add("long", true, std::string(170, 'a'));
  add("wide", true, euros);
  add("hidden", true);
  start({"plain", "read", "long", "wide"});

  AI::LoadToolsTool tool(*agent);
  EXPECT_EQ(tool.description(), std::string(AI::LoadToolsTool::kIntroduction) + "\n- read: Reads files." + "\n- long: " +
                                    std::string(160, 'a') + "\n- wide: " + euros.substr(0, 159))
      << "first sentence only; 160 bytes at most, never half a character; tools not allowed are not listed";
  // A full stop ends the sentence only when a space follows it; here none does, so all 20 bytes
  // are kept.
  EXPECT_EQ(AI::LoadToolsTool::shortDescription("No sentence end.Here"), "No sentence end.Here");
}

TEST_F(LoadToolsTest, WithoutDeferredToolsTheDescriptionIsTheIntroductionAlone) {
  add("plain", false);
  add("hidden", true);
  start({"plain"});
  EXPECT_EQ(AI::LoadToolsTool(*agent).description(), AI::LoadToolsTool::kIntroduction);
}

struct RunCase {
  const char *name;
  const char *arguments;
  // Which side is set also selects the checks made in the loop below.
  std::expected<std::string, std::string> result; // content, or error
};

TEST_F(LoadToolsTest, ACallLoadsTheDeferredToolsItNamesAndReportsTheRest) {
  add("plain", false);
  add("lookup", true);
  add("fetch", true);
  start({"plain", "lookup", "fetch"});
  const std::string onlyListed = ". Only the tools listed in the load_tools description can be loaded.";
  // The cases share one agent and run in order: lookup, named in the first case, is accepted again
  // in the second. One known name is enough for success; with none, the call is an error.
  const RunCase cases[] = {
      {"a known and an unknown name", R"({"names":["lookup","ghost"]})",
       "Loaded lookup. You can call them now. These tools do not exist and were not loaded: ghost."},
      {"known names, repetitions kept", R"({"names":["fetch","lookup","fetch"]})",
       "Loaded fetch, lookup, fetch. You can call them now."},
      {"an unknown name only", R"({"names":["ghost"]})", std::unexpected("Unknown tools: ghost" + onlyListed)},
      {"an empty list", R"({"names":[]})", std::unexpected("Unknown tools: " + onlyListed)},
      {"a tool that is available but not deferred", R"({"names":["plain"]})",
       std::unexpected("Unknown tools: plain" + onlyListed)},
  };
  for (const RunCase &c : cases) {
    const std::expected<AI::ToolOutput, std::string> result = run(c.arguments);
    if (c.result) {
      ASSERT_TRUE(result) << c.name << ": " << result.error();
      EXPECT_EQ(result->content, *c.result) << c.name;
      EXPECT_FALSE(result->failed) << c.name;
      EXPECT_FALSE(result->displayText) << c.name;
      EXPECT_FALSE(result->statusText) << c.name;
    } else {
      ASSERT_FALSE(result) << c.name;
      EXPECT_EQ(result.error(), c.result.error()) << c.name;
    }
  }
  // Arguments that cannot be parsed give an error, not an exception; its wording is left open.
  const std::expected<AI::ToolOutput, std::string> unreadable = run("{names: oops");
  ASSERT_FALSE(unreadable);
  EXPECT_FALSE(unreadable.error().empty()) << "the reader's description";
}

TEST_F(LoadToolsTest, TheSummaryNamesTheRequestedTools) {
  AI::LoadToolsTool tool(*agent);
  // Neither tool was added and no turn runs: the summary comes from the arguments alone.
  EXPECT_EQ(tool.summary(R"({"names":["a","b"]})"), "a, b");
  EXPECT_EQ(tool.summary("nope"), std::nullopt);
}

} // namespace
