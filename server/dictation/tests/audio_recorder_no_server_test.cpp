// The recorder on a machine without any audio input.
#include "server/dictation/audio_recorder.h"

#include "tests/support/log_capture.h"
#include "tests/support/pulse_audio_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(AudioRecorderWithoutDevice, StartFailsAndSaysWhy) {
  testsupport::useNoPulseAudioServer();
  Audio::Recorder recorder;
  QSignalSpy state(&recorder, &Audio::Recorder::stateChanged);
  const testsupport::LogCapture log;
  EXPECT_FALSE(recorder.start());
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(state.count(), 0);
  std::vector<std::string> warnings = log.texts(QtWarningMsg);
  std::erase_if(warnings, [](const std::string &line) { return !line.starts_with("Recorder:"); });
  EXPECT_EQ(warnings, std::vector<std::string>{"Recorder: no audio input device found"});
  EXPECT_TRUE(recorder.takeRecording().samples.empty());
}

} // namespace
