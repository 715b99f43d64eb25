// AI::OllamaProvider against a local server speaking Ollama's API: the handshake, the model
// list and the details requests as received (without the key, which only the "/v1" endpoints
// get), capabilities and icons, failures of each step, and a provider gone mid-fetch.
#include "server/ai/providers/ollama_provider.h"

#include "server/ai/providers/tests/vendor_test_support.h"
#include "tests/support/log_capture.h"

#include <glaze/glaze.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

using vendortest::json;

// The details of a model by the "model" of its request; an unknown model gets 404.
testsupport::CannedResponse ollamaDetails(const testsupport::ReceivedRequest &request,
                                          const std::map<std::string, testsupport::CannedResponse> &answers) {
  // Parsed without a fixed structure, so that a malformed request gets an answer of 400 instead of
  // breaking the test server.
  glz::generic body;
  // read_json returns an error object that is true on failure. The order of the conditions
  // matters: get_object() may only be called once the body is known to be an object.
  if (glz::read_json(body, std::string_view(request.body.constData(), std::size_t(request.body.size()))) ||
      !body.is_object() || !body.get_object().contains("model"))
    return {400, "bad request", "text/plain"};
  const auto found = answers.find(body["model"].get_string());
  return found == answers.end() ? testsupport::CannedResponse{404, "no such model", "text/plain"} : found->second;
}

// Serves the handshake by default, so a test has to set only the list and the details it is about.
class OllamaProviderTest : public vendortest::VendorTest {
protected:
  OllamaProviderTest() { server.setResponse("/api/version", json(R"({"version":"0.5.7"})")); }

  // Uses a responder because all models are asked for at the same path and differ only in the
  // body. The table moves into the lambda, which keeps it for as long as the responder is
  // installed; a second call replaces the first table.
  void answerDetails(std::map<std::string, testsupport::CannedResponse> answers) {
    server.setResponder("/api/show", [answers = std::move(answers)](const testsupport::ReceivedRequest &request) {
      return ollamaDetails(request, answers);
    });
  }

  // The bodies of all details requests so far, sorted so that they can be compared with a fixed
  // list.
  std::vector<QByteArray> detailBodies() const {
    std::vector<QByteArray> bodies;
    for (const testsupport::ReceivedRequest &request : server.received())
      if (request.target == "/api/show")
        bodies.push_back(request.body);
    std::ranges::sort(bodies); // they go out together and may arrive in any order
    return bodies;
  }

  // Id and type differ here, so that a mix-up of the two would show in the check of type().
  vendortest::Fetching<AI::OllamaProvider> provider{"local-ollama", "ollama"};
};

