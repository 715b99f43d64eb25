// AI::AudioCppProvider and AI::OpenRouterProvider against a local server: audio.cpp's
// transcription-only models and upload fields; OpenRouter's list of every modality with the
// bits, names and descriptions made of it, what makes it unreadable, and the two headers that
// name the caller on every request.
#include "server/ai/providers/audiocpp_provider.h"
#include "server/ai/providers/openrouter_provider.h"

#include "server/ai/providers/tests/vendor_test_support.h"

#include "build_info.h"

#include <gtest/gtest.h>

namespace {

using vendortest::json;

class AudioCppProviderTest : public vendortest::VendorTest {
protected:
  AudioCppProviderTest() { provider.configure(vendortest::entrySettings(serverUrl())); }

  vendortest::Fetching<AI::AudioCppProvider> provider{"speech", "audio-cpp"};
};

TEST_F(AudioCppProviderTest, EveryModelOnlyTranscribes) {
  server.setResponse("/v1/models", json(R"({"object":"list","data":[{"id":"whisper-large-v3","owned_by":"x"},{"id":"chat-ish"}]})"));
  EXPECT_EQ(provider.displayName(), "audio.cpp");
  const vendortest::ModelsResult models = provider.fetched();
  ASSERT_TRUE(models) << models.error();
  const ImageURL icon = ImageURL::builtin(BuiltinIcon::Waveform);
  EXPECT_EQ(*models, (std::vector<AI::Model>{
                         {.id = "whisper-large-v3", .name = "whisper-large-v3", .icon = icon, .capabilities = 32},
                         {.id = "chat-ish", .name = "chat-ish", .icon = icon, .capabilities = 32}}));
  EXPECT_EQ(server.received()[0].target, "/v1/models");

  server.setResponse("/v1/models", json(R"({"data":[{"id":"a"}],)"));
  const vendortest::ModelsResult unreadable = provider.fetched();
  ASSERT_FALSE(unreadable);
  EXPECT_TRUE(unreadable.error().starts_with("Failed to parse response: ")) << unreadable.error();
}

TEST_F(AudioCppProviderTest, UploadsCarryTheLanguageOnlyWhenSetAndNeverTheVocabulary) {
  EXPECT_EQ(vendortest::uploadOf(provider, server, "whisper-large-v3", std::nullopt, {"Orvanta", "Qt"}),
            (vendortest::Fields{{"model", "whisper-large-v3"}, {"file", "audio.wav"}}));
  EXPECT_EQ(vendortest::uploadOf(provider, server, "whisper-large-v3", "nl", {"Orvanta"}),
            (vendortest::Fields{{"model", "whisper-large-v3"}, {"language", "nl"}, {"file", "audio.wav"}}));
  EXPECT_EQ(server.received().back().target, "/v1/audio/transcriptions");
}

class OpenRouterProviderTest : public vendortest::VendorTest {
protected:
  OpenRouterProviderTest() {
    server.setResponse("/api/v1/audio/transcriptions", json(R"({"text":"heard"})"));
    provider.configure(vendortest::entrySettings(serverUrl("/api/v1/"), "k"));
  }

