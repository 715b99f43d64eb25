// The resampler and the level meter, on samples made here.
#include "server/dictation/audio_recorder.h"
#include "server/dictation/audio_resample.h"

#include <QtEndian>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <span>
#include <vector>

namespace {

std::vector<float> sineOf(double frequency, double amplitude, int rate, std::size_t count) {
  std::vector<float> samples(count);
  for (std::size_t i = 0; i < count; ++i)
    samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / rate));
  return samples;
}

// The root mean square of the samples away from both ends, where the filter lacks neighbours.
double innerRms(std::span<const float> samples, std::size_t margin) {
  double squares = 0;
  for (std::size_t i = margin; i + margin < samples.size(); ++i)
    squares += double(samples[i]) * samples[i];
  return std::sqrt(squares / double(samples.size() - 2 * margin));
}

std::size_t innerZeroCrossings(std::span<const float> samples, std::size_t margin) {
  std::size_t crossings = 0;
  for (std::size_t i = margin + 1; i + margin < samples.size(); ++i)
    crossings += (samples[i - 1] < 0) != (samples[i] < 0);
  return crossings;
}

TEST(AudioResample, EqualRatesAndEmptyInputAreCopied) {
  const std::vector<float> samples = {0.1f, -0.2f, 0.3f};
  EXPECT_EQ(Audio::resampleAudio(samples, 16000, 16000), samples);
  EXPECT_TRUE(Audio::resampleAudio({}, 48000, 16000).empty());
}

// A tone below the new Nyquist frequency keeps its pitch and its level; one above it is filtered
// out instead of folding back into the speech band.
TEST(AudioResample, TonesKeepFrequencyAndLevelAndNothingAboveTheNewNyquistFoldsBack) {
  const struct {
    const char *name;
    int from;
    int to;
    double frequency;
    double expectedRms; // relative to the input's
  } rows[] = {
      {"440 Hz, 48 kHz to 16 kHz", 48000, 16000, 440, 1},
      {"3 kHz, 44.1 kHz to 16 kHz", 44100, 16000, 3000, 1},
      {"440 Hz, 8 kHz to 16 kHz", 8000, 16000, 440, 1},
      {"12 kHz, 48 kHz to 16 kHz", 48000, 16000, 12000, 0},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    const std::size_t count = std::size_t(row.from) * 2;
    const std::vector<float> input = sineOf(row.frequency, 0.5, row.from, count);
    const std::vector<float> output = Audio::resampleAudio(input, row.from, row.to);
    EXPECT_EQ(output.size(), std::size_t(double(count) * row.to / row.from));
    const double inputRms = 0.5 / std::numbers::sqrt2;
    const std::size_t margin = 100;
    if (row.expectedRms == 0) {
      EXPECT_LT(innerRms(output, margin), 0.01 * inputRms);
      continue;
    }
    EXPECT_NEAR(innerRms(output, margin) / inputRms, 1.0, 0.01);
    const double seconds = double(output.size() - 2 * margin) / row.to;
    EXPECT_NEAR(double(innerZeroCrossings(output, margin)), 2 * row.frequency * seconds, 2);
  }
}

TEST(AudioResample, OutputLengthIsTheInputLengthOverTheRatioTruncated) {
  const std::vector<float> input(44101, 0.25f);
  const std::vector<float> output = Audio::resampleAudio(input, 44100, 16000);
  EXPECT_EQ(output.size(), 16000u);
  // Every phase has unit gain: a steady level passes unchanged wherever the filter is whole.
  for (std::size_t i = 20; i + 20 < output.size(); ++i)
    ASSERT_NEAR(output[i], 0.25f, 1e-5) << i;
}

// One block of a square wave: its level is the same in every part of it.
std::vector<float> squareBlock(double db, double seconds, int rate = 48000) {
  const float amplitude = float(std::pow(10.0, db / 20));
  std::vector<float> samples(std::size_t(seconds * rate));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = (i / 24) % 2 ? -amplitude : amplitude;
  return samples;
}

