// AI::OpenAIProvider and AI::GroqProvider: what each makes of a model id, OpenAI's chat
// requests (token limit, usage, reasoning effort) as written and as sent, and OpenAI's
// transcription fields by kind of model, as received.
#include "server/ai/providers/groq_provider.h"
#include "server/ai/providers/openai_provider.h"

#include "server/ai/providers/tests/vendor_test_support.h"

#include <gtest/gtest.h>

namespace {

using vendortest::json;

// The whole mask is compared, so a capability too many fails a row just as one too few does.
struct IdRow {
  std::string id;
  std::uint32_t bits;
};

TEST(OpenAIProvider, WhatAModelCanDoIsReadFromItsId) {
  // No single part of an id settles the matter: gpt-4-0613 gives 0 but gpt-4-1106-preview gives
  // 11, and gpt-4o-mini-transcribe gives 32 where gpt-4o-mini-tts gives 0. A changed rule
  // therefore has to be checked against all rows.
  const IdRow rows[] = {
      {"gpt-4o-2024-08-06", 0},       {"gpt-4-0613", 0},
      {"gpt-4-1106-preview", 11},     {"whisper-1", 32},
      {"gpt-4o-mini-transcribe", 32}, {"whisper-audio", 32},
      {"o1-2024-12-17", 0},           {"gpt-4o-mini-tts", 0},
      {"gpt-4o-realtime-preview", 0}, {"text-embedding-3-small", 16},
      {"gpt-3.5-turbo", 9},           {"gpt-3.5-turbo-instruct", 0},
      {"o1-mini", 13},                {"o4-mini", 15},
      {"gpt-5", 15},                  {"gpt-4.1", 11},
      {"", 11},                       {"gpt-live-preview", 0},
      {"o3-mini", 13},                {"o1-pro-2025-03-19", 0},
  };
  // Neither settings nor a fetched list are needed, because the answer depends on the id alone.
  const AI::OpenAIProvider provider("openai", "openai");
  for (const IdRow &row : rows)
    EXPECT_EQ(provider.modelCapabilities(row.id), row.bits) << row.id;
}

TEST(GroqProvider, WhatAModelCanDoIsReadFromItsId) {
  // Models of one family can differ: the llama ids alone give 0, 11 and 9, so the family name is
  // not enough to go by.
  const IdRow rows[] = {
      {"distil-whisper-large-v3-en", 32},
      {"llama-guard-4-12b", 0},
      {"compound-mini", 1},
      {"llama-4-scout-17b-16e-instruct", 11},
      {"gpt-oss-120b", 13},
      {"llama-3.3-70b-versatile", 9},
      {"", 9},
  };
  const AI::GroqProvider provider("groq", "groq");
  for (const IdRow &row : rows)
    EXPECT_EQ(provider.modelCapabilities(row.id), row.bits) << row.id;
  EXPECT_EQ(provider.type(), "groq");
}

class OpenAIProviderTest : public vendortest::VendorTest {
protected:
  // The URL and key are set before each test. The first test fetches the list itself, and only
  // once it needs listed models.
  OpenAIProviderTest() { provider.configure(vendortest::entrySettings(serverUrl("/v1"), "k")); }

  vendortest::Fetching<AI::OpenAIProvider> provider{"openai", "openai"};
};

TEST_F(OpenAIProviderTest, ChatRequestsCarryTheLimitUsageAndReasoningEffort) {
  // The masks are those the id test above expects for the same ids, so these stand for the models
  // as a fetch would list them.
  const AI::Model thinking{.id = "o4-mini", .name = "o4-mini", .capabilities = 15};
  const AI::Model plain{.id = "gpt-4.1", .name = "gpt-4.1", .capabilities = 11};
  AI::ChatCompletionPayload payload;
  EXPECT_EQ(vendortest::written(provider.makeChatRequest("gpt-4.1", plain, payload)),
            R"({"model":"gpt-4.1","messages":[],"stream_options":{"include_usage":true},"stream":true})");
  payload.maxTokens = 64;
  // The limit is written as max_completion_tokens here, where the base class writes max_tokens.
  // Usage is asked for with or without a limit.
  EXPECT_EQ(vendortest::written(provider.makeChatRequest("gpt-4.1", plain, payload)),
            R"({"model":"gpt-4.1","messages":[],"max_completion_tokens":64,"stream_options":{"include_usage":true},"stream":true})");
  // Cleared again so that the texts expected in the loop below need no limit.
  payload.maxTokens.reset();

  // Levels 0 and 1 both give low, 2 medium and 3 high. A level outside that range, such as 7,
  // falls back to medium and not to the nearest end.
  const std::pair<std::int32_t, const char *> efforts[] = {{0, "low"}, {1, "low"}, {2, "medium"}, {3, "high"}, {7, "medium"}};
  for (const auto &[level, effort] : efforts) {
    payload.thinking = level;
    EXPECT_EQ(vendortest::written(provider.makeChatRequest("o4-mini", thinking, payload)),
              std::string(R"({"model":"o4-mini","messages":[],"reasoning_effort":")") + effort +
                  R"(","stream_options":{"include_usage":true},"stream":true})")
        << level;
    // The capabilities of the model passed in decide, not the id: gpt-4.1 gets no effort at any of
    // these levels, and neither does o4-mini when it comes with an empty model.
    EXPECT_FALSE(provider.makeChatRequest("gpt-4.1", plain, payload).reasoning_effort) << level;
    EXPECT_FALSE(provider.makeChatRequest("o4-mini", {}, payload).reasoning_effort) << "not listed";
  }

