// The agent over scripted models and fake tools: whole turns from the first request to the end
// state, the tools run one after another with their outcomes, approvals, cancellation with the
// order of its signals, deferred tools loaded through load_tools, tools the backend runs itself,
// and late signals of streams that are no longer current.
#include "server/ai/agent.h"

#include "tests/support/ai/fake_ai.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using AI::Agent;
using AI::ToolCallPart;
using AI::ToolCallStatus;
using testsupport::FakeChatStream;
using testsupport::FakeTool;
using testsupport::ScriptedModel;
using testsupport::StepScript;

// These texts are compared whole with what the agent reports, so a change of wording there has to
// be made here too. The first three end a turn as its error; the others become the content of a
// single call's result.
constexpr const char *kStepLimit = "The agent reached its step limit.";
constexpr const char *kNoModel = "This model is not available right now.";
constexpr const char *kInvalidCall = "The model returned an invalid tool call.";
constexpr const char *kNotEnabled = "This tool is not enabled.";
constexpr const char *kNotLoaded = "This tool is not loaded. Load it with load_tools first.";
constexpr const char *kDeclined = "The user declined to run this tool.";
constexpr const char *kCancelled = "Tool execution was cancelled.";
constexpr const char *kNoResult = "The tool did not return a result.";

AI::ChatMessage userText(std::string text) { return AI::ChatMessage::fromText(AI::ChatRole::User, std::move(text)); }

// The default arguments are an empty JSON object, not an empty string.
ToolCallPart call(std::string id, std::string name, std::string arguments = "{}") {
  return {std::move(id), std::move(name), std::move(arguments)};
}

// The part of a call record that the tests compare. Ids and durations are left out, since they
// would differ without the outcome being different.
struct CallOutcome {
  ToolCallStatus status;
  std::string content;
  bool operator==(const CallOutcome &) const = default;
};

// GoogleTest prints values through this operator when a comparison fails. It is found by
// argument-dependent lookup, so it has to stay in the same namespace as CallOutcome.
std::ostream &operator<<(std::ostream &out, const CallOutcome &outcome) {
  return out << AI::toolCallStatusName(outcome.status) << ": " << outcome.content;
}

// One agent over one scripted model; a test adds tools, sends, and waits for the turn's end.
class AgentHarness {
public:
  // Each request to the model takes the next step, and an empty optional stands for a model that
  // gives no stream. The finished handler keeps a pointer to this harness, so a harness must stay
  // where it was built.
  explicit AgentHarness(std::vector<std::optional<StepScript>> steps, std::string systemPrompt = {}) {
    model.steps = std::move(steps);
    agent = std::make_unique<Agent>(model.factory(), [systemPrompt] { return systemPrompt; });
    QObject::connect(agent.get(), &Agent::finished, [this] { ++finishedCount; });
  }

  // The agent takes ownership, and the returned reference lets the test change the tool
  // afterwards. The name is noted first because the pointer is empty once it has been moved.
  FakeTool &add(std::unique_ptr<FakeTool> tool) {
    FakeTool &added = *tool;
    toolNames.push_back(tool->name());
    EXPECT_TRUE(agent->addTool(std::move(tool)));
    return added;
  }
  FakeTool &add(std::string name, FakeTool::Mode mode = FakeTool::Mode::Sync) {
    return add(std::make_unique<FakeTool>(std::move(name), mode));
  }

  // The allowed names are read at each send. Editing toolNames after add() therefore changes what
  // the turn may use, while the tools stay registered with the agent.
  bool send(std::string text = "hello") {
    Agent::Options options;
    options.toolNames = toolNames;
    options.maxSteps = maxSteps;
    return agent->send(userText(std::move(text)), options);
  }
  // Any state but Running counts as the end, Idle included, so this says something just after a
  // successful send.
  bool waitForEnd() {
    return testsupport::waitUntil([this] { return agent->state() != Agent::State::Running; });
  }
  bool waitForApproval() {
    return testsupport::waitUntil([this] { return agent->pendingApproval().has_value(); });
  }

  // The outcomes come in the order of the agent's records. A call without a result shows as
  // "(none)", which keeps it apart from a call that returned empty content.
  std::vector<CallOutcome> outcomes() const {
    std::vector<CallOutcome> result;
    for (const AI::ToolCallRecord &record : agent->toolCalls())
      result.push_back({record.status, record.result ? record.result->content : std::string("(none)")});
    return result;
  }
  // An unset error and an empty one look alike here. Tests that need to tell them apart ask the
  // agent itself.
  std::string error() const { return agent->error().value_or(""); }

  ScriptedModel model;
  // Declared after the model and so destroyed before it: the model outlives the agent that was
  // built on its factory.
  std::unique_ptr<Agent> agent;
  std::vector<std::string> toolNames;
  int maxSteps = 16;
  int finishedCount = 0;
};

