// Chat turns with the scripted agent: which payloads make a stream, the prompt each turn sends
// (reused sessions, replays, attachments), what the agent's updates become, tool calls and their
// attachments, the end of a turn (one-off, abort, refusal), the model and reasoning set first, and
// the agent's permission requests put to the user and answered.
#include "acp_agent_fixture.h"

#include "server/ai/acp/acp_chat_stream.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using acptest::AcpAgentTest;
using AI::ChatMessage;
using AI::ChatRole;

// One signal of a stream, as text.
struct TurnLog {
  // All signals in the order they came, so a test can compare the whole course of a turn at once.
  std::vector<std::string> events;
  std::vector<AI::ToolActivity> tools;
  std::vector<std::string> approvals;
  // Set by an error and by a normal finish, the two ways a stream reports its end. An aborted
  // stream reports neither.
  bool ended = false;

  // The lambdas keep this log's address, so the log has to stay in place while the stream can
  // still emit. Attach it before start(), or early signals are lost.
  void attach(AI::AbstractChatCompletionStream &stream) {
    using S = AI::AbstractChatCompletionStream;
    QObject::connect(&stream, &S::dataAdded, [this](const std::string &text) { events.push_back("data " + text); });
    QObject::connect(&stream, &S::activityChanged, [this](AI::ResponseActivity activity) {
      events.push_back(activity == AI::ResponseActivity::Thinking ? "thinking" : "activity");
    });
    QObject::connect(&stream, &S::toolActivityChanged, [this](const AI::ToolActivity &activity) {
      tools.push_back(activity);
      // The number is the tool's status: the tests below show 0 while it is pending or running, 1
      // once completed and 2 when failed.
      events.push_back("tool " + activity.name + " " + std::to_string(int(activity.status)));
    });
    QObject::connect(&stream, &S::imageAdded,
                     [this](const AI::ImagePart &image) { events.push_back("image " + image.mimeType + " " + image.data); });
    QObject::connect(&stream, &S::resourceAdded, [this](const AI::ResourcePart &resource) {
      // A resource without a name is written as "-". Its status is 0 for a link the agent sent and
      // 2 for content that cannot be shown, such as a terminal.
      events.push_back("resource " + resource.name.value_or("-") + " " + std::to_string(resource.status));
    });
    QObject::connect(&stream, &S::approvalRequested, [this](const std::string &callId) {
      approvals.push_back(callId);
      events.push_back("approval");
    });
    QObject::connect(&stream, &S::errorOccurred, [this](const std::string &reason) {
      events.push_back("error " + reason);
      ended = true;
    });
    QObject::connect(&stream, &S::finished, [this] {
      events.push_back("finished");
      ended = true;
    });
  }
};

ChatMessage text(ChatRole role, std::string content) { return ChatMessage::fromText(role, std::move(content)); }

AI::ChatCompletionPayload payloadOf(std::vector<ChatMessage> messages) {
  AI::ChatCompletionPayload payload;
  payload.messages = std::move(messages);
  return payload;
}

// A session update line for the scripted agent.
std::string update(const std::string &body) {
  // The agent puts the id of the session being prompted in place of $SESSION, so that a scenario
  // need not know which session a turn will use.
  return R"({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"$SESSION","update":)" + body + "}}";
}

std::string jsonList(const std::vector<std::string> &lines) {
  std::string out = "[";
  for (const std::string &line : lines) {
    // A size above 1 means that something follows the opening bracket, so a comma is due. Each
    // line is itself JSON and gets quoted as a string: two lines a and b give ["a","b"].
    if (out.size() > 1)
      out += ',';
    out += acptest::jsonString(QString::fromStdString(line));
  }
  return out + "]";
}

// A text as a JSON string, control characters escaped.
std::string jsonText(const std::string &text) {
  // A QJsonDocument holds an array or an object at its top, not a bare string. The text is
  // therefore wrapped in an array of one, and the two brackets are cut off again: ["x"] becomes
  // "x".
  const QByteArray array = QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
  return array.mid(1, array.size() - 2).toStdString();
}

class AcpTurnTest : public AcpAgentTest {
protected:
  void discover() {
    makeProvider();
    provider->refreshModels();
    // Waits for models rather than for a settled status, so an agent that fails to start makes
    // this time out instead of passing on.
    ASSERT_TRUE(testsupport::waitUntil([&] { return !provider->models().empty(); }));
  }

  std::shared_ptr<AI::AbstractChatCompletionStream> make(const AI::ChatCompletionPayload &payload,
                                                         const std::string &model = "default") {
    // Gives null when the provider refuses the payload or the model, so a caller has to check
    // before using the stream.
    return provider->createChatCompletion(model, payload);
  }

  // Starts a turn and waits for its end.
  TurnLog run(const AI::ChatCompletionPayload &payload, const std::string &model = "default") {
    TurnLog log;
    // Kept in the fixture's member, so the stream outlives this call, until the next turn replaces
    // it.
    stream = make(payload, model);
    // EXPECT and an early return, because the ASSERT macros cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(stream);
    if (!stream)
      return log;
    log.attach(*stream);
    EXPECT_TRUE(stream->start());
    EXPECT_TRUE(testsupport::waitUntil([&] { return log.ended; })) << testing::PrintToString(log.events);
    return log;
  }

  // The "prompt" of the n-th "session/prompt" the agent read.
  std::string promptSent(std::size_t index) {
    const std::vector<std::string> prompts = sent("session/prompt");
    if (index >= prompts.size())
      return "<none>";
    const std::string &line = prompts[index];
    const std::size_t at = line.find(R"("prompt":)");
    // Skips the 9 characters of "prompt": with its quotes and colon, and drops the 2 braces that
    // close params and the message. This works as long as the prompt is the last member of both.
    // The method name does not match the search, as a slash stands before its "prompt".
    return line.substr(at + 9, line.size() - at - 9 - 2);
  }

