// Dictations one right after another, with their start and stop cues, as a person dictating in a
// hurry meets them: the built server in a fresh profile, a PulseAudio daemon of the benchmark's
// own (a pipe source as the microphone, the cues going into its null sink) and a transcriber on
// 127.0.0.1. Each of 50 cycles is `orvanta dictation start`, 0.25 s of speech, `orvanta dictation
// stop`, the transcript delivered, and at once the next start.
//
// All the while a thread pings the server on one connection, each ping sent as soon as the last
// one is answered: the longest round trip is the longest stall of the server's GUI thread, which
// answers the pings and draws the frames. Goal: under two frames (33 ms). Also the time each
// `dictation start` takes as the command line waits for it, p50 and p99.
//
// Run it as `tools/dev exec -- build/bin/bench_dictation_cues`.
#include "bench/bench_stats.h"
#include "clients/ipc/ipc_client.h"
#include "tests/support/local_http_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <mutex>
#include <numbers>
#include <thread>
#include <vector>

namespace {

constexpr int kCycles = 50;
constexpr int kMicrophoneRate = 48000;
constexpr std::chrono::milliseconds kSpeech(250);
constexpr double kFrameMs = 1000.0 / 60.0;

// A quarter of a second of a tone, enough for a recording that is sent.
std::vector<float> speech() {
  std::vector<float> samples(std::size_t(kMicrophoneRate) * kSpeech.count() / 1000);
  for (std::size_t i = 0; i < samples.size(); ++i)
    samples[i] = float(0.2 * std::sin(2 * std::numbers::pi * 440 * double(i) / kMicrophoneRate));
  return samples;
}

// The transcriber on a thread of its own: the benchmark's thread blocks while the command line runs.
class Transcriber {
public:
  Transcriber() {
    m_context.moveToThread(&m_thread);
    m_thread.start();
    QMetaObject::invokeMethod(
        &m_context,
        [this] {
          m_server = std::make_unique<testsupport::LocalHttpServer>();
          m_server->setResponse(QStringLiteral("/v1/models"),
                                {200, R"({"object":"list","data":[{"id":"whisper"}]})", "application/json"});
          m_server->setResponse(QStringLiteral("/v1/audio/transcriptions"),
                                {200, R"({"text":"hello there"})", "application/json"});
          m_url = m_server->baseUrl();
        },
        Qt::BlockingQueuedConnection);
  }
  ~Transcriber() {
    QMetaObject::invokeMethod(&m_context, [this] { m_server.reset(); }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
  }
  QUrl url() const { return m_url; }

private:
  QThread m_thread;
  QObject m_context; // lives on the thread: what it runs runs there
  std::unique_ptr<testsupport::LocalHttpServer> m_server;
  QUrl m_url;
};

// Pings the server one ping after the other until stopped, keeping every round trip.
class Pinger {
public:
  Pinger() {
    m_thread = std::thread([this] {
      auto client = cli::IpcClient::connect();
      if (!client) {
        m_failed = true;
        return;
      }
      while (!m_stop) {
        QElapsedTimer timer;
        timer.start();
        if (!client->ping()) {
          m_failed = true;
          return;
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6;
        const std::lock_guard lock(m_mutex);
        m_roundTrips.push_back(ms);
      }
    });
  }
  ~Pinger() { stop(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
  }
  bool failed() const { return m_failed; }
  std::vector<double> roundTrips() {
    const std::lock_guard lock(m_mutex);
    return m_roundTrips;
  }

private:
  std::thread m_thread;
  std::atomic<bool> m_stop = false;
  std::atomic<bool> m_failed = false;
  std::mutex m_mutex;
  std::vector<double> m_roundTrips;
};

void BM_DictationsOneAfterAnotherWithCues(benchmark::State &state) {
  testsupport::PulseAudioServer microphone(kMicrophoneRate);
  if (!microphone.started()) {
    state.SkipWithError(("no PulseAudio daemon: " + microphone.error()).toStdString());
    return;
  }
  // The server started below inherits it.
  microphone.useInThisProcess();
  testsupport::TempProfile profile;
  Transcriber transcriber;
  testsupport::writeFile(profile.localAppData() + "/orvanta/config/settings.json",
                         R"({"providers":{"ai":{"preferences":{"providers":{"speech":{"type":"audio-cpp","fields":{"url":")" +
                             transcriber.url().toString().toUtf8() +
                             R"("}}}}},"dictation":{"preferences":{"model":"speech:whisper"}}}})");
  testsupport::ServerProcess server(profile, {});
  if (!server.waitForLog(testsupport::kServerStarted)) {
    state.SkipWithError("the server did not start");
    return;
  }
  const QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  const auto orvanta = [&](const char *verb) {
    return testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("dictation"), QString::fromLatin1(verb)},
                                   environment);
  };
  // Until the transcriber's model list is in, a start opens the set-up page and records nothing.
  qsizetype recordings = 0;
  const bool ready = testsupport::waitUntil(
      [&] {
        if (orvanta("start").exitCode != 0)
          return false;
        if (!server.waitForLog("Recorder: capturing from", recordings + 1)) {
          testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("close")}, environment);
          return false;
        }
        ++recordings;
        return true;
      },
      std::chrono::seconds(60));
  const std::vector<float> tone = speech();
  const auto speak = [&] {
    microphone.feed(tone);
    std::this_thread::sleep_for(kSpeech);
  };
  if (ready)
    speak();
  if (!ready || orvanta("stop").exitCode != 0 || !server.waitForLog("Dictation: transcribed", 1)) {
    state.SkipWithError("the first dictation did not go through:\n" + server.log().toStdString());
    return;
  }

  std::vector<double> starts;
  std::vector<double> roundTrips;
  for (auto _ : state) {
    Pinger pinger;
    for (int cycle = 1; cycle <= kCycles; ++cycle) {
      QElapsedTimer timer;
      timer.start();
      if (orvanta("start").exitCode != 0) {
        state.SkipWithError("a start failed");
        return;
      }
      starts.push_back(double(timer.nsecsElapsed()) / 1e6);
      if (!server.waitForLog("Recorder: capturing from", recordings + 1)) {
        state.SkipWithError("a start did not record");
        return;
      }
      ++recordings;
      speak();
      if (orvanta("stop").exitCode != 0 || !server.waitForLog("Dictation: transcribed", cycle + 1)) {
        state.SkipWithError("a stop did not transcribe");
        return;
      }
    }
    pinger.stop();
    if (pinger.failed()) {
      state.SkipWithError("a ping failed");
      return;
    }
    roundTrips = pinger.roundTrips();
  }
  const double longest = roundTrips.empty() ? 0 : *std::max_element(roundTrips.begin(), roundTrips.end());
  state.counters["longest_stall_ms"] = longest;
  state.counters["longest_stall_frames"] = longest / kFrameMs;
  state.counters["ping_p99_ms"] = percentile(roundTrips, 0.99);
  state.counters["pings"] = double(roundTrips.size());
  state.counters["pings_over_2_frames"] =
      double(std::count_if(roundTrips.begin(), roundTrips.end(), [](double ms) { return ms > 2 * kFrameMs; }));
  state.counters["start_p50_ms"] = percentile(starts, 0.5);
  state.counters["start_p99_ms"] = percentile(starts, 0.99);
}
BENCHMARK(BM_DictationsOneAfterAnotherWithCues)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