// Follows one refresh from the handshake to the signal, then a chat with the same provider, to
// show where the key is sent and where not.
TEST_F(OllamaProviderTest, ListsModelsThroughItsOwnApiWithoutTheKey) {
  // The second entry has a "name" unlike its "model", which shows which of the two becomes the id
  // and which is used to ask for details.
  server.setResponse("/api/tags",
                     json(R"({"models":[)"
                          R"({"name":"llama3:8b","model":"llama3:8b","size":4661224676,"modified_at":"x","details":{"family":"llama","format":"gguf"}},)"
                          R"({"name":"qwen2.5-coder","model":"qwen2.5-coder:latest","details":{"family":"qwen2"}}]})"));
  answerDetails({{"llama3:8b", json(R"({"capabilities":["completion","tools"],"license":"..."})")},
                 {"qwen2.5-coder:latest", json(R"({"capabilities":["completion","vision","thinking","embedding"]})")}});
  // Has to exist before the refresh, because the line about the connection is logged during the
  // handshake.
  testsupport::LogCapture log;
  provider.configure(vendortest::entrySettings(serverUrl("/"), "k"));
  EXPECT_EQ(provider.type(), "ollama");
  EXPECT_EQ(provider.displayName(), "Ollama");

  std::vector<std::size_t> updates;
  // Connected before refreshModels(), so the signal cannot be missed.
  QObject::connect(&provider, &AI::AbstractProvider::modelsUpdated, [&] { updates.push_back(provider.models().size()); });
  provider.refreshModels();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !updates.empty(); }));
  // "completion" and "tools" make 1 + 8 = 9. The id comes from "model" and the name from "name".
  // The family "llama" has no icon of its own and falls back to Ollama's.
  const std::vector<AI::Model> expected{
      {.id = "llama3:8b", .name = "llama3:8b", .icon = ImageURL::builtin(BuiltinIcon::Ollama), .capabilities = 9},
      {.id = "qwen2.5-coder:latest",
       .name = "qwen2.5-coder",
       .icon = ImageURL::builtin(BuiltinIcon::Qwen),
       .capabilities = AI::kCompletion | AI::kVision | AI::kThinking | AI::kEmbedding}};
  EXPECT_EQ(provider.models(), expected);

  // The handshake, the list, then the details of each, at single slashes.
  ASSERT_EQ(server.received().size(), 4);
  EXPECT_EQ(server.received()[0].method, "GET");
  EXPECT_EQ(server.received()[0].target, "/api/version");
  EXPECT_EQ(server.received()[1].method, "GET");
  EXPECT_EQ(server.received()[1].target, "/api/tags");
  // The key "k" is configured, yet none of these requests may carry it.
  for (const testsupport::ReceivedRequest &request : server.received()) {
    EXPECT_FALSE(request.hasHeader("authorization")) << request.target.toStdString();
    if (request.target == "/api/show") {
      EXPECT_EQ(request.method, "POST");
      EXPECT_EQ(request.header("content-type"), "application/json");
    }
  }
  EXPECT_EQ(detailBodies(), (std::vector<QByteArray>{R"({"model":"llama3:8b","verbose":false})",
                                                     R"({"model":"qwen2.5-coder:latest","verbose":false})"}));
  // The port is known only at run time. The logged URL has no closing slash although the
  // configured one had.
  const std::string port = std::to_string(server.baseUrl().port());
  EXPECT_TRUE(std::ranges::contains(log.texts(QtInfoMsg), "Connected to ollama instance \"http://127.0.0.1:" + port +
                                                              "\" (version=\"0.5.7\")"));

  // Chats go to the OpenAI-style API under "/v1", with the key.
  server.setResponse("/v1/chat/completions",
                     {200, "data: {\"choices\":[{\"delta\":{\"content\":\"Hi\"}}]}\n\ndata: [DONE]\n\n", "text/event-stream"});
  AI::ChatCompletionPayload payload;
  payload.messages = {AI::ChatMessage::fromText(AI::ChatRole::User, "hello")};
  const auto stream = provider.createChatCompletion("llama3:8b", payload);
  bool finished = false;
  // Connected before start(), so the end of the stream cannot slip by; the flag is what the wait
  // below looks at.
  QObject::connect(stream.get(), &AI::AbstractChatCompletionStream::finished, [&] { finished = true; });
  ASSERT_TRUE(stream->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
  // The provider added "/v1" itself, as the configured URL was only the server's root.
  EXPECT_EQ(server.received().back().target, "/v1/chat/completions");
  EXPECT_EQ(server.received().back().header("authorization"), "Bearer k");
}

