// orvanta against a real orvanta-server in a temporary profile.
#include "clients/cli/tests/cli_runner.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/local_http_server.h"
#include "tests/support/process_status.h"
#include "tests/support/sanitizers.h"
#include "tests/support/server_process.h"
#include "tests/support/test_files.h"

#include "common/paths.h"

#include <QByteArrayList>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>

namespace {

using clitest::runOrvanta;

TEST(CliServerTest, EveryCommandWrapsTheConnectionErrorWithoutServer) {
  testsupport::TempProfile profile;
  const std::string error = "Failed to connect to \\\\.\\pipe\\" + core::serverPipeName() + ": error 2";
  struct Case {
    QStringList arguments;
    std::string err;
  };
  const Case cases[] = {
      {{"ping"}, "Failed to ping: " + error + "\n"},
      {{"toggle"}, "Failed to toggle: " + error + "\n"},
      {{"open", "-q", "x"}, "Failed to open: " + error + "\n"},
      {{"close"}, "Failed to close: " + error + "\n"},
      {{"deeplink", "orvanta://x"}, "Failed to execute deeplink: " + error + "\n"},
      {{"orvanta://x"}, "Deeplink execution failed: " + error + "\n"},
      {{"dictation", "start"}, "Failed to start dictation: " + error + "\n"},
      {{"app", "launch", "x"}, "Failed to launch app: " + error + "\n"},
      {{"cmd", "ls"}, "Failed to list commands: " + error + "\n"},
      {{"cmd", "launch", "x"}, "Failed to launch command: " + error + "\n"},
      {{"dmenu"}, "Failed to invoke dmenu: " + error + "\n"},
      {{"state", "open"}, "Failed to query open state: " + error + "\n"},
      {{"ai", "ask", "q"}, "Failed to connect: " + error + "\n"},
      {{"ai", "models"}, "Failed to list models: " + error + "\n"},
      {{"fs", "query", "ab"}, error + "\n"}, // the connection comes before the length check
      {{"theme", "set", "x"}, "Failed to set theme: " + error + "\n"},
  };
  for (const Case &c : cases) {
    const auto run = runOrvanta(profile, c.arguments);
    EXPECT_EQ(run.exitCode, 1) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.out, "") << c.arguments.join(' ').toStdString();
    EXPECT_EQ(run.err, c.err) << c.arguments.join(' ').toStdString();
  }
}

TEST(CliServerTest, PingAndLogsAgainstTheServer) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();

  const auto ping = runOrvanta(profile, {"ping"});
  EXPECT_EQ(ping.err, "");
  EXPECT_EQ(ping.out, "Pinged successfully.\n");
  EXPECT_EQ(ping.exitCode, 0);

  const auto logs = runOrvanta(profile, {"logs", "-n", "2"});
  EXPECT_EQ(logs.exitCode, 0) << logs.err;
  // The log may grow between the two reads; the tail printed is the last two lines of what was
  // there at that moment, so it is found in the later copy, ending a line there.
  const QByteArray log = server.log();
  QByteArrayList lines = log.split('\n');
  ASSERT_GE(lines.size(), 3);
  ASSERT_EQ(std::count(logs.out.begin(), logs.out.end(), '\n'), 2) << logs.out;
  EXPECT_NE(log.indexOf(QByteArray::fromStdString(logs.out)), -1) << logs.out;
}