// One row of the table: the scripts the model plays, the tools and step limit the turn gets, and
// the state, error, call outcomes and number of requests expected at its end.
struct TurnCase {
  const char *name;
  std::vector<std::optional<StepScript>> steps;
  // Adds the turn's tools.
  std::function<void(AgentHarness &)> tools;
  int maxSteps;
  Agent::State state;
  std::string error;
  std::vector<CallOutcome> calls;
  // Counts requests made, not streams received: the row without a stream still expects 1.
  std::size_t requests;
};

// The error comes after some text and is followed by a normal finish, so the turn has to keep the
// failure and not end as Completed. The reason is captured by value because the script runs after
// this function has returned.
StepScript failWith(std::string reason) {
  return [reason](FakeChatStream &stream) {
    emit stream.dataAdded("partial");
    emit stream.errorOccurred(reason);
    emit stream.finished();
  };
}

// Sets what the tool answers: an output, or an error text. For the throwing modes the output's
// content is the text that the exception carries, as the "boom" rows show.
FakeTool &withResult(FakeTool &tool, std::expected<AI::ToolOutput, std::string> result) {
  tool.result = std::move(result);
  return tool;
}

TEST(AgentTurnTest, ScriptedTurnsEndAsTheirAnswersAndToolsDecide) {
  using State = Agent::State;
  using Mode = FakeTool::Mode;
  // Gives a function that adds the echo tool in the wanted mode. The mode is copied into the inner
  // function, which runs later, in the loop over the cases.
  const auto echo = [](Mode mode = Mode::Sync) { return [mode](AgentHarness &h) { h.add("echo", mode); }; };
  const auto none = [](AgentHarness &) {};
  const StepScript answer = testsupport::answerWith({"Hel", "lo"});
  const StepScript callEcho = testsupport::callTools({call("c1", "echo")});

  // With a limit of 1 the single request goes to the call. The tool still runs and its result is
  // recorded, but sending that result would need a second request, so the turn fails and the
  // scripted answer is not asked for. With a repeated id the first call is already recorded when
  // the second proves invalid, so it alone appears, as cancelled.
  const TurnCase cases[] = {
      {"an answer without calls completes after one step", {answer}, none, 16, State::Completed, "", {}, 1},
      {"maxSteps 1 with a call: the tool runs, then the step limit", {callEcho, answer}, echo(), 1, State::Failed,
       kStepLimit, {{ToolCallStatus::Succeeded, "done"}}, 1},
      {"no stream", {std::nullopt}, none, 16, State::Failed, kNoModel, {}, 1},
      {"a call without an id", {testsupport::callTools({call("", "echo")})}, echo(), 16, State::Failed, kInvalidCall,
       {}, 1},
      {"a call without a name", {testsupport::callTools({call("c1", "")})}, echo(), 16, State::Failed, kInvalidCall,
       {}, 1},
      {"an id repeated in one step; the first call is cancelled with the turn",
       {testsupport::callTools({call("c1", "echo"), call("c1", "echo")})}, echo(), 16, State::Failed, kInvalidCall,
       {{ToolCallStatus::Cancelled, kCancelled}}, 1},
      {"the same id in the next step is another call",
       {callEcho, callEcho, answer}, echo(), 16, State::Completed, "",
       {{ToolCallStatus::Succeeded, "done"}, {ToolCallStatus::Succeeded, "done"}}, 3},
      {"a disabled tool fails its call and the turn goes on", {callEcho, answer},
       [](AgentHarness &h) { h.add("echo").enabled = false; }, 16, State::Completed, "",
       {{ToolCallStatus::Failed, kNotEnabled}}, 2},
      {"an unknown tool likewise", {testsupport::callTools({call("c1", "nope")}), answer}, echo(), 16,
       State::Completed, "", {{ToolCallStatus::Failed, kNotEnabled}}, 2},
      {"a tool not allowed this turn likewise", {callEcho, answer},
       [](AgentHarness &h) {
         // The tool stays registered and enabled, and just its name is missing from the turn's
         // list. The model gets the same text as for an unknown tool.
         h.add("echo");
         h.toolNames.clear();
       },
       16, State::Completed, "", {{ToolCallStatus::Failed, kNotEnabled}}, 2},
      {"a tool's error text becomes the failed call's content", {callEcho, answer},
       [](AgentHarness &h) { withResult(h.add("echo"), std::unexpected(std::string("bad arguments"))); }, 16,
       State::Completed, "", {{ToolCallStatus::Failed, "bad arguments"}}, 2},
      {"an output marked failed", {callEcho, answer},
       [](AgentHarness &h) { withResult(h.add("echo"), AI::ToolOutput{.content = "no such file", .failed = true}); },
       16, State::Completed, "", {{ToolCallStatus::Failed, "no such file"}}, 2},
      {"a throwing runRaw fails its call", {callEcho, answer},
       [](AgentHarness &h) { withResult(h.add("echo", Mode::Throwing), AI::ToolOutput{.content = "boom"}); }, 16,
       State::Completed, "", {{ToolCallStatus::Failed, "boom"}}, 2},
      {"an exception in the tool's work fails its call", {callEcho, answer},
       [](AgentHarness &h) { withResult(h.add("echo", Mode::ThrowingWork), AI::ToolOutput{.content = "deep boom"}); },
       16, State::Completed, "", {{ToolCallStatus::Failed, "deep boom"}}, 2},
      {"a tool finishing on a worker thread", {callEcho, answer}, echo(Mode::WorkerThread), 16, State::Completed, "",
       {{ToolCallStatus::Succeeded, "done"}}, 2},
      {"a future cancelled without a result", {callEcho, answer}, echo(Mode::Unanswered), 16, State::Completed, "",
       {{ToolCallStatus::Failed, kNoResult}}, 2},
      {"a stream error ends the turn with its reason", {failWith("server went away")}, none, 16, State::Failed,
       "server went away", {}, 1},
  };
  for (const TurnCase &c : cases) {
    // Each case has its own harness, so ids, finished counts and payloads start from nothing.
    AgentHarness harness(c.steps);
    harness.maxSteps = c.maxSteps;
    c.tools(harness);
    ASSERT_TRUE(harness.send()) << c.name;
    ASSERT_TRUE(harness.waitForEnd()) << c.name;
    // Leaves time for signals that come after the end. Without this pause a second finished signal
    // could arrive after the count below was checked.
    testsupport::settle(std::chrono::milliseconds(20));
    EXPECT_EQ(harness.agent->state(), c.state) << c.name;
    EXPECT_EQ(harness.error(), c.error) << c.name;
    EXPECT_EQ(harness.outcomes(), c.calls) << c.name;
    EXPECT_EQ(harness.model.payloads.size(), c.requests) << c.name;
    EXPECT_EQ(harness.finishedCount, 1) << c.name;
    EXPECT_EQ(harness.agent->pendingApproval(), std::nullopt) << c.name;
    EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::None) << c.name << ": an ended turn does nothing";
  }
}

