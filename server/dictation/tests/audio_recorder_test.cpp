// The recorder over a PulseAudio daemon of the test's own, whose default microphone plays what the
// test feeds it: float mono at 48000 Hz.
#include "server/dictation/audio_recorder.h"

#include "tests/support/log_capture.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

namespace {

constexpr int kMicrophoneRate = 48000;

class AudioRecorderTest : public ::testing::Test {
protected:
  // One daemon for all: Qt Multimedia meets its sound server once per process.
  static void SetUpTestSuite() {
    s_server = std::make_unique<testsupport::PulseAudioServer>(kMicrophoneRate);
    if (s_server->started())
      s_server->useInThisProcess();
  }
  static void TearDownTestSuite() { s_server.reset(); }

  void SetUp() override { ASSERT_TRUE(s_server->started()) << s_server->error().toStdString(); }

  // Feeds the samples once the input is open and waits until the recorder has them all.
  static void play(Audio::Recorder &recorder, std::vector<float> samples) {
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.inputOpen(); }, std::chrono::seconds(30)));
    const std::size_t expected = recorder.capturedSampleCount() + samples.size();
    s_server->feed(std::move(samples));
    ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.capturedSampleCount() >= expected; },
                                       std::chrono::seconds(30)))
        << recorder.capturedSampleCount() << " of " << expected;
    EXPECT_EQ(recorder.capturedSampleCount(), expected);
  }

  static inline std::unique_ptr<testsupport::PulseAudioServer> s_server;
};

std::vector<float> tone(double frequency, double amplitude, double seconds) {
  std::vector<float> samples(std::size_t(seconds * kMicrophoneRate));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(amplitude * std::sin(2 * std::numbers::pi * frequency * double(i) / kMicrophoneRate));
  return samples;
}

// A square wave: the same level in every block the recorder reads, however the audio is cut.
std::vector<float> square(double db, double seconds) {
  const float amplitude = db < -300 ? 0.0f : float(std::pow(10.0, db / 20));
  std::vector<float> samples(std::size_t(seconds * kMicrophoneRate));
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = (i / 24) % 2 ? -amplitude : amplitude;
  return samples;
}

TEST_F(AudioRecorderTest, RecordsAtTheMicrophonesRateAndHandsOverSixteenKilohertz) {
  Audio::Recorder recorder;
  QSignalSpy state(&recorder, &Audio::Recorder::stateChanged);
  const testsupport::LogCapture log;
  QSignalSpy opened(&recorder, &Audio::Recorder::inputOpened);
  ASSERT_TRUE(recorder.start());
  EXPECT_TRUE(recorder.isRecording());
  EXPECT_EQ(state.count(), 1);
  EXPECT_FALSE(recorder.start()) << "already recording";
  ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.inputOpen(); }, std::chrono::seconds(30)));
  EXPECT_EQ(opened.count(), 1);
  std::vector<std::string> info = log.texts(QtInfoMsg);
  std::erase_if(info, [](const std::string &line) { return !line.starts_with("Recorder:"); });
  ASSERT_EQ(info.size(), 1u);
  EXPECT_TRUE(info[0].starts_with("Recorder: capturing from ")) << info[0];
  EXPECT_TRUE(info[0].ends_with(" at 48000 Hz")) << info[0];

  play(recorder, tone(440, 0.5, 1.5));
  recorder.stop();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(state.count(), 2);
  EXPECT_EQ(recorder.elapsedMs(), 0);

  const Audio::Recording recording = recorder.takeRecording();
  EXPECT_EQ(recording.sampleRate, 16000u);
  EXPECT_EQ(recording.channels, 1u);
  ASSERT_EQ(recording.samples.size(), 72000u / 3 + 4800);
  EXPECT_TRUE(std::all_of(recording.samples.end() - 4800, recording.samples.end(), [](float s) { return s == 0; }));

  // The tone away from its two ends: 440 Hz and 0.5 / sqrt(2) RMS, each within 1 %.
  const std::span<const float> inner = std::span(recording.samples).subspan(400, 24000 - 800);
  double squares = 0;
  std::size_t crossings = 0;
  for (std::size_t i = 0; i < inner.size(); ++i) {
    squares += double(inner[i]) * inner[i];
    if (i > 0)
      crossings += (inner[i - 1] < 0) != (inner[i] < 0);
  }
  const double seconds = double(inner.size()) / 16000;
  EXPECT_NEAR(double(crossings) / (2 * seconds), 440, 4.4);
  EXPECT_NEAR(std::sqrt(squares / double(inner.size())), 0.5 / std::numbers::sqrt2, 0.005 / std::numbers::sqrt2);

  EXPECT_TRUE(recorder.takeRecording().samples.empty()) << "the buffer was handed over";
}

// Where the level stands once all of the input is read; a block that holds the end of one part and
// the start of the next moves the peak a little, hence the tolerance.
TEST_F(AudioRecorderTest, TheLevelFollowsTheInputBelowAFallingPeak) {
  const struct {
    const char *name;
    std::vector<std::pair<double, double>> parts; // dB, seconds
    float level;
  } rows[] = {
      {"silence", {{-400, 0.5}}, 0.0f},
      {"a steady tone at the peak", {{-6, 1}}, 1.0f},
      {"the peak falls 6 dB per second", {{-6, 0.5}, {-18, 1}}, 0.8f},
      {"never below -30 dB", {{-6, 0.5}, {-36, 5}}, 0.8f},
  };
  for (const auto &row : rows) {
    SCOPED_TRACE(row.name);
    Audio::Recorder recorder;
    QSignalSpy levels(&recorder, &Audio::Recorder::levelChanged);
    ASSERT_TRUE(recorder.start());
    EXPECT_EQ(recorder.level(), 0.0f);
    for (const auto &[db, seconds] : row.parts)
      play(recorder, square(db, seconds));
    EXPECT_NEAR(recorder.level(), row.level, 0.03);
    EXPECT_GT(levels.count(), 0);
    recorder.stop();
  }
}

TEST_F(AudioRecorderTest, ResetDropsTheSamplesWithoutASignalAndAnEmptyCaptureGivesAnEmptyRecording) {
  Audio::Recorder recorder;
  ASSERT_TRUE(recorder.start());
  play(recorder, square(-6, 0.2));
  QSignalSpy state(&recorder, &Audio::Recorder::stateChanged);
  recorder.reset();
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(state.count(), 0);
  EXPECT_EQ(recorder.level(), 0.0f);
  EXPECT_TRUE(recorder.takeRecording().samples.empty());

  // Started and stopped with nothing said: no silence is added to nothing.
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.inputOpen(); }, std::chrono::seconds(30)));
  recorder.stop();
  const Audio::Recording recording = recorder.takeRecording();
  EXPECT_TRUE(recording.samples.empty());
  EXPECT_EQ(recording.toWav().size(), 44);
}

} // namespace
