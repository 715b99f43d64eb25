// A chat held end to end in one process: the AI service with an OpenAI-compatible provider
// talking to a local HTTP server, the real conversation store, and a registered tool that asks
// before it runs. What goes over the wire, what the store file holds, and the title. And a chat
// with the scripted agent (tests/support/acp/test_agent.js) that ends in the middle of an answer.
#include "server/ai/acp/acp_provider.h"
#include "server/ai/chat/chat_prompts.h"
#include "server/ai/chat/chat_session.h"
#include "server/ai/chat/tests/chat_world.h"
#include "server/ai/providers/openai_compatible_provider.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_state.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <glaze/json/generic.hpp>

#include <gtest/gtest.h>

namespace {

// The server's models can call tools.
class ToolCallingProvider : public AI::OpenAICompatibleProvider {
public:
  using OpenAICompatibleProvider::OpenAICompatibleProvider;
  // Reports the same flags for each model id, so the waits below for "gpt-test" with AI::kTools
  // can be met although the canned model list says nothing about tools.
  std::uint32_t modelCapabilities(std::string_view) const override { return AI::kCompletion | AI::kTools; }
};

// Frames each payload as one server-sent event: a "data: " prefix and a blank line that ends the
// event. A single payload {} gives "data: {}\n\ndata: [DONE]\n\n", and an empty list gives the
// closing marker alone.
QByteArray events(const QList<QByteArray> &payloads) {
  QByteArray body;
  for (const QByteArray &payload : payloads)
    body += "data: " + payload + "\n\n";
  return body + "data: [DONE]\n\n";
}

// Serialising the text through QJsonDocument escapes quotes and line breaks in it. The resulting
// object is spliced in whole as the delta, so "Noted." gives
// {"choices":[{"delta":{"content":"Noted."}}]}.
testsupport::CannedResponse answerOf(const QByteArray &text) {
  const QByteArray content = QJsonDocument(QJsonObject{{"content", QString::fromUtf8(text)}}).toJson(QJsonDocument::Compact);
  // The finish reason comes in a chunk of its own with an empty delta. "stop" marks the answer as
  // whole, unlike the "length" used in the next test.
  return {200,
          events({R"({"choices":[{"delta":)" + content + "}]}",
                  R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"}),
          "text/event-stream"};
}

// The text of a wire message, whether its content is a string or a list of parts.
QString contentText(const QJsonValue &message) {
  const QJsonValue content = message.toObject().value("content");
  if (content.isString())
    return content.toString();
  // Parts are joined with nothing between them, and a part without a "text" string adds nothing.
  QString text;
  for (const QJsonValue &part : content.toArray())
    text += part.toObject().value("text").toString();
  return text;
}

// A body that is not JSON, or has no "messages", gives an empty array, so the size assertions have
// to come before a caller indexes into it.
QJsonArray messagesOf(const testsupport::ReceivedRequest &request) {
  return QJsonDocument::fromJson(request.body).object().value("messages").toArray();
}

TEST(ChatSessionIntegration, AChatIsHeldStoredAndNamed) {
  testsupport::LocalHttpServer server;
  server.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"gpt-test"}]})", "application/json"});
  // Picks the answer by what the request body contains, and the order of the checks matters. A
  // chat request carries the earlier turns too, so the one sent after the tool has run holds both
  // "Write it down" and a tool message. Were the tool message not looked for first, that request
  // would get the tool call again instead of an answer.
  server.setResponder("/v1/chat/completions", [](const testsupport::ReceivedRequest &request) {
    const QByteArray body = request.body;
    if (body.contains("Write a short, descriptive title"))
      return answerOf("Simple arithmetic");
    if (body.contains(R"("role":"tool")"))
      return answerOf("Noted.");
    if (body.contains("Write it down"))
      return testsupport::CannedResponse{
          200,
          events({R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c1","type":"function","function":{"name":"notes_write","arguments":"{\"text\":\"4\"}"}}]},"finish_reason":"tool_calls"}]})"}),
          "text/event-stream"};
    return answerOf("2+2 is 4.");
  });

  AI::ProviderFactory factory;
  factory.add("openai-compatible", [](const std::string &id, std::string_view type) {
    return std::make_unique<ToolCallingProvider>(id, type, QString());
  });
  chattest::ChatWorld world(false, std::move(factory));
  // The type selects the factory entry above, while "mock", the key used below, is the provider id
  // that model references name.
  AI::ProviderEntry entry{.type = "openai-compatible", .fields = {}};
  entry.fields["url"] = (server.baseUrl().toString() + "/v1").toStdString();
  world.registry.ai()->setProviderEntries({{"mock", entry}});
  // The model list comes over HTTP, so the model is not there as soon as the entries are set. It
  // has to be known before the session sends with it.
  ASSERT_TRUE(testsupport::waitUntil([&] { return world.registry.ai()->isModelAvailable({"mock", "gpt-test"}, AI::kTools); }));
  AI::setDefaultModel(*world.registry.config(), {"mock", "gpt-test"});

  auto session = world.session();
  // Watches from before the first send, so the title's signal cannot be missed.
  QSignalSpy titles(&world.store(), &AI::ConversationStore::titleChanged);
  ASSERT_TRUE(session->canSend());
  ASSERT_TRUE(session->send(QStringLiteral("What is 2+2?")));
  // The title request quotes the answer, so it can only follow the chat request. Once the title is
  // announced, both requests have reached the server.
  ASSERT_TRUE(testsupport::waitUntil([&] { return titles.count() == 1; }));

  // Leaves out the model list requests and reads the server's record anew on each call, so later
  // calls also see the second turn.
  const auto posts = [&] {
    QList<testsupport::ReceivedRequest> found;
    for (const testsupport::ReceivedRequest &request : server.received())
      if (request.target == "/v1/chat/completions")
        found.push_back(request);
    return found;
  };
  QList<testsupport::ReceivedRequest> requests = posts();
  ASSERT_EQ(requests.size(), 2);
  const QJsonArray chat = messagesOf(requests[0]);
  ASSERT_GE(chat.size(), 2);
  EXPECT_EQ(chat[0].toObject().value("role").toString(), "system");
  const QString system = contentText(chat[0]);
  // Expects one fixed day and zone, so this holds only while the date comes from the test's world
  // and not from the machine's clock.
  EXPECT_TRUE(system.contains("\n\nContext:\n- Today is Thursday 5 March 2026 (Europe/Berlin).\n")) << system.toStdString();
  EXPECT_TRUE(system.contains("desktop environment: Explorer.")) << system.toStdString();
  // On the wire the tool "write" of "notes" goes by this joined name.
  EXPECT_TRUE(requests[0].body.contains("notes_write")) << "the tool is offered";

  const QJsonArray title = messagesOf(requests[1]);
  // Exactly two messages: the instruction, then the whole exchange folded into one text with
  // "User: " and "Assistant: " labels, not replayed as separate turns.
  ASSERT_EQ(title.size(), 2);
  EXPECT_EQ(contentText(title[0]).toStdString(), ChatPrompts::kTitleInstruction);
  EXPECT_TRUE(requests[1].body.contains(R"("max_tokens":512)")) << requests[1].body.toStdString();
  EXPECT_EQ(contentText(title[1]), "User: What is 2+2?\n\nAssistant: 2+2 is 4.");
  EXPECT_FALSE(requests[1].body.contains("notes_write")) << "the title request offers no tools";

  EXPECT_EQ(titles[0][1].toString(), "Simple arithmetic");
  // The session may take up the title later than the store announces it. The wait's result is not
  // asserted, because the comparison after it prints the actual title on a timeout.
  testsupport::waitUntil([&] { return session->title() == "Simple arithmetic"; });
  EXPECT_EQ(session->title(), "Simple arithmetic");
  const std::string id = session->conversationId().toStdString();
  {
    const auto stored = world.stored(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->info.title, "Simple arithmetic");
    EXPECT_EQ(stored->info.model, (AI::ModelRef{"mock", "gpt-test"}));
    ASSERT_EQ(stored->turns.size(), 1u);
    EXPECT_EQ(stored->turns[0].status, "completed");
    EXPECT_EQ(stored->turns[0].modelLabel, "gpt-test");
  }

  // A second turn calls the tool, which asks first.
  ASSERT_TRUE(session->send(QStringLiteral("Write it down")));
  // The turn stops here until the user answers, so the approval is waited for, not the end of
  // streaming.
  ASSERT_TRUE(testsupport::waitUntil([&] { return session->toolApproval().isValid(); }));
  EXPECT_EQ(session->toolApproval().toMap().value("name").toString(), "Write Note");
  // False approves this one call without remembering it, which is why the policy checked below is
  // still Ask.
  session->approveTool(false);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !session->streaming(); }));
  // Comparing the whole list also shows that the tool ran once only.
  ASSERT_EQ(world.toolLog->runs, std::vector<std::string>{R"({"text":"4"})"});
  EXPECT_EQ(world.registry.toolRegistry()->policy("notes", "write"), AI::ToolPolicy::Ask) << "approved once only";
  requests = posts();
  ASSERT_EQ(requests.size(), 4) << "the tool call, the answer after its result, and no second title request";
  // The last request holds the full history. Each question must be in it once and in order,
  // although the second turn took two requests.
  const QJsonArray last = messagesOf(requests[3]);
  QStringList users;
  for (const QJsonValue &message : last)
    if (message.toObject().value("role") == "user")
      users.push_back(contentText(message));
  EXPECT_EQ(users, (QStringList{"What is 2+2?", "Write it down"}));

  const auto stored = world.stored(id);
  ASSERT_EQ(stored->turns.size(), 2u);
  // Positions count from zero, so the second turn has position 1.
  EXPECT_EQ(stored->turns[1].position, 1);
  EXPECT_EQ(stored->turns[1].status, "completed");
  ASSERT_EQ(stored->turns[1].toolCalls.size(), 1u);
  EXPECT_EQ(stored->turns[1].toolCalls[0].status, AI::ToolCallStatus::Succeeded);
  EXPECT_EQ(stored->info.title, "Simple arithmetic");
}