TEST(AgentTurnTest, AnAnswerBecomesOneAssistantMessageAndEveryRequestSendsTheWholeHistory) {
  AgentHarness harness({testsupport::answerWith({"Hel", "", "lo"}), testsupport::answerWith({"again"})}, "Be brief.");
  // Text pieces are collected with the id of the message they belong to. Both pieces should carry
  // 2, the id of the answer that they build up together.
  std::vector<std::pair<quint64, std::string>> texts;
  QObject::connect(harness.agent.get(), &Agent::textAdded,
                   [&texts](quint64 id, const std::string &text) { texts.emplace_back(id, text); });
  QSignalSpy states(harness.agent.get(), &Agent::stateChanged);
  ASSERT_TRUE(harness.send("first"));
  // Checked before any event loop runs, so the change to Running has to be announced inside send
  // itself.
  EXPECT_EQ(states.count(), 1) << "Running is announced at once";
  ASSERT_TRUE(harness.waitForEnd());

  const auto &messages = harness.agent->messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[0].id, 1u);
  EXPECT_EQ(messages[1].id, 2u);
  EXPECT_EQ(messages[1].message, AI::ChatMessage::fromText(AI::ChatRole::Assistant, "Hello"));
  EXPECT_EQ(texts, (std::vector<std::pair<quint64, std::string>>{{2, "Hel"}, {2, "lo"}})) << "empty pieces are dropped";
  // The agent takes over the id of the model that answered.
  EXPECT_EQ(harness.agent->model()->id, "m1");

  ASSERT_TRUE(harness.send("second"));
  ASSERT_TRUE(harness.waitForEnd());
  ASSERT_EQ(harness.model.payloads.size(), 2u);
  // The second request holds the system prompt, "first", "Hello" and "second". The prompt is added
  // to the request alone: the history above has two messages and no system message.
  const AI::ChatCompletionPayload &second = harness.model.payloads[1];
  ASSERT_EQ(second.messages.size(), 4u) << "system prompt, then the whole history";
  EXPECT_EQ(second.messages[0], AI::ChatMessage::fromText(AI::ChatRole::System, "Be brief."));
  EXPECT_EQ(second.messages[3], userText("second"));
  EXPECT_EQ(second.thinking, 2);
  EXPECT_EQ(harness.agent->state(), Agent::State::Completed);
}

TEST(AgentTurnTest, ATurnIsRefusedWhileRunningAndForMessagesItCannotSend) {
  AgentHarness harness({testsupport::answerWith({"ok"})});
  QSignalSpy states(harness.agent.get(), &Agent::stateChanged);
  // Three sends that are refused: no steps allowed, a role other than user, and a message without
  // parts. The checks after them show that a refusal changes no state and announces nothing.
  Agent::Options noSteps;
  noSteps.maxSteps = 0;
  EXPECT_FALSE(harness.agent->send(userText("hi"), noSteps));
  EXPECT_FALSE(harness.agent->send(AI::ChatMessage::fromText(AI::ChatRole::Assistant, "hi"), {}));
  EXPECT_FALSE(harness.agent->send(AI::ChatMessage{AI::ChatRole::User, {}}, {}));
  EXPECT_EQ(states.count(), 0);
  EXPECT_EQ(harness.agent->state(), Agent::State::Idle);

  ASSERT_TRUE(harness.send());
  // The refused message must not enter the history. If it did, the next request would send it
  // although no turn was started for it.
  EXPECT_FALSE(harness.send("while running"));
  EXPECT_EQ(states.count(), 1);
  EXPECT_EQ(harness.agent->messages().size(), 1u);
  ASSERT_TRUE(harness.waitForEnd());
}