// File search is there from the start: with neither Everything nor Windows Search running it
// says so, and fails.
TEST(CliServerTest, FileQueriesSayThatNoIndexAnswers) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();

  // No index answers on this machine: the query fails with why, rather than finding nothing.
  const auto run = runOrvanta(profile, {"fs", "query", "xyz"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_TRUE(run.err.starts_with("Failed to search files: No file index answers on this computer.")) << run.err;
}

// The AI service runs from the start: a configured entry of a type it cannot make is logged (its
// settings are not), the rest goes on, and the model list says that no model can answer.
TEST(CliServerTest, AiModelsAnswersAndAnUnknownProviderTypeIsLogged) {
  testsupport::TempProfile profile;
  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"providers":{"ai":{"preferences":{"providers":)"
             R"({"mine":{"type":"warp-drive","fields":{"token":"do-not-log-me"}}}}}}})");
  file.close();
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains(R"(Unknown AI provider type "warp-drive" for provider "mine")"))
      << server.log().toStdString();
  EXPECT_FALSE(server.log().contains("do-not-log-me"));

  // No model at all is said so, not printed as an empty list.
  const auto run = runOrvanta(profile, {"ai", "models"});
  EXPECT_EQ(run.exitCode, 1) << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "Failed to list models: no AI provider offers a model that can answer; check the AI providers "
                     "in the settings\n");
}

// An OpenAI-compatible server stood in for by a local one: its model is listed, and a question
// is answered with the text it streams.
TEST(CliServerTest, AnOpenAICompatibleProviderListsItsModelsAndAnswers) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"m1","owned_by":"me"}]})", "application/json"});
  testsupport::CannedResponse answer{200, {}, "text/event-stream"};
  answer.pieces = {{"data: {\"choices\":[{\"delta\":{\"role\":\"assistant\",\"content\":\"Hello\"}}]}\n\n"},
                   {"data: {\"choices\":[{\"delta\":{\"content\":\" there\"},\"finish_reason\":\"stop\"}]}\n\n", 20},
                   {"data: [DONE]\n\n", 20}};
  api.setResponse("/v1/chat/completions", answer);

  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"providers":{"ai":{"preferences":{"providers":{"mock":{"type":"openai-compatible","fields":{"url":")" +
             api.url("/v1/").toString().toUtf8() + R"(","apiKey":"do-not-log-me"}}}}}}})");
  file.close();
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();

  // The list is fetched once the server runs; it is there when `ai models` shows it.
  clitest::CliRun models;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        models = clitest::runOrvantaServing(profile, {"ai", "models"});
        // No model yet while the provider is still being asked: worth waiting on.
        const bool empty = models.err.find("no AI provider offers a model") != std::string::npos;
        return (models.exitCode != 0 && !empty) || !models.out.empty();
      },
      std::chrono::seconds(60)))
      << server.log().toStdString();
  EXPECT_EQ(models.exitCode, 0) << models.err;
  EXPECT_EQ(models.out, "mock:m1  m1  completion\n");
  EXPECT_EQ(api.requestCount("/v1/models"), 1);

  const auto asked = clitest::runOrvantaServing(profile, {"ai", "ask", "-m", "mock:m1", "hi"});
  EXPECT_EQ(asked.exitCode, 0) << asked.err;
  EXPECT_EQ(asked.out, "Hello there\n");
  EXPECT_EQ(asked.err, "");
  ASSERT_EQ(api.received().size(), 2);
  const testsupport::ReceivedRequest &request = api.received()[1];
  EXPECT_EQ(request.target, "/v1/chat/completions");
  EXPECT_EQ(request.header("authorization"), "Bearer do-not-log-me");
  EXPECT_EQ(request.body, R"({"model":"m1","messages":[{"role":"user","content":"hi"}],"stream":true})");

  // A refused request ends the command with the server's reason, once.
  api.queueResponse("/v1/chat/completions", {401, R"({"error":{"message":"bad key","type":"auth"}})", "application/json"});
  const auto refused = clitest::runOrvantaServing(profile, {"ai", "ask", "-m", "mock:m1", "hi"});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err, "bad key\n");

  const QByteArray log = server.log();
  EXPECT_TRUE(log.contains("now targets")) << log.toStdString();
  EXPECT_TRUE(log.contains("[POST] " + api.url("/v1/chat/completions").toString().toUtf8())) << log.toStdString();
  EXPECT_FALSE(log.contains("do-not-log-me"));

  // Its server gone: who did not answer, where, and what to do.
  const QString address = api.url("/v1").toString();
  api.stop();
  const auto unreachable = clitest::runOrvantaServing(profile, {"ai", "ask", "-m", "mock:m1", "hi"});
  EXPECT_EQ(unreachable.exitCode, 1);
  EXPECT_EQ(unreachable.err, "Failed to reach OpenAI-compatible (\"mock\") at " + address.toStdString() +
                                 ": Connection refused. Start the server, or correct its address in the AI settings.\n");
}

