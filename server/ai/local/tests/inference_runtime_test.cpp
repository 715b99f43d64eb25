// AI::InferenceRuntime with a scripted stand-in for orvanta-inference (tests/support/
// inference_stub.cpp): frames in both directions, time-outs read and fired, crashes, idle
// release, the GPU switch, the child's environment and its error output.
#include "server/ai/local/inference_runtime.h"

#include "tests/support/log_capture.h"
#include "tests/support/program_runner.h"
#include "tests/support/scoped_state.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using AI::InferenceRuntime;
using AI::TranscriptionResult;

// A constant signal at 16000 samples per second. The stub answers with the number of samples it
// received, so seconds(0.5) should come back as "8000 samples".
Audio::Recording seconds(double length) {
  Audio::Recording recording;
  recording.samples.assign(std::size_t(length * 16000), 0.25f);
  return recording;
}

// The stub echoes these values: the language stands in brackets and the prompt follows a bar, as
// in "16000 samples|a, b [de]".
AI::LocalTranscriptionRequest whisper(std::optional<std::string> prompt = std::nullopt) {
  return {.engine = LocalEngine::Whisper, .modelPath = "/models/w.bin", .language = "de", .initialPrompt = prompt};
}

// Puts a result or an error into one string that a test can compare. The wait comes first because
// result() on an unfinished future would block this thread, the one that has to read the child's
// answer. A missing language shows as "-".
std::string outcome(const QFuture<TranscriptionResult> &future) {
  if (!testsupport::waitUntil([&] { return future.isFinished(); }))
    return "<unfinished>";
  const TranscriptionResult &result = future.result();
  return result ? result->text + " [" + result->language.value_or("-") + "]" : "error: " + result.error();
}

// A runtime over the stub playing `steps`, with the stub's own log in a temporary folder.
class InferenceRuntimeTest : public ::testing::Test {
protected:
  // The steps travel in an environment variable, which a process receives when it starts. Call
  // this before the work that starts the child; a later call reaches the next child, not the
  // running one.
  void play(const char *steps) { m_steps.emplace("ORVANTA_INFERENCE_STUB", QString::fromUtf8(steps)); }

  // Made on first use and then kept, so that a test which restarts the child does so within one
  // runtime and can follow its request ids.
  InferenceRuntime &runtime() {
    if (!m_runtime)
      m_runtime = std::make_unique<InferenceRuntime>(nullptr, [] {
        return std::optional(std::filesystem::path(testsupport::programPath("orvanta-test-inference-stub").toStdString()));
      });
    return *m_runtime;
  }

  // Reads the file anew on each call, so it can be polled. A log that does not exist yet gives an
  // empty list. The newline at the end of the file makes split() return an empty last piece, which
  // is dropped.
  std::vector<std::string> stubLog() const {
    QFile file(m_dir.filePath("stub.log"));
    std::vector<std::string> lines;
    if (!file.open(QIODevice::ReadOnly))
      return lines;
    for (const QByteArray &line : file.readAll().split('\n'))
      if (!line.isEmpty())
        lines.push_back(line.toStdString());
    return lines;
  }
  // The log covers every child of the test, so after a restart the lines of both are found here,
  // oldest first.
  std::vector<std::string> stubLines(std::string_view prefix) const {
    std::vector<std::string> lines;
    for (const std::string &line : stubLog())
      if (line.starts_with(prefix))
        lines.push_back(line);
    return lines;
  }

  // The end of a child is noticed some time after its release, so tests wait for it here instead
  // of reading isRunning() once.
  bool stopped() {
    return testsupport::waitUntil([&] { return !runtime().isRunning(); });
  }

  // The order of these members matters. The log variable takes its path from the folder and so
  // comes after it. The runtime stands last and is destroyed first, which kills the child before
  // its variables and folder go.
  QTemporaryDir m_dir;
  testsupport::ScopedVariable m_log{"ORVANTA_INFERENCE_STUB_LOG", m_dir.filePath("stub.log")};
  std::optional<testsupport::ScopedVariable> m_steps;
  std::unique_ptr<InferenceRuntime> m_runtime;
};

TEST_F(InferenceRuntimeTest, AnswersComeBackWhateverTheFramesLookLike) {
  play("split,merge,answer,garbage");
  auto split = runtime().transcribe(seconds(1), whisper("a, b"));
  EXPECT_EQ(outcome(split), "16000 samples|a, b [de]");
  // The second answer is held back and comes in one write with the third.
  auto merged = runtime().transcribe(seconds(0.5), whisper());
  // This has to be sent before the held answer is waited for, since that answer is written
  // together with this one. It also covers an empty recording, and a request without a language,
  // for which the stub reports "en".
  auto next = runtime().transcribe(seconds(0), {.engine = LocalEngine::Parakeet, .modelPath = "/m/p"});
  EXPECT_EQ(outcome(merged), "8000 samples [de]");
  EXPECT_EQ(outcome(next), "0 samples [en]");
  // A frame that is no JSON is passed over.
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.25), whisper())), "4000 samples [de]");
  // Four transcriptions, four ids: the frame that was no JSON neither used up an id nor caused a
  // request to be sent again.
  EXPECT_EQ(stubLines("request"), (std::vector<std::string>{"request Inference/transcribe 1", "request Inference/transcribe 2",
                                                            "request Inference/transcribe 3", "request Inference/transcribe 4"}));
}