TEST(AgentTurnTest, AStreamThatCannotStartFailsTheTurn) {
  AgentHarness harness({testsupport::answerWith({"never"})});
  // Has to be set before the send, because the agent starts the stream as soon as it gets one.
  harness.model.prepare = [](std::size_t, FakeChatStream &stream) { stream.startResult = false; };
  // The send itself succeeds. A stream that cannot start is reported as the failure of a turn
  // already under way, not as a refusal.
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(harness.waitForEnd());
  EXPECT_EQ(harness.error(), "Could not start the response.");
  // The stream is aborted once even though it did not start.
  EXPECT_EQ(harness.model.streams[0]->aborts, 1);
}

TEST(AgentToolTest, CallsRunOneAfterAnotherAndTheirResultsFollowInCallOrder) {
  AgentHarness harness({testsupport::callTools({call("a", "slow", R"({"n":1})"), call("b", "quick")}),
                        testsupport::answerWith({"both done"})});
  // This tool keeps its call open until the test ends it by hand, which makes the gap between the
  // two calls long enough to look into.
  FakeTool &slow = harness.add("slow", FakeTool::Mode::NeverEnding);
  FakeTool &quick = harness.add("quick");
  const auto slowLog = slow.log;
  const auto quickLog = quick.log;
  ASSERT_TRUE(harness.send());
  // An entry in pending shows that the slow tool has been started. The pause that follows gives
  // the second call time to start too early, if it were going to.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !slowLog->pending.empty(); }));
  testsupport::settle(std::chrono::milliseconds(30));
  EXPECT_TRUE(quickLog->runs.empty()) << "the second waits for the first's result";
  EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::RunningTools);
  // The tool makes the summary from the call's arguments, and it is there while the call is still
  // running.
  EXPECT_EQ(harness.agent->toolCalls()[0].summary, R"(summary of {"n":1})");

  // The result has to be added before finish, since a finished future takes no more results.
  slowLog->pending[0]->addResult(AI::ToolOutput{.content = "slow result"});
  slowLog->pending[0]->finish();
  ASSERT_TRUE(harness.waitForEnd());
  EXPECT_EQ(quickLog->runs.size(), 1u);
  EXPECT_EQ(harness.agent->state(), Agent::State::Completed);

  // Read from the messages and not from the call records, because the messages are what the next
  // request sends. Each result names the call it answers, and the order is that of the calls.
  std::vector<std::string> toolResults;
  for (const AI::AgentMessage &entry : harness.agent->messages())
    if (entry.message.role == AI::ChatRole::Tool) {
      const auto &part = std::get<AI::ToolResultPart>(entry.message.parts.at(0));
      toolResults.push_back(part.callId + "=" + part.content);
    }
  EXPECT_EQ(toolResults, (std::vector<std::string>{"a=slow result", "b=done"}));
  const AI::ToolCallRecord *first = harness.agent->findToolCall(harness.agent->toolCalls()[0].id);
  // The record is looked up by the agent's own number, not by the model's id "a". An unknown
  // number gives null and not an error.
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->durationMs.has_value());
  EXPECT_EQ(harness.agent->findToolCall(999), nullptr);
}

TEST(AgentApprovalTest, AnApprovedCallRunsAndADeclinedOneIsNotAFailure) {
  AgentHarness harness({testsupport::callTools({call("a", "guarded"), call("b", "guarded"), call("c", "free")}),
                        testsupport::answerWith({"ok"})});
  FakeTool &guarded = harness.add("guarded");
  // The tool is asked about each call with its arguments. This one wants approval for all of them.
  guarded.approvalFor = [](const std::string &) { return true; };
  harness.add("free");
  ASSERT_TRUE(harness.send());

  ASSERT_TRUE(harness.waitForApproval());
  // A copy of the number, because the pending one changes as soon as the call is answered.
  const std::uint64_t first = *harness.agent->pendingApproval();
  EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::AwaitingApproval);
  EXPECT_EQ(harness.agent->findToolCall(first)->status, ToolCallStatus::AwaitingApproval);
  EXPECT_FALSE(harness.agent->resolveApproval(first + 1, true, false)) << "another id is not the pending one";
  EXPECT_TRUE(harness.agent->resolveApproval(first, true, false));
  EXPECT_FALSE(harness.agent->resolveApproval(first, true, false)) << "answered already";

  // The second call asks once the first has run. Comparing with the first number makes sure that
  // the wait ends on the new request and not on the one just answered.
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return harness.agent->pendingApproval().has_value() && *harness.agent->pendingApproval() != first; }));
  EXPECT_TRUE(harness.agent->resolveApproval(*harness.agent->pendingApproval(), false, false));
  ASSERT_TRUE(harness.waitForEnd());

  EXPECT_EQ(harness.agent->state(), Agent::State::Completed);
  // Declining one call does not stop the step: the third call still runs, and the model is asked
  // again with all three results.
  EXPECT_EQ(harness.outcomes(), (std::vector<CallOutcome>{{ToolCallStatus::Succeeded, "done"},
                                                          {ToolCallStatus::Declined, kDeclined},
                                                          {ToolCallStatus::Succeeded, "done"}}));
  // A declined call has a result with a text for the model, but it is not marked failed, so it can
  // be told apart from a tool that went wrong.
  EXPECT_FALSE(harness.agent->toolCalls()[1].result->failed);
  EXPECT_FALSE(harness.agent->toolCalls()[1].durationMs.has_value()) << "it never ran";
}