// HTTP providers whose model list failed are each named on stderr with the reason, beside the
// models of the one that answers, and `ai ask` on one of them gives that reason: a server that
// is not there, one that wants a key, an Ollama handshake answered 404.
TEST(CliServerTest, AiModelsNamesEachHttpProviderWhoseListFailed) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"m1","owned_by":"me"}]})", "application/json"});
  api.setResponse("/locked/v1/models", {401, R"({"error":"a key is needed"})", "application/json"});
  api.setResponse("/home/api/version", {404, "404 page not found", "text/plain"});
  testsupport::LocalHttpServer gone;
  const QString goneUrl = gone.url("/v1").toString();
  gone.stop();

  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"providers":{"ai":{"preferences":{"providers":{)"
             R"("mock":{"type":"openai-compatible","fields":{"url":")" + api.url("/v1").toString().toUtf8() + R"("}},)"
             R"("gone":{"type":"openai-compatible","fields":{"url":")" + goneUrl.toUtf8() + R"("}},)"
             R"("locked":{"type":"openai-compatible","fields":{"url":")" + api.url("/locked/v1").toString().toUtf8() + R"("}},)"
             R"("home":{"type":"ollama","fields":{"url":")" + api.url("/home").toString().toUtf8() + R"("}}}}}}})");
  file.close();
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();

  const std::string refused = "Failed to list the models of OpenAI-compatible (\"gone\"): Connection refused (" +
                              goneUrl.toStdString() + ")\n";
  const std::string locked = "Failed to list the models of OpenAI-compatible (\"locked\"): Host requires "
                             "authentication: {\"error\":\"a key is needed\"} (" +
                             api.url("/locked/v1").toString().toStdString() + ")\n";
  clitest::CliRun models;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        models = clitest::runOrvantaServing(profile, {"ai", "models"});
        return !models.out.empty() && std::ranges::count(models.err, '\n') == 3;
      },
      std::chrono::seconds(60)))
      << models.err << server.log().toStdString();
  EXPECT_EQ(models.exitCode, 0) << models.err;
  EXPECT_EQ(models.out, "mock:m1  m1  completion\n");
  EXPECT_NE(models.err.find(refused), std::string::npos) << models.err;
  EXPECT_NE(models.err.find(locked), std::string::npos) << models.err;
  EXPECT_NE(models.err.find("Failed to list the models of Ollama (\"home\"): "), std::string::npos) << models.err;
  EXPECT_NE(models.err.find("server replied: Canned: 404 page not found (" + api.url("/home").toString().toStdString() + ")\n"),
            std::string::npos)
      << models.err;

  const auto asked = clitest::runOrvantaServing(profile, {"ai", "ask", "-m", "locked:m1", "hi"});
  EXPECT_EQ(asked.exitCode, 1);
  EXPECT_EQ(asked.err, "Model locked:m1 is not available: Host requires authentication: {\"error\":\"a key is "
                       "needed\"} (" + api.url("/locked/v1").toString().toStdString() + ")\n");
}

