// AI::LlamaCppProvider and AI::LemonadeProvider against a local server: where the list is
// asked for under "/v1", the names and bits made of each entry, and what makes a list
// unreadable.
#include "server/ai/providers/lemonade_provider.h"
#include "server/ai/providers/llamacpp_provider.h"

#include "server/ai/providers/tests/vendor_test_support.h"

#include <gtest/gtest.h>

namespace {

using vendortest::json;

// The table pins three rules. A name is shortened only when the id ends in lower-case ".gguf", so
// "models/X.GGUF" keeps even its directory. Both "/" and "\" separate directories, so the mixed
// path "a/b\c/d.gguf" gives "d". An id that would be left with an empty name, such as ".gguf" or
// "dir/.gguf", is returned whole.
TEST(LlamaCppProvider, NamesAreTheModelFilesWithoutGguf) {
  const std::pair<std::string, std::string> rows[] = {
      {"models/qwen2.5-7b-instruct-q4_k_m.gguf", "qwen2.5-7b-instruct-q4_k_m"},
      {R"(C:\models\x.gguf)", "x"},
      {"a/b\\c/d.gguf", "d"},
      {"models/X.GGUF", "X.GGUF"},
      {"models/x.gguf.part", "x.gguf.part"},
      {"gguf", "gguf"},
      {"a.gguf", "a"},
      {".gguf", ".gguf"},
      {"dir/", "dir/"},
      {"dir/.gguf", "dir/.gguf"},
      {"llama-3", "llama-3"},
      {"", ""},
  };
  // The id is streamed into the failure message because the loop shares one expectation between
  // the rows.
  for (const auto &[id, name] : rows)
    EXPECT_EQ(AI::LlamaCppProvider::nameOf(id), name) << id;
}

// The base fixture brings the local server; a test sets the answers on it and then configures the
// provider with the server's URL.
class LlamaCppProviderTest : public vendortest::VendorTest {
protected:
  // The first argument is the provider's id, the second its type. fetched() hands back the
  // finished result of a fetch, so the tests can read models or error directly.
  vendortest::Fetching<AI::LlamaCppProvider> provider{"llama", "llama-cpp"};
};

// Covers the whole path of a good answer: the URL the request goes to, the key, and the models
// made of the entries.
TEST_F(LlamaCppProviderTest, EveryServedModelIsListedWithVisionWhenItTakesImages) {
  // The entries differ in one point each. "models" beside "data" must be ignored, a null
  // "architecture" is accepted as if it were absent, "Image" with a capital does not count as
  // "image", and the second "b" checks that duplicates are kept.
  server.setResponse(
      "/v1/models",
      json(R"({"object":"list","models":[{"name":"x"}],"data":[)"
           R"({"id":"models/a.gguf","object":"model","owned_by":"llamacpp","meta":{"n_ctx_train":4096}},)"
           R"({"id":"b","architecture":null},)"
           R"({"id":"c","architecture":{"input_modalities":["text","image"],"output_modalities":["text"],"tokenizer":"x"}},)"
           R"({"id":"d","architecture":{"input_modalities":["Image"]}},)"
           R"({"id":"b"}]})"));
  // The two slashes at the end of the URL must not show up in the request, which goes to
  // "/v1/models".
  provider.configure(vendortest::entrySettings(serverUrl("//"), "k"));
  EXPECT_EQ(provider.displayName(), "llama.cpp");
  const vendortest::ModelsResult models = provider.fetched();
  ASSERT_TRUE(models) << models.error();
  const ImageURL icon = ImageURL::builtin(BuiltinIcon::LlamaCpp);
  // The capabilities are a bit mask in which 1 is completion, 2 vision and 8 tools. Each llama.cpp
  // model gets 1 + 8 = 9 without the server saying so, and "c" gets 9 + 2 = 11 for its "image"
  // modality. The id stays as served while the name goes through nameOf, hence "models/a.gguf"
  // next to "a".
  const std::vector<AI::Model> expected{
      {.id = "models/a.gguf", .name = "a", .icon = icon, .capabilities = 9},
      {.id = "b", .name = "b", .icon = icon, .capabilities = 9},
      {.id = "c", .name = "c", .icon = icon, .capabilities = 11},
      {.id = "d", .name = "d", .icon = icon, .capabilities = 9},
      {.id = "b", .name = "b", .icon = icon, .capabilities = 9},
  };
  EXPECT_EQ(*models, expected);
  // The assertion stops the test here if no request came, since the next lines index into the
  // list. It also shows that one fetch costs one request.
  ASSERT_EQ(server.received().size(), 1);
  EXPECT_EQ(server.received()[0].target, "/v1/models");
  EXPECT_EQ(server.received()[0].header("authorization"), "Bearer k");

  // A URL that names "/v1" already gets another.
  provider.configure(vendortest::entrySettings(serverUrl("/v1")));
  // The result is dropped on purpose: no answer was set for the doubled path, and only the request
  // it causes is looked at.
  static_cast<void>(provider.fetched());
  EXPECT_EQ(server.received().back().target, "/v1/v1/models");
  // These settings were made without a key, so the header must be missing altogether, and the
  // earlier "k" must not survive the second configure().
  EXPECT_FALSE(server.received().back().hasHeader("authorization"));
}

// Unreadable entries cost only themselves (model_list_entries_test.cpp); a list that is none fails.
TEST_F(LlamaCppProviderTest, AnAnswerWithoutAListFails) {
  provider.configure(vendortest::entrySettings(serverUrl()));
  // Three ways to have no list: "data" is an object, the JSON breaks off before its end, and the
  // body is empty.
  for (const char *body : {R"({"data":{"id":"a"}})", R"({"data":[{"id":"a"})", ""}) {
    server.setResponse("/v1/models", json(body));
    const vendortest::ModelsResult models = provider.fetched();
    // This has to be an ASSERT, because error() may only be read when there is no value.
    ASSERT_FALSE(models) << body;
    EXPECT_TRUE(models.error().starts_with("Failed to parse response: ")) << models.error();
  }
  // A missing "data" is not an error: it counts as an empty list, unlike a "data" of the wrong
  // type.
  server.setResponse("/v1/models", json("{}"));
  EXPECT_EQ(provider.fetched(), vendortest::ModelsResult(std::vector<AI::Model>{}));
}

// Same arrangement as the llama.cpp fixture, but the provider is configured once for all tests of
// the class.
class LemonadeProviderTest : public vendortest::VendorTest {
protected:
  // The body of the constructor runs after the base class and the members are built, so both the
  // server and the provider declared below are ready. The URL's closing slash must not be doubled
  // in the request.
  LemonadeProviderTest() { provider.configure(vendortest::entrySettings(serverUrl("/"))); }