TEST(AgentApprovalTest, CancellingWhileWaitingCancelsTheRestAndAnnouncesInOrder) {
  AgentHarness harness({testsupport::callTools({call("a", "guarded"), call("b", "free")})});
  harness.add("guarded").approvalFor = [](const std::string &) { return true; };
  harness.add("free");
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(harness.waitForApproval());

  // The handlers are connected after the approval is pending, so the list holds just what cancel
  // itself announces.
  std::vector<std::string> announced;
  QObject::connect(harness.agent.get(), &Agent::approvalChanged, [&] { announced.push_back("approvalChanged"); });
  QObject::connect(harness.agent.get(), &Agent::stateChanged, [&] { announced.push_back("stateChanged"); });
  QObject::connect(harness.agent.get(), &Agent::finished, [&] { announced.push_back("finished"); });
  harness.agent->cancel();
  // Compared right after cancel with no event loop in between, so all three signals have to be
  // emitted inside the call. A listener to finished can rely on the approval and the state being
  // settled by then.
  EXPECT_EQ(announced, (std::vector<std::string>{"approvalChanged", "stateChanged", "finished"}));
  EXPECT_EQ(harness.agent->state(), Agent::State::Cancelled);
  // Cancelling is not an error, so none is set.
  EXPECT_EQ(harness.agent->error(), std::nullopt);
  EXPECT_EQ(harness.agent->pendingApproval(), std::nullopt);
  EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::None) << "no longer awaiting an approval";
  // The second call had not begun, yet it gets a result as well. Without one the history would
  // hold a call that nothing answers.
  EXPECT_EQ(harness.outcomes(),
            (std::vector<CallOutcome>{{ToolCallStatus::Cancelled, kCancelled}, {ToolCallStatus::Cancelled, kCancelled}}));
  EXPECT_FALSE(harness.agent->toolCalls()[0].result->failed);

  harness.agent->cancel();
  EXPECT_EQ(announced.size(), 3u) << "a second cancel does nothing";
}

TEST(AgentCancelTest, CancellingARunningToolAsksItToStop) {
  AgentHarness harness({testsupport::callTools({call("a", "long")})});
  // The log is taken from the tool before the send and read afterwards, so it has to be the one
  // the tool goes on writing to.
  const auto log = harness.add("long", FakeTool::Mode::Cancellable).log;
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log->pending.empty(); }));
  harness.agent->cancel();
  // The request to stop reaches the tool within cancel, and the call is recorded as cancelled at
  // once, without waiting for the tool to end.
  EXPECT_EQ(log->cancels, 1);
  EXPECT_EQ(harness.outcomes(), (std::vector<CallOutcome>{{ToolCallStatus::Cancelled, kCancelled}}));
  testsupport::settle(std::chrono::milliseconds(30));
  EXPECT_EQ(harness.outcomes(), (std::vector<CallOutcome>{{ToolCallStatus::Cancelled, kCancelled}}))
      << "the cancelled work's end changes nothing";
}

TEST(AgentCancelTest, LateSignalsOfAnOldStreamChangeNothing) {
  // The second script does nothing, so that turn stays running until it is cancelled.
  AgentHarness harness({testsupport::answerWith({"first"}), [](FakeChatStream &) { /* never answers */ }});
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(harness.waitForEnd());
  // Keeps the first stream alive after its turn, so that it can still emit below.
  const std::shared_ptr<FakeChatStream> old = harness.model.streams[0];
  const std::size_t messages = harness.agent->messages().size();

  // The second turn's stream reports its end even after being aborted.
  ASSERT_TRUE(harness.send());
  // The stream is made some time after send returns, so index 1 must not be read before this wait
  // ends.
  ASSERT_TRUE(testsupport::waitUntil([&] { return harness.model.streams.size() == 2; }));
  harness.model.streams[1]->reportEndOnAbort = true;
  harness.agent->cancel();
  EXPECT_EQ(harness.model.streams[1]->aborts, 1);

  // All four kinds of signal come from the finished stream, then text from the aborted one. The
  // agent has to ignore both, or the late error would replace the cancelled state and the late
  // call would be recorded.
  emit old->dataAdded("late text");
  emit old->toolCallRequested(call("late", "echo"));
  emit old->errorOccurred("late error");
  emit old->finished();
  emit harness.model.streams[1]->dataAdded("after cancel");
  testsupport::settle(std::chrono::milliseconds(30));
  EXPECT_EQ(harness.agent->state(), Agent::State::Cancelled);
  EXPECT_EQ(harness.agent->error(), std::nullopt);
  EXPECT_EQ(harness.agent->messages().size(), messages + 1) << "only the second user message";
  EXPECT_TRUE(harness.agent->toolCalls().empty());
  // One for each turn: neither the late finish nor the end reported on abort adds another.
  EXPECT_EQ(harness.finishedCount, 2);
}