  std::shared_ptr<AI::AbstractChatCompletionStream> stream;
};

TEST_F(AcpTurnTest, OnlyAChatEndingInAUserMessageOfAKnownModelMakesAStream) {
  scenario("{}");
  makeProvider();
  // No model is known before discovery, so even the default one is refused.
  EXPECT_FALSE(make(payloadOf({text(ChatRole::User, "hi")}))) << "not discovered yet";
  provider->refreshModels();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !provider->models().empty(); }));
  // The refusals differ in one point each: the last message is the assistant's, there is just a
  // system message, there is no message at all, and the model is not one the provider offers.
  EXPECT_FALSE(make(payloadOf({text(ChatRole::User, "hi"), text(ChatRole::Assistant, "Hello")})));
  EXPECT_FALSE(make(payloadOf({text(ChatRole::System, "Be brief")})));
  EXPECT_FALSE(make(payloadOf({})));
  EXPECT_FALSE(make(payloadOf({text(ChatRole::User, "hi")}), "other"));
  // The same payload that was refused before discovery. The stream is made but not started, so no
  // prompt goes out.
  EXPECT_TRUE(make(payloadOf({text(ChatRole::User, "hi")})));
}

TEST_F(AcpTurnTest, ASecondTurnReusesTheSessionAndSendsOnlyTheNewMessage) {
  // One reply object instead of a list serves each prompt, so both turns get "Hel" and "lo".
  scenario(R"({"session/prompt":{"before":)" +
           jsonList({update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hel"}})"),
                     update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"lo"}})")}) +
           R"(,"result":{"stopReason":"end_turn"}}})");
  discover();
  const ChatMessage system = text(ChatRole::System, "Be brief");
  // Each chunk is passed on as it comes and not joined with the next.
  EXPECT_EQ(run(payloadOf({system, text(ChatRole::System, "Really."), text(ChatRole::User, "hi")})).events,
            (std::vector<std::string>{"data Hel", "data lo", "finished"}));
  // Both system messages go into one instructions block, with a blank line between them, ahead of
  // the user's text.
  EXPECT_EQ(promptSent(0),
            R"([{"type":"text","text":"<instructions>\nBe brief\n\nReally.\n</instructions>"},{"type":"text","text":"hi"}])")
      << "the discovery session serves the first turn";

  // "Hello" is what the chunks "Hel" and "lo" add up to. The history has to agree with what the
  // session has seen and said, or the session is not reused.
  run(payloadOf({system, text(ChatRole::System, "Really."), text(ChatRole::User, "hi"),
                 text(ChatRole::Assistant, "Hello"), text(ChatRole::User, "more")}));
  // The session already holds the instructions and the first exchange, so neither is sent again.
  EXPECT_EQ(promptSent(1), R"([{"type":"text","text":"more"}])");
  EXPECT_EQ(sent("session/new").size(), 1U);
  EXPECT_NE(sent("session/prompt")[1].find(R"("sessionId":"session-1")"), std::string::npos);
  EXPECT_TRUE(provider->idleTimer()->isActive());
}

TEST_F(AcpTurnTest, AfterARestartOrAnEditedAnswerTheConversationIsReplayed) {
  scenario(R"({"session/prompt":{"before":)" +
           jsonList({update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hello"}})")}) +
           R"(,"result":{"stopReason":"end_turn"}}})");
  discover();
  const ChatMessage system = text(ChatRole::System, "Be brief");
  run(payloadOf({system, text(ChatRole::User, "hi")}));
  // What a new session gets for an old conversation: the instructions, the earlier messages
  // between tags, and the last user message outside them as the one to answer. %1 is the
  // assistant's answer, filled in by each check.
  const std::string replay =
      R"([{"type":"text","text":"<instructions>\nBe brief\n</instructions>"},)"
      R"({"type":"text","text":"This conversation started elsewhere. Here is what was said so far:\n\n<conversation>"},)"
      R"({"type":"text","text":"<user>"},{"type":"text","text":"hi"},{"type":"text","text":"</user>"},)"
      R"({"type":"text","text":"<assistant>"},{"type":"text","text":"%1"},{"type":"text","text":"</assistant>"},)"
      R"({"type":"text","text":"</conversation>\n\nContinue it by replying to this message:"},)"
      R"({"type":"text","text":"more"}])";

  // An edited answer matches no session.
  run(payloadOf({system, text(ChatRole::User, "hi"), text(ChatRole::Assistant, "Hullo"), text(ChatRole::User, "more")}));
  // The agent had said "Hello", so a history with "Hullo" fits no session. A second one is opened
  // and told the edited text.
  EXPECT_EQ(promptSent(1), QString::fromStdString(replay).arg(QStringLiteral("Hullo")).toStdString());
  EXPECT_EQ(sent("session/new").size(), 2U);

  // A restarted agent knows no session; the stream of a reused one says so.
  const auto second = payloadOf(
      {system, text(ChatRole::User, "hi"), text(ChatRole::Assistant, "Hello"), text(ChatRole::User, "more")});
  // Made while session-1 still matches this history, so the stream is tied to that session. The
  // shutdown then takes the session away before the turn starts.
  const auto stale = make(second);
  ASSERT_TRUE(stale);
  provider->shutdown(QStringLiteral("stopped by the test"));
  TurnLog staleLog;
  staleLog.attach(*stale);
  // start() still succeeds; the lost session is reported through the error signal.
  ASSERT_TRUE(stale->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return staleLog.ended; }));
  EXPECT_EQ(staleLog.events, (std::vector<std::string>{"error The agent was restarted, send your message again."}));

  run(second);
  // Index 2, because the stale turn sent no prompt: 0 was "hi" and 1 the edited replay. The new
  // stream finds no session after the restart, so the whole conversation goes out again.
  EXPECT_EQ(promptSent(2), QString::fromStdString(replay).arg(QStringLiteral("Hello")).toStdString());
}

