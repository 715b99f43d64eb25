// The OpenAI-style wire records as the servers see them: the request written byte for byte, and
// the chunks, model lists and transcription answers read, with what makes a document unreadable.
#include "server/ai/providers/openai_codec.h"
#include "server/net/http_client.h"

#include <gtest/gtest.h>

#include <string>

namespace {

namespace openai = AI::openai;

// A write that fails is recorded as a non-fatal failure with the writer's own error. The empty
// string returned then also fails the caller's comparison, so the test goes on to its remaining
// checks instead of stopping.
std::string written(const openai::ChatCompletionRequest &request) {
  const auto json = openai::writeRequest(request);
  EXPECT_TRUE(json) << json.error();
  return json.value_or("");
}

TEST(OpenAIRecords, RequestsAreWrittenWithOnlyWhatIsSet) {
  // An empty message list and the stream flag are still written, while optional fields left unset
  // leave no key at all, not even a null.
  openai::ChatCompletionRequest bare{.model = "m1", .stream = true};
  EXPECT_EQ(written(bare), R"({"model":"m1","messages":[],"stream":true})");

  // Content holding a string is written as a JSON string and content holding parts as an array.
  // Neither the tool call nor the tool sets a type, yet both come out as "function", so that is
  // the default of the records.
  openai::ChatCompletionRequest full;
  full.model = "m2";
  full.messages = {
      {.role = "assistant",
       .tool_calls = std::vector<openai::ToolCall>{{.id = "c1", .function = {"find", R"({"q":"a \"b\""})"}}}},
      {.role = "tool", .content = openai::Content("found"), .tool_call_id = "c1"},
      {.role = "user",
       .content = openai::Content(std::vector<openai::ContentPart>{
           {.type = "text", .text = "see"}, {.type = "image_url", .image_url = openai::ImageUrl{"data:image/png;base64,AA=="}}})},
  };
  // The two fields that hold JSON text are written differently. A tool's parameters go into the
  // output as they are, so the schema becomes an object, while a call's arguments stay a string
  // and are escaped once more: the inner \" turns into \\\".
  full.tools = std::vector<openai::Tool>{{.function = {"find", "Finds things.", R"({"type":"object"})"}}};
  full.reasoning_effort = "low";
  full.max_tokens = 100;
  full.max_completion_tokens = 200;
  full.stream_options = openai::StreamOptions{true};
  // The text is compared whole, so key order and the lack of spaces are part of what is checked. A
  // reordered field in the record would fail here.
  EXPECT_EQ(written(full),
            R"({"model":"m2","messages":[)"
            R"({"role":"assistant","tool_calls":[{"id":"c1","type":"function","function":{"name":"find","arguments":"{\"q\":\"a \\\"b\\\"\"}"}}]},)"
            R"({"role":"tool","content":"found","tool_call_id":"c1"},)"
            R"({"role":"user","content":[{"type":"text","text":"see"},{"type":"image_url","image_url":{"url":"data:image/png;base64,AA=="}}]}],)"
            R"("tools":[{"type":"function","function":{"name":"find","description":"Finds things.","parameters":{"type":"object"}}}],)"
            R"("reasoning_effort":"low","max_tokens":100,"max_completion_tokens":200,"stream_options":{"include_usage":true},)"
            R"("stream":false})");
}

