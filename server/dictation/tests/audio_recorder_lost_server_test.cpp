// The recorder when the sound server goes away in the middle of a recording.
#include "server/dictation/audio_recorder.h"

#include "tests/support/log_capture.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

TEST(AudioRecorderLosingTheServer, ReportsTheErrorAndKeepsWhatItHad) {
  testsupport::PulseAudioServer server(48000);
  ASSERT_TRUE(server.started()) << server.error().toStdString();
  server.useInThisProcess();
  Audio::Recorder recorder;
  QSignalSpy errors(&recorder, &Audio::Recorder::errorOccurred);
  ASSERT_TRUE(recorder.start());
  ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.inputOpen(); }, std::chrono::seconds(30)));
  server.feed(std::vector<float>(4800, 0.25f));
  ASSERT_TRUE(testsupport::waitUntil([&] { return recorder.capturedSampleCount() == 4800; }));

  const testsupport::LogCapture log;
  server.kill();
  ASSERT_TRUE(testsupport::waitUntil([&] { return errors.count() > 0; })) << "no error after the server died";
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string &line) {
    return line.starts_with("Recorder: capture stopped with error");
  })) << ::testing::PrintToString(warnings);
  // The owner decides: the recorder stays recording until told, and keeps the samples.
  EXPECT_TRUE(recorder.isRecording());
  recorder.stop();
  EXPECT_EQ(recorder.takeRecording().samples.size(), 1600u + 4800u);
}

} // namespace