// Answers whose tool calls nothing could run (and that bring nothing else) end `ai ask` with the
// reason, as any unreadable answer does, instead of an empty answer and success.
// An answer made only of tool calls fails the command with the reason: calls that do not read, or
// a call that reads but of a tool the command line has none of.
TEST(CliServerTest, AnAnswerOfUnreadableToolCallsFailsTheCommand) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"m1","owned_by":"me"}]})", "application/json"});
  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"providers":{"ai":{"preferences":{"providers":{"mock":{"type":"openai-compatible","fields":{"url":")" +
             api.url("/v1/").toString().toUtf8() + R"("}}}}}}})");
  file.close();
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !clitest::runOrvantaServing(profile, {"ai", "models"}).out.empty(); }, std::chrono::seconds(60)))
      << server.log().toStdString();

  const QByteArray partial = R"({"choices":[{"delta":{"tool_calls":[{"index":0,"function":{"arguments":"{\"a\":"}}]}}]})";
  const QByteArray hugeIndex = R"({"choices":[{"delta":{"tool_calls":[{"index":99999999,"id":"c","function":{"name":"n"}}]}}]})";
  const QByteArray notAList = R"({"choices":[{"delta":{"tool_calls":"nope"}}]})";
  const QByteArray hugeArguments =
      R"({"choices":[{"delta":{"tool_calls":[{"index":1,"id":"c2","function":{"name":"write","arguments":")" +
      QByteArray(4 * 1024 * 1024, 'a') + R"("}}]}}]})";
  const QByteArray finish = R"({"choices":[{"delta":{},"finish_reason":"tool_calls"}]})";
  const QByteArray readable =
      R"({"choices":[{"delta":{"tool_calls":[{"index":0,"id":"c","function":{"name":"lookup","arguments":"{}"}}]}}]})";
  const auto wholeCall = [](const QByteArray &id, const QByteArray &name) {
    return R"({"choices":[{"delta":{"tool_calls":[{"id":")" + id + R"(","type":"function","function":{"name":")" + name +
           R"(","arguments":"{}"}}]}}]})";
  };
  const struct {
    const char *name;
    QByteArrayList payloads;
    std::string err;
  } cases[] = {
      {"a partial call", {partial, finish}, "Failed to read the answer: 1 of its 1 tool calls could not be read\n"},
      {"an index of 99999999", {hugeIndex, finish}, "Failed to read the answer: 1 of its 3 events could not be read\n"},
      {"calls that are no list", {notAList, finish}, "Failed to read the answer: 1 of its 3 events could not be read\n"},
      {"4 MB of arguments", {hugeArguments, finish},
       "Failed to read the answer: 1 of its 3 events and 1 of its 1 tool calls could not be read\n"},
      {"all of them", {partial, hugeIndex, notAList, hugeArguments, finish},
       "Failed to read the answer: 3 of its 6 events and 2 of its 2 tool calls could not be read\n"},
      // A call that reads, but of a tool this command has none of.
      {"only a call of a tool", {readable, finish},
       "Failed to answer: the model asked for a tool the command line cannot run (\"lookup\"); ask in the launcher's chat\n"},
      // Two whole calls without an index, as some servers stream them, stay two calls.
      {"two calls without an index",
       {wholeCall("call_a", "core_read_config"), wholeCall("call_b", "core_read_themes"), finish},
       "Failed to answer: the model asked for tools the command line cannot run (\"core_read_config\", "
       "\"core_read_themes\"); ask in the launcher's chat\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QByteArray body;
    for (const QByteArray &payload : c.payloads)
      body += "data: " + payload + "\n\n";
    api.queueResponse("/v1/chat/completions", {200, body + "data: [DONE]\n\n", "text/event-stream"});
    const auto asked = clitest::runOrvantaServing(profile, {"ai", "ask", "-m", "mock:m1", "hi"});
    EXPECT_EQ(asked.exitCode, 1);
    EXPECT_EQ(asked.out, "");
    EXPECT_EQ(asked.err, c.err);
  }
}