TEST_F(AcpTurnTest, AttachmentsBecomeTextForAnAgentWithoutImagePrompts) {
  scenario(R"({"session/prompt":{"result":{"stopReason":"end_turn"}}})");
  discover();
  ChatMessage message;
  message.role = ChatRole::User;
  // One part of each sort, with more or less to tell about it. The empty text stays a block of its
  // own, "r1" has neither name nor place, and "r3" has both a uri and a path, of which the path is
  // shown.
  message.parts = {std::string(), AI::ImagePart{.mimeType = "image/png", .data = "iVBORw0KGgo="},
                   AI::ResourcePart{.id = "r1"},
                   AI::ResourcePart{.id = "r2", .name = "notes.txt", .uri = "https://example.org/notes.txt"},
                   AI::ResourcePart{.id = "r3", .name = "a.pdf", .uri = "file:///a.pdf", .path = "/stored/a.pdf"},
                   AI::ToolCallPart{.id = "c", .name = "t_x", .arguments = R"({"q":1})"},
                   AI::ToolResultPart{.callId = "c", .content = "42"}};
  run(payloadOf({message}));
  // The raw strings need the delimiter j, since the expected text contains a closing parenthesis
  // followed by a quote, which would end a plain raw string.
  EXPECT_EQ(promptSent(0), R"j([{"type":"text","text":""},{"type":"text","text":"(image not shown)"},)j"
                           R"j({"type":"text","text":"(attachment: attachment)"},)j"
                           R"j({"type":"text","text":"(attachment: notes.txt — https://example.org/notes.txt)"},)j"
                           R"j({"type":"text","text":"(attachment: a.pdf — /stored/a.pdf)"},)j"
                           R"j({"type":"text","text":"(used tool t_x with {\"q\":1})"},)j"
                           R"j({"type":"text","text":"(tool result: 42)"}])j");
}

TEST_F(AcpTurnTest, AnAgentTakingImagesGetsImageBlocks) {
  // The agent declares image prompts in its "initialize" reply, so this is known before the first
  // prompt is built.
  scenario(R"({"initialize":{"result":{"agentCapabilities":{"promptCapabilities":{"image":true}}}},)"
           R"("session/prompt":{"result":{"stopReason":"end_turn"}}})");
  discover();
  ChatMessage message;
  message.parts = {std::string("see"), AI::ImagePart{.mimeType = "image/png", .data = "iVBORw0KGgo="}};
  run(payloadOf({message}));
  // The image keeps its place after the text, and its base64 data is passed on unchanged.
  EXPECT_EQ(promptSent(0),
            R"([{"type":"text","text":"see"},{"type":"image","data":"iVBORw0KGgo=","mimeType":"image/png"}])");
}

TEST_F(AcpTurnTest, UpdatesBecomeTextThinkingAndAttachments) {
  // Nine updates, of which four leave a trace. Those with an empty text, no text, a number for
  // content, a plan, or the id of another session add no event and do not stop the turn.
  scenario(R"({"session/prompt":{"before":)" +
           jsonList({update(R"({"sessionUpdate":"agent_thought_chunk","content":{"type":"text","text":"hmm"}})"),
                     update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":""}})"),
                     update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text"}})"),
                     update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"image","mimeType":"image/png","data":"iVBORw0KGgo="}})"),
                     update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"resource_link","uri":"https://example.org/r.txt","name":"r.txt"}})"),
                     update(R"({"sessionUpdate":"agent_message_chunk","content":7})"),
                     update(R"({"sessionUpdate":"plan","entries":[]})"),
                     update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"done"}})"),
                     R"({"jsonrpc":"2.0","method":"session/update","params":{"sessionId":"session-9","update":{"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"elsewhere"}}}})"}) +
           R"(,"result":{"stopReason":"end_turn"}}})");
  discover();
  // The thought shows up as a change of activity; its text "hmm" is not part of the answer.
  EXPECT_EQ(run(payloadOf({text(ChatRole::User, "hi")})).events,
            (std::vector<std::string>{"thinking", "image image/png iVBORw0KGgo=", "resource r.txt 0", "data done",
                                      "finished"}));
}