TEST(OpenAIRecords, ChunksAreReadOrRejectedWhole) {
  // Extra keys everywhere, nulls for the optional ones.
  const auto chunk = openai::readChunk(
      R"({"id":"x","object":"chunk","created":1,"model":"m","system_fingerprint":null,)"
      R"("choices":[{"index":0,"delta":{"role":"assistant","content":"hi","extra":[1]},"finish_reason":null,"logprobs":null}],)"
      R"("usage":null})");
  ASSERT_TRUE(chunk) << chunk.error().detail;
  ASSERT_EQ(chunk->choices.size(), 1u);
  EXPECT_EQ(chunk->choices[0].delta.role, "assistant");
  EXPECT_EQ(chunk->choices[0].delta.content, openai::Content("hi"));
  // A null reads the same as a missing key: the optional stays unset.
  EXPECT_FALSE(chunk->choices[0].finish_reason);
  EXPECT_FALSE(chunk->usage);

  // A part of a type with no field of its own keeps its place and its type, and its text stays
  // unset. An image_url that is a string instead of an object does not spoil the chunk either.
  const auto parts = openai::readChunk(
      R"({"choices":[{"delta":{"content":[{"type":"text","text":"a"},{"type":"thinking","thinking":"hm"},)"
      R"({"type":"image_url","image_url":"not read"}]}}]})");
  ASSERT_TRUE(parts) << parts.error().detail;
  // Content is a variant of string and part list. std::get throws if the reader chose the string,
  // which also fails the test.
  const auto &list = std::get<std::vector<openai::ContentPart>>(*parts->choices[0].delta.content);
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[0].text, "a");
  EXPECT_EQ(list[1].type, "thinking");
  EXPECT_FALSE(list[1].text);
  EXPECT_FALSE(list[2].image_url);

  // A later piece of a streamed call carries its index but no id or name. Its arguments may stop
  // in the middle of the JSON, so they have to be kept as text and not parsed here.
  const auto fragment = openai::readChunk(R"({"choices":[{"delta":{"tool_calls":[{"index":1,"function":{"arguments":"{\"a"}}]}}]})");
  ASSERT_TRUE(fragment) << fragment.error().detail;
  const openai::ToolCallDelta &call = (*fragment->choices[0].delta.tool_calls)[0];
  EXPECT_EQ(call.index, 1);
  EXPECT_FALSE(call.id);
  EXPECT_FALSE(call.function.name);
  EXPECT_EQ(call.function.arguments, "{\"a");

  // The usage chunk has an empty choices list, which is valid. The details object is present, so
  // it is set, and just the null inside it is left unset.
  const auto usage = openai::readChunk(
      R"({"choices":[],"usage":{"prompt_tokens":10,"completion_tokens":3,"prompt_tokens_details":{"cached_tokens":null}}})");
  ASSERT_TRUE(usage) << usage.error().detail;
  EXPECT_EQ(usage->usage->prompt_tokens, 10);
  EXPECT_FALSE(usage->usage->prompt_tokens_details->cached_tokens);

  struct Bad {
    const char *name;
    const char *payload;
    const char *brief;
  };
  // 4294967296 is 2 to the power of 32, one more than the largest unsigned 32-bit number, so the
  // index is refused instead of wrapping to 0. A null brief means the row asks for a failure
  // without fixing which one.
  const Bad rows[] = {
      {"content as a number", R"({"choices":[{"delta":{"content":5}}]})", "no_matching_variant_type"},
      {"content as an object", R"({"choices":[{"delta":{"content":{"text":"a"}}}]})", "no_matching_variant_type"},
      {"an index beyond 32 bits", R"({"choices":[{"index":4294967296}]})", "parse_number_failure"},
      {"choices of the wrong type", R"({"choices":{}})", nullptr},
      {"not JSON", "data", nullptr},
      {"an empty payload", "", nullptr},
  };
  for (const Bad &row : rows) {
    SCOPED_TRACE(row.name);
    const auto read = openai::readChunk(row.payload);
    ASSERT_FALSE(read);
    EXPECT_FALSE(read.error().brief.empty());
    if (row.brief) {
      EXPECT_EQ(read.error().brief, row.brief);
    }
    // The detail has to contain the brief, so a log that shows the detail alone still names the
    // kind of error.
    EXPECT_NE(read.error().detail.find(read.error().brief), std::string::npos) << read.error().detail;
  }
}

TEST(OpenAIRecords, ModelListsAndTranscriptionsAreDecoded) {
  const auto models =
      http::parseResponse<openai::ModelListResponse>(R"({"object":"list","data":[{"id":"a","owned_by":"me"},{"id":"b"}]})");
  ASSERT_TRUE(models) << models.error().toStdString();
  ASSERT_EQ(models->data.size(), 2u);
  EXPECT_EQ(models->data[0].id, "a");
  EXPECT_EQ(models->data[1].id, "b");

  const auto text = http::parseResponse<openai::TranscriptionResponse>(R"({"text":"hello","language":null})");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "hello");
  EXPECT_FALSE(text->language);
  const auto both = http::parseResponse<openai::TranscriptionResponse>(R"({"text":"hallo","language":"de","x":1})");
  ASSERT_TRUE(both);
  EXPECT_EQ(both->language, "de");
  // An empty body is an error, not a response with empty text.
  const auto empty = http::parseResponse<openai::TranscriptionResponse>("");
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().startsWith("Failed to parse response: "));
}

TEST(OpenAIRecords, ErrorReasonsAreFoundInDocumentsAndPayloads) {
  // Each text goes through both readers. They differ on an error object without a message: the
  // document reader finds no reason, while the stream reader gives back the whole payload as the
  // reason.
  struct Row {
    const char *text;
    std::optional<std::string> document;
    std::optional<std::string> streamed;
  };
  const Row rows[] = {
      {R"({"error":{"message":"bad key","type":"auth"}})", "bad key", "bad key"},
      {R"({"error":"overloaded"})", "overloaded", "overloaded"},
      {R"({"error":{"code":500}})", std::nullopt, R"({"error":{"code":500}})"},
      {R"({"error":null,"choices":[]})", std::nullopt, std::nullopt},
      {R"({"choices":[{"delta":{"content":"\"error\""}}]})", std::nullopt, std::nullopt},
      {R"(["error"])", std::nullopt, std::nullopt},
      {"<html>error</html>", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  // The word "error" is not enough for a reason. It has to be a key of the top-level object with a
  // value other than null, so quoted content, an array and an HTML page give nothing.
  for (const Row &row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(openai::errorDocumentReason(row.text), row.document);
    EXPECT_EQ(openai::streamedErrorReason(row.text), row.streamed);
  }
}

} // namespace