// A model's refusal is the turn's answer, as any text is; an answer the provider cut keeps its
// text and the turn fails with why, so that the chat does not show it as whole.
TEST(ChatSessionIntegration, ARefusalIsTheAnswerAndACutAnswerSaysSo) {
  testsupport::LocalHttpServer server;
  server.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"gpt-test"}]})", "application/json"});
  server.setResponder("/v1/chat/completions", [](const testsupport::ReceivedRequest &request) {
    if (request.body.contains("Write a short, descriptive title"))
      return answerOf("A title");
    // Matches once this question is in the history, so it must be the last case asked: a later
    // question in the same session would be cut too.
    if (request.body.contains("Tell me everything"))
      return testsupport::CannedResponse{200,
                                         events({R"({"choices":[{"delta":{"content":"Once upon a"}}]})",
                                                 R"({"choices":[{"delta":{},"finish_reason":"length"}]})"}),
                                         "text/event-stream"};
    // The refusal arrives in a field of its own with a null content, and the stream still ends
    // with "stop", so the turn is expected to complete.
    return testsupport::CannedResponse{
        200, events({R"({"choices":[{"delta":{"role":"assistant","content":null,"refusal":"I cannot help with that."}}]})",
                     R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"}),
        "text/event-stream"};
  });
  AI::ProviderFactory factory;
  factory.add("openai-compatible", [](const std::string &id, std::string_view type) {
    return std::make_unique<ToolCallingProvider>(id, type, QString());
  });
  chattest::ChatWorld world(false, std::move(factory));
  AI::ProviderEntry entry{.type = "openai-compatible", .fields = {}};
  entry.fields["url"] = (server.baseUrl().toString() + "/v1").toStdString();
  world.registry.ai()->setProviderEntries({{"mock", entry}});
  ASSERT_TRUE(
      testsupport::waitUntil([&] { return world.registry.ai()->isModelAvailable({"mock", "gpt-test"}, AI::kTools); }));
  AI::setDefaultModel(*world.registry.config(), {"mock", "gpt-test"});

  auto session = world.session();
  // Joins the text of the assistant's messages in order. A part can hold something other than
  // text, and get_if passes over those.
  const auto answerText = [](const AI::ConversationTurn &turn) {
    std::string text;
    for (const AI::AgentMessage &message : turn.messages)
      if (message.message.role == AI::ChatRole::Assistant)
        for (const AI::ChatPart &part : message.message.parts)
          if (const auto *piece = std::get_if<std::string>(&part))
            text += *piece;
    return text;
  };
  const struct {
    const char *name;
    QString question;
    std::string status;
    std::string text;
    std::optional<std::string> error;
  } cases[] = {
      {"a refusal", QStringLiteral("Help me"), "completed", "I cannot help with that.", std::nullopt},
      {"cut at the length limit", QStringLiteral("Tell me everything"), "failed", "Once upon a",
       "The answer was cut off: it reached the most the model may write in one answer (finish reason \"length\")"},
  };
  // Both cases share one session, so case i is also turn i of the stored conversation.
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const auto &c = cases[i];
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(session->send(c.question));
    // The end of streaming alone is not enough, since the final state is read from the store. The
    // size is checked before turns[i] is touched, and a turn still stored as "running" keeps the
    // wait going.
    ASSERT_TRUE(testsupport::waitUntil([&] {
      const auto stored = world.stored(session->conversationId().toStdString());
      return !session->streaming() && stored && stored->turns.size() == i + 1 && stored->turns[i].status != "running";
    }));
    const auto stored = world.stored(session->conversationId().toStdString());
    EXPECT_EQ(stored->turns[i].status, c.status);
    EXPECT_EQ(answerText(stored->turns[i]), c.text);
    EXPECT_EQ(stored->turns[i].error, c.error);
  }
}