// Goes through the fetch step by step: an empty list, a failing list, then a failing handshake.
TEST_F(OllamaProviderTest, ServerWithoutModelsAndFailingSteps) {
  // A password typed into the URL stays out of the handshake's line.
  QUrl withPassword = server.baseUrl();
  withPassword.setUserName("me");
  withPassword.setPassword("hunter2");
  // QUrl::toString() keeps the password, so the provider really receives it and has to remove it
  // from its log line itself.
  provider.configure(vendortest::entrySettings(withPassword.toString()));

  server.setResponse("/api/tags", json(R"({"models":[]})"));
  {
    testsupport::LogCapture log;
    EXPECT_EQ(provider.fetched(), vendortest::ModelsResult(std::vector<AI::Model>{}));
    // With no models there is nobody to ask details for, and the fetch must still finish.
    EXPECT_EQ(server.requestCount("/api/show"), 0);
    const std::vector<std::string> infos = log.texts(QtInfoMsg);
    // The user name stays in the logged URL and only the password is cut out. The prefix ends
    // before the port, which varies.
    EXPECT_TRUE(std::ranges::any_of(infos, [](const std::string &line) {
      return line.starts_with("Connected to ollama instance \"http://me@127.0.0.1:");
    }));
    // Looks through the lines of all levels, not just the one about the connection.
    for (const testsupport::LogLine &line : log.lines)
      EXPECT_FALSE(line.text.contains("hunter2")) << line.text;
  }

  // A failing list is the fetch's error as it is, logged by nobody here.
  {
    testsupport::LogCapture log;
    server.setResponse("/api/tags", {500, "tags are down", "text/plain"});
    const vendortest::ModelsResult failed = provider.fetched();
    ASSERT_FALSE(failed);
    EXPECT_TRUE(failed.error().ends_with("\ntags are down")) << failed.error();
    EXPECT_TRUE(log.texts(QtWarningMsg).empty());
  }

  // A failed handshake ends the fetch with its error; the list is not asked for.
  const qsizetype tagsBefore = server.requestCount("/api/tags");
  // The version is a number where a string is expected, so the answer is valid JSON but still
  // unreadable.
  server.setResponse("/api/version", json(R"({"version":7})"));
  testsupport::LogCapture log;
  const vendortest::ModelsResult refused = provider.fetched();
  ASSERT_FALSE(refused);
  EXPECT_TRUE(refused.error().starts_with("Failed to parse response: ")) << refused.error();
  EXPECT_EQ(server.requestCount("/api/tags"), tagsBefore);
  // Unlike a failing list, a failing handshake is logged by the provider as well as returned.
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("handshake with ollama failed")) << warnings[0];
}

TEST_F(OllamaProviderTest, AModelWhoseDetailsFailIsLeftOut) {
  provider.configure(vendortest::entrySettings(serverUrl()));
  server.setResponse("/api/tags", json(R"({"models":[{"name":"one","model":"one"},{"name":"two","model":"two"},)"
                                       R"({"name":"three","model":"three"}]})"));
  // Three outcomes side by side: good details, an HTTP error, and an empty object. The last is a
  // valid answer without capabilities, so "three" stays in the list with no bits, while "two" is
  // dropped.
  answerDetails({{"one", json(R"({"capabilities":["completion"]})")},
                 {"two", {500, "broken", "text/plain"}},
                 {"three", json(R"({})")}});
  testsupport::LogCapture log;
  const vendortest::ModelsResult models = provider.fetched();
  ASSERT_TRUE(models) << models.error();
  ASSERT_EQ(models->size(), 2u);
  // The order of the list is kept, although the details requests go out together.
  EXPECT_EQ((*models)[0].id, "one");
  EXPECT_EQ((*models)[0].capabilities, AI::kCompletion);
  EXPECT_EQ((*models)[1].id, "three");
  EXPECT_EQ((*models)[1].capabilities, 0u) << "no capabilities listed";
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Failed to fetch model info for \"two\" :")) << warnings[0];

  // Capabilities that are not a list of names fail that model's details only.
  answerDetails({{"one", json(R"({"capabilities":"tools"})")},
                 {"two", json(R"({"capabilities":[1]})")},
                 {"three", json(R"({"capabilities":["tools"]})")}});
  const vendortest::ModelsResult second = provider.fetched();
  ASSERT_TRUE(second) << second.error();
  ASSERT_EQ(second->size(), 1u);
  EXPECT_EQ((*second)[0].id, "three");
  // The capture is still the one from the start of the test: one warning from the first fetch and
  // two from the second.
  EXPECT_EQ(log.texts(QtWarningMsg).size(), 3u);

  // A list that is none fails; an undecodable entry costs only itself (model_list_entries_test.cpp).
  server.setResponse("/api/tags", json(R"({"models":{"name":"one","model":"one"}})"));
  const vendortest::ModelsResult unreadable = provider.fetched();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("Failed to parse response: ")) << unreadable.error();
}

