// The recorder on a machine without any audio input.
#include "server/dictation/audio_recorder.h"

#include "tests/support/log_capture.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

bool mapped(const char *library) {
  QFile maps(QStringLiteral("/proc/self/maps"));
  return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(library);
}

// The only start of this program: Qt Multimedia and the audio module are loaded by the audio host,
// never here. The input is looked for there, so the start is refused a moment later.
TEST(AudioRecorderWithoutDevice, StartIsRefusedAndSaysWhy) {
  testsupport::useNoPulseAudioServer();
  Audio::Recorder recorder;
  QSignalSpy state(&recorder, &Audio::Recorder::stateChanged);
  QSignalSpy refused(&recorder, &Audio::Recorder::inputRefused);
  const testsupport::LogCapture log;
  EXPECT_FALSE(mapped("libQt6Multimedia"));
  EXPECT_TRUE(recorder.start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return refused.count() > 0; }, std::chrono::seconds(30)));
  EXPECT_FALSE(mapped("liborvanta_dictation_multimedia"));
  EXPECT_FALSE(mapped("libQt6Multimedia"));
  EXPECT_EQ(refused.count(), 1);
  EXPECT_FALSE(recorder.isRecording());
  EXPECT_FALSE(recorder.inputOpen());
  EXPECT_EQ(state.count(), 2) << "recording, then idle again";
  std::vector<std::string> warnings = log.texts(QtWarningMsg);
  std::erase_if(warnings, [](const std::string &line) { return !line.starts_with("Recorder:"); });
  EXPECT_EQ(warnings, std::vector<std::string>{"Recorder: no audio input device found"});
  EXPECT_TRUE(recorder.takeRecording().samples.empty());
}

} // namespace
