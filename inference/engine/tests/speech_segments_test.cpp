// extractSpeech over synthetic probabilities. Each sample holds its own index, so the output shows
// exactly which sample ranges were kept and in which order.
#include "inference/engine/speech_segments.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace inference {
namespace {

constexpr std::size_t W = kVadWindowSamples;

struct Run {
  float probability;
  std::size_t windows;
};

struct SegmentCase {
  std::string name;
  std::vector<Run> runs;
  std::size_t tail; // samples after the last whole window
  // Kept sample ranges [begin, end) in output order; SIZE_MAX as end: to the end of the audio.
  std::vector<std::pair<std::size_t, std::size_t>> kept;
};

constexpr std::size_t kToEnd = SIZE_MAX;

std::vector<float> segmentProbabilities(const std::vector<Run> &runs) {
  std::vector<float> probabilities;
  for (const Run &run : runs)
    probabilities.insert(probabilities.end(), run.windows, run.probability);
  return probabilities;
}

std::vector<float> indexedSamples(std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = static_cast<float>(i);
  return samples;
}

std::vector<float> keptSamples(const std::vector<std::pair<std::size_t, std::size_t>> &ranges, std::size_t total) {
  std::vector<float> out;
  for (auto [begin, end] : ranges)
    for (std::size_t i = begin; i < (end == kToEnd ? total : end); ++i)
      out.push_back(static_cast<float>(i));
  return out;
}

class SpeechSegmentsTest : public testing::TestWithParam<SegmentCase> {};

TEST_P(SpeechSegmentsTest, KeepsTheSpeechRanges) {
  const SegmentCase &c = GetParam();
  const std::vector<float> probabilities = segmentProbabilities(c.runs);
  const std::size_t total = probabilities.size() * W + c.tail;
  const std::vector<float> samples = indexedSamples(total);

  const std::vector<float> speech = extractSpeech(samples, probabilities, SpeechSegmentParams{});

  const std::vector<float> expected = keptSamples(c.kept, total);
  ASSERT_EQ(speech.size(), expected.size());
  EXPECT_EQ(speech, expected);
}

// Windows: minimum silence 9, minimum speech 4, padding 7.
INSTANTIATE_TEST_SUITE_P(
    Cases, SpeechSegmentsTest,
    testing::Values(
        SegmentCase{"NoWholeWindow", {}, 511, {}},
        SegmentCase{"NoSamples", {}, 0, {}},
        SegmentCase{"AllQuiet", {{0.1f, 40}}, 100, {}},
        SegmentCase{"ThreeWindowRunDropped", {{0.f, 20}, {0.9f, 3}, {0.f, 20}}, 0, {}},
        SegmentCase{"ThreeWindowRunAtTheEndDropped", {{0.f, 20}, {0.9f, 3}}, 200, {}},
        SegmentCase{"FourWindowRunKeptWithPads", {{0.f, 20}, {0.9f, 4}, {0.f, 20}}, 0, {{13 * W, 31 * W}}},
        SegmentCase{"ThresholdItselfIsSpeech", {{0.f, 20}, {0.5f, 4}, {0.f, 20}}, 0, {{13 * W, 31 * W}}},
        // Nine quiet windows do not close the segment, so the short run after them belongs to it.
        SegmentCase{"NineQuietWindowsKeepOneSegment",
                    {{0.f, 20}, {0.9f, 5}, {0.f, 9}, {0.9f, 3}, {0.f, 20}}, 0, {{13 * W, 44 * W}}},
        // Ten close it at the first quiet window; the short run after them is a segment of its own
        // and too short to keep.
        SegmentCase{"TenQuietWindowsSplit",
                    {{0.f, 20}, {0.9f, 5}, {0.f, 10}, {0.9f, 3}, {0.f, 20}}, 0, {{13 * W, 32 * W}}},
        SegmentCase{"GapOfTenMergedByPadding",
                    {{0.f, 20}, {0.9f, 5}, {0.f, 10}, {0.9f, 5}, {0.f, 20}}, 0, {{13 * W, 47 * W}}},
        SegmentCase{"GapOfFourteenMergedByPadding",
                    {{0.f, 20}, {0.9f, 5}, {0.f, 14}, {0.9f, 5}, {0.f, 20}}, 0, {{13 * W, 51 * W}}},
        SegmentCase{"GapOfFifteenJoinedDirectly",
                    {{0.f, 20}, {0.9f, 5}, {0.f, 15}, {0.9f, 5}, {0.f, 20}},
                    0,
                    {{13 * W, 32 * W}, {33 * W, 52 * W}}},
        // Between the two thresholds nothing starts a silence: the segment stays open to the end,
        // and reaching the end keeps the tail.
        SegmentCase{"BetweenThresholdsKeepsTheSegmentOpen",
                    {{0.f, 10}, {0.9f, 5}, {0.35f, 15}, {0.49f, 15}}, 300, {{3 * W, kToEnd}}},
        // A silence begun below 0.35 is not broken by values between the thresholds.
        SegmentCase{"BetweenThresholdsDoesNotBreakASilence",
                    {{0.f, 20}, {0.9f, 5}, {0.1f, 1}, {0.45f, 9}, {0.9f, 3}, {0.f, 20}}, 0, {{13 * W, 32 * W}}},
        SegmentCase{"SpeechInTheFirstWindowsPaddedToZero", {{0.f, 3}, {0.9f, 5}, {0.f, 20}}, 0, {{0, 15 * W}}},
        SegmentCase{"SpeechFromTheFirstWindow", {{0.9f, 5}, {0.f, 20}}, 0, {{0, 12 * W}}},
        SegmentCase{"SpeechInTheLastWindowKeepsTheTail", {{0.f, 20}, {0.9f, 5}}, 300, {{13 * W, kToEnd}}},
        // Padding that reaches the last window counts as reaching the end too.
        SegmentCase{"PaddingToTheLastWindowKeepsTheTail", {{0.f, 20}, {0.9f, 5}, {0.f, 3}}, 300, {{13 * W, kToEnd}}},
        SegmentCase{"PaddingShortOfTheEndDropsTheTail", {{0.f, 20}, {0.9f, 5}, {0.f, 8}}, 300, {{13 * W, 32 * W}}}),
    [](const testing::TestParamInfo<SegmentCase> &info) { return info.param.name; });

} // namespace
} // namespace inference