// Answers that are more or less than plain text say what they are: a refusal is printed as the
// answer, an answer the provider cut says so and why after its text and fails the command, a
// whole answer in one document where events were asked for is the answer, and a success status
// whose body is an error document fails with the server's message, one whose body is neither
// events, a whole answer nor an error document with its start and its content type.
TEST(CliServerTest, AnAnswerThatIsNotPlainTextSaysWhatItIs) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"m1","owned_by":"me"}]})", "application/json"});
  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"providers":{"ai":{"preferences":{"providers":{"mock":{"type":"openai-compatible","fields":{"url":")" +
             api.url("/v1/").toString().toUtf8() + R"("}}}}}}})");
  file.close();
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !clitest::runOrvantaServing(profile, {"ai", "models"}).out.empty(); }, std::chrono::seconds(60)))
      << server.log().toStdString();

  const auto stream = [](QByteArrayList payloads) {
    QByteArray body;
    for (const QByteArray &payload : payloads)
      body += "data: " + payload + "\n\n";
    return testsupport::CannedResponse{200, body + "data: [DONE]\n\n", "text/event-stream"};
  };
  const testsupport::CannedResponse refusal =
      stream({R"({"choices":[{"delta":{"role":"assistant","content":null,"refusal":"I cannot help with that."}}]})",
              R"({"choices":[{"delta":{},"finish_reason":"stop"}]})"});
  const testsupport::CannedResponse length = stream(
      {R"({"choices":[{"delta":{"content":"Once upon a"}}]})", R"({"choices":[{"delta":{},"finish_reason":"length"}]})"});
  const testsupport::CannedResponse filtered =
      stream({R"({"choices":[{"delta":{"content":"Sure"},"finish_reason":"content_filter"}]})"});
  const std::string cutByLength =
      "The answer was cut off: it reached the most the model may write in one answer (finish reason \"length\")\n";
  const auto wholeAnswer = [](const char *text, const char *finish) {
    return testsupport::CannedResponse{
        200,
        R"({"id":"chatcmpl-1","object":"chat.completion","created":1,"model":"m1","choices":[{"index":0,)"
        R"("message":{"role":"assistant","content":")" + QByteArray(text) + R"("},"finish_reason":")" + finish +
            R"("}],"usage":{"prompt_tokens":1,"completion_tokens":3,"total_tokens":4}})",
        "application/json"};
  };
  const std::string cutByFilter =
      "The answer was cut off: the provider's content filter stopped it (finish reason \"content_filter\")\n";
  const struct {
    const char *name;
    testsupport::CannedResponse response;
    const char *mode;
    int exitCode;
    std::string out;
    std::string err;
  } cases[] = {
      {"a refusal", refusal, "--no-stream", 0, "I cannot help with that.\n", ""},
      {"a refusal streamed", refusal, "--stream", 0, "I cannot help with that.", ""},
      {"cut at the length limit, streamed", length, "--stream", 1, "Once upon a\n", cutByLength},
      // Redirected, as a script asks: the text still comes, and the status says it is not whole.
      {"cut at the length limit", length, "--no-stream", 1, "Once upon a\n", cutByLength},
      {"stopped by the content filter", filtered, "--stream", 1, "Sure\n", cutByFilter},
      {"stopped by the content filter, not streamed", filtered, "--no-stream", 1, "Sure\n", cutByFilter},
      {"an error document with a success status",
       {200, R"({"error":{"message":"The model is overloaded, try again later","type":"server_error"}})",
        "application/json"},
       "--no-stream", 1, "", "The model is overloaded, try again later\n"},
      // The whole answer in one document where events were asked for, as llm-emulator answers:
      // the answer, whole or cut, all the same.
      {"a whole answer in one document", wholeAnswer("Hello there.", "stop"), "--no-stream", 0, "Hello there.\n", ""},
      {"a whole answer in one document, streamed", wholeAnswer("Hello there.", "stop"), "--stream", 0, "Hello there.", ""},
      {"a whole answer in one document, cut", wholeAnswer("Once upon a", "length"), "--no-stream", 1, "Once upon a\n",
       cutByLength},
      // A chaos fixture's answer: what came instead of events is quoted with its type.
      {"a body that is no JSON with a success status", {200, "{malformed json: <<<chaos>>>}", "application/json"},
       "--no-stream", 1, "",
       "Failed to read the answer: the server sent no events but a body of type \"application/json\": "
       "{malformed json: <<<chaos>>>}\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    api.queueResponse("/v1/chat/completions", c.response);
    const auto asked = clitest::runOrvantaServing(profile, {"ai", "ask", c.mode, "-m", "mock:m1", "hi"});
    EXPECT_EQ(asked.exitCode, c.exitCode) << asked.err;
    EXPECT_EQ(asked.out, c.out);
    EXPECT_EQ(asked.err, c.err);
  }
}

