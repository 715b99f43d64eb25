// Turning per-window speech probabilities into the speech-only samples an engine transcribes.
// A window is 512 samples (32 ms at 16 kHz); probability i belongs to samples [512·i, 512·(i+1)).
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace inference {

inline constexpr std::size_t kVadWindowSamples = 512;
inline constexpr std::int64_t kSampleRate = 16000;

struct SpeechSegmentParams {
  float threshold = 0.5f;     // a window at or above it is speech
  float negThreshold = 0.35f; // a window below it starts a silence
  std::int32_t minSilenceMs = 300;
  std::int32_t minSpeechMs = 150;
  std::int32_t speechPadMs = 250;
};

// The samples of the speech segments, padded and joined directly; empty when there is no speech.
// Speech that reaches the last whole window keeps the samples after it as well.
std::vector<float> extractSpeech(std::span<const float> samples, std::span<const float> probabilities,
                                 const SpeechSegmentParams &params);

} // namespace inference
