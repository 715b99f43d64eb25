// Both engines over tiny seeded random-weight models: they prove loading, the run parameters and
// how a run's segments become the transcript, not what the words are.
#include "inference/engine/speech_engines.h"

#include "inference/engine/model_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace inference {
namespace {

const std::filesystem::path kEngineData = ORVANTA_ENGINE_TEST_DATA;

std::string enginePath(const char *name) { return (kEngineData / name).string(); }

// Two seconds of a seeded noisy tone: enough audio for one run, the same every time.
std::vector<float> engineAudio() {
  std::mt19937 random(129);
  std::normal_distribution<float> noise(0.f, 0.05f);
  std::vector<float> samples(2 * 16000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.07f) + noise(random);
  return samples;
}

std::string joinedWhisperSegments(whisper_context *context) {
  std::string text;
  for (int i = 0; i < whisper_full_n_segments(context); ++i)
    text += whisper_full_get_segment_text(context, i);
  return text;
}

TEST(SpeechEngineParamsTest, GpuUseFollowsTheFlag) {
  for (bool useGpu : {true, false}) {
    const whisper_context_params whisper = whisperContextParams(useGpu);
    EXPECT_EQ(whisper.use_gpu, useGpu);
    EXPECT_EQ(whisper.gpu_device, 0);
    EXPECT_TRUE(whisper.flash_attn);
    EXPECT_FALSE(whisper.dtw_token_timestamps);
    const parakeet_context_params parakeet = parakeetContextParams(useGpu);
    EXPECT_EQ(parakeet.use_gpu, useGpu);
    EXPECT_EQ(parakeet.gpu_device, 0);
  }
}

TEST(SpeechEngineParamsTest, WhisperRunTakesLanguageAndPromptFromTheRequest) {
  const WhisperOptions none;
  const whisper_full_params detect = whisperRunParams(none);
  EXPECT_EQ(detect.strategy, WHISPER_SAMPLING_BEAM_SEARCH);
  EXPECT_EQ(detect.beam_search.beam_size, 5);
  EXPECT_STREQ(detect.language, "auto");
  EXPECT_EQ(detect.initial_prompt, nullptr);
  EXPECT_LE(detect.n_threads, 4);
  EXPECT_FALSE(detect.translate);
  EXPECT_FALSE(detect.vad);

  // The prompt's bytes reach the run as they are: edge blanks, punctuation, non-ASCII letters.
  WhisperOptions given;
  given.language = "de";
  given.initialPrompt = "  Grüße, Orvanta-Diktat:\n";
  const whisper_full_params set = whisperRunParams(given);
  EXPECT_STREQ(set.language, "de");
  EXPECT_STREQ(set.initial_prompt, "  Grüße, Orvanta-Diktat:\n");
}

TEST(SpeechEngineLoadTest, FilesThatAreNoModelGiveNoContext) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "orvanta-engine-load";
  std::filesystem::create_directories(dir);
  const std::string text = (dir / "notes.txt").string();
  std::ofstream(text) << "these are no model weights\n";
  const std::string empty = (dir / "empty.bin").string();
  std::ofstream(empty).flush();
  // A FIFO without a writer would block an open for good.
  const std::string fifo = (dir / "model.fifo").string();
  std::filesystem::remove(fifo);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {text, empty, (dir / "missing.bin").string(), dir.string(), fifo}) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(loadWhisperModel(path, false), nullptr) << path;
    EXPECT_EQ(loadParakeetModel(path, false), nullptr) << path;
    testing::internal::GetCapturedStderr();
  }
  // Each engine refuses the other's model. whisper.cpp alone would take the Parakeet file's sizes
  // for its own and reserve a billion vocabulary entries.
  testing::internal::CaptureStderr();
  EXPECT_EQ(loadWhisperModel(enginePath("tiny-parakeet.bin"), false), nullptr);
  EXPECT_EQ(loadParakeetModel(enginePath("tiny-whisper.bin"), false), nullptr);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("is no Whisper model file"), std::string::npos) << err;
}

TEST(SpeechEngineLoadTest, TinyModelsLoadWithEitherGpuSetting) {
  // No GPU is listed here, so with GPU use on both engines fall back to the CPU.
  for (bool useGpu : {false, true}) {
    EXPECT_NE(loadWhisperModel(enginePath("tiny-whisper.bin"), useGpu), nullptr) << useGpu;
    const std::unique_ptr<ParakeetModel> parakeet = loadParakeetModel(enginePath("tiny-parakeet.bin"), useGpu);
    ASSERT_NE(parakeet, nullptr) << useGpu;
    EXPECT_NE(parakeet->state, nullptr);
  }
}