TEST(AudioLevelMeter, ShowsTheInputOnThirtyDecibelsBelowAFallingPeak) {
  const struct {
    const char *name;
    std::vector<std::pair<double, double>> blocks; // dB, seconds
    float level;
    double peak;
  } rows[] = {
      {"silence", {{-400, 0.5}}, 0.0f, -30},
      {"a steady tone sets the peak", {{-6, 0.1}, {-6, 0.1}, {-6, 0.3}}, 1.0f, -6},
      {"after one second the peak is 6 dB lower", {{-6, 0.5}, {-18, 0.25}, {-18, 0.75}}, 0.8f, -12},
      {"the peak comes back at once", {{-6, 0.5}, {-18, 1}, {-3, 0.1}}, 1.0f, -3},
      {"never below -30 dB", {{-6, 0.5}, {-36, 2}, {-36, 3}}, 0.8f, -30},
      {"quiet input from the start", {{-36, 0.2}}, 0.8f, -30},
      {"far below the scale", {{-6, 0.2}, {-60, 0.1}}, 0.0f, -6.6},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Audio::LevelMeter meter;
    for (const auto &[db, seconds] : row.blocks)
      meter.add(db < -300 ? std::vector<float>(std::size_t(seconds * 48000), 0.0f) : squareBlock(db, seconds), 1, 48000);
    EXPECT_NEAR(meter.level(), row.level, 1e-4);
    EXPECT_NEAR(meter.peakDb(), row.peak, 1e-3);
  }
  Audio::LevelMeter meter;
  meter.add({}, 1, 48000);
  EXPECT_EQ(meter.level(), 0.0f);
  EXPECT_EQ(meter.peakDb(), -30);
}

} // namespace

namespace {

// The audio source hands over whatever bytes it has; a sample cut by a read is completed by the
// next read, so every later sample still reads right.
TEST(AudioSampleBytes, SamplesCutBetweenReadsAreJoined) {
  const std::vector<float> sent = {0.5f, -0.25f, 1.0f, -1.0f, 0.125f, 0.75f};
  const QByteArray bytes(reinterpret_cast<const char *>(sent.data()), qsizetype(sent.size() * sizeof(float)));
  const struct {
    const char *name;
    std::vector<qsizetype> cuts; // where each read ends
  } rows[] = {
      {"whole samples", {8, 24}},
      {"inside a sample", {3, 10, 24}},
      {"reads smaller than a sample", {1, 2, 3, 5, 6, 7, 9, 24}},
      {"one byte at a time", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24}},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    QByteArray carry;
    std::vector<float> received;
    std::size_t added = 0;
    qsizetype from = 0;
    for (const qsizetype to : row.cuts) {
      added += Audio::appendFloatSamples(carry, QByteArrayView(bytes).sliced(from, to - from), received);
      from = to;
    }
    EXPECT_EQ(received, sent);
    EXPECT_EQ(added, sent.size());
    EXPECT_TRUE(carry.isEmpty());
  }
}

TEST(AudioRecording, SixteenBitSamplesAreClampedScaledBy32767AndTruncated) {
  const Audio::Recording recording{.samples = {1.5f, -2.0f, 1.0f, -1.0f, 0.5f, -0.5f, 0.0f, 1.0f / 32767 * 0.99f}};
  EXPECT_EQ(recording.toPcm16(), (std::vector<std::int16_t>{32767, -32767, 32767, -32767, 16383, -16383, 0, 0}));
  const QByteArray wav = recording.toWav();
  ASSERT_EQ(wav.size(), 44 + 16);
  EXPECT_EQ(wav.mid(44, 4), QByteArray("\xff\x7f\x01\x80", 4));

  const QByteArray empty = Audio::Recording{}.toWav();
  ASSERT_EQ(empty.size(), 44);
  EXPECT_EQ(empty.mid(36, 8), QByteArray("data\0\0\0\0", 8));
  EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 4), 36u);
  EXPECT_EQ(qFromLittleEndian<quint32>(empty.constData() + 24), 16000u);
}

} // namespace