TEST_F(AcpTurnTest, ToolCallsAreNamedAndTheirAttachmentsComeOnceAtTheEnd) {
  // The tool's full name stands in the agent's metadata, with a prefix for the server. The prefix
  // is taken off, which leaves "t_echo", and the title "Echo" does not replace it.
  const std::string meta = R"("_meta":{"claudeCode":{"toolName":"mcp__orvanta__t_echo"}})";
  const std::string image = R"({"type":"content","content":{"type":"image","mimeType":"image/png","data":"iVBORw0KGgo="}})";
  // Call "a" gets its image while it runs, then completes twice, the second time with the image
  // again. Call "b" has a letter right before the prefix, so it is no tool of the server and is
  // named by its kind. The update without an id is dropped.
  scenario(R"({"session/prompt":{"before":)" +
           jsonList({update(R"({"sessionUpdate":"tool_call","toolCallId":"a","title":"Echo",)" + meta + "}"),
                     update(R"({"sessionUpdate":"tool_call_update","toolCallId":"a","kind":"read","rawInput":{"x":1},"status":"in_progress","content":[)" +
                            image + R"(,{"type":"content","content":{"type":"text","text":"partial"}}]})"),
                     update(R"({"sessionUpdate":"tool_call_update","toolCallId":"a","status":"completed"})"),
                     update(R"({"sessionUpdate":"tool_call_update","toolCallId":"a","status":"completed","content":[)" +
                            image + "]}"),
                     update(R"({"sessionUpdate":"tool_call","toolCallId":"b","title":"Run xmcp__orvanta__t_echo","kind":"execute"})"),
                     update(R"({"sessionUpdate":"tool_call","toolCallId":"c","title":"Use orvanta/t_files now"})"),
                     update(R"({"sessionUpdate":"tool_call_update","toolCallId":"c","status":"failed","rawOutput":{"error":"no"},"content":[{"type":"terminal","terminalId":"t"}]})"),
                     update(R"({"sessionUpdate":"tool_call_update","title":"no id"})"),
                     // A shell command run in a folder named "orvanta" is the agent's own tool.
                     update(R"({"sessionUpdate":"tool_call","toolCallId":"d","title":"Run /home/u/.local/share/orvanta/cache/x.sh","kind":"execute"})"),
                     update(R"({"sessionUpdate":"tool_call","toolCallId":"e","title":"cat orvanta/cache/log","kind":"read"})"),
                     update(R"({"sessionUpdate":"tool_call","toolCallId":"f","title":"C:\\Users\\u\\orvanta/cache","kind":"read"})")}) +
           R"(,"result":{"stopReason":"end_turn"}}})");
  discover();
  const TurnLog log = run(payloadOf({text(ChatRole::User, "hi")}));
  // The image waits for the first "tool t_echo 1" and does not come again after the second. It is
  // taken from the earlier update, as the completing one has no content of its own.
  EXPECT_EQ(log.events, (std::vector<std::string>{"tool t_echo 0", "tool t_echo 0", "tool t_echo 1",
                                                  "image image/png iVBORw0KGgo=", "tool t_echo 1", "tool execute 0",
                                                  "tool t_files 0", "tool t_files 2", "resource - 2", "tool execute 0",
                                                  "tool read 0", "tool read 0", "finished"}));
  // Four for "a", one for "b", two for "c" and one each for "d", "e" and "f".
  ASSERT_EQ(log.tools.size(), 10U);
  EXPECT_EQ(log.tools[0].callId, log.tools[3].callId);
  EXPECT_NE(log.tools[0].callId, log.tools[4].callId);
  EXPECT_EQ(log.tools[1].arguments, R"({"x":1})");
  // The title came with the first message. Later updates change just the fields they carry, so it
  // is still there.
  EXPECT_EQ(log.tools[1].title, "Echo");
  EXPECT_EQ(log.tools[1].output, "partial");
  // A new content list replaces the former one as a whole, so the text "partial" goes with it.
  EXPECT_EQ(log.tools[3].output, std::nullopt) << "the last content list has no text";
  // The content holds a terminal and no text, so the raw output is used, as compact JSON.
  EXPECT_EQ(log.tools[6].output, R"({"error":"no"})");
}

TEST_F(AcpTurnTest, AOneOffTurnNeverReusesAndClosesItsSession) {
  // The agent declares that sessions can be closed, and the provider then sends the close request
  // this test waits for.
  scenario(R"({"initialize":{"result":{"agentCapabilities":{"sessionCapabilities":{"close":{}}}}},)"
           R"("session/prompt":{"result":{"stopReason":"end_turn"}}})");
  discover();
  AI::ChatCompletionPayload payload = payloadOf({text(ChatRole::User, "hi")});
  payload.ephemeral = true;
  run(payload);
  EXPECT_EQ(sent("session/new").size(), 2U) << "not even the fresh discovery session";
  // The close is sent around the end of the turn and reaches the agent in its own time, so it is
  // awaited rather than read at once.
  ASSERT_TRUE(waitForSent("session/close"));
  EXPECT_NE(sent("session/close")[0].find(R"("sessionId":"session-2")"), std::string::npos);
  ASSERT_EQ(provider->sessions().size(), 1U);
  // The discovery session was left unused and remains for an ordinary turn.
  EXPECT_EQ(provider->sessions()[0].id, "session-1");
}

TEST_F(AcpTurnTest, ARefusalOrAFailedPromptEndsWithAnError) {
  // The replies are used one per turn: a refusal, the sign-in error -32000, another error whose
  // message is shown as it is, and a stop at the token limit, which counts as a normal end.
  scenario(R"({"session/prompt":[{"result":{"stopReason":"refusal"}},{"error":{"code":-32000,"message":"auth"}},)"
           R"({"error":{"code":5,"message":"Broken"}},{"result":{"stopReason":"max_tokens"}}]})");
  discover();
  const auto payload = payloadOf({text(ChatRole::User, "hi")});
  EXPECT_EQ(run(payload).events, (std::vector<std::string>{"error The agent declined to respond."}));
  EXPECT_EQ(run(payload).events,
            (std::vector<std::string>{"error Not signed in. Sign in to the agent from a terminal."}));
  EXPECT_EQ(run(payload).events, (std::vector<std::string>{"error Broken"}));
  EXPECT_EQ(run(payload).events, (std::vector<std::string>{"finished"}));
  // The first turn takes the discovery session. Each of the three failures spoils its session, so
  // the second, third and fourth turn open one each: 1 + 3 = 4.
  EXPECT_EQ(sent("session/new").size(), 4U) << "a failed turn's session is never reused";
}

