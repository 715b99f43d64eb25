// The compiled-in Silero model through whisper.cpp's detector, against the probabilities that
// onnxruntime computed from the original ONNX model for the same spoken clip.
#include "inference/engine/speech_segments.h"
#include "inference/engine/voice_activity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace inference {
namespace {

const std::filesystem::path kVadData = ORVANTA_ENGINE_TEST_DATA;

// A file that cannot be opened reads as an empty vector rather than an error, so a missing clip or
// reference shows up in the size checks of the test that uses it.
std::vector<char> vadReadBytes(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>(std::istreambuf_iterator<char>(in), {});
}

// The clip is plain PCM WAV, 16 kHz mono 16-bit; the samples follow the "data" chunk's header.
std::vector<float> vadReadClip() {
  const std::vector<char> bytes = vadReadBytes(kVadData / "speech-clip.wav");
  // The chunks start after the 12 bytes of the RIFF header: its tag, the file size and "WAVE".
  std::size_t at = 12;
  while (at + 8 <= bytes.size()) {
    std::uint32_t size = 0;
    // A chunk is a 4-byte tag, a 4-byte little-endian size, then its data. Copying the bytes
    // avoids an unaligned read, and the value is right only on a little-endian host.
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      std::vector<float> samples(size / 2);
      for (std::size_t i = 0; i < samples.size(); ++i) {
        std::int16_t value = 0;
        std::memcpy(&value, bytes.data() + at + 8 + 2 * i, 2);
        // Full scale maps to [-1, 1): -32768 gives -1.0 and 16384 gives 0.5.
        samples[i] = static_cast<float>(value) / 32768.0f;
      }
      return samples;
    }
    // Skips a chunk of another kind with its header: a 16-byte "fmt " chunk at 12 moves on to 36.
    at += 8 + size;
  }
  return {};
}

// One detector context serves the whole suite, loaded before its first test. The static holds a
// raw pointer, so teardown wraps it in a VadContext again to free it. A failed load leaves null,
// which is why tests that run the model assert on the context first.
class VoiceActivityTest : public testing::Test {
protected:
  static void SetUpTestSuite() { s_context = loadVadModelFromMemory().release(); }
  static void TearDownTestSuite() {
    VadContext(s_context).reset();
    s_context = nullptr;
  }
  static whisper_vad_context *s_context;
};

whisper_vad_context *VoiceActivityTest::s_context = nullptr;

TEST_F(VoiceActivityTest, CompiledInModelIsSileroForSixteenKilohertz) {
  const std::span<const unsigned char> model = sileroVadModel();
  ASSERT_EQ(model.size(), 885098u);
  // The magic is the 32-bit number for "ggml" stored little-endian, so its bytes read backwards.
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(model.data()), 4), "lmgg");
  EXPECT_EQ(std::string(reinterpret_cast<const char *>(model.data()) + 8, 10), "silero-16k");
  EXPECT_NE(s_context, nullptr);
}

TEST_F(VoiceActivityTest, ProbabilitiesMatchTheOnnxReferenceOverASpokenClip) {
  ASSERT_NE(s_context, nullptr);
  const std::vector<float> clip = vadReadClip();
  const std::vector<char> referenceBytes = vadReadBytes(kVadData / "speech-clip.probs");
  // The reference is bare floats without a header, one per whole window.
  std::vector<float> reference(referenceBytes.size() / sizeof(float));
  std::memcpy(reference.data(), referenceBytes.data(), reference.size() * sizeof(float));
  ASSERT_EQ(reference.size(), clip.size() / kVadWindowSamples);
  // With a tail, the size check below also proves that a partial window gets no probability; at an
  // exact multiple of 512, rounding up would pass too.
  ASSERT_NE(clip.size() % kVadWindowSamples, 0u) << "the clip should have a tail after its last window";

  const std::vector<float> probabilities = computeSpeechProbabilities(s_context, clip);

  // Fatal on purpose, since the loop indexes both vectors by the same count.
  ASSERT_EQ(probabilities.size(), reference.size());
  float worst = 0.f;
  for (std::size_t i = 0; i < probabilities.size(); ++i) {
    EXPECT_NEAR(probabilities[i], reference[i], 0.02f) << "window " << i;
    worst = std::max(worst, std::abs(probabilities[i] - reference[i]));
  }
  RecordProperty("worst_difference", std::to_string(worst));
  // The clip has speech and the silences around and between it.
  const std::vector<float> speech = extractSpeech(clip, probabilities, SpeechSegmentParams{});
  EXPECT_GT(speech.size(), clip.size() / 2);
  EXPECT_LT(speech.size(), clip.size());
}

// Both runs share one context, so state left over from the first would change the second. The
// comparison is exact, with no tolerance.
TEST_F(VoiceActivityTest, RepeatedDetectionStartsFromAResetState) {
  ASSERT_NE(s_context, nullptr);
  const std::vector<float> clip = vadReadClip();
  const std::vector<float> first = computeSpeechProbabilities(s_context, clip);
  const std::vector<float> second = computeSpeechProbabilities(s_context, clip);
  EXPECT_EQ(first, second);
}

TEST_F(VoiceActivityTest, ThreeSecondsOfZerosHaveNoSpeech) {
  ASSERT_NE(s_context, nullptr);
  const std::vector<float> zeros(3 * kSampleRate, 0.f);
  const std::vector<float> probabilities = computeSpeechProbabilities(s_context, zeros);
  // 48000 samples hold 93 whole windows; the last 384 samples get no probability.
  ASSERT_EQ(probabilities.size(), zeros.size() / kVadWindowSamples);
  EXPECT_TRUE(extractSpeech(zeros, probabilities, SpeechSegmentParams{}).empty());
}

TEST_F(VoiceActivityTest, FewerThanAWindowGiveNoProbabilities) {
  ASSERT_NE(s_context, nullptr);
  EXPECT_TRUE(computeSpeechProbabilities(s_context, std::vector<float>(511, 0.3f)).empty());
  EXPECT_EQ(computeSpeechProbabilities(s_context, std::vector<float>(512, 0.f)).size(), 1u);
}

TEST_F(VoiceActivityTest, FailingDetectionKeepsTheWholeAudio) {
  // Without a detector to run, every window counts as speech: nothing is lost, the tail included.
  std::vector<float> audio(20 * kVadWindowSamples + 100);
  for (std::size_t i = 0; i < audio.size(); ++i)
    audio[i] = std::sin(static_cast<float>(i) * 0.01f);
  const std::vector<float> probabilities = computeSpeechProbabilities(nullptr, audio);
  EXPECT_EQ(probabilities, std::vector<float>(20, 1.0f));
  // All 20 windows form one segment, and padding is clamped to 0 and 20. Its end equals the window
  // count, so the copy runs to sample 10340 instead of stopping at 10240.
  EXPECT_EQ(extractSpeech(audio, probabilities, SpeechSegmentParams{}), audio);
}

TEST(VoiceActivityLoadTest, BytesThatAreNoModelGiveNoContextAndSaySo) {
  const std::vector<unsigned char> cases[] = {
      {},
      std::vector<unsigned char>(1000, 0x5a),
  };
  for (const auto &bytes : cases) {
    testing::internal::CaptureStderr();
    VadContext context = loadVadModelFromBytes(bytes);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(context, nullptr) << bytes.size() << " bytes";
    EXPECT_NE(err.find("Failed to load the voice activity detection model\n"), std::string::npos) << err;
  }
}

} // namespace
} // namespace inference