// Checks the two static mappings directly, without a server.
TEST(OllamaProvider, CapabilityNamesAndIcons) {
  struct CapabilityRow {
    std::vector<std::string> names;
    std::uint32_t bits;
  };
  // The five known names give 1 + 2 + 4 + 8 + 16 = 31. Names must match exactly, so "Vision" and
  // "tool" count for nothing, and an unknown one such as "insert" is ignored. A repeated name sets
  // its bit once.
  const CapabilityRow capabilityRows[] = {
      {{}, 0},
      {{"completion", "vision", "thinking", "tools", "embedding"}, 31},
      {{"Vision", "tool", "insert"}, 0},
      {{"tools", "tools"}, AI::kTools},
  };
  for (const CapabilityRow &row : capabilityRows)
    EXPECT_EQ(AI::OllamaProvider::capabilitiesOf(row.names), row.bits) << testing::PrintToString(row.names);

  struct IconRow {
    std::string name;
    std::string family;
    BuiltinIcon icon;
  };
  // The name is looked at before the family: "deepseek-r1:8b" gets Deepseek's icon despite its
  // family "qwen2". Within a name "mistral" wins over "llava", as the first row shows. The family
  // decides only when the name says nothing, as for "coder:1b". Both comparisons respect case, so
  // "Qwen2" and "Mistral:7b" end at the Ollama icon.
  const IconRow iconRows[] = {
      {"llava-mistral:7b", "llama", BuiltinIcon::Mistral},
      {"llava:13b", "llama", BuiltinIcon::Llava},
      {"deepseek-r1:8b", "qwen2", BuiltinIcon::Deepseek},
      {"gemma3:4b", "qwen3", BuiltinIcon::Google},
      {"coder:1b", "qwen2", BuiltinIcon::Qwen},
      {"coder:1b", "Qwen2", BuiltinIcon::Ollama},
      {"Mistral:7b", "", BuiltinIcon::Ollama},
      {"phi4", "phi3", BuiltinIcon::Ollama},
  };
  for (const IconRow &row : iconRows)
    EXPECT_EQ(AI::OllamaProvider::iconOf(row.name, row.family), ImageURL::builtin(row.icon)) << row.name << " " << row.family;
}

// The handshake's answer comes after the provider has gone: it is dropped, and nothing more is
// asked.
TEST_F(OllamaProviderTest, AnswersAfterTheProviderIsGoneAreDropped) {
  testsupport::CannedResponse slow = json(R"({"version":"0.5.7"})");
  // The delay leaves time to destroy the provider while its request is still open.
  slow.delayMs = 100;
  server.setResponse("/api/version", slow);
  server.setResponse("/api/tags", json(R"({"models":[]})"));
  // Held by a pointer instead of using the fixture's provider, so that the test can destroy it at
  // a chosen moment.
  auto doomed = std::make_unique<vendortest::Fetching<AI::OllamaProvider>>("doomed", "ollama");
  doomed->configure(vendortest::entrySettings(serverUrl()));
  // Takes the future itself, since fetched() would give back only a finished result.
  QFuture<vendortest::ModelsResult> future = doomed->fetchModels();
  // Waits until the server has the request; destroying the provider earlier could mean that no
  // answer was under way at all.
  ASSERT_TRUE(testsupport::waitUntil([&] { return server.requestCount("/api/version") == 1; }));
  doomed.reset();
  // The future must still finish without its provider, or whoever waits for it would wait for
  // ever. It ends as cancelled, so it holds no result to read.
  ASSERT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
  EXPECT_TRUE(future.isCanceled());
  // 200 ms is twice the delay of the answer, which leaves time for it to arrive and for a wrongly
  // sent list request to be counted.
  testsupport::settle(std::chrono::milliseconds(200));
  EXPECT_EQ(server.requestCount("/api/tags"), 0);
}

} // namespace
