// The recorder when the sound server goes away and comes back, and when the audio host that holds
// the sound server for this program dies, in a program of its own.
#include "server/dictation/audio_recorder.h"

#include "tests/support/leftover_processes.h"
#include "tests/support/log_capture.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/wait_until.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <utility>
#include <vector>

namespace {

// The audio hosts running below this program, by their processes' ids.
std::vector<pid_t> audioHosts() {
  std::vector<pid_t> hosts;
  for (const testsupport::Descendant &process : testsupport::descendants())
    if (!process.zombie && process.commandLine.find("--audio-host") != std::string::npos)
      hosts.push_back(process.pid);
  return hosts;
}

// One sound server for the program: the audio hosts keep the address they were started with, as
// they would a desktop's.
class AudioRecorderComingBack : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    gServer = new testsupport::PulseAudioServer(48000);
    gServer->useInThisProcess();
  }
  static void TearDownTestSuite() { delete std::exchange(gServer, nullptr); }

  void SetUp() override { ASSERT_TRUE(server.started()) << server.error().toStdString(); }

  // Records until `samples` fed have all arrived.
  bool records(Audio::Recorder &recorder, std::size_t samples) {
    if (!recorder.start() || !testsupport::waitUntil([&] { return recorder.inputOpen(); }, std::chrono::seconds(30)))
      return false;
    const std::size_t before = recorder.capturedSampleCount();
    server.feed(std::vector<float>(samples, 0.25f));
    return testsupport::waitUntil([&] { return recorder.capturedSampleCount() >= before + samples; },
                                  std::chrono::seconds(30));
  }

  std::string warnings() const { return ::testing::PrintToString(log.texts(QtWarningMsg)); }

  static inline testsupport::PulseAudioServer *gServer = nullptr;
  const testsupport::LogCapture log;
  testsupport::PulseAudioServer &server = *gServer;
};

// A sound server that goes and comes back, as a desktop's does when it restarts: gone while the
// recorder recorded or while it was idle, and away long enough for a recording to be refused
// meanwhile (Qt Multimedia there gives up its connection for good). The next recording finds the
// server that came back, where every later one failed ("Could not start recording") until the
// process restarted.
TEST_F(AudioRecorderComingBack, RecordsAgainOnceTheSoundServerIsBack) {
  for (const bool recording : {true, false}) {
    SCOPED_TRACE(recording ? "gone while recording" : "gone while idle");
    Audio::Recorder recorder;
    QSignalSpy errors(&recorder, &Audio::Recorder::errorOccurred);
    ASSERT_TRUE(records(recorder, 4800)) << warnings();
    if (!recording) {
      recorder.stop();
      recorder.takeRecording();
    }
    server.kill();
    if (recording) {
      ASSERT_TRUE(testsupport::waitUntil([&] { return errors.count() > 0; })) << "no error after the server died";
      recorder.stop();
      recorder.takeRecording();
    }
    Audio::Recorder meanwhile;
    QSignalSpy refused(&meanwhile, &Audio::Recorder::inputRefused);
    ASSERT_TRUE(meanwhile.start());
    ASSERT_TRUE(testsupport::waitUntil([&] { return refused.count() > 0; }, std::chrono::seconds(30))) << warnings();
    ASSERT_TRUE(server.restart()) << server.error().toStdString();

    EXPECT_TRUE(records(recorder, 4800)) << warnings();
    recorder.stop();
    EXPECT_GE(recorder.takeRecording().samples.size(), 1600u);
  }
}

// The audio host killed while it records, as a crash in Qt Multimedia or the sound server's
// library would end it: the recording ends with an error and keeps what it had, this program goes
// on, and the next recording records through a new host.
TEST_F(AudioRecorderComingBack, AHostThatDiesEndsTheRecordingAndTheNextRecords) {
  Audio::Recorder recorder;
  QSignalSpy errors(&recorder, &Audio::Recorder::errorOccurred);
  ASSERT_TRUE(records(recorder, 4800)) << warnings();
  const std::vector<pid_t> hosts = audioHosts();
  ASSERT_FALSE(hosts.empty());
  for (const pid_t host : hosts)
    ::kill(host, SIGKILL);
  ASSERT_TRUE(testsupport::waitUntil([&] { return errors.count() > 0; })) << "no error after the host died";
  EXPECT_TRUE(recorder.isRecording());
  recorder.stop();
  EXPECT_GE(recorder.takeRecording().samples.size(), 1600u);

  EXPECT_TRUE(records(recorder, 4800)) << warnings();
  recorder.stop();
  EXPECT_GE(recorder.takeRecording().samples.size(), 1600u);
}

} // namespace
