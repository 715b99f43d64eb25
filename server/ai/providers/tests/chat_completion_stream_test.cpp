// AI::openai::ChatCompletionStream against a local server: each scripted answer becomes the
// sequence of signals the agent sees — thinking, text, tool calls assembled from their
// fragments, one error with its reason, and the end.
#include "server/ai/providers/chat_completion_stream.h"
#include "server/ai/providers/openai_codec.h"

#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <filesystem>
#include <format>
#include <memory>
#include <string>
#include <vector>

namespace {

// Notes what the stream emits, as short texts in order.
void followStream(AI::AbstractChatCompletionStream &stream, std::vector<std::string> &log) {
  QObject::connect(&stream, &AI::AbstractChatCompletionStream::activityChanged, [&log](AI::ResponseActivity activity) {
    log.push_back(activity == AI::ResponseActivity::Thinking       ? "thinking"
                  : activity == AI::ResponseActivity::CallingTools ? "calling tools"
                                                                   : "activity " + std::to_string(int(activity)));
  });
  QObject::connect(&stream, &AI::AbstractChatCompletionStream::dataAdded,
                   [&log](const std::string &text) { log.push_back("text " + text); });
  QObject::connect(&stream, &AI::AbstractChatCompletionStream::toolCallRequested, [&log](const AI::ToolCallPart &call) {
    log.push_back("call " + call.id + " " + call.name + " " + call.arguments);
  });
  QObject::connect(&stream, &AI::AbstractChatCompletionStream::errorOccurred,
                   [&log](const std::string &reason) { log.push_back("error " + reason); });
  QObject::connect(&stream, &AI::AbstractChatCompletionStream::finished, [&log] { log.push_back("finished"); });
}

QByteArray events(std::initializer_list<const char *> payloads) {
  QByteArray body;
  for (const char *payload : payloads)
    body += QByteArray("data: ") + payload + "\n\n";
  return body;
}

class ChatStreamTest : public ::testing::Test {
protected:
  ChatStreamTest() {
    std::filesystem::create_directories(core::cacheDir());
    client.baseUrl = server.baseUrl().toString() + "/v1/";
    client.bearerToken = "k";
  }

  std::shared_ptr<AI::openai::ChatCompletionStream> makeStream() {
    AI::openai::ChatCompletionRequest request{.model = "m1", .stream = true};
    request.messages.push_back({.role = "user", .content = AI::openai::Content("hi")});
    return AI::shareStream(
        new AI::openai::ChatCompletionStream(client, request, {.id = "m1", .name = "m1"}, "Lab (\"lab\")"));
  }

