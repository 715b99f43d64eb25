// Local transcription is time the user waits after speaking. Ten seconds of speech should be
// transcribed by Whisper Small in at most 5 s on 4 threads. Real models are large and are not part
// of the tree: ORVANTA_BENCH_WHISPER_MODEL and ORVANTA_BENCH_PARAKEET_MODEL name the files (a model
// downloaded in the settings lies in <data>/models); without them those runs are skipped. The voice
// detection, which runs before every transcription, needs nothing: its model is compiled in.
#include "inference/engine/speech_engines.h"
#include "inference/engine/speech_segments.h"
#include "inference/engine/voice_activity.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The spoken clip of the engine tests (16 kHz mono PCM16 WAV), its first ten seconds.
std::vector<float> tenSecondsOfSpeech() {
  std::ifstream in(ORVANTA_BENCH_SPEECH_CLIP, std::ios::binary);
  const std::vector<char> bytes(std::istreambuf_iterator<char>(in), {});
  std::vector<float> samples;
  for (std::size_t at = 12; at + 8 <= bytes.size();) {
    std::uint32_t size = 0;
    std::memcpy(&size, bytes.data() + at + 4, 4);
    if (std::memcmp(bytes.data() + at, "data", 4) == 0) {
      for (std::size_t i = 0; i < size / 2 && samples.size() < 10 * 16000; ++i) {
        std::int16_t value = 0;
        std::memcpy(&value, bytes.data() + at + 8 + 2 * i, 2);
        samples.push_back(static_cast<float>(value) / 32768.0f);
      }
      break;
    }
    at += 8 + size;
  }
  return samples;
}

std::string modelFromEnvironment(const char *name) {
  const char *value = std::getenv(name);
  return value ? value : "";
}

void BM_VoiceActivityTenSeconds(benchmark::State &state) {
  const std::vector<float> audio = tenSecondsOfSpeech();
  inference::VadContext context = inference::loadVadModelFromMemory();
  if (!context || audio.empty()) {
    state.SkipWithError("the voice-activity model or the clip did not load");
    return;
  }
  std::size_t kept = 0;
  for (auto _ : state) {
    const std::vector<float> probabilities = inference::computeSpeechProbabilities(context.get(), audio);
    kept = inference::extractSpeech(audio, probabilities, inference::SpeechSegmentParams{}).size();
    benchmark::DoNotOptimize(kept);
  }
  state.counters["speech_s"] = double(kept) / 16000.0;
}
BENCHMARK(BM_VoiceActivityTenSeconds)->Unit(benchmark::kMillisecond);

void BM_WhisperTenSeconds(benchmark::State &state) {
  const std::string path = modelFromEnvironment("ORVANTA_BENCH_WHISPER_MODEL");
  if (path.empty()) {
    state.SkipWithMessage("ORVANTA_BENCH_WHISPER_MODEL is not set: no Whisper model to run");
    return;
  }
  inference::WhisperContext context = inference::loadWhisperModel(path, true);
  if (!context) {
    state.SkipWithError("the Whisper model did not load");
    return;
  }
  const std::vector<float> audio = tenSecondsOfSpeech();
  inference::WhisperOptions options;
  options.language = "en";
  std::string text;
  for (auto _ : state) {
    const Result<inference::Transcript> transcript = inference::runWhisper(context.get(), options, audio);
    if (!transcript) {
      state.SkipWithError("the run failed");
      return;
    }
    text = transcript->text;
  }
  state.SetLabel(text.substr(0, 80));
}
BENCHMARK(BM_WhisperTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ParakeetTenSeconds(benchmark::State &state) {
  const std::string path = modelFromEnvironment("ORVANTA_BENCH_PARAKEET_MODEL");
  if (path.empty()) {
    state.SkipWithMessage("ORVANTA_BENCH_PARAKEET_MODEL is not set: no Parakeet model to run");
    return;
  }
  std::unique_ptr<inference::ParakeetModel> model = inference::loadParakeetModel(path, true);
  if (!model) {
    state.SkipWithError("the Parakeet model did not load");
    return;
  }
  const std::vector<float> audio = tenSecondsOfSpeech();
  std::string text;
  for (auto _ : state) {
    const Result<inference::Transcript> transcript = inference::runParakeet(*model, audio);
    if (!transcript) {
      state.SkipWithError("the run failed");
      return;
    }
    text = transcript->text;
  }
  state.SetLabel(text.substr(0, 80));
}
BENCHMARK(BM_ParakeetTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