// An agent killed in the middle of an answer: the turn keeps the text that came and its error says
// that the agent ended, how and while doing what, then its last few log lines, marked as such,
// where the chat showed a screenful of its log in place of an error.
TEST(ChatSessionIntegration, AnAgentThatEndsInTheMiddleOfAnAnswerSaysSo) {
  QByteArray log;
  // The doubled backslash writes the two characters \n into the scenario, since a raw line break
  // is not allowed inside a JSON string. The steps run from 0 to 39.
  for (int i = 0; i < 40; ++i)
    log += "[debug] sessionId=8f3c phase=settings durationMs=27 step=" + QByteArray::number(i) + "\\n";
  QTemporaryDir files;
  const QString scenario = files.filePath(QStringLiteral("scenario.json"));
  {
    // The file closes at the end of this block, which puts its content on disk before the agent is
    // started.
    QFile file(scenario);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        R"({"session/prompt":{"before":["{\"jsonrpc\":\"2.0\",\"method\":\"session/update\",\"params\":{\"sessionId\":\"$SESSION\",\"update\":{\"sessionUpdate\":\"agent_message_chunk\",\"content\":{\"type\":\"text\",\"text\":\"Reading the settings.\"}}}}"],)"
        R"("stderr":")" + log + R"(","signal":"SIGKILL"}})");
  }
  // Set before the provider exists, because a child process gets its environment when it starts.
  const testsupport::ScopedVariable scenarioVariable("ORVANTA_TEST_ACP_SCENARIO", scenario);
  AI::ProviderFactory factory;
  factory.add("acp", [](const std::string &id, std::string_view type) {
    return std::make_unique<AI::AcpProvider>(id, std::string(type));
  });
  chattest::ChatWorld world(false, std::move(factory));
  AI::ProviderEntry entry{.type = "acp", .fields = {}};
  // This name opens the error text expected at the end.
  entry.fields["name"] = std::string("Test agent");
  entry.fields["command"] = std::string(ORVANTA_TEST_ACP_AGENT);
  world.registry.ai()->setProviderEntries({{"agent", entry}});
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return world.registry.ai()->isModelAvailable({"agent", "default"}, AI::kCompletion); }));
  AI::setDefaultModel(*world.registry.config(), {"agent", "default"});

  auto session = world.session();
  ASSERT_TRUE(session->send(QStringLiteral("Change the theme")));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const auto stored = world.stored(session->conversationId().toStdString());
    return !session->streaming() && stored && !stored->turns.empty() && stored->turns[0].status != "running";
  }));
  const auto stored = world.stored(session->conversationId().toStdString());
  EXPECT_EQ(stored->turns[0].status, "failed");
  std::string text;
  for (const AI::AgentMessage &message : stored->turns[0].messages)
    for (const AI::ChatPart &part : message.message.parts)
      if (const auto *piece = std::get_if<std::string>(&part); piece && message.message.role == AI::ChatRole::Assistant)
        text += *piece;
  EXPECT_EQ(text, "Reading the settings.");
  // Of the 40 log lines only the last three, steps 37 to 39, are kept, each indented by two spaces
  // below the sentence that says how the process ended.
  EXPECT_EQ(stored->turns[0].error, "Test agent ended while answering. The process was killed by signal 9 (SIGKILL).\n"
                                    "The last lines of its standard error:\n"
                                    "  [debug] sessionId=8f3c phase=settings durationMs=27 step=37\n"
                                    "  [debug] sessionId=8f3c phase=settings durationMs=27 step=38\n"
                                    "  [debug] sessionId=8f3c phase=settings durationMs=27 step=39");
}

} // namespace