  // Starts a stream on the next queued answer and follows it to its end.
  std::vector<std::string> answered(const testsupport::CannedResponse &response) {
    server.queueResponse("/v1/chat/completions", response);
    std::vector<std::string> log;
    const auto stream = makeStream();
    followStream(*stream, log);
    EXPECT_TRUE(stream->start());
    EXPECT_TRUE(testsupport::waitUntil([&] { return !log.empty() && log.back() == "finished"; }));
    testsupport::settle(std::chrono::milliseconds(30));
    return log;
  }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  http::Client client;
};

using Log = std::vector<std::string>;

TEST_F(ChatStreamTest, ChunksBecomeTheStreamsSignals) {
  const testsupport::CannedResponse json{200, {}, "text/event-stream"};
  struct Row {
    const char *name;
    QByteArray body;
    Log expected;
  };
  const Row rows[] = {
      {"reasoning, then text",
       events({R"({"choices":[{"delta":{"role":"assistant"}}]})",
               R"({"choices":[{"delta":{"reasoning_content":"hm","content":"Hel"}}]})",
               R"({"choices":[{"delta":{"content":""}}]})", R"({"choices":[{"delta":{"content":"lo"}}]})",
               "  [DONE]  "}),
       {"thinking", "text Hel", "text lo", "finished"}},
      {"thinking parts in content",
       events({R"({"choices":[{"delta":{"content":[{"type":"thinking"},{"type":"text","text":"a"},{"type":"text","text":"b"}]}}]})",
               R"({"choices":[{"delta":{"reasoning_details":[{"type":"reasoning.text","text":"x"}]}}]})"}),
       {"thinking", "text ab", "thinking", "finished"}},
      {"a tool call over three chunks",
       events({R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c1","function":{"name":"fi"}}]}}]})",
               R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"name":"nd","arguments":"{\"q\":"}}]}}]})",
               R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"1}"}}]},"finish_reason":"tool_calls"}]})"}),
       {"calling tools", "calling tools", "calling tools", "call c1 find {\"q\":1}", "finished"}},
      {"indexes 1 then 0",
       events({R"({"choices":[{"delta":{"tool_calls":[{"index":1,"id":"b","function":{"name":"second","arguments":"{}"}}]}}]})",
               R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"a","function":{"name":"first","arguments":"{}"}}]}}]})",
               R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"}),
       {"calling tools", "calling tools", "call a first {}", "call b second {}", "finished"}},
      // Whole calls without an index, as some servers stream them: each id starts a call.
      {"two whole calls without an index",
       events({R"({"choices":[{"delta":{"tool_calls":[{"id":"call_a","type":"function","function":{"name":"core_read_config","arguments":"{}"}}]}}]})",
               R"({"choices":[{"delta":{"tool_calls":[{"id":"call_b","type":"function","function":{"name":"core_read_themes","arguments":"{}"}}]}}]})",
               R"({"choices":[{"delta":{},"finish_reason":"tool_calls"}]})"}),
       {"calling tools", "calling tools", "call call_a core_read_config {}", "call call_b core_read_themes {}",
        "finished"}},
      {"two whole calls without an index in one chunk",
       events({R"({"choices":[{"delta":{"tool_calls":[{"id":"a","function":{"name":"one","arguments":"{}"}},{"id":"b","function":{"name":"two","arguments":"{}"}}]},"finish_reason":"tool_calls"}]})"}),
       {"calling tools", "call a one {}", "call b two {}", "finished"}},
      // Without an index or an id a fragment goes on with its call; an id already seen is that
      // call's.
      {"fragments without an index",
       events({R"({"choices":[{"delta":{"tool_calls":[{"id":"a","function":{"name":"fi","arguments":"{\"q\":"}}]}}]})",
               R"({"choices":[{"delta":{"tool_calls":[{"function":{"name":"nd"}}]}}]})",
               R"({"choices":[{"delta":{"tool_calls":[{"id":"b","function":{"name":"other","arguments":"{}"}}]}}]})",
               R"({"choices":[{"delta":{"tool_calls":[{"id":"a","function":{"arguments":"1}"}}]},"finish_reason":"tool_calls"}]})"}),
       {"calling tools", "calling tools", "calling tools", "calling tools", "call a find {\"q\":1}",
        "call b other {}", "finished"}},
      {"a bad chunk between two good ones",
       events({R"({"choices":[{"delta":{"content":"one"}}]})", R"({"choices":[{"delta":{"content":5}}]})",
               R"({"choices":[{"delta":{"content":" two"}}]})"}),
       {"text one", "text  two", "finished"}},
      {"usage alone and a finish without calls",
       events({R"({"choices":[],"usage":{"prompt_tokens":5,"completion_tokens":2}})",
               R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"}),
       {"finished"}},
      // The last chunk, without its line feed, still brings the calls the turn asked for.
      {"a last line without a line feed",
       events({R"({"choices":[{"delta":{"content":"ok"}}]})"}) +
           R"(data: {"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c","function":{"name":"n","arguments":"{}"}}]},"finish_reason":"tool_calls"}]})",
       {"text ok", "calling tools", "call c n {}", "finished"}},
      {"an error inside the stream",
       events({R"({"choices":[{"delta":{"content":"par"}}]})", R"({"error":{"message":"overloaded"}})",
               R"({"choices":[{"delta":{"content":"tial"}}]})"}),
       {"text par", "error overloaded", "finished"}},
      // The model's refusal is its answer, as the official clients give it.
      {"a refusal",
       events({R"({"choices":[{"delta":{"role":"assistant","content":null,"refusal":"I cannot "}}]})",
               R"({"choices":[{"delta":{"refusal":"help with that."},"finish_reason":"stop"}]})", "[DONE]"}),
       {"text I cannot ", "text help with that.", "finished"}},
      // An answer the provider cut keeps its text and ends saying why, after whatever followed.
      {"cut at the length limit",
       events({R"({"choices":[{"delta":{"content":"Once upon"}}]})",
               R"({"choices":[{"delta":{},"finish_reason":"length"}]})",
               R"({"choices":[],"usage":{"prompt_tokens":5,"completion_tokens":2}})", "[DONE]"}),
       {"text Once upon",
        "error The answer was cut off: it reached the most the model may write in one answer (finish reason \"length\")",
        "finished"}},
      {"stopped by the content filter",
       events({R"({"choices":[{"delta":{"content":"Sure"},"finish_reason":"content_filter"}]})", "[DONE]"}),
       {"text Sure",
        "error The answer was cut off: the provider's content filter stopped it (finish reason \"content_filter\")",
        "finished"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    testsupport::CannedResponse response = json;
    response.body = row.body;
    EXPECT_EQ(answered(response), row.expected);
  }
}

// An answer that brought nothing readable is an error, never an empty answer that looks fine; an
// answer that is readable and empty is not.
TEST_F(ChatStreamTest, AnAnswerWithNothingReadableFails) {
  const std::string noEvents = "error Failed to read the answer: the server sent no events but ";
  const QByteArray chaos(300, 'x');
  struct Row {
    const char *name;
    testsupport::CannedResponse response;
    Log expected;
  };
  const Row rows[] = {
      {"an empty body", {200, "", "text/event-stream"},
       {noEvents + "an empty body of type \"text/event-stream\"", "finished"}},
      {"blanks without a content type", {200, " \r\n\n", ""},
       {noEvents + "an empty body without a content type", "finished"}},
      // A chunk is no whole answer: without its event it is nothing the stream can read.
      {"a chunk outside an event",
       {200, R"({"choices":[{"delta":{"role":"assistant","content":"hi"}}]})", "application/json"},
       {noEvents + R"(a body of type "application/json": {"choices":[{"delta":{"role":"assistant","content":"hi"}}]})",
        "finished"}},
      {"a whole answer that is not UTF-8",
       {200, "{\"choices\":[{\"message\":{\"content\":\"\xff\"}}]}", "application/json"},
       {noEvents + "a body of type \"application/json\": {\"choices\":[{\"message\":{\"content\":\"\ufffd\"}}]}",
        "finished"}},
      // A chaos fixture's body: quoted, its start only when long.
      {"a body that is no JSON", {200, "{malformed json: <<<chaos>>>}", "application/json"},
       {noEvents + "a body of type \"application/json\": {malformed json: <<<chaos>>>}", "finished"}},
      {"a long body that is no JSON", {200, "<<<" + chaos + ">>>", "text/plain; charset=utf-8"},
       {noEvents + "a body of type \"text/plain; charset=utf-8\": <<<" + std::string(196, 'x') + "\u2026", "finished"}},
      // Said with a success status, the server's own account still is the reason.
      {"an error document", {200, R"({"error":{"message":"model is loading","type":"unavailable"}})", "application/json"},
       {"error model is loading", "finished"}},
      {"an error document in the stream's type", {200, "{\"error\": \"quota exceeded\"}\n", "text/event-stream"},
       {"error quota exceeded", "finished"}},
      // Nothing of it reaches a terminal or a chat as it is.
      {"binary bytes", {200, QByteArray("\x00\x01\xff\xfe garbage\n\x1b[2J\x7f", 18), "application/octet-stream"},
       {noEvents + "a body of type \"application/octet-stream\": \ufffd\ufffd\ufffd\ufffd garbage \ufffd", "finished"}},
      {"text that is not UTF-8", {200, events({"{\"choices\":[{\"delta\":{\"content\":\"\xff\xfe\"}}]}"}), "text/event-stream"},
       {"error Failed to read the answer: 1 of its 1 events could not be read", "finished"}},
      {"only unreadable chunks",
       {200, events({R"({"choices":[{"delta":{"content":5}}]})", R"({"choices":[{"delta":{"content":{}}}]})", "[DONE]"}),
        "text/event-stream"},
       {"error Failed to read the answer: 2 of its 3 events could not be read", "finished"}},
      {"a readable empty answer",
       {200, events({R"({"choices":[{"delta":{"content":""},"finish_reason":"stop"}]})", "[DONE]"}), "text/event-stream"},
       {"finished"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(answered(row.response), row.expected);
  }
}

// A server that answers the request for a stream with the whole answer in one "chat.completion"
// document, as some proxies and emulators do: its text, thinking, refusal, tool calls and finish
// reason are the answer's, as they would have been streamed.
TEST_F(ChatStreamTest, AWholeAnswerInOneBodyIsTheAnswer) {
  const auto whole = [](const std::string &message, const std::string &finish) {
    return R"({"id":"chatcmpl-1","object":"chat.completion","created":1,"model":"m1","choices":[{"index":0,"message":)" +
           message + R"(,"logprobs":null,"finish_reason":)" + finish +
           R"(}],"usage":{"prompt_tokens":5,"completion_tokens":3,"total_tokens":8}})";
  };
  struct Row {
    const char *name;
    std::string body;
    const char *type;
    Log expected;
  };
  const Row rows[] = {
      {"text", whole(R"({"role":"assistant","content":"Hello there."})", R"("stop")"), "application/json",
       {"text Hello there.", "finished"}},
      {"thinking, then text", whole(R"({"role":"assistant","reasoning_content":"hm","content":"42"})", R"("stop")"),
       "application/json; charset=utf-8", {"thinking", "text 42", "finished"}},
      // The calls are whole: they are asked for, whatever the finish reason says.
      {"two tool calls",
       whole(R"({"role":"assistant","content":null,"tool_calls":[)"
             R"({"id":"call_1","type":"function","function":{"name":"find","arguments":"{\"q\":1}"}},)"
             R"({"id":"call_2","type":"function","function":{"name":"read","arguments":"{}"}}]})",
             "null"),
       "application/json", {"calling tools", "call call_1 find {\"q\":1}", "call call_2 read {}", "finished"}},
      {"a refusal", whole(R"({"role":"assistant","content":null,"refusal":"I cannot help with that."})", R"("stop")"),
       "application/json", {"text I cannot help with that.", "finished"}},
      {"cut at the length limit", whole(R"({"role":"assistant","content":"Once upon"})", R"("length")"),
       "application/json",
       {"text Once upon",
        "error The answer was cut off: it reached the most the model may write in one answer (finish reason \"length\")",
        "finished"}},
      // Indented over many lines, in the stream's own type.
      {"indented, as an event stream",
       "{\n  \"object\": \"chat.completion\",\n  \"choices\": [\n    {\n      \"index\": 0,\n      \"message\": {\n"
       "        \"role\": \"assistant\",\n        \"content\": \"Line one.\\nLine two.\"\n      },\n"
       "      \"finish_reason\": \"stop\"\n    }\n  ]\n}\n",
       "text/event-stream", {"text Line one.\nLine two.", "finished"}},
      // A long answer is whole too.
      {"a long answer", whole(R"({"role":"assistant","content":")" + std::string(200 * 1024, 'w') + R"("})", R"("stop")"),
       "application/json", {"text " + std::string(200 * 1024, 'w'), "finished"}},
      {"an empty message", whole(R"({"role":"assistant","content":""})", R"("stop")"), "application/json",
       {"finished"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(answered({200, QByteArray::fromStdString(row.body), row.type}), row.expected);
  }
}

// Tool calls that nothing could run are not an answer: alone they fail it, beside a good call
// they are dropped. An index, however large, sizes nothing.
TEST_F(ChatStreamTest, ToolCallsThatCannotBeRunAreNoAnswer) {
  const std::string finish = R"({"choices":[{"delta":{},"finish_reason":"tool_calls"}]})";
  const std::string hugeArguments =
      R"({"choices":[{"delta":{"tool_calls":[{"index":1,"id":"c2","function":{"name":"write","arguments":")" +
      std::string(4 * 1024 * 1024, 'a') + R"("}}]}}]})";
  const auto body = [](const std::vector<std::string> &payloads) {
    QByteArray bytes;
    for (const std::string &payload : payloads)
      bytes += QByteArray("data: ") + QByteArray::fromStdString(payload) + "\n\n";
    return bytes;
  };
  const std::string calling = "calling tools";
  const std::string failure = "error Failed to read the answer: ";
  struct Row {
    const char *name;
    std::vector<std::string> payloads;
    Log expected;
  };
  const Row rows[] = {
      {"a call without id or name",
       {R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"{\"a\":"}}]}}]})", finish},
       {calling, failure + "1 of its 1 tool calls could not be read", "finished"}},
      {"an index of 99999999",
       {R"({"choices":[{"delta":{"tool_calls":[{"index":99999999,"id":"c","function":{"name":"n"}}]}}]})", finish},
       {calling, failure + "1 of its 2 events could not be read", "finished"}},
      {"a negative index",
       {R"({"choices":[{"delta":{"tool_calls":[{"index":-1,"id":"c","function":{"name":"n"}}]}}]})", finish},
       {calling, failure + "1 of its 2 events could not be read", "finished"}},
      {"tool calls that are no list", {R"({"choices":[{"delta":{"tool_calls":"nope"}}]})", finish},
       {failure + "1 of its 2 events could not be read", "finished"}},
      {"4 MB of arguments", {hugeArguments, finish},
       {calling, failure + "1 of its 2 events and 1 of its 1 tool calls could not be read", "finished"}},
      {"a call that never sees its finish reason",
       {R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c","function":{"name":"n","arguments":"{}"}}]}}]})"},
       {calling, failure + "1 of its 1 tool calls could not be read", "finished"}},
      {"all of them in one answer",
       {R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"{\"a\":"}}]}}]})",
        R"({"choices":[{"delta":{"tool_calls":[{"index":99999999,"id":"c","function":{"name":"n"}}]}}]})",
        R"({"choices":[{"delta":{"tool_calls":"nope"}}]})", hugeArguments, finish},
       {calling, calling, calling, failure + "3 of its 5 events and 2 of its 2 tool calls could not be read",
        "finished"}},
      {"a good call beside a bad one",
       {R"({"choices":[{"delta":{"tool_calls":[{"index":3,"id":"c","function":{"name":"n","arguments":"{}"}},{"index":99999999}]}}]})",
        finish},
       {calling, "call c n {}", "finished"}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(answered({200, body(row.payloads), "text/event-stream"}), row.expected);
  }
}