  vendortest::Fetching<AI::LemonadeProvider> provider{"lemonade", "lemonade"};
};

TEST_F(LemonadeProviderTest, DownloadedModelsAreListedWithTheBitsOfTheirLabels) {
  // The first five entries are listed and the last four are not: "Gemma-3-4b" is not downloaded,
  // "Phi-4" does not say that it is, "bare" has no labels, and "odd" has only labels that give no
  // bit, "Chat" being no match for "chat".
  server.setResponse(
      "/v1/models",
      json(R"({"object":"list","data":[)"
           R"({"id":"Qwen3-8B-GGUF","labels":["reasoning","tool-calling","vision"],"downloaded":true,"recipe":"llamacpp"},)"
           R"({"id":"nomic-embed","labels":["embeddings"],"downloaded":true},)"
           R"({"id":"bge","labels":["embedding","reranking"],"downloaded":true},)"
           R"({"id":"Llama-3.2-1B","labels":["chat","chat"],"downloaded":true},)"
           R"({"id":"Whisper-Base","labels":["transcription","audio"],"downloaded":true},)"
           R"({"id":"Gemma-3-4b","labels":["chat","vision"],"downloaded":false},)"
           R"({"id":"Phi-4","labels":["chat"]},)"
           R"({"id":"bare","downloaded":true},)"
           R"({"id":"odd","labels":["Chat","hot"],"downloaded":true}]})"));
  EXPECT_EQ(provider.displayName(), "Lemonade");
  const vendortest::ModelsResult models = provider.fetched();
  ASSERT_TRUE(models) << models.error();
  const ImageURL icon = ImageURL::builtin(BuiltinIcon::Lemonade);
  // The mask is built from the labels alone. "reasoning", "tool-calling" and "vision" make 4 + 8 +
  // 2 = 14, without the completion bit because "chat" is not among them. "embeddings" and
  // "embedding" both mean 16, "reranking" adds nothing, and "chat" given twice is still 1 because
  // the bits are combined, not summed.
  const std::vector<AI::Model> expected{
      {.id = "Qwen3-8B-GGUF", .name = "Qwen3-8B-GGUF", .icon = icon, .capabilities = 14},
      {.id = "nomic-embed", .name = "nomic-embed", .icon = icon, .capabilities = 16},
      {.id = "bge", .name = "bge", .icon = icon, .capabilities = 16},
      {.id = "Llama-3.2-1B", .name = "Llama-3.2-1B", .icon = icon, .capabilities = 1},
      {.id = "Whisper-Base", .name = "Whisper-Base", .icon = icon, .capabilities = 32},
  };
  EXPECT_EQ(*models, expected);
  EXPECT_EQ(server.received()[0].target, "/v1/models");
}

TEST_F(LemonadeProviderTest, AnAnswerWithoutAListFails) {
  // Here "data" is a string, the top level is an array, or the body is empty; each must fail the
  // fetch as a whole.
  for (const char *body : {R"({"data":"a"})", R"(["a"])", ""}) {
    server.setResponse("/v1/models", json(body));
    const vendortest::ModelsResult models = provider.fetched();
    ASSERT_FALSE(models) << body;
    EXPECT_TRUE(models.error().starts_with("Failed to parse response: ")) << models.error();
  }
  // A list whose only entry is filtered out is a success with no models, not a failure.
  server.setResponse("/v1/models", json(R"({"data":[{"id":"a","downloaded":false}]})"));
  EXPECT_EQ(provider.fetched(), vendortest::ModelsResult(std::vector<AI::Model>{}));

  // With an HTTP error the text of the answer is passed on at the end of the message, after a line
  // break, so the user can read what the server said.
  server.setResponse("/v1/models", {503, "starting", "text/plain"});
  const vendortest::ModelsResult down = provider.fetched();
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().ends_with("\nstarting")) << down.error();
}

} // namespace
