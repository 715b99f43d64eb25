// The speech service's records on the wire: the exact texts both ends write, and what they read.
#include "common/inference_records.h"

#include <gtest/gtest.h>

#include <string>

using namespace std::string_literals;

namespace {

using inference_gen::Engine;

// Comparing whole texts pins down member order, spacing and which members appear. An empty samples
// list is still written as [], while an unset language or initial_prompt leaves no key behind, so
// the silence case ends right after "samples":[].
TEST(InferenceRecords, TheClientsRequestsAreWrittenInTheirFixedOrder) {
  struct Case {
    const char *what;
    std::string json;
    std::string expected;
  };
  // Each json is built while the table is initialised, so the loop below compares finished texts.
  // The envelope case passes its params as JSON text, which lands in the message as a nested
  // object and not as a quoted string.
  const Case cases[] = {
      {"load", inference_gen::toJson(inference_gen::Inference_load_Params{{Engine::Whisper, R"(C:\models\a.bin)"}}),
       R"({"req":{"engine":"Whisper","path":"C:\\models\\a.bin"}})"},
      {"silence",
       inference_gen::toJson(inference_gen::Inference_transcribe_Params{{.engine = Engine::Parakeet, .path = "p"}}),
       R"({"req":{"engine":"Parakeet","path":"p","samples":[]}})"},
      {"language and prompt",
       inference_gen::toJson(inference_gen::Inference_transcribe_Params{{.engine = Engine::Whisper,
                                                                          .path = "m",
                                                                          .samples = {0.5, -0.25, 0},
                                                                          .language = "de",
                                                                          .initial_prompt = "a, b"}}),
       R"({"req":{"engine":"Whisper","path":"m","samples":[0.5,-0.25,0],"language":"de","initial_prompt":"a, b"}})"},
      {"the envelope",
       ipc_gen::toJson(ipc_gen::RpcRequest{.method = std::string(inference_gen::method::load),
                                           .id = 7,
                                           .params = R"({"req":{"engine":"Whisper","path":"m"}})"}),
       R"({"jsonrpc":"2.0","method":"Inference/load","id":7,"params":{"req":{"engine":"Whisper","path":"m"}}})"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(c.json, c.expected) << c.what;
}

TEST(InferenceRecords, TheServicesRepliesAreByteExact) {
  EXPECT_EQ(ipc_gen::toJson(ipc_gen::RpcResponse{.id = 9}), R"({"id":9,"jsonrpc":"2.0","result":null})");
  // The inner toJson yields text that the envelope takes over as it stands. A default answer still
  // writes "text":"" but drops the unset language, whereas the reply above, given no result,
  // writes null.
  EXPECT_EQ(ipc_gen::toJson(ipc_gen::RpcResponse{.id = 3, .result = inference_gen::toJson(
                                                              inference_gen::TranscribeResponse{})}),
            R"({"id":3,"jsonrpc":"2.0","result":{"text":""}})");
  EXPECT_EQ(inference_gen::toJson(inference_gen::TranscribeResponse{"Hallo Welt", "de"}),
            R"({"text":"Hallo Welt","language":"de"})");
  // The error reply carries an empty method and puts it before the id, unlike the result reply,
  // which starts with the id. Both layouts are compared byte for byte.
  EXPECT_EQ(ipc_gen::toJson(ipc_gen::RpcErrorResponse{
                .id = 5, .error = std::string(inference_gen::kUnknownEngine)}),
            R"({"jsonrpc":"2.0","method":"","id":5,"error":"Unknown engine"})");
}

TEST(InferenceRecords, RequestsReadInAnyOrderAndRefuseWhatTheyDoNotKnow) {
  const auto read = [](const std::string &text) {
    return inference_gen::fromJson<inference_gen::Inference_transcribe_Params>(text);
  };
  // The input mixes blanks, a changed member order and an exponent: -2.5e-1 must arrive as -0.25,
  // and a null language must leave the optional empty instead of failing.
  const auto spaced = read(R"( { "req" : { "samples" : [ 1 , -2.5e-1 , 0 ] , "language" : null ,
                                  "path" : "C:\\m\\w.bin" , "engine" : "Whisper" } } )");
  ASSERT_TRUE(spaced) << spaced.error();
  EXPECT_EQ(spaced->req.engine, Engine::Whisper);
  EXPECT_EQ(spaced->req.path, R"(C:\m\w.bin)");
  EXPECT_EQ(spaced->req.samples, (std::vector<double>{1, -0.25, 0}));
  EXPECT_FALSE(spaced->req.language) << "null is absent";
  EXPECT_FALSE(spaced->req.initial_prompt);

  // A missing engine is no read error; it leaves the optional empty. Code that uses the engine
  // therefore has to test it before dereferencing, as a successful read does not prove it was
  // sent.
  const auto noEngine = read(R"({"req":{"path":"m","samples":[]}})");
  ASSERT_TRUE(noEngine);
  EXPECT_FALSE(noEngine->req.engine);

  struct Refused {
    const char *what;
    std::string text;
  };
  // Unknown members are refused both inside req and beside it, and engine names are matched with
  // their case, so "whisper" fails where "Whisper" reads.
  const Refused refused[] = {
      {"unknown engine", R"({"req":{"engine":"Foo","path":"m","samples":[]}})"},
      {"engine in another case", R"({"req":{"engine":"whisper","path":"m","samples":[]}})"},
      {"unknown member", R"({"req":{"engine":"Whisper","path":"m","samples":[],"beam":5}})"},
      {"a member beside req", R"({"req":{"engine":"Whisper","path":"m"},"x":1})"},
      {"a sample that is no number", R"({"req":{"engine":"Whisper","path":"m","samples":["1"]}})"},
      {"not an object", R"([])"},
      {"nothing", ""},
  };
  for (const Refused &r : refused)
    EXPECT_FALSE(read(r.text)) << r.what;

  const auto load = inference_gen::fromJson<inference_gen::Inference_load_Params>(
      R"({"req":{"path":"/m/p.gguf","engine":"Parakeet"}})");
  ASSERT_TRUE(load);
  EXPECT_EQ(load->req.engine, Engine::Parakeet);
  EXPECT_EQ(inference_gen::engineName(*load->req.engine), "Parakeet");
}

TEST(InferenceRecords, TheAnswerReadsOnlyItsTwoMembers) {
  // A null language counts as absent, and the members may come in either order. An extra member
  // such as segments fails the whole read.
  const auto withNull = inference_gen::fromJson<inference_gen::TranscribeResponse>(R"({"language":null,"text":"x"})");
  ASSERT_TRUE(withNull);
  EXPECT_EQ(withNull->text, "x");
  EXPECT_FALSE(withNull->language);
  EXPECT_FALSE(inference_gen::fromJson<inference_gen::TranscribeResponse>(R"({"text":"x","segments":[]})"));
}

} // namespace