TEST_F(ChatStreamTest, TheRequestIsPostedAsWritten) {
  testsupport::CannedResponse response{200, events({R"({"choices":[{"delta":{"content":"x"}}]})"}), "text/event-stream"};
  answered(response);
  ASSERT_EQ(server.received().size(), 1);
  const testsupport::ReceivedRequest &request = server.received()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/v1/chat/completions");
  EXPECT_EQ(request.header("authorization"), "Bearer k");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.body, R"({"model":"m1","messages":[{"role":"user","content":"hi"}],"stream":true})");
}

TEST_F(ChatStreamTest, UnreadableChunksAreLoggedAndUsageToo) {
  testsupport::LogCapture capture;
  answered({200, events({R"({"choices":[{"delta":{"content":{}}}]})", R"({"choices":[],"usage":{"prompt_tokens":5,)"
                         R"("completion_tokens":2,"prompt_tokens_details":{"cached_tokens":4}}})"}),
            "text/event-stream"});
  const std::vector<std::string> warnings = capture.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Failed to parse chat completion chunk 1:")) << warnings[0];
  const std::vector<std::string> infos = capture.texts(QtInfoMsg);
  EXPECT_NE(std::ranges::find(infos, R"(AI usage: model="m1" input=5 cached=4 output=2)"), infos.end());
}