  vendortest::Fetching<AI::OpenRouterProvider> provider{"router", "openrouter"};
};

TEST_F(OpenRouterProviderTest, ModelsOfEveryModalityAreListedByWhatTheyAnswer) {
  server.setResponse(
      "/api/v1/models?output_modalities=all",
      json(R"({"data":[)"
           R"({"id":"openai/gpt-4o","name":"OpenAI: GPT-4o","description":"Omni","context_length":128000,)"
           R"("architecture":{"input_modalities":["text","image"],"output_modalities":["text"],"tokenizer":"GPT"},)"
           R"("supported_parameters":["tools","reasoning","temperature"]},)"
           R"({"id":"plain","name":"Vendor: A: B","architecture":{"output_modalities":["text"]}},)"
           R"({"id":"painter","name":"Painter","architecture":{"input_modalities":["text"],"output_modalities":["image"]},)"
           R"("supported_parameters":["tools"]},)"
           R"({"id":"ear","name":"Ear:Big","description":null,"architecture":{"output_modalities":["transcription"]}},)"
           R"({"id":"both","name":"Both: ","description":"","architecture":{"output_modalities":["text","transcription"]}},)"
           R"({"id":"x","name":"x","architecture":{"output_modalities":["Text"]}},)"
           R"({"id":"nothing","name":"Nothing"}]})"));
  const vendortest::ModelsResult models = provider.fetched();
  ASSERT_TRUE(models) << models.error();
  const std::vector<AI::Model> expected{
      {.id = "openai/gpt-4o", .name = "GPT-4o", .description = "Omni", .capabilities = 15},
      {.id = "plain", .name = "A: B", .capabilities = 1},
      {.id = "ear", .name = "Ear:Big", .capabilities = 32},
      {.id = "both", .name = "", .description = "", .capabilities = 33},
  };
  EXPECT_EQ(*models, expected);
  ASSERT_EQ(server.received().size(), 1);
  EXPECT_EQ(server.received()[0].target, "/api/v1/models?output_modalities=all");

  for (const char *body : {R"({"data":null})", R"({"data":[{"id":"a","name":"a"}]]})"}) {
    server.setResponse("/api/v1/models?output_modalities=all", json(body));
    const vendortest::ModelsResult unreadable = provider.fetched();
    ASSERT_FALSE(unreadable) << body;
    EXPECT_TRUE(unreadable.error().starts_with("Failed to parse response: ")) << unreadable.error();
  }
}

TEST(OpenRouterProvider, NamesLoseTheirVendor) {
  const std::pair<std::string, std::string> rows[] = {
      {"OpenAI: GPT-4o", "GPT-4o"}, {"A: B: C", "B: C"}, {"Colon:NoBlank", "Colon:NoBlank"},
      {"Vendor: ", ""},             {"x", "x"},          {": ", ""},
      {"", ""},
  };
  for (const auto &[name, shown] : rows)
    EXPECT_EQ(AI::OpenRouterProvider::shortName(name), shown) << name;
}

// Where Referer and Title stand among the request's headers: after Authorization, in that order.
void expectNamedCaller(const testsupport::ReceivedRequest &request, const QByteArray &key) {
  SCOPED_TRACE(request.target.toStdString());
  std::vector<QByteArray> names;
  for (const auto &[name, value] : request.headers)
    if (name == "authorization" || name == "http-referer" || name == "x-title")
      names.push_back(name);
  EXPECT_EQ(names, (std::vector<QByteArray>{"authorization", "http-referer", "x-title"}));
  EXPECT_EQ(request.header("authorization"), "Bearer " + key);
  EXPECT_EQ(request.header("http-referer"), build_info::websiteUrl);
  EXPECT_EQ(request.header("x-title"), "Orvanta");
}

TEST_F(OpenRouterProviderTest, EveryRequestNamesTheCaller) {
  server.setResponse("/api/v1/models?output_modalities=all", json(R"({"data":[]})"));
  ASSERT_TRUE(provider.fetched());
  server.setResponse("/api/v1/chat/completions", {200, "data: [DONE]\n\n", "text/event-stream"});
  const auto stream = provider.createChatCompletion("openai/gpt-4o", {});
  bool finished = false;
  QObject::connect(stream.get(), &AI::AbstractChatCompletionStream::finished, [&] { finished = true; });
  ASSERT_TRUE(stream->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
  static_cast<void>(vendortest::uploadOf(provider, server, "ear", std::nullopt));

  // The headers stay through a change of settings.
  provider.configure(vendortest::entrySettings(serverUrl("/api/v1"), "k2"));
  ASSERT_TRUE(provider.fetched());

  ASSERT_EQ(server.received().size(), 4);
  const QString targets[] = {"/api/v1/models?output_modalities=all", "/api/v1/chat/completions",
                             "/api/v1/audio/transcriptions", "/api/v1/models?output_modalities=all"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(server.received()[i].target, targets[i]);
    expectNamedCaller(server.received()[i], i < 3 ? "k" : "k2");
  }
}

} // namespace