using testsupport::statusBytes;

// An answer that never ends its line is refused at the line's limit, asked on a fresh connection
// to the provider or on one that has just brought a long answer (held back while the command line
// took it in), and the answers before and after it come whole. Meanwhile the server holds little
// more than one line's limit of it. An ask whose command line is killed ends its request.
TEST(CliServerTest, AnAnswerWithoutLineEndsIsRefusedWhateverCameBefore) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"long"},{"id":"endless"},{"id":"stalled"}]})",
                                 "application/json"});
  QByteArray longText;
  QByteArray longBody;
  for (int i = 0; i < 64; ++i) {
    const QByteArray piece(128 * 1024, char('a' + i % 26));
    longText += piece;
    longBody += R"(data: {"choices":[{"delta":{"content":")" + piece + "\"}}]}\n\n";
  }
  longBody += "data: [DONE]\n\n";
  testsupport::CannedResponse endless{200, {}, "text/event-stream"};
  endless.pieces = {{"data: "}};
  for (int i = 0; i < 64; ++i)
    endless.pieces.append({QByteArray(1024 * 1024, 'x')});
  const QByteArray firstWord = R"(data: {"choices":[{"delta":{"content":"w"}}]})" "\n\n";
  testsupport::CannedResponse stalled{200, firstWord + "data: never\n", "text/event-stream"};
  stalled.dropAfter = firstWord.size();
  stalled.stallAfterDrop = true;
  api.setResponder("/v1/chat/completions", [&](const testsupport::ReceivedRequest &request) {
    const QString model = QJsonDocument::fromJson(request.body).object().value("model").toString();
    if (model == "endless")
      return endless;
    if (model == "stalled")
      return stalled;
    return testsupport::CannedResponse{200, longBody, "text/event-stream"};
  });
  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"providers":{"ai":{"preferences":{"providers":{"lab":{"type":"openai-compatible","fields":{"url":")" +
             api.url("/v1/").toString().toUtf8() + R"("}}}}}}})");
  file.close();
  QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  // The sanitizer's quarantine keeps what was freed resident, and the peak would count it.
  if (testsupport::underAddressSanitizer())
    environment.insert("ASAN_OPTIONS", environment.value("ASAN_OPTIONS") + ":quarantine_size_mb=0");
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)}, environment);
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return !clitest::runOrvantaServing(profile, {"ai", "models"}).out.empty(); }, std::chrono::seconds(60)))
      << server.log().toStdString();

  // The peak once start-up's own work has stopped raising it.
  const qint64 pid = server.pid();
  std::optional<std::size_t> baseline = statusBytes(pid, "VmHWM");
  ASSERT_TRUE(baseline);
  for (int held = 0, looks = 0; held < 2 && looks < 40; ++looks) {
    testsupport::settle(std::chrono::milliseconds(250));
    const auto now = statusBytes(pid, "VmHWM");
    ASSERT_TRUE(now);
    held = *now == *baseline ? held + 1 : 0;
    baseline = now;
  }

  for (const char *model : {"endless", "long", "endless", "long"}) {
    SCOPED_TRACE(model);
    const auto asked = clitest::runOrvantaServing(profile, {"ai", "ask", "-m", QStringLiteral("lab:%1").arg(model), "hi"});
    if (std::string_view(model) == "long") {
      EXPECT_EQ(asked.exitCode, 0) << asked.err;
      EXPECT_TRUE(asked.out == longText.toStdString() + "\n") << asked.out.size();
    } else {
      EXPECT_EQ(asked.exitCode, 1);
      EXPECT_EQ(asked.out, "");
      EXPECT_EQ(asked.err, "Event stream line too long\n");
    }
  }
  const auto peak = statusBytes(pid, "VmHWM");
  ASSERT_TRUE(peak);
  EXPECT_LT(*peak - *baseline, 48 * 1024 * 1024);

  QProcess asking;
  asking.setProcessEnvironment(profile.environment());
  asking.start(testsupport::programPath(QStringLiteral("orvanta")), {"ai", "ask", "--stream", "-m", "lab:stalled", "hi"});
  asking.closeWriteChannel();
  QByteArray out;
  ASSERT_TRUE(testsupport::waitUntil([&] {
    out += asking.readAllStandardOutput();
    return out.contains('w');
  }));
  const qsizetype request = api.received().size() - 1;
  ASSERT_TRUE(api.received()[request].body.contains("stalled"));
  EXPECT_FALSE(api.connectionClosed(request));
  asking.kill();
  asking.waitForFinished();
  EXPECT_TRUE(testsupport::waitUntil([&] { return api.connectionClosed(request); })) << "the provider still answers";
  EXPECT_TRUE(server.running());
}