TEST_F(InferenceRuntimeTest, TheChildGetsTheGpuChoiceAndItsVariablesOnlyWhereUnset) {
  // A value that is already set must reach the child as it is, so "0" is expected back below. The
  // other three are cleared first, or the machine running the test could decide the result.
  testsupport::ScopedVariable own("DISABLE_MANGOHUD", QStringLiteral("0"));
  testsupport::ScopedVariable unset("VK_LOADER_LAYERS_DISABLE", std::nullopt);
  testsupport::ScopedVariable unsetWait("OMP_WAIT_POLICY", std::nullopt);
  testsupport::ScopedVariable unsetSpin("GOMP_SPINCOUNT", std::nullopt);
  play("answer");
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "1600 samples [de]");
  // The space after "args" belongs to the stub's line. With the GPU on, the child gets no argument
  // at all; the CPU is what needs one.
  EXPECT_EQ(stubLines("args"), (std::vector<std::string>{"args "}));
  EXPECT_EQ(stubLines("env"), (std::vector<std::string>{"env VK_LOADER_LAYERS_DISABLE=~implicit~", "env DISABLE_MANGOHUD=0",
                                                        "env OMP_WAIT_POLICY=<unset>", "env GOMP_SPINCOUNT=10000"}));

  // A switch while idle releases the child at once; the next start runs on the CPU.
  runtime().setUseGpu(false);
  // The choice is handed over as a start argument, so the old child must be gone before the next
  // request can show the new one.
  ASSERT_TRUE(stopped());
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "1600 samples [de]");
  EXPECT_EQ(stubLines("args"), (std::vector<std::string>{"args ", "args --cpu"}));
  // Ids go on counting across the restart.
  EXPECT_EQ(stubLines("request").back(), "request Inference/transcribe 2");
}

// The switch has to wait for the running job and still take effect: the job gets its answer from
// the old child, and the next one runs in a new child with the new argument.
TEST_F(InferenceRuntimeTest, AGpuSwitchDuringAJobReleasesTheChildAfterIt) {
  play("answer");
  auto running = runtime().transcribe(seconds(0.1), whisper());
  runtime().setUseGpu(false);
  runtime().setUseGpu(false); // the same value again changes nothing
  EXPECT_TRUE(runtime().isRunning()) << "the job goes on";
  EXPECT_EQ(outcome(running), "1600 samples [de]");
  ASSERT_TRUE(stopped()) << "released once the job is done";
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "1600 samples [de]");
  EXPECT_EQ(stubLines("args"), (std::vector<std::string>{"args ", "args --cpu"}));
}

TEST_F(InferenceRuntimeTest, TheTimeOutGrowsWithTheAudio) {
  EXPECT_EQ(InferenceRuntime::transcriptionTimeout(0), 30s);
  // One sample short of a whole second adds nothing to the 30 s. The 160,000 samples of the next
  // line are 10 s of audio and add 20 s, which makes 50 s.
  EXPECT_EQ(InferenceRuntime::transcriptionTimeout(15'999), 30s);
  EXPECT_EQ(InferenceRuntime::transcriptionTimeout(160'000), 50s);
  // The stub does not answer, so the request stays in flight and its timer can be read. The test
  // ends that way, and the runtime's destructor kills the child.
  play("silent");
  auto silent = runtime().transcribe(seconds(10), whisper());
  ASSERT_EQ(runtime().transcriptionTimers().size(), 1u);
  EXPECT_EQ(runtime().transcriptionTimers().front()->interval(), 50'000);
}

TEST_F(InferenceRuntimeTest, ATimedOutChildIsKilledAndItsLateAnswerDroppedQuietly) {
  testsupport::LogCapture log;
  play("silent");
  auto silent = runtime().transcribe(seconds(0.1), whisper());
  // Starting the timer again with 0 makes it fire on the next pass of the event loop, through the
  // same path as a real time-out, instead of after 30 s.
  runtime().transcriptionTimers().front()->start(0);
  EXPECT_EQ(outcome(silent), "error: Transcription timed out");
  ASSERT_TRUE(stopped());
  const auto warnings = log.texts(QtWarningMsg);
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &w) { return w.find("did not answer in time") != std::string::npos; }), 1);
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &w) { return w.find("exited unexpectedly") != std::string::npos; }), 0)
      << "a release by the runtime is no surprise";
}