// No event loop runs after the application's last turn, so a deferred deletion would never come:
// an agent destroyed mid-answer takes its stream with it. Destroyed inside one of the stream's own
// signals, or with the stream held elsewhere too, it leaves the stream alive for its emitter.
TEST(AgentCancelTest, ADestroyedAgentReleasesItsStreamAtOnceUnlessTheStreamIsStillInUse) {
  enum class Destroyed { Plainly, InsideAStreamSignal, WhileSharedElsewhere };
  for (const Destroyed how : {Destroyed::Plainly, Destroyed::InsideAStreamSignal, Destroyed::WhileSharedElsewhere}) {
    SCOPED_TRACE(static_cast<int>(how));
    // A QPointer becomes null when its object is deleted and does not keep it alive, so it shows
    // the moment at which the stream goes.
    QPointer<FakeChatStream> made;
    std::shared_ptr<FakeChatStream> elsewhere;
    // Built without the harness, because the scripted model keeps the streams it made, and that
    // would hide whether the agent has released its own.
    auto agent = std::make_unique<Agent>(
        [&](const std::optional<AI::ModelRef> &, const AI::ChatCompletionPayload &) {
          std::shared_ptr<FakeChatStream> stream = AI::shareStream(new FakeChatStream());
          made = stream.get();
          if (how == Destroyed::WhileSharedElsewhere)
            elsewhere = stream;
          return std::shared_ptr<AI::AbstractChatCompletionStream>(stream);
        },
        [] { return std::string(); });
    ASSERT_TRUE(agent->send(userText("hello"), {}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !made.isNull(); }));
    // A stream let go later passes through a holder first: two rounds, and one to spare.
    const auto runDeferredDeletions = [] {
      for (int round = 0; round < 3; ++round)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };

    if (how == Destroyed::InsideAStreamSignal) {
      // The agent is destroyed while the stream is still inside its dataAdded signal. The emit
      // returns into the stream afterwards, so deleting the stream here would leave that code
      // running on a dead object.
      QObject::connect(agent.get(), &Agent::textAdded, [&] { agent.reset(); });
      emit made->dataAdded("the agent goes here");
      ASSERT_FALSE(agent);
      EXPECT_TRUE(made) << "the stream went while emitting";
      runDeferredDeletions();
      EXPECT_FALSE(made);
      continue;
    }
    // No events are processed between this and the next check, so in the plain case the stream has
    // to be deleted directly and not through a posted deletion.
    agent.reset();
    if (how == Destroyed::Plainly) {
      EXPECT_FALSE(made) << "the stream waits for a deferred deletion";
    } else {
      ASSERT_TRUE(made);
      // The other owner keeps the object alive, but the agent has already told it to stop. It goes
      // once that owner lets go too and the deletions have run.
      EXPECT_EQ(made->aborts, 1);
      elsewhere.reset();
      runDeferredDeletions();
      EXPECT_FALSE(made);
    }
  }
}

TEST(AgentHistoryTest, TheNextIdFollowsTheLargestStoredId) {
  AgentHarness harness({testsupport::answerWith({"ok"})});
  AI::ToolCallRecord record;
  // Messages and tool calls share one sequence of ids. The largest stored is 12, from the call and
  // not from message 7, so the new user message gets 13 and its answer 14.
  record.id = 12;
  record.callId = "old";
  record.name = "echo";
  record.status = ToolCallStatus::Succeeded;
  harness.agent->setHistory({{3, userText("before")}, {7, AI::ChatMessage::fromText(AI::ChatRole::Assistant, "a")}},
                            {record});
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(harness.waitForEnd());
  ASSERT_EQ(harness.agent->messages().size(), 4u);
  EXPECT_EQ(harness.agent->messages()[2].id, 13u);
  EXPECT_EQ(harness.agent->messages()[3].id, 14u);
  // The two stored messages and the new one. An empty system prompt adds no message.
  EXPECT_EQ(harness.model.payloads[0].messages.size(), 3u);
}

TEST(AgentToolTest, AddToolRefusesDuplicatesAndWhileRunning) {
  // A script that does nothing keeps the turn running, which the last refusal below needs.
  AgentHarness harness({[](FakeChatStream &) {}});
  EXPECT_TRUE(harness.agent->addTool(std::make_unique<FakeTool>("x")));
  // The name decides: another object with the name "x" is refused.
  EXPECT_FALSE(harness.agent->addTool(std::make_unique<FakeTool>("x")));
  EXPECT_FALSE(harness.agent->addTool(nullptr));
  ASSERT_TRUE(harness.send());
  EXPECT_FALSE(harness.agent->addTool(std::make_unique<FakeTool>("y")));
  harness.agent->cancel();
}