// An Ollama server stood in for by a local one: the models of its own API are listed with the
// capabilities their details name.
TEST(CliServerTest, AnOllamaProviderListsItsModelsWithTheirCapabilities) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/api/version", {200, R"({"version":"0.5.7"})", "application/json"});
  api.setResponse("/api/tags", {200,
                                R"({"models":[{"name":"llama3:8b","model":"llama3:8b","details":{"family":"llama"}},)"
                                R"({"name":"llava:7b","model":"llava:7b","details":{"family":"llama"}}]})",
                                "application/json"});
  api.setResponder("/api/show", [](const testsupport::ReceivedRequest &request) -> testsupport::CannedResponse {
    const QString model = QJsonDocument::fromJson(request.body).object().value("model").toString();
    if (model == "llama3:8b")
      return {200, R"({"capabilities":["completion","tools"]})", "application/json"};
    if (model == "llava:7b")
      return {200, R"({"capabilities":["completion","vision"]})", "application/json"};
    return {404, "no such model", "text/plain"};
  });

  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"({"providers":{"ai":{"preferences":{"providers":{"home":{"type":"ollama","fields":{"url":")" +
             api.baseUrl().toString().toUtf8() + R"(/","apiKey":"do-not-log-me"}}}}}}})");
  file.close();
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();

  clitest::CliRun models;
  ASSERT_TRUE(testsupport::waitUntil(
      [&] {
        models = clitest::runOrvantaServing(profile, {"ai", "models"});
        // No model yet while the provider is still being asked: worth waiting on.
        const bool empty = models.err.find("no AI provider offers a model") != std::string::npos;
        return (models.exitCode != 0 && !empty) || !models.out.empty();
      },
      std::chrono::seconds(60)))
      << server.log().toStdString();
  EXPECT_EQ(models.exitCode, 0) << models.err;
  EXPECT_EQ(models.out, "home:llama3:8b  llama3:8b  completion,tools\n"
                        "home:llava:7b   llava:7b   completion,vision\n");
  EXPECT_EQ(api.requestCount("/api/version"), 1);
  EXPECT_EQ(api.requestCount("/api/show"), 2);
  for (const testsupport::ReceivedRequest &request : api.received())
    EXPECT_FALSE(request.hasHeader("authorization")) << request.target.toStdString();
  const QByteArray log = server.log();
  EXPECT_TRUE(log.contains("Connected to ollama instance")) << log.toStdString();
  EXPECT_FALSE(log.contains("do-not-log-me"));
}