  // As sent: the listed model decides.
  server.setResponse("/v1/models", json(R"({"data":[{"id":"o4-mini"},{"id":"o4-mini-2025-04-16"},{"id":"dall-e-3"}]})"));
  bool listed = false;
  QObject::connect(&provider, &AI::AbstractProvider::modelsUpdated, [&] { listed = true; });
  provider.refreshModels();
  ASSERT_TRUE(testsupport::waitUntil([&] { return listed; }));
  // One of three ids is kept; the dated snapshot and the image model are left out. Equality with
  // the model built by hand also confirms its mask.
  EXPECT_EQ(provider.models(), (std::vector<AI::Model>{thinking}));
  server.setResponse("/v1/chat/completions", {200, "data: [DONE]\n\n", "text/event-stream"});
  payload.thinking = 2;
  payload.maxTokens = 10;
  // Only the id is given, and the provider looks the model up in the list just fetched. Without
  // that fetch the model would be empty and the body below would lack its reasoning effort.
  const auto stream = provider.createChatCompletion("o4-mini", payload);
  bool finished = false;
  QObject::connect(stream.get(), &AI::AbstractChatCompletionStream::finished, [&] { finished = true; });
  ASSERT_TRUE(stream->start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return finished; }));
  EXPECT_EQ(server.received().back().target, "/v1/chat/completions");
  EXPECT_EQ(server.received().back().body,
            R"({"model":"o4-mini","messages":[],"reasoning_effort":"medium","max_completion_tokens":10,)"
            R"("stream_options":{"include_usage":true},"stream":true})");
}

TEST_F(OpenAIProviderTest, TranscriptionFieldsFollowTheKindOfModel) {
  const std::vector<std::string_view> ten{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j"};
  // This kind of model gets neither a prompt nor keywords, so the ten terms are dropped and only
  // the language goes along.
  EXPECT_EQ(vendortest::uploadOf(provider, server, "gpt-4o-transcribe-diarize", "de", ten),
            (vendortest::Fields{{"model", "gpt-4o-transcribe-diarize"}, {"language", "de"}, {"file", "audio.wav"}}));
  EXPECT_EQ(vendortest::uploadOf(provider, server, "gpt-4o-transcribe-diarize", std::nullopt, ten),
            (vendortest::Fields{{"model", "gpt-4o-transcribe-diarize"}, {"file", "audio.wav"}}));

  // Here the language goes into a list field, and each term is a field of its own. A term with an
  // angle bracket, a line feed or a carriage return is left out whole, not cleaned up, so three of
  // the seven remain.
  EXPECT_EQ(vendortest::uploadOf(provider, server, "gpt-transcribe", "de", {"a", "b<c", "d", "e>", "f\ng", "h\r", ""}),
            (vendortest::Fields{{"model", "gpt-transcribe"},
                                {"languages[]", "de"},
                                {"keywords[]", "a"},
                                {"keywords[]", "d"},
                                {"keywords[]", ""},
                                {"file", "audio.wav"}}));
  // The views passed below point into these strings, so the vector must be complete before they
  // are made.
  std::vector<std::string> many;
  for (int i = 1; i <= 120; ++i)
    many.push_back(std::to_string(i));
  const vendortest::Fields keywords = vendortest::uploadOf(provider, server, "gpt-transcribe-mini", std::nullopt,
                                                           std::vector<std::string_view>(many.begin(), many.end()));
  // The model, 100 keywords and the file make 102 fields. Of 120 terms the newest 100 are kept in
  // their order, so the first keyword is 21 and the last, just before the file, is 120.
  ASSERT_EQ(keywords.size(), 102u);
  EXPECT_EQ(keywords[1], (std::pair<QByteArray, QByteArray>{"keywords[]", "21"}));
  EXPECT_EQ(keywords[100], (std::pair<QByteArray, QByteArray>{"keywords[]", "120"}));

  // Other models get the prompt of the base.
  EXPECT_EQ(vendortest::uploadOf(provider, server, "whisper-1", "de", {"Orvanta", "Qt"}),
            (vendortest::Fields{{"model", "whisper-1"}, {"language", "de"}, {"prompt", "Orvanta, Qt"}, {"file", "audio.wav"}}));
}

} // namespace
