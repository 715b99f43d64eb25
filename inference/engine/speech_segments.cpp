// Segmentation with hysteresis. Speech starts at a window of `threshold` or more; a silence starts
// only at a window below `negThreshold` and ends a segment once it has lasted the minimum silence
// while no window reached `threshold` again, so values in between neither start nor break a
// silence. Segments shorter than the minimum speech are dropped; the rest are padded on both
// sides, and padded ranges that touch or overlap are merged, keeping the silence between them.
#include "inference/engine/speech_segments.h"

#include <algorithm>
#include <optional>

namespace inference {
namespace {

struct WindowRange {
  std::uint64_t start = 0; // inclusive
  std::uint64_t end = 0;   // exclusive
};

std::uint64_t windowsFor(std::int32_t ms) {
  // Integer arithmetic on purpose: 300 ms -> 9, 150 ms -> 4, 250 ms -> 7 windows.
  return static_cast<std::uint64_t>(std::max<std::int64_t>(0, ms)) * kSampleRate /
         (static_cast<std::int64_t>(kVadWindowSamples) * 1000);
}

} // namespace

std::vector<float> extractSpeech(std::span<const float> samples, std::span<const float> probabilities,
                                 const SpeechSegmentParams &params) {
  const std::uint64_t minSilence = windowsFor(params.minSilenceMs);
  const std::uint64_t minSpeech = windowsFor(params.minSpeechMs);
  const std::uint64_t pad = windowsFor(params.speechPadMs);
  const std::uint64_t count = probabilities.size();

  std::vector<WindowRange> segments;
  segments.reserve(32);
  std::optional<std::uint64_t> speechStart;
  std::optional<std::uint64_t> silenceStart;
  auto close = [&](std::uint64_t end) {
    if (end - *speechStart >= minSpeech)
      segments.push_back({*speechStart, end});
    speechStart.reset();
    silenceStart.reset();
  };

  for (std::uint64_t i = 0; i < count; ++i) {
    const float p = probabilities[i];
    if (!speechStart) {
      if (p >= params.threshold)
        speechStart = i;
    } else if (p >= params.threshold) {
      silenceStart.reset();
    } else if (silenceStart) {
      if (i - *silenceStart >= minSilence)
        close(*silenceStart);
    } else if (p < params.negThreshold) {
      silenceStart = i;
    }
  }
  if (speechStart)
    close(silenceStart.value_or(count));

  std::vector<WindowRange> merged;
  merged.reserve(segments.size());
  for (const WindowRange &segment : segments) {
    const std::uint64_t start = segment.start > pad ? segment.start - pad : 0;
    const std::uint64_t end = std::min(segment.end + pad, count);
    if (merged.empty() || start > merged.back().end)
      merged.push_back({start, end});
    else
      merged.back().end = end;
  }

  // A segment that reaches the last whole window runs to the end of the audio, tail included.
  auto sampleEnd = [&](const WindowRange &range) {
    return range.end == count ? samples.size()
                              : std::min<std::size_t>(range.end * kVadWindowSamples, samples.size());
  };
  std::size_t total = 0;
  for (const WindowRange &range : merged)
    total += sampleEnd(range) - std::min<std::size_t>(range.start * kVadWindowSamples, sampleEnd(range));
  std::vector<float> speech;
  speech.reserve(total);
  for (const WindowRange &range : merged) {
    const std::size_t end = sampleEnd(range);
    const std::size_t begin = std::min<std::size_t>(range.start * kVadWindowSamples, end);
    speech.insert(speech.end(), samples.begin() + begin, samples.begin() + end);
  }
  return speech;
}

} // namespace inference