// The audio module damaged where the first dictation loads it, beside a copy of the server: cut
// short, it ended the server with SIGBUS inside the system's loader; a FIFO in its place blocked
// the server for good; a module whose entry gives no device failed without a word. The start now
// fails with the reason, and the server answers and ends cleanly after it.
TEST(CliServerTest, ADictationStartOverADamagedAudioModuleFailsWithItsReasonAndTheServerGoesOn) {
  namespace fs = std::filesystem;
  const QString modulePath = testsupport::programPath(QStringLiteral("liborvanta_dictation_multimedia.so"));
  const std::string module = testsupport::readFile(modulePath.toStdString());
  ASSERT_GT(module.size(), 4096u);
  std::unique_ptr<testsupport::FifoWatchdog> fifo;
  struct Case {
    const char *name;
    std::function<void(const fs::path &)> make;
    std::string reason;
  };
  const Case cases[] = {
      {"cut short", [&](const fs::path &path) { testsupport::writeFile(path, module.substr(0, 4096)); },
       "The audio module is cut short"},
      {"a FIFO",
       [&](const fs::path &path) {
         fifo = std::make_unique<testsupport::FifoWatchdog>(path);
         ASSERT_TRUE(fifo->made());
       },
       "The audio module is not a regular file"},
      {"no device", [](const fs::path &path) { fs::copy_file(ORVANTA_NULL_AUDIO_MODULE, path); },
       "The audio module gives no device"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempProfile profile;
    // A speech server whose one model the dictation is set to use.
    testsupport::LocalHttpServer speech;
    speech.setResponse("/v1/models", {200, R"({"object":"list","data":[{"id":"whisper"}]})", "application/json"});
    const QString config = profile.root() + "/settings.json";
    testsupport::writeFile(config.toStdString(),
                           R"({"providers":{"ai":{"preferences":{"providers":{"speech":)"
                           R"({"type":"audio-cpp","fields":{"url":")" +
                               speech.baseUrl().toString().toStdString() +
                               R"("}}}}},"dictation":{"preferences":{"model":"speech:whisper"}}}})");
    const fs::path programs = fs::path(profile.root().toStdString()) / "programs";
    fs::create_directories(programs);
    fs::copy_file(testsupport::programPath("orvanta-server").toStdString(), programs / "orvanta-server");
    fs::permissions(programs / "orvanta-server", fs::perms::owner_all);
    ASSERT_NO_FATAL_FAILURE(c.make(programs / "liborvanta_dictation_multimedia.so"));

    QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(config)}, environment,
                                      QString::fromStdString((programs / "orvanta-server").string()));
    ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
    // Until the model list has come, the command shows its set-up page and the start succeeds.
    clitest::CliRun start;
    ASSERT_TRUE(testsupport::waitUntil(
        [&] {
          start = clitest::runOrvantaServing(profile, {"dictation", "start"});
          return start.exitCode != 0 || !server.running();
        },
        std::chrono::seconds(60)))
        << server.log().toStdString();
    EXPECT_EQ(start.exitCode, 1);
    EXPECT_EQ(start.err, "Failed to start dictation: " + c.reason + "\n");
    EXPECT_TRUE(server.running()) << server.log().toStdString();
    const fs::path placed = programs / "liborvanta_dictation_multimedia.so";
    EXPECT_TRUE(server.log().contains("Recorder: the audio module " + placed.string())) << server.log().toStdString();

    const auto ping = runOrvanta(profile, {"ping"});
    EXPECT_EQ(ping.exitCode, 0) << ping.err;
    EXPECT_EQ(server.signalAndWait(SIGTERM), 0) << server.log().toStdString();
    if (fifo) {
      EXPECT_FALSE(fifo->fired()) << "the FIFO was waited on";
    }
    fifo.reset();
  }
}

} // namespace
