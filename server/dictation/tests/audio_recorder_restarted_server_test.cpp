// The recorder when the sound server goes away and comes back, in a program of its own: Qt
// Multimedia's connections are the process's, and the module's watch on what Qt says must be in
// place over the test's log capture from the first use on.
#include "server/dictation/audio_recorder.h"

#include "tests/support/log_capture.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// A sound server that goes and comes back, as a desktop's does when it restarts: away long enough
// for Qt Multimedia to give up its connections for good, and gone while the recorder recorded or
// while it was idle. The next recording finds the server that came back, where every later one
// failed ("Could not start recording") until the process restarted.
TEST(AudioRecorderLosingTheServer, RecordsAgainOnceTheServerIsBack) {
  // For the whole program: the module's watch on Qt's words is installed over it at the first use.
  const testsupport::LogCapture log;
  testsupport::PulseAudioServer server(48000);
  ASSERT_TRUE(server.started()) << server.error().toStdString();
  server.useInThisProcess();
  const auto givenUp = [&] {
    return std::ranges::count_if(log.texts(QtWarningMsg), [](const std::string &line) {
      return line.starts_with("PulseAudioService: pa_context_connect() failed");
    });
  };
  // Records until `samples` fed have all arrived.
  const auto records = [&](Audio::Recorder &recorder, std::size_t samples) {
    if (!recorder.start() || !testsupport::waitUntil([&] { return recorder.inputOpen(); }, std::chrono::seconds(30)))
      return false;
    const std::size_t before = recorder.capturedSampleCount();
    server.feed(std::vector<float>(samples, 0.25f));
    return testsupport::waitUntil([&] { return recorder.capturedSampleCount() >= before + samples; },
                                  std::chrono::seconds(30));
  };

  for (const bool recording : {true, false}) {
    SCOPED_TRACE(recording ? "gone while recording" : "gone while idle");
    Audio::Recorder recorder;
    QSignalSpy errors(&recorder, &Audio::Recorder::errorOccurred);
    ASSERT_TRUE(records(recorder, 4800));
    if (!recording) {
      recorder.stop();
      recorder.takeRecording();
    }
    const auto before = givenUp();
    server.kill();
    if (recording) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return errors.count() > 0; })) << "no error after the server died";
      recorder.stop();
      recorder.takeRecording();
    }
    // Qt tries once more a moment later, finds nothing and gives up both its connections.
    ASSERT_TRUE(testsupport::waitUntil([&] { return givenUp() >= before + 2; }, std::chrono::seconds(60)))
        << ::testing::PrintToString(log.texts(QtWarningMsg));
    ASSERT_TRUE(server.restart()) << server.error().toStdString();

    EXPECT_TRUE(records(recorder, 4800)) << ::testing::PrintToString(log.texts(QtWarningMsg));
    recorder.stop();
    EXPECT_GE(recorder.takeRecording().samples.size(), 1600u);
  }
}

} // namespace
