// The recorder on a machine without any audio input.
#include "server/dictation/audio_recorder.h"

#include "tests/support/log_capture.h"
#include "tests/support/pulse_audio_server.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

bool mapped(const char *library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// The only start of this program: Qt Multimedia comes with the audio module it loads, not before.
TEST(AudioRecorderWithoutDevice, StartFailsAndSaysWhy) {
  testsupport::useNoPulseAudioServer();
  Audio::Recorder recorder;
  QSignalSpy state(&recorder, &Audio::Recorder::stateChanged);
  const testsupport::LogCapture log;
  EXPECT_FALSE(mapped("libQt6Multimedia"));
  EXPECT_FALSE(recorder.start());
  EXPECT_TRUE(mapped("liborvanta_dictation_multimedia"));
  EXPECT_TRUE(mapped("libQt6Multimedia"));
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_EQ(state.count(), 0);
  std::vector<std::string> warnings = log.texts(QtWarningMsg);
  std::erase_if(warnings, [](const std::string &line) { return !line.starts_with("Recorder:"); });
  EXPECT_EQ(warnings, std::vector<std::string>{"Recorder: no audio input device found"});
  EXPECT_TRUE(recorder.takeRecording().samples.empty());
}

} // namespace