// An agent that ends in a turn: the turn keeps the text that came and fails saying that the agent
// ended, while doing what and how, then the last few whole lines of its error output, marked as
// its own and readable. An agent whose output closes while it runs on (a wrapper whose agent
// died) ends the turn the same way, without waiting for anything, and is then stopped as agents
// are: its input closed, killed when it does not go.
TEST_F(AcpTurnTest, AnAgentThatEndsInATurnSaysHowAndWhatItLastWrote) {
  // Forty lines of noise, far more than the error may show. With the text added below, the last
  // three non-empty lines are kept: attempt 39, "warn: slow" and "] last".
  std::string log;
  for (int i = 0; i < 40; ++i)
    log += "[debug] sessionId=s1 phase=settings durationMs=27 attempt=" + std::to_string(i) + "\n";
  const std::string ended = "Test agent ended while answering. ";
  const std::string marked = "\nThe last lines of its standard error:\n";
  struct Case {
    const char *name;
    std::string prompt; // the action of "session/prompt"
    // The reply to the second "session/new" of a process. The first row dies there; the other rows
    // open one session in a restarted agent and do not get that far.
    std::string newSession = "{}";
    // Makes the first row pass over the discovery session, so that it has to open another.
    bool oneOff = false;
    std::vector<std::string> events;
  };
  // The second row's error output also holds colour codes, an empty line and a last line without a
  // newline. The codes and the empty line are left out, the unfinished line is kept, and each line
  // is indented by two spaces.
  const Case cases[] = {
      {"killed while opening a session", "{}", R"({"signal":"SIGKILL"})", true,
       {"error Test agent ended while opening a session. The process was killed by signal 9 (SIGKILL)."}},
      {"killed in the middle of an answer",
       R"({"before":)" +
           jsonList({update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Hello"}})")}) +
           R"(,"stderr":)" + jsonText(log + "\x1b[33mwarn\x1b[0m: slow\n\n] last") + R"(,"signal":"SIGKILL"})",
       "{}", false,
       {"data Hello", "error " + ended + "The process was killed by signal 9 (SIGKILL)." + marked +
                          "  [debug] sessionId=s1 phase=settings durationMs=27 attempt=39\n  warn: slow\n  ] last"}},
      {"its output closed",
       R"({"before":)" +
           jsonList({update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":"Part"}})")}) +
           R"(,"stderr":"agent: the pipe went\n","closeOutput":true,"hang":true})",
       "{}", false,
       {"data Part", "error " + ended + "The process closed its output while it still ran." + marked +
                         "  agent: the pipe went"}},
  };
  bool discovered = false;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    scenario(R"({"session/new":[{},)" + c.newSession + R"(],"session/prompt":)" + c.prompt + "}");
    // True in the first round alone, as std::exchange returns the old value. discover() would make
    // a new provider; later rounds keep this one, whose models are still known though its agent is
    // gone, and the turn starts the agent again.
    if (!std::exchange(discovered, true))
      discover();
    AI::ChatCompletionPayload payload = payloadOf({text(ChatRole::User, "hi")});
    payload.ephemeral = c.oneOff;
    EXPECT_EQ(run(payload).events, c.events);
    // Also holds for the agent that merely closed its output: the provider has let go of it,
    // although the process is still there, as checked below.
    EXPECT_FALSE(provider->isRunning());
  }

  // The last agent runs on: stopped, it is killed once its grace time is over.
  std::string pid;
  // Every agent process writes its id at the start of a line. The loop does not stop at the first,
  // so the id of the latest process remains.
  for (const std::string &line : agentLog())
    if (line.starts_with("PID "))
      pid = line.substr(4);
  ASSERT_FALSE(pid.empty());
  // Linux lists each process under /proc until it has ended and been reaped, so the path tells
  // whether the agent is there.
  const QString proc = QStringLiteral("/proc/") + QString::fromStdString(pid);
  ASSERT_TRUE(QFileInfo::exists(proc)) << "the agent still runs";
  // The timer belongs to the application and not to the provider, so it is looked up there by its
  // object name. Exactly one is expected, as the two killed agents need none.
  QList<QTimer *> killTimers = QCoreApplication::instance()->findChildren<QTimer *>(QStringLiteral("killTimer"));
  ASSERT_EQ(killTimers.size(), 1);
  EXPECT_TRUE(killTimers[0]->isActive());
  // Stopped and then fired by hand, so the test need not sit out the grace time and the timer does
  // not go off a second time.
  killTimers[0]->stop();
  ASSERT_TRUE(QMetaObject::invokeMethod(killTimers[0], "timeout"));
  EXPECT_TRUE(testsupport::waitUntil([&] { return !QFileInfo::exists(proc); })) << "the agent was not stopped";
}