// When the child ends it still owes two transcriptions and a preload. Both futures must fail with
// the same error, while the log gets a single warning for the child and not one per request.
TEST_F(InferenceRuntimeTest, ACrashFailsEverythingInFlightWithOneWarning) {
  testsupport::LogCapture log;
  play("silent,crash");
  auto first = runtime().transcribe(seconds(0.1), whisper());
  runtime().preload(LocalEngine::Whisper, "/models/w.bin");
  auto second = runtime().transcribe(seconds(0.1), whisper());
  EXPECT_EQ(outcome(first), "error: Local inference stopped unexpectedly");
  EXPECT_EQ(outcome(second), "error: Local inference stopped unexpectedly");
  // The timers must go together with their requests; one left behind could fire for a
  // transcription that has already failed.
  EXPECT_TRUE(runtime().transcriptionTimers().empty());
  const auto warnings = log.texts(QtWarningMsg);
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &w) { return w.find("exited unexpectedly with code 3") != std::string::npos; }), 1);
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &w) { return w.find("Failed to preload") != std::string::npos; }), 0)
      << "a preload cut off by the end says nothing";
  // The next piece of work starts a new child.
  play("answer");
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "1600 samples [de]");
}

TEST_F(InferenceRuntimeTest, TheKeepLoadedTimeDecidesWhenAnIdleChildGoes) {
  play("answer");
  runtime().setKeepLoaded(std::nullopt);
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "1600 samples [de]");
  EXPECT_TRUE(runtime().isRunning());
  // The child is idle at this point, so a timer that had been started by mistake would be running
  // now.
  EXPECT_FALSE(runtime().idleTimer().isActive()) << "kept until the program quits";

  runtime().setKeepLoaded(60s);
  ASSERT_TRUE(runtime().idleTimer().isActive()) << "applies at once to an idle child";
  EXPECT_EQ(runtime().idleTimer().interval(), 60'000);
  // The interval is checked before this line because start(0) overwrites it. Firing the timer at
  // once stands in for the minute of waiting.
  runtime().idleTimer().start(0);
  ASSERT_TRUE(stopped());

  runtime().setKeepLoaded(0s);
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "1600 samples [de]");
  EXPECT_TRUE(stopped()) << "released after the last request";
}

TEST_F(InferenceRuntimeTest, APreloadKeepsTheChildUntilItIsWithdrawn) {
  play("answer");
  runtime().preload(LocalEngine::Whisper, "/models/w.bin");
  runtime().preload(LocalEngine(7), "/models/w.bin"); // no such engine: nothing
  // The stub's log shows that the request has arrived, not that its reply is back. The pause that
  // follows leaves time for the reply, and for a wrong second request to show up.
  ASSERT_TRUE(testsupport::waitUntil([&] { return stubLines("request").size() == 1; }));
  testsupport::settle(200ms);
  EXPECT_EQ(stubLines("request"), (std::vector<std::string>{"request Inference/load 1"}));
  EXPECT_FALSE(runtime().idleTimer().isActive()) << "the dictation that asked for it still runs";
  // Withdrawing the preload does not end the child; it starts the idle timer with the default
  // keep-loaded time.
  runtime().cancelPreload();
  EXPECT_TRUE(runtime().idleTimer().isActive());
}

TEST_F(InferenceRuntimeTest, WhatCannotRunFailsAtOnce) {
  // The locator of this runtime does find a helper, so the error can come only from the engine.
  // The second runtime turns it round: a valid engine, but no helper to start.
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), {.engine = LocalEngine(7), .modelPath = {}})),
            "error: Cannot run inference for this engine");
  InferenceRuntime missing(nullptr, [] { return std::optional<std::filesystem::path>(); });
  testsupport::LogCapture log;
  EXPECT_EQ(outcome(missing.transcribe(seconds(0.1), whisper())), "error: Local inference is unavailable");
  EXPECT_EQ(log.texts(QtWarningMsg),
            (std::vector<std::string>{"InferenceRuntime: Could not find the orvanta-inference helper, local transcription is unavailable"}));
}

TEST_F(InferenceRuntimeTest, AnErrorReplyOrAnOversizedOneEndsTheRequest) {
  play("fail,huge");
  // An error reply ends its own request and leaves the child running. The next result confirms it:
  // a new child would begin the steps again with "fail" and give this same error.
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "error: Failed to transcribe");
  // A reply above the limit cannot be taken: the child is let go and the request fails.
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "error: Local inference stopped unexpectedly");
  EXPECT_TRUE(stopped());
}

TEST_F(InferenceRuntimeTest, ErrorOutputIsLoggedLineByLineWithoutBlankLines) {
  testsupport::LogCapture log;
  play("answer");
  EXPECT_EQ(outcome(runtime().transcribe(seconds(0.1), whisper())), "1600 samples [de]");
  // Error output comes through a pipe of its own and may arrive after the answer, so a finished
  // transcription does not mean that it has been logged.
  ASSERT_TRUE(testsupport::waitUntil([&] {
    QCoreApplication::processEvents();
    return std::ranges::count_if(log.texts(QtInfoMsg), [](const std::string &l) { return l.find("[inference]") != std::string::npos; }) >= 2;
  }));
  std::vector<std::string> lines;
  for (const std::string &line : log.texts(QtInfoMsg))
    if (line.find("[inference]") != std::string::npos)
      lines.push_back(line);
  // The whole list is compared, not just searched, so a blank line that was logged would show as
  // an extra entry.
  EXPECT_EQ(lines, (std::vector<std::string>{"InferenceRuntime: [inference] stub started", "InferenceRuntime: [inference] partial"}));
}

} // namespace