std::string readBytes(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Damaged copies of the tiny models. Before the layout check, a cut inside a tensor or an unknown
// tensor failed only after every weight was allocated, and the library kept them (LeakSanitizer
// sees each one in the sanitized build); a file one byte short loaded as if whole, and an unknown
// weight type aborted the process.
TEST(SpeechEngineLoadTest, DamagedModelsAreRefusedAndLeaveNothingAllocated) {
  const std::filesystem::path dir = std::filesystem::path(testing::TempDir()) / "orvanta-engine-damaged";
  std::filesystem::create_directories(dir);
  const std::string whisper = readBytes(enginePath("tiny-whisper.bin"));
  const std::string parakeet = readBytes(enginePath("tiny-parakeet.bin"));
  ASSERT_GT(whisper.size(), 100000u);
  ASSERT_GT(parakeet.size(), 1000u);
  auto renamed = [&whisper](const std::string &from, const std::string &to) {
    std::string bytes = whisper;
    const std::size_t at = bytes.find(from);
    return at == std::string::npos ? std::string() : bytes.replace(at, from.size(), to);
  };
  auto withWeightType = [&whisper](std::int32_t ftype) {
    std::string bytes = whisper;
    std::memcpy(bytes.data() + 44, &ftype, sizeof ftype);
    return bytes;
  };
  auto parakeetRenamed = [&parakeet](const std::string &from, const std::string &to) {
    std::string bytes = parakeet;
    const std::size_t at = bytes.find(from);
    return at == std::string::npos ? std::string() : bytes.replace(at, from.size(), to);
  };
  // The header's fifteen sizes follow the magic; `field` counts from 0.
  auto parakeetHeader = [&parakeet](int field, std::int32_t value) {
    std::string bytes = parakeet;
    std::memcpy(bytes.data() + 4 + 4 * field, &value, sizeof value);
    return bytes;
  };
  // A two-dimensional record's extents stand just before its name: swapped, the record keeps its
  // size but not the shape the engine made.
  auto parakeetTransposed = [&parakeet](const std::string &name) {
    std::string bytes = parakeet;
    const std::size_t at = bytes.find(name);
    if (at == std::string::npos || at < 8)
      return std::string();
    std::swap_ranges(bytes.begin() + std::ptrdiff_t(at) - 8, bytes.begin() + std::ptrdiff_t(at) - 4,
                     bytes.begin() + std::ptrdiff_t(at) - 4);
    return bytes;
  };
  struct Case {
    const char *label;
    bool isWhisper;
    std::string bytes;
    const char *reason;
  };
  const std::vector<Case> cases = {
      {"whisper one byte short", true, whisper.substr(0, whisper.size() - 1), "lacks 1 of its"},
      {"whisper cut inside its last tensor", true, whisper.substr(0, whisper.size() - 40), "lacks 40 of its"},
      {"whisper cut in half", true, whisper.substr(0, whisper.size() / 2), "lacks"},
      {"whisper cut inside its header", true, whisper.substr(0, 30), "inside its header"},
      {"whisper cut inside its vocabulary", true, whisper.substr(0, 70000), "inside its vocabulary"},
      {"whisper with one byte more", true, whisper + '\0', "1 bytes after its last tensor"},
      {"whisper with an empty record after its tensors", true, whisper + std::string(12, '\0'), "0 dimensions"},
      {"whisper with an unknown tensor", true, renamed("decoder.ln.bias", "decoder.ln.bia_"), "unknown tensor 'decoder.ln.bia_'"},
      {"whisper with an unknown weight type", true, withWeightType(5), "weight type 5 is unknown"},
      {"whisper with a negative weight type", true, withWeightType(-1), "weight type -1 is unknown"},
      {"parakeet one byte short", false, parakeet.substr(0, parakeet.size() - 1), "lacks 1 of its"},
      {"parakeet cut in half", false, parakeet.substr(0, parakeet.size() / 2), ""},
      {"parakeet with one byte more", false, parakeet + '\0', "1 bytes after its last tensor"},
      {"parakeet with an unknown tensor", false, parakeetRenamed("joint.pred.bias", "joint.pred.bia_"),
       "unknown tensor 'joint.pred.bia_'"},
      {"parakeet with a tensor of another shape", false,
       parakeetTransposed("encoder.layers.0.feed_forward1.linear1.weight"),
       "tensor 'encoder.layers.0.feed_forward1.linear1.weight' has another shape"},
      {"parakeet whose header asks for another layer", false, parakeetHeader(4, 2), "has no tensor 'encoder.layers.1."},
      {"parakeet with three prediction layers", false, parakeetHeader(12, 3), "no Parakeet model's sizes"},
      {"parakeet with no attention heads", false, parakeetHeader(3, 0), "no Parakeet model's sizes"},
      {"parakeet with no subsampling", false, parakeetHeader(8, 0), "no Parakeet model's sizes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    ASSERT_FALSE(c.bytes.empty());
    const std::string path = (dir / "damaged.bin").string();
    std::ofstream(path, std::ios::binary | std::ios::trunc) << c.bytes;
    std::ifstream in(path, std::ios::binary);
    const Result<void> layout = c.isWhisper ? checkWhisperModelLayout(in, c.bytes.size())
                                            : checkParakeetModelLayout(in, c.bytes.size());
    ASSERT_FALSE(layout.has_value());
    EXPECT_NE(layout.error().toStdString().find(c.reason), std::string::npos) << layout.error().toStdString();
    testing::internal::CaptureStderr();
    if (c.isWhisper)
      EXPECT_EQ(loadWhisperModel(path, false), nullptr);
    else
      EXPECT_EQ(loadParakeetModel(path, false), nullptr);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(layout.error().toStdString()), std::string::npos) << err;
  }
  // The models as shipped pass the same check.
  std::ifstream whole(enginePath("tiny-whisper.bin"), std::ios::binary);
  EXPECT_TRUE(checkWhisperModelLayout(whole, whisper.size()).has_value());
  std::ifstream wholeParakeet(enginePath("tiny-parakeet.bin"), std::ios::binary);
  const Result<void> parakeetLayout = checkParakeetModelLayout(wholeParakeet, parakeet.size());
  EXPECT_TRUE(parakeetLayout.has_value()) << parakeetLayout.error().toStdString();
}

class WhisperRunTest : public testing::Test {
protected:
  static void SetUpTestSuite() { s_context = loadWhisperModel(enginePath("tiny-whisper.bin"), false).release(); }
  static void TearDownTestSuite() {
    WhisperContext(s_context).reset();
    s_context = nullptr;
  }
  static whisper_context *s_context;
};

whisper_context *WhisperRunTest::s_context = nullptr;

TEST_F(WhisperRunTest, WithoutALanguageTheDetectedCodeIsReported) {
  ASSERT_NE(s_context, nullptr);
  const Result<Transcript> transcript = runWhisper(s_context, WhisperOptions{}, engineAudio());
  ASSERT_TRUE(transcript.has_value()) << transcript.error().toStdString();
  ASSERT_TRUE(transcript->language.has_value());
  EXPECT_GE(whisper_lang_id(transcript->language->c_str()), 0) << *transcript->language;
  EXPECT_EQ(*transcript->language, whisper_lang_str(whisper_full_lang_id(s_context)));
}

TEST_F(WhisperRunTest, AGivenLanguageIsCarried) {
  ASSERT_NE(s_context, nullptr);
  for (const char *code : {"de"}) {
    WhisperOptions options;
    options.language = code;
    const Result<Transcript> transcript = runWhisper(s_context, options, engineAudio());
    ASSERT_TRUE(transcript.has_value()) << transcript.error().toStdString();
    EXPECT_EQ(transcript->language, std::optional<std::string>(code));
  }
}

TEST_F(WhisperRunTest, SegmentTextsAreJoinedUntrimmed) {
  ASSERT_NE(s_context, nullptr);
  WhisperOptions options;
  options.language = "en";
  options.initialPrompt = "Orvanta";
  const Result<Transcript> transcript = runWhisper(s_context, options, engineAudio());
  ASSERT_TRUE(transcript.has_value()) << transcript.error().toStdString();
  // Every token of the tiny model starts with a blank, so untrimmed segments start with one.
  ASSERT_GT(whisper_full_n_segments(s_context), 0);
  EXPECT_EQ(transcript->text, joinedWhisperSegments(s_context));
  ASSERT_FALSE(transcript->text.empty());
  EXPECT_EQ(transcript->text.front(), ' ');
}

TEST(ParakeetRunTest, GivesTextAndNeverALanguage) {
  const std::unique_ptr<ParakeetModel> model = loadParakeetModel(enginePath("tiny-parakeet.bin"), false);
  ASSERT_NE(model, nullptr);
  const std::vector<float> audio = engineAudio();
  const Result<Transcript> first = runParakeet(*model, audio);
  ASSERT_TRUE(first.has_value()) << first.error().toStdString();
  EXPECT_FALSE(first->language.has_value());
  std::string joined;
  for (int i = 0; i < parakeet_full_n_segments_from_state(model->state.get()); ++i)
    joined += parakeet_full_get_segment_text_from_state(model->state.get(), i);
  EXPECT_EQ(first->text, joined);
  // Each run starts from a fresh decoder state: the same audio gives the same text again.
  const Result<Transcript> second = runParakeet(*model, audio);
  ASSERT_TRUE(second.has_value());
  EXPECT_EQ(second->text, first->text);
}

} // namespace
} // namespace inference