TEST_F(AcpTurnTest, AModelOrReasoningChangeIsSentBeforeThePrompt) {
  const std::string options = R"([{"id":"model","category":"model","currentValue":"m1","options":[{"value":"m1"},{"value":"m2"}]},)"
                              R"({"id":"effort","category":"thought_level","currentValue":"low","options":[{"value":"low"},{"value":"high"}]}])";
  std::string switched = options;
  // 19 is the length of the replaced text: 14 for the quoted key, 1 for the colon and 4 for the
  // quoted value. It occurs once, in the model option, so the level stays at "low".
  switched.replace(switched.find(R"("currentValue":"m1")"), 19, R"("currentValue":"m2")");
  scenario(R"({"session/new":{"result":{"configOptions":)" + options +
           R"(}},"session/set_config_option":{"result":{"configOptions":)" + switched +
           R"(}},"session/prompt":{"result":{"stopReason":"end_turn"}}})");
  discover();
  AI::ChatCompletionPayload payload = payloadOf({text(ChatRole::User, "hi")});
  // Thinking 3 asks for "high". The reply to the model change still says "low", so a second change
  // has to follow.
  payload.thinking = 3;
  EXPECT_EQ(run(payload, "m2").events, (std::vector<std::string>{"finished"}));
  // Gathers the parameters of both methods in the order the agent read them, which shows that the
  // prompt went last.
  std::vector<std::string> order;
  for (const std::string &line : agentLog())
    for (const char *method : {"session/set_config_option", "session/prompt"})
      if (line.find(std::string(R"("method":")") + method + '"') != std::string::npos)
        order.push_back(line.substr(line.find(R"("params":)")));
  EXPECT_EQ(order, (std::vector<std::string>{
                       R"("params":{"sessionId":"session-1","configId":"model","value":"m2"}})",
                       R"("params":{"sessionId":"session-1","configId":"effort","value":"high"}})",
                       R"("params":{"sessionId":"session-1","prompt":[{"type":"text","text":"hi"}]}})"}));

  // An explicit level outranks the thinking value. "ultra" is not offered, so the turn ends before
  // its prompt and the count below stays at 1.
  payload.reasoningEffort = "ultra";
  EXPECT_EQ(run(payload, "m2").events,
            (std::vector<std::string>{
                "error The selected reasoning level is no longer available. Choose another level and try again."}));
  EXPECT_EQ(sent("session/prompt").size(), 1U);
}

TEST_F(AcpTurnTest, AbortingTellsTheAgentAndCancelsTheApprovals) {
  const std::string request =
      R"({"jsonrpc":"2.0","id":"p1","method":"session/request_permission","params":{"sessionId":"$SESSION","toolCall":{"toolCallId":"a","title":"Write"},"options":[{"optionId":"yes","kind":"allow_once"}]}})";
  // The prompt gets no reply, so the turn is still open, with its approval pending, when it is
  // aborted.
  scenario(R"({"session/prompt":{"before":)" + jsonList({request}) + R"(,"ignore":true}})");
  discover();
  stream = make(payloadOf({text(ChatRole::User, "hi")}));
  TurnLog log;
  log.attach(*stream);
  ASSERT_TRUE(stream->start());
  // Aborting earlier would leave no approval to cancel.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log.approvals.empty(); }));
  stream->abort();
  ASSERT_TRUE(waitForSent("session/cancel"));
  // The message has no id: it is a notification, and the agent owes no reply to it.
  EXPECT_EQ(sent("session/cancel")[0], R"({"jsonrpc":"2.0","method":"session/cancel","params":{"sessionId":"session-1"}})");
  // The open request is still answered, with "cancelled" and none of its options, so the agent is
  // not left waiting for the user.
  EXPECT_TRUE(logged(R"({"jsonrpc":"2.0","id":"p1","result":{"outcome":{"outcome":"cancelled"}}})"));
  testsupport::settle(std::chrono::milliseconds(100));
  // The tool call has no kind and is therefore shown as "other". After the abort neither
  // "finished" nor an error follows.
  EXPECT_EQ(log.events, (std::vector<std::string>{"tool other 0", "approval"})) << "no end is reported";
}

// --- holding a turn back ---

std::string chunk(int index, std::size_t size) {
  std::string text = std::to_string(index) + ':';
  // Padded with y up to the size, but not cut below the index and colon, which the tests read
  // back: chunk(1, 5) carries "1:yyy" and chunk(12, 2) carries "12:".
  text.resize(std::max(size, text.size()), 'y');
  return update(R"({"sessionUpdate":"agent_message_chunk","content":{"type":"text","text":")" + text + R"("}})");
}

std::vector<std::string> chunks(int count, std::size_t size) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i)
    lines.push_back(chunk(i, size));
  return lines;
}