// --- deferred tools ---

TEST(AgentLoadToolsTest, ADeferredToolIsOfferedOnlyAfterLoadToolsLoadedIt) {
  // The first step calls the tool before it is loaded, the second loads it together with a name
  // that does not exist, the third calls it again and the fourth answers.
  AgentHarness harness({
      testsupport::callTools({call("1", "lookup")}),
      testsupport::callTools({call("2", "load_tools", R"({"names":["lookup","ghost"]})")}),
      testsupport::callTools({call("3", "lookup")}),
      testsupport::answerWith({"done"}),
  });
  harness.add("plain");
  FakeTool &lookup = harness.add("lookup");
  lookup.isDeferred = true;
  const auto lookupLog = lookup.log;
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(harness.waitForEnd());

  // There is one list of offered tools for each request. load_tools stands in for the deferred
  // tool until that one is loaded.
  EXPECT_EQ(harness.model.offeredTools[0], (std::vector<std::string>{"plain", "load_tools"}));
  EXPECT_EQ(harness.model.offeredTools[1], (std::vector<std::string>{"plain", "load_tools"}))
      << "a call before loading does not load";
  EXPECT_EQ(harness.model.offeredTools[2], (std::vector<std::string>{"plain", "lookup"}))
      << "loaded, and load_tools gone with nothing left to load";
  EXPECT_EQ(harness.outcomes(),
            (std::vector<CallOutcome>{
                {ToolCallStatus::Failed, kNotLoaded},
                {ToolCallStatus::Succeeded,
                 "Loaded lookup. You can call them now. These tools do not exist and were not loaded: ghost."},
                {ToolCallStatus::Succeeded, "done"}}))
      << "allowed this turn, a deferred tool runs only once loaded";
  // Two calls were made but one run: the call before loading was answered without reaching the
  // tool.
  EXPECT_EQ(lookupLog->runs.size(), 1u);
  // The summary lists the names that were asked for, including the one that could not be loaded.
  EXPECT_EQ(harness.agent->toolCalls()[1].summary, "lookup, ghost");
  EXPECT_EQ(harness.agent->state(), Agent::State::Completed);
}

TEST(AgentLoadToolsTest, AFailedLoadLoadsNothing) {
  AgentHarness harness({testsupport::callTools({call("1", "load_tools", R"({"names":["ghost"]})")}),
                        testsupport::answerWith({"done"})});
  harness.add("lookup").isDeferred = true;
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(harness.waitForEnd());
  // When no name can be loaded the call fails, whereas one good name among bad ones is enough for
  // success. The model gets the reason and the turn goes on.
  EXPECT_EQ(harness.outcomes(),
            (std::vector<CallOutcome>{{ToolCallStatus::Failed,
                                       "Unknown tools: ghost. Only the tools listed in the load_tools description "
                                       "can be loaded."}}));
  // The deferred tool is still not loaded, so load_tools is offered again.
  EXPECT_EQ(harness.model.offeredTools[1], std::vector<std::string>{"load_tools"});
}

TEST(AgentLoadToolsTest, WithoutDeferredToolsLoadToolsIsNeverOffered) {
  AgentHarness harness({testsupport::answerWith({"done"})});
  harness.add("plain");
  harness.add("hidden").isDeferred = true;
  // Replaces the list that add() filled, so "hidden" is registered but not allowed in this turn.
  harness.toolNames = {"plain"};
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(harness.waitForEnd());
  EXPECT_EQ(harness.model.offeredTools[0], std::vector<std::string>{"plain"})
      << "a deferred tool not allowed this turn does not count";
}

// --- tools the backend runs itself ---

AI::ToolActivity activity(std::string callId, AI::ToolActivity::Status status, std::string arguments = {},
                          std::optional<std::string> title = {}, std::optional<std::string> output = {}) {
  // The record takes the title before the status, while the parameters here have the status
  // earlier so that the later ones can be left out.
  return {std::move(callId), "shell", std::move(arguments), std::move(title), status, std::move(output)};
}

