// AI::MistralProvider against a local server speaking Mistral's API: the capability flags of
// its model list, the filter of aliases, what makes the answer unreadable, and the vocabulary sent
// as "context_bias" fields.
#include "server/ai/providers/mistral_provider.h"

#include "server/ai/providers/tests/vendor_test_support.h"

#include <gtest/gtest.h>

namespace {

using vendortest::json;

// The tests share one provider that is configured before each of them runs.
class MistralProviderTest : public vendortest::VendorTest {
protected:
  // Here the configured URL includes "/v1" and the provider adds only "/models", unlike the
  // llama.cpp provider, which adds "/v1" by itself.
  MistralProviderTest() { provider.configure(vendortest::entrySettings(serverUrl("/v1"), "k")); }

  vendortest::Fetching<AI::MistralProvider> provider{"mistral", "mistral"};
};

TEST_F(MistralProviderTest, ModelsComeWithTheBitsOfTheirFlags) {
  // Two of the eight entries survive. "mistral-large-latest" has a name that differs from its id,
  // which marks an alias, and "unnamed" has no name to match its id. The moderation, speech and
  // fill-in-the-middle models have no flag that maps to a bit, and "ministral-8b" has no
  // capabilities at all; a model with no bits is not listed.
  server.setResponse(
      "/v1/models",
      json(R"({"object":"list","data":[)"
           R"({"id":"mistral-large-2411","object":"model","name":"mistral-large-2411","description":"Large",)"
           R"("max_context_length":131072,"aliases":["mistral-large-latest"],)"
           R"("capabilities":{"completion_chat":true,"function_calling":true,"vision":true,"ocr":true}},)"
           R"({"id":"mistral-large-latest","name":"mistral-large-2411","capabilities":{"completion_chat":true}},)"
           R"({"id":"voxtral-mini-2507","name":"voxtral-mini-2507","description":"","capabilities":{"audio_transcription":true}},)"
           R"({"id":"mistral-moderation-2411","name":"mistral-moderation-2411","capabilities":{"moderation":true}},)"
           R"({"id":"voxtral-tts","name":"voxtral-tts","capabilities":{"audio_speech":true,"audio":true}},)"
           R"({"id":"codestral-2501","name":"codestral-2501","capabilities":{"completion_fim":true,"fine_tuning":true}},)"
           R"({"id":"unnamed","capabilities":{"completion_chat":true}},)"
           R"({"id":"ministral-8b","name":"ministral-8b"}]})"));
  const vendortest::ModelsResult models = provider.fetched();
  ASSERT_TRUE(models) << models.error();
  // completion_chat, function_calling and vision give 1 + 8 + 2 = 11, while "ocr" adds nothing.
  // The description is taken over as served, and an empty one does no harm.
  const std::vector<AI::Model> expected{
      {.id = "mistral-large-2411", .name = "mistral-large-2411", .description = "Large", .capabilities = 11},
      {.id = "voxtral-mini-2507", .name = "voxtral-mini-2507", .description = "", .capabilities = AI::kTranscription}};
  EXPECT_EQ(*models, expected);
  ASSERT_EQ(server.received().size(), 1);
  EXPECT_EQ(server.received()[0].target, "/v1/models");
  EXPECT_EQ(server.received()[0].header("authorization"), "Bearer k");

  // An empty "data" and a missing one are both a successful fetch without models.
  for (const char *body : {R"({"data":[]})", R"({"object":"list"})"}) {
    server.setResponse("/v1/models", json(body));
    EXPECT_EQ(provider.fetched(), vendortest::ModelsResult(std::vector<AI::Model>{})) << body;
  }
}

// Unreadable entries cost only themselves (model_list_entries_test.cpp); a list that is none fails.
TEST_F(MistralProviderTest, AnAnswerWithoutAListFails) {
  // In turn: "data" is an object, the entries stand in a bare array without the object around
  // them, and the body is empty.
  const char *const bodies[] = {
      R"({"data":{}})",
      R"([{"id":"a","name":"a"}])",
      "",
  };
  for (const char *body : bodies) {
    server.setResponse("/v1/models", json(body));
    const vendortest::ModelsResult models = provider.fetched();
    ASSERT_FALSE(models) << body;
    EXPECT_TRUE(models.error().starts_with("Failed to parse response: ")) << body << " → " << models.error();
  }
}

// Pins the limit of 100 vocabulary terms and which ones are kept when there are more: the last
// ones.
TEST_F(MistralProviderTest, TheVocabularyGoesAsContextBiasFields) {
  std::vector<std::string> terms;
  for (int i = 1; i <= 150; ++i)
    terms.push_back("term" + std::to_string(i));
  // Index 149 is the last of the 150 terms, so it lies inside the part that is sent.
  terms[149] = ""; // sent as it is, empty
  // The views point into the strings of terms, so terms must be complete before this line and stay
  // unchanged until the upload is done.
  const std::vector<std::string_view> vocabulary(terms.begin(), terms.end());

  const vendortest::Fields fields = vendortest::uploadOf(provider, server, "voxtral-mini-2507", "fr", vocabulary);
  // One model, one language, 100 terms and one file make 103; the first 50 of the 150 terms are
  // dropped.
  ASSERT_EQ(fields.size(), 103u);
  EXPECT_EQ(fields[0], (std::pair<QByteArray, QByteArray>{"model", "voxtral-mini-2507"}));
  EXPECT_EQ(fields[1], (std::pair<QByteArray, QByteArray>{"language", "fr"}));
  // The terms keep their order: field 2 holds terms[50], which is "term51", and field 101 holds
  // terms[149], the empty one.
  for (std::size_t i = 0; i < 100; ++i)
    EXPECT_EQ(fields[2 + i], (std::pair<QByteArray, QByteArray>{"context_bias", QByteArray::fromStdString(terms[50 + i])}));
  EXPECT_EQ(fields.back(), (std::pair<QByteArray, QByteArray>{"file", "audio.wav"}));

  // Without a language and a vocabulary their fields are left out entirely, not sent empty.
  EXPECT_EQ(vendortest::uploadOf(provider, server, "voxtral-mini-2507", std::nullopt),
            (vendortest::Fields{{"model", "voxtral-mini-2507"}, {"file", "audio.wav"}}));
}

} // namespace