// A turn paused on its first piece of text holds the agent back: nothing more comes, and a reply
// another request waits for meanwhile is never late; resumed, the rest comes and the turn ends. A
// paused turn that is aborted leaves the agent's output to the next turn, and one whose agent
// leaves while it is paused ends with the agent's words after all the text the agent wrote.
TEST_F(AcpTurnTest, APausedTurnHoldsTheAgentBackAndStillEnds) {
  // One script for each of the four prompts. The first two send 32 pieces of 4096 characters, 128
  // KiB of text before the JSON around it, so much is still to come when the first piece pauses
  // the turn. The second is left open, the third is short, and the fourth exits with code 5.
  scenario(R"({"session/prompt":[{"before":)" + jsonList(chunks(32, 4096)) +
           R"(,"result":{"stopReason":"end_turn"}},{"before":)" + jsonList(chunks(32, 4096)) +
           R"(,"ignore":true},{"before":)" + jsonList(chunks(2, 10)) +
           R"(,"result":{"stopReason":"end_turn"}},{"before":)" + jsonList(chunks(4, 100)) +
           R"(,"ignore":true,"exit":5,"exitMessage":"agent: bye"}]})");
  discover();
  const auto pausedTurn = [&](TurnLog &log) {
    stream = make(payloadOf({text(ChatRole::User, "hi")}));
    log.attach(*stream);
    // Pauses inside the first text signal. It is a single shot, or each piece after resume() would
    // pause the turn again. The log was attached before, so it has the piece by then. The lambda
    // holds a plain pointer, as a shared one would keep the stream alive through its own
    // connection.
    QObject::connect(
        stream.get(), &AI::AbstractChatCompletionStream::dataAdded, stream.get(),
        [turn = stream.get()] { turn->pause(); }, Qt::SingleShotConnection);
    ASSERT_TRUE(stream->start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !log.events.empty(); }));
    // Gives further pieces time to arrive, as a hold shows itself by nothing happening.
    testsupport::settle(std::chrono::milliseconds(200));
    ASSERT_EQ(log.events.size(), 1u) << testing::PrintToString(log.events);
    EXPECT_TRUE(log.events[0].starts_with("data 0:y"));
    EXPECT_TRUE(provider->isOutputHeld());
  };
  // Cuts each piece to its index, so "data 12:yyy" becomes "data 12:". Other events are kept
  // whole.
  const auto texts = [](const TurnLog &log) {
    std::vector<std::string> lead;
    for (const std::string &event : log.events)
      lead.push_back(event.starts_with("data ") ? event.substr(0, event.find(':') + 1) : event);
    return lead;
  };

  {
    TurnLog log;
    // An ASSERT inside the lambda leaves the lambda alone; this macro makes such a failure end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(pausedTurn(log));
    std::optional<std::expected<std::string, AI::AcpProvider::RpcError>> created;
    provider->newSession([&created](const std::expected<std::string, AI::AcpProvider::RpcError> &outcome) {
      created = outcome;
    });
    // The prompt is waiting for its reply too, yet there is one timer: the one for the new
    // session. A turn may take as long as it needs.
    ASSERT_EQ(replyTimers().size(), 1);
    // Fires the timeout by hand while the session's reply may lie unread in the held output. The
    // provider must not give up on the agent for that.
    ASSERT_TRUE(QMetaObject::invokeMethod(replyTimers().front(), "timeout"));
    EXPECT_TRUE(provider->isRunning()) << "a reply in held output was taken for late";
    stream->resume();
    // resume() returns before it delivers anything, so a caller gets no signals from within its
    // own call.
    EXPECT_EQ(log.events.size(), 1u) << "resumed from a later turn";
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.ended; }));
    std::vector<std::string> expected;
    for (int i = 0; i < 32; ++i)
      expected.push_back("data " + std::to_string(i) + ':');
    expected.push_back("finished");
    // All 32 pieces, in order and without gaps: holding back delays the text and loses none of it.
    EXPECT_EQ(texts(log), expected);
    // The request whose timer ran out still gets its reply, and a good one.
    ASSERT_TRUE(testsupport::waitUntil([&] { return created.has_value(); }));
    EXPECT_TRUE(created->has_value());
  }
  {
    TurnLog log;
    ASSERT_NO_FATAL_FAILURE(pausedTurn(log));
    stream->abort();
    // An aborted turn is no longer resumed by anyone, so abort() itself has to release the output,
    // or the next turn would hear nothing.
    EXPECT_FALSE(provider->isOutputHeld());
    // The pieces left over from the aborted turn are read and dropped. Just the two of the third
    // script arrive.
    EXPECT_EQ(texts(run(payloadOf({text(ChatRole::User, "next")}))),
              (std::vector<std::string>{"data 0:", "data 1:", "finished"}));
  }
  {
    TurnLog log;
    ASSERT_NO_FATAL_FAILURE(pausedTurn(log));
    // The script ends the agent right after its four pieces, but while the output is held the
    // provider does not report it gone.
    EXPECT_TRUE(provider->isRunning());
    stream->resume();
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.ended; }));
    // The exit is told after the last piece, so the turn's error cannot overtake text the agent
    // wrote before it left.
    EXPECT_EQ(texts(log), (std::vector<std::string>{"data 0:", "data 1:", "data 2:", "data 3:",
                                                    "error Test agent ended while answering. The process exited with "
                                                    "code 5.\nThe last lines of its standard error:\n  agent: bye"}));
    EXPECT_FALSE(provider->isOutputHeld());
  }
}

// --- permission requests ---

std::string permission(const std::string &id, const std::string &toolCall, const std::string &options) {
  // The id is inserted as raw JSON, so a caller chooses its type: 12 gives a number, and "s" with
  // its quotes a string.
  return R"({"jsonrpc":"2.0","id":)" + id +
         R"(,"method":"session/request_permission","params":{"sessionId":"$SESSION","toolCall":)" + toolCall +
         R"(,"options":)" + options + "}}";
}