TEST(AgentBackendToolTest, BackendCallsAreFollowedApprovedAndEndedWithTheirOutput) {
  using Status = AI::ToolActivity::Status;
  FakeChatStream *stream = nullptr;
  // The script just hands the stream to the test, which then emits the backend's signals itself,
  // one at a time. No tool is registered: backend calls are recorded without one.
  AgentHarness harness({[&stream](FakeChatStream &started) { stream = &started; }});
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(testsupport::waitUntil([&] { return stream != nullptr; }));

  // This text opens the assistant message, so the call that follows becomes its second part, which
  // is read below as parts[1].
  emit stream->dataAdded("Let me look.");
  emit stream->toolActivityChanged(activity("k1", Status::Running, R"({"cmd":"ls"})"));
  ASSERT_EQ(harness.agent->toolCalls().size(), 1u);
  const std::uint64_t id = harness.agent->toolCalls()[0].id;
  EXPECT_EQ(harness.agent->toolCalls()[0].status, ToolCallStatus::Running);
  EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::RunningTools);

  // Started after the first report, so it counts updates and not the appearance of the call.
  QSignalSpy changed(harness.agent.get(), &Agent::toolChanged);
  emit stream->toolActivityChanged(activity("k1", Status::Running, R"({"cmd":"ls -la"})", "List files"));
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(harness.agent->toolCalls()[0].summary, "List files");
  EXPECT_EQ(std::get<ToolCallPart>(harness.agent->messages()[1].message.parts[1]).arguments, R"({"cmd":"ls -la"})");
  // Empty arguments mean nothing new and do not erase the ones already known. With the title the
  // same as well, the record is unchanged.
  emit stream->toolActivityChanged(activity("k1", Status::Running, {}, "List files"));
  EXPECT_EQ(changed.count(), 1) << "nothing changed, nothing announced";

  // An approval request for a call that was not reported before is ignored.
  emit stream->approvalRequested("unknown");
  EXPECT_EQ(harness.agent->pendingApproval(), std::nullopt);
  emit stream->approvalRequested("k1");
  EXPECT_EQ(harness.agent->pendingApproval(), id);
  EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::AwaitingApproval);
  EXPECT_TRUE(harness.agent->resolveApproval(id, true, true));
  // The agent's number is turned back into the backend's own id "k1", and both flags are passed on
  // as given. The call then counts as running again, since the backend does the work.
  EXPECT_EQ(stream->approvals, (std::vector<FakeChatStream::Approval>{{"k1", true, true}}));
  EXPECT_EQ(harness.agent->toolCalls()[0].status, ToolCallStatus::Running);

  emit stream->toolActivityChanged(activity("k1", Status::Completed, {}, {}, "a.txt"));
  EXPECT_EQ(harness.outcomes(), (std::vector<CallOutcome>{{ToolCallStatus::Succeeded, "a.txt"}}));
  EXPECT_TRUE(harness.agent->toolCalls()[0].durationMs.has_value());
  // The turn itself is still running, but with the call ended there is no activity to show.
  EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::None);
  emit stream->toolActivityChanged(activity("k1", Status::Running, R"({"late":true})"));
  EXPECT_EQ(harness.agent->toolCalls().size(), 1u) << "a late update of a finished call is ignored";

  emit stream->dataAdded("Found it.");
  // This call gets no end report before the stream finishes.
  emit stream->toolActivityChanged(activity("k2", Status::Running));
  emit stream->finished();
  ASSERT_TRUE(harness.waitForEnd());

  // The user message, then text with k1, its output, the second text with k2, and the empty output
  // of k2. Each output directly follows the message that holds its call.
  std::vector<AI::ChatRole> roles;
  for (const AI::AgentMessage &entry : harness.agent->messages())
    roles.push_back(entry.message.role);
  using AI::ChatRole;
  EXPECT_EQ(roles, (std::vector<ChatRole>{ChatRole::User, ChatRole::Assistant, ChatRole::Tool, ChatRole::Assistant,
                                          ChatRole::Tool}))
      << "text after a finished backend call starts a new assistant message";
  EXPECT_EQ(harness.outcomes(), (std::vector<CallOutcome>{{ToolCallStatus::Succeeded, "a.txt"},
                                                          {ToolCallStatus::Succeeded, ""}}))
      << "a call still running when the stream finishes ends as succeeded";
  EXPECT_EQ(harness.agent->state(), Agent::State::Completed);
}

TEST(AgentBackendToolTest, ADeclinedBackendCallIsToldToTheStream) {
  FakeChatStream *stream = nullptr;
  AgentHarness harness({[&stream](FakeChatStream &started) { stream = &started; }});
  ASSERT_TRUE(harness.send());
  ASSERT_TRUE(testsupport::waitUntil([&] { return stream != nullptr; }));
  emit stream->toolActivityChanged(activity("k1", AI::ToolActivity::Status::Running));
  emit stream->approvalRequested("k1");
  const std::uint64_t id = *harness.agent->pendingApproval();
  // The refusal goes to the stream, and the call is recorded as declined at once, without waiting
  // for the backend to confirm it.
  EXPECT_TRUE(harness.agent->resolveApproval(id, false, false));
  EXPECT_EQ(stream->approvals, (std::vector<FakeChatStream::Approval>{{"k1", false, false}}));
  EXPECT_EQ(harness.outcomes(), (std::vector<CallOutcome>{{ToolCallStatus::Declined, kDeclined}}));
  EXPECT_EQ(harness.agent->activity(), AI::ResponseActivity::None);

  // A new call may follow a declined one. Cancelling the turn ends this running call as cancelled,
  // with the same text as for the agent's own tools.
  emit stream->toolActivityChanged(activity("k2", AI::ToolActivity::Status::Running));
  harness.agent->cancel();
  EXPECT_EQ(harness.outcomes().back(), (CallOutcome{ToolCallStatus::Cancelled, kCancelled}));
}

} // namespace