TEST_F(ChatStreamTest, FailedRepliesGiveOneReason) {
  struct Row {
    const char *name;
    testsupport::CannedResponse response;
    std::string reason; // "*" for the reply's error text and ": " and the trimmed body
  };
  const Row rows[] = {
      {"an OpenAI error document", {401, R"({"error":{"message":"bad key","type":"invalid"}})", "application/json"}, "bad key"},
      {"an error text", {429, R"({"error":"slow down"})", "application/json"}, "slow down"},
      {"an HTML page", {502, "\n  <html>Bad gateway</html>\n", "text/html"}, "*: <html>Bad gateway</html>"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const Log log = answered(row.response);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1], "finished");
    ASSERT_TRUE(log[0].starts_with("error "));
    const std::string reason = log[0].substr(6);
    if (row.reason.starts_with("*")) {
      EXPECT_TRUE(reason.ends_with(row.reason.substr(1))) << reason;
      EXPECT_GT(reason.size(), row.reason.size()) << "the reply's error comes first";
    } else {
      EXPECT_EQ(reason, row.reason);
    }
  }

  // Cut after the first chunk: its text, then one error.
  testsupport::CannedResponse cut{200, events({R"({"choices":[{"delta":{"content":"a"}}]})", R"({"choices":[]})"}),
                                  "text/event-stream"};
  cut.dropAfter = 50;
  const Log log = answered(cut);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_EQ(log[0], "text a");
  EXPECT_TRUE(log[1].starts_with("error ")) << log[1];
  EXPECT_EQ(log[2], "finished");
}