TEST_F(AcpTurnTest, ApprovalsPickTheMatchingOptionOneRequestAtATime) {
  const std::string onceOnly = R"([{"optionId":"ok","kind":"allow_once"},{"optionId":"no","kind":"reject_once"}])";
  const std::string allowOnly = R"([{"optionId":"ok","kind":"allow_once"},{"optionId":"always","kind":"allow_always"}])";
  // Five requests come at once, and the prompt's reply waits until all five are answered. The
  // fourth and fifth have no tool call id; the fifth has a string for its request id.
  scenario(R"({"session/prompt":{"before":)" +
           jsonList({permission("1", R"({"toolCallId":"a"})", onceOnly), permission("2", R"({"toolCallId":"b"})", onceOnly),
                     permission("3", R"({"toolCallId":"c"})", allowOnly),
                     permission("12", R"({"title":"No id"})", allowOnly),
                     permission(R"("s")", R"({"title":"String id"})", allowOnly)}) +
           R"(,"awaitAnswers":5,"result":{"stopReason":"end_turn"}}})");
  discover();
  stream = make(payloadOf({text(ChatRole::User, "hi")}));
  TurnLog log;
  log.attach(*stream);
  ASSERT_TRUE(stream->start());
  // All five tool calls are shown right away, while the questions about them are put one after
  // another.
  ASSERT_TRUE(testsupport::waitUntil([&] { return log.tools.size() == 5; }));
  ASSERT_EQ(log.approvals.size(), 1U) << "only the first is announced";
  EXPECT_EQ(log.approvals[0], log.tools[0].callId);

  // An id that belongs to no request changes nothing: the next answer still meets the first
  // request.
  stream->respondToApproval("unknown", true, false);
  // The arguments after the id are allow and for good. This agent offers no lasting permission, so
  // the single one, "ok", is chosen.
  stream->respondToApproval(log.tools[0].callId, true, true);
  // The next question is announced during the answer to the one before, so no wait is needed.
  ASSERT_EQ(log.approvals.size(), 2U);
  EXPECT_EQ(log.approvals[1], log.tools[1].callId);
  stream->respondToApproval(log.tools[1].callId, false, true);
  // A refusal for which the agent offers no option is sent as "cancelled"; it must not end up as
  // one of the allowing options.
  stream->respondToApproval(log.tools[2].callId, false, false);
  // Here "always" is offered and taken. The same options with false for the last argument give
  // "ok" in the next answer.
  stream->respondToApproval(log.tools[3].callId, true, true);
  stream->respondToApproval(log.tools[4].callId, true, false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return log.ended; }));
  // Each answer carries its request's id in the same JSON type, 12 as a number and "s" as a
  // string, since the agent matches its requests by it.
  for (const char *answer : {R"({"jsonrpc":"2.0","id":1,"result":{"outcome":{"outcome":"selected","optionId":"ok"}}})",
                             R"({"jsonrpc":"2.0","id":2,"result":{"outcome":{"outcome":"selected","optionId":"no"}}})",
                             R"({"jsonrpc":"2.0","id":3,"result":{"outcome":{"outcome":"cancelled"}}})",
                             R"({"jsonrpc":"2.0","id":12,"result":{"outcome":{"outcome":"selected","optionId":"always"}}})",
                             R"({"jsonrpc":"2.0","id":"s","result":{"outcome":{"outcome":"selected","optionId":"ok"}}})"})
    EXPECT_TRUE(logged(answer)) << answer;
  EXPECT_EQ(log.approvals.size(), 5U);
  EXPECT_EQ(log.events.back(), "finished");
}

TEST_F(AcpTurnTest, ARequestWithoutToolCallIdIsFiledUnderTheRequestId) {
  // An update naming "permission-12" is about the request's tool call.
  scenario(R"({"session/prompt":{"before":)" +
           jsonList({permission("12", R"({"title":"Delete"})", R"([{"optionId":"ok","kind":"allow_once"}])"),
                     update(R"({"sessionUpdate":"tool_call_update","toolCallId":"permission-12","status":"completed"})")}) +
           R"(,"awaitAnswers":1,"result":{"stopReason":"end_turn"}}})");
  discover();
  stream = make(payloadOf({text(ChatRole::User, "hi")}));
  TurnLog log;
  log.attach(*stream);
  ASSERT_TRUE(stream->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return log.tools.size() == 2; }));
  // Both messages lead to the same call, so the user sees one entry for the tool and not two.
  EXPECT_EQ(log.tools[0].callId, log.tools[1].callId);
  // The update has no title of its own; the one from the request is kept.
  EXPECT_EQ(log.tools[1].title, "Delete");
  // The question stays open although the tool was reported as completed, and the agent waits for
  // this answer before it ends the turn.
  stream->respondToApproval(log.approvals.at(0), true, false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return log.ended; }));
}

TEST_F(AcpTurnTest, RequestsOfAbortedOrUnknownTurnsAreCancelled) {
  // The second chat's turn runs while the first one's session, aborted, still waits for its reply.
  const std::string options = R"([{"optionId":"ok","kind":"allow_once"}])";
  // The second prompt brings three requests that no running turn can take: one for the aborted
  // session-1, one for a session that does not exist, and one whose params are an empty array.
  scenario(R"({"session/prompt":[{"ignore":true},{"before":)" +
           jsonList({R"({"jsonrpc":"2.0","id":7,"method":"session/request_permission","params":{"sessionId":"session-1","toolCall":{"toolCallId":"a"},"options":)" +
                        options + "}}",
                     R"({"jsonrpc":"2.0","id":8,"method":"session/request_permission","params":{"sessionId":"session-9","toolCall":{},"options":[]}})",
                     R"({"jsonrpc":"2.0","id":9,"method":"session/request_permission","params":[]})"}) +
           R"(,"result":{"stopReason":"end_turn"}}]})");
  discover();
  stream = make(payloadOf({text(ChatRole::User, "hi")}));
  ASSERT_TRUE(stream->start());
  // Without this wait the abort could come before the first prompt is read, and the second turn
  // would then get the reply that is ignored.
  ASSERT_TRUE(waitForSent("session/prompt"));
  stream->abort();
  const TurnLog other = run(payloadOf({text(ChatRole::User, "hello")}));
  // None of the three requests reaches the other chat: no tool call and no approval appears in it.
  EXPECT_EQ(other.events, (std::vector<std::string>{"finished"}));
  // The agent ends this turn without waiting for the answers, so they may arrive after "finished".
  // Each is therefore awaited.
  for (const char *answer : {R"({"jsonrpc":"2.0","id":7,"result":{"outcome":{"outcome":"cancelled"}}})",
                             R"({"jsonrpc":"2.0","id":8,"result":{"outcome":{"outcome":"cancelled"}}})",
                             R"({"jsonrpc":"2.0","id":9,"result":{"outcome":{"outcome":"cancelled"}}})"})
    EXPECT_TRUE(testsupport::waitUntil([&] { return logged(answer); })) << answer;
}

} // namespace
