// A dictation's audio is resampled from the microphone's rate to 16 kHz when the recording stops,
// before it goes to the transcriber, so the conversion is time the user waits for the text. One
// minute captured at 48 kHz (speech-like: two tones and a little noise) to 16 kHz should take at
// most 150 ms.
#include "server/dictation/audio_resample.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

namespace {

std::vector<float> minuteAt48k() {
  constexpr int kRate = 48000;
  std::vector<float> samples(std::size_t(kRate) * 60);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> noise(-0.01f, 0.01f);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = double(i) / kRate;
    samples[i] = float(0.4 * std::sin(2 * std::numbers::pi * 220 * t) + 0.2 * std::sin(2 * std::numbers::pi * 1800 * t)) +
                 noise(random);
  }
  return samples;
}

void BM_ResampleMinute48kTo16k(benchmark::State &state) {
  const std::vector<float> input = minuteAt48k();
  for (auto _ : state) {
    std::vector<float> output = Audio::resampleAudio(input, 48000, 16000);
    benchmark::DoNotOptimize(output.data());
  }
  state.SetItemsProcessed(state.iterations() * std::int64_t(input.size()));
}
BENCHMARK(BM_ResampleMinute48kTo16k)->Unit(benchmark::kMillisecond);

// A 44.1 kHz microphone: a ratio that is no whole number, so every phase of the table is used.
void BM_ResampleMinute44k1To16k(benchmark::State &state) {
  const std::vector<float> input = minuteAt48k();
  for (auto _ : state) {
    std::vector<float> output = Audio::resampleAudio(input, 44100, 16000);
    benchmark::DoNotOptimize(output.data());
  }
}
BENCHMARK(BM_ResampleMinute44k1To16k)->Unit(benchmark::kMillisecond);

} // namespace