// A server on this machine that does not run is named with its address (no credentials) and what
// to do, where the network layer says only "Connection refused".
TEST_F(ChatStreamTest, AServerThatIsNotRunningIsNamedWithItsAddressAndWhatToDo) {
  QTcpServer closed;
  ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
  const quint16 port = closed.serverPort();
  closed.close();
  client.baseUrl = QStringLiteral("http://key:secret@127.0.0.1:%1/v1/").arg(port);
  Log log;
  const auto stream = makeStream();
  followStream(*stream, log);
  ASSERT_TRUE(stream->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log.empty() && log.back() == "finished"; }));
  EXPECT_EQ(log, (Log{std::format("error Failed to reach Lab (\"lab\") at http://127.0.0.1:{}/v1: Connection refused. "
                                  "Start the server, or correct its address in the AI settings.",
                                  port),
                      "finished"}));
}

TEST_F(ChatStreamTest, AbortEndsTheAnswerOnceAndDoesNothingBeforeStart) {
  const auto idle = makeStream();
  idle->abort(); // not started: nothing to end

  testsupport::CannedResponse open{200, events({R"({"choices":[{"delta":{"content":"a"}}]})", R"({"choices":[]})"}),
                                   "text/event-stream"};
  open.dropAfter = 50;
  open.stallAfterDrop = true;
  server.queueResponse("/v1/chat/completions", open);
  Log log;
  const auto stream = makeStream();
  followStream(*stream, log);
  ASSERT_TRUE(stream->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log.empty(); }));
  stream->abort();
  stream->abort();
  testsupport::settle(std::chrono::milliseconds(30));
  EXPECT_EQ(log, (Log{"text a", "error Operation canceled", "finished"}));
}

} // namespace
