// The built orvanta-inference, fed whole streams of frames: what it answers, in which order, what
// it logs, and how it ends. Models are the engines' tiny seeded ones (paths, not accuracy).
#include "common/inference_records.h"
#include "common/ipc_framing.h"
#include "tests/support/program_runner.h"

#include <QFile>
#include <QDeadlineTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

std::string tinyWhisper() { return ORVANTA_ENGINE_TEST_DATA "/tiny-whisper.bin"; }

// The params argument is raw JSON, embedded as an object and not as a quoted string, so callers
// can send malformed or unknown members.
std::string request(std::string_view method, std::int32_t id, const std::string &params) {
  return ipc::encodeFrame(ipc_gen::toJson(ipc_gen::RpcRequest{.method = std::string(method), .id = id, .params = params}));
}

// Builds the request by hand, with the engine as free text, so that names the enum does not have
// can be sent. A samples count of 2 gives [0.1,0.1], and 0 gives [].
std::string transcription(std::int32_t id, std::string engine, const std::string &path, std::size_t samples,
                          std::string extra = {}) {
  std::string list = "[";
  for (std::size_t i = 0; i < samples; ++i)
    list += (i ? ",0.1" : "0.1");
  list += "]";
  return request(inference_gen::method::transcribe, id,
                 R"({"req":{"engine":")" + engine + R"(","path":")" + path + R"(","samples":)" + list + extra + "}}");
}

// The first `seconds` of the spoken clip as the JSON sample list.
std::string clipSamples(double seconds) {
  QFile file(QStringLiteral(ORVANTA_ENGINE_TEST_DATA "/speech-clip.wav"));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray wav = file.readAll();
  // Skips a 44-byte WAV header and takes the rest as 16-bit mono samples at 16 kHz; the clip has
  // to be stored in just that layout.
  const auto *pcm = reinterpret_cast<const std::int16_t *>(wav.constData() + 44);
  // Three seconds ask for 48000 samples; a shorter clip gives all it has.
  const std::size_t count = std::min(std::size_t((wav.size() - 44) / 2), std::size_t(seconds * 16000));
  std::string list = "[";
  // Scales to the range from -1 up to just under 1: 16384 becomes 0.500000.
  for (std::size_t i = 0; i < count; ++i)
    list += (i ? "," : "") + std::to_string(double(pcm[i]) / 32768.0);
  return list + "]";
}

// An exitCode of -1 stands for a program that did not end normally, so a crash cannot pass for a
// plain exit status.
struct ServiceRun {
  int exitCode = -1;
  std::vector<std::string> replies;
  std::string errors;
};

// Writes the whole input and keeps stdin open until `expected` replies are in (the end of input
// drops jobs still queued), or, when `closeOn` is given, until standard error shows it; then
// closes stdin and reads until the program ends.
ServiceRun serve(const std::string &input, std::size_t expected = 0, const QStringList &arguments = {},
          const std::string &closeOn = {}) {
  QProcess process;
  process.start(testsupport::programPath(QStringLiteral("orvanta-inference")), arguments);
  EXPECT_TRUE(process.waitForStarted());
  // QProcess only buffers this; the waiting calls below do the actual writing along with the
  // reading.
  process.write(input.data(), qint64(input.size()));
  ServiceRun run;
  ipc::FrameReader reader;
  // Collects what both streams hold so far. The reader lives outside the lambda, so a frame split
  // between two calls is put together on the later one.
  const auto take = [&] {
    const QByteArray out = process.readAllStandardOutput();
    reader.append(std::string_view(out.constData(), std::size_t(out.size())));
    while (auto next = reader.next()) {
      if (!*next)
        break;
      run.replies.emplace_back(**next);
    }
    run.errors += process.readAllStandardError().toStdString();
  };
  // Bounds the wait for replies that never come; the checks after the loop then fail instead of
  // the test hanging.
  QDeadlineTimer deadline(std::chrono::minutes(2));
  while (process.state() == QProcess::Running && !deadline.hasExpired()) {
    take();
    // With the defaults, zero replies are expected and the condition holds on the first pass, so
    // standard input is closed straight away.
    if (closeOn.empty() ? run.replies.size() >= expected : run.errors.find(closeOn) != std::string::npos)
      break;
    // This waits on standard output only. The short timeout brings the loop back to look at
    // standard error, where the closeOn text appears.
    process.waitForReadyRead(100);
  }
  // Data still buffered is written before the channel closes, so the program sees the whole input
  // and then its end.
  process.closeWriteChannel();
  EXPECT_TRUE(process.waitForFinished(120'000));
  // Picks up what arrived after the last pass, such as the reply of a job that was running when
  // the input closed.
  take();
  run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  return run;
}

// Each case compares complete reply texts, so a change in key order or wording fails it as well as
// a wrong value. The number of expected replies also tells serve how long to keep the input open.
TEST(InferenceService, FramesAreAnsweredInOrderWithTheExactTexts) {
  struct Case {
    const char *what;
    std::string input;
    std::vector<std::string> replies;
  };
  const std::string missing = "/no/such/model.bin";
  // The second case expects only id 9: the empty frame and the method in another case, id 8, are
  // dropped without stopping the stream. The cases with empty samples name a model that does not
  // exist and still succeed, which shows that silence is answered before any load.
  const Case cases[] = {
      {"no input", "", {}},
      {"an empty frame, another case of the method, then a failed load",
       ipc::encodeFrame("") + request("inference/load", 8, R"({"req":{"engine":"Parakeet","path":"x"}})") +
           request(inference_gen::method::load, 9, R"({"req":{"engine":"Parakeet","path":")" + missing + R"("}})"),
       {R"({"jsonrpc":"2.0","method":"","id":9,"error":"Failed to load parakeet model /no/such/model.bin"})"}},
      {"an unknown engine", request(inference_gen::method::load, 5, R"({"req":{"engine":"Foo","path":"x"}})"),
       {R"({"jsonrpc":"2.0","method":"","id":5,"error":"Unknown engine"})"}},
      {"an unknown engine over silence", transcription(6, "Foo", "x", 0),
       {R"({"jsonrpc":"2.0","method":"","id":6,"error":"Unknown engine"})"}},
      {"no engine at all", request(inference_gen::method::load, 7, R"({"req":{"path":"x"}})"),
       {R"({"jsonrpc":"2.0","method":"","id":7,"error":"Unknown engine"})"}},
      {"params that do not read", request(inference_gen::method::load, 4, R"({"req":{"engine":"Whisper","beam":1}})"),
       {R"({"jsonrpc":"2.0","method":"","id":4,"error":"unknown_key"})"}},
      {"no id", ipc::encodeFrame(R"({"jsonrpc":"2.0","method":"Inference/load","params":{"req":{"engine":"Whisper","path":"x"}}})"),
       {}},
      {"empty samples", transcription(3, "Whisper", missing, 0), {R"({"id":3,"jsonrpc":"2.0","result":{"text":""}})"}},
      {"a negative id", transcription(-2, "Parakeet", missing, 0), {R"({"id":-2,"jsonrpc":"2.0","result":{"text":""}})"}},
  };
  for (const Case &c : cases) {
    // Each case gets a fresh process, so no model or queued job carries over from the one before.
    const ServiceRun run = serve(c.input, c.replies.size());
    EXPECT_EQ(run.exitCode, 0) << c.what;
    EXPECT_EQ(run.replies, c.replies) << c.what << "\n" << run.errors;
  }
}

// No samples make no windows, hence 0/0 and a maximum of 0.000. The bracketed summary is written
// only when the detector has loaded, so this also shows that the compiled-in model can be read.
TEST(InferenceService, SilenceIsNoSpeechAndSaysSo) {
  const ServiceRun run = serve(transcription(3, "Whisper", "/m", 0), 1);
  EXPECT_NE(run.errors.find("transcribe: no speech detected (vad 0/0 speech frames, max prob 0.000)"), std::string::npos)
      << run.errors;
}

// The third request fails while its params are read, long before the first load is done. It must
// still be answered last, because its error takes a place in the same queue.
TEST(InferenceService, ALoadedModelStaysLoadedAndRepliesKeepTheirOrder) {
  const std::string load = request(inference_gen::method::load, 1, R"({"req":{"engine":"Whisper","path":")" + tinyWhisper() + R"("}})");
  const std::string again = request(inference_gen::method::load, 2, R"({"req":{"engine":"Whisper","path":")" + tinyWhisper() + R"("}})");
  const ServiceRun run = serve(load + again + transcription(3, "Foo", "x", 0), 3);
  ASSERT_EQ(run.replies.size(), 3u) << run.errors;
  EXPECT_EQ(run.replies[0], R"({"id":1,"jsonrpc":"2.0","result":null})");
  EXPECT_EQ(run.replies[1], R"({"id":2,"jsonrpc":"2.0","result":null})");
  EXPECT_EQ(run.replies[2], R"({"jsonrpc":"2.0","method":"","id":3,"error":"Unknown engine"})") << "in order";
  std::size_t loads = 0;
  // Searching resumes one character past each match; without that step the same match would be
  // found forever.
  for (std::size_t at = 0; (at = run.errors.find("loading whisper model", at)) != std::string::npos; ++at)
    ++loads;
  EXPECT_EQ(loads, 1u) << "the same path again loads nothing\n" << run.errors;
  EXPECT_NE(run.errors.find("loaded whisper model in "), std::string::npos);
}

// The same request is sent twice to one process: the first has to load the model, the second
// should find it in place. Only the shape of the reply is checked, as the tiny model's words mean
// nothing.
TEST(InferenceService, SpeechReachesWhisperAndTheTimingLineShowsWhereTheTimeWent) {
  const std::string params = R"({"req":{"engine":"Whisper","path":")" + tinyWhisper() + R"(","samples":)" +
                             clipSamples(3) + R"(,"language":"de"}})";
  const ServiceRun run = serve(request(inference_gen::method::transcribe, 1, params) +
                            request(inference_gen::method::transcribe, 2, params),
                        2);
  ASSERT_EQ(run.replies.size(), 2u) << run.errors;
  for (const std::string &reply : run.replies) {
    EXPECT_TRUE(reply.find(R"("result":{"text":)") != std::string::npos) << reply;
    EXPECT_TRUE(reply.ends_with(R"(,"language":"de"}})")) << reply;
  }
  // The clip's 48000 samples at 16000 a second give 3.00 s; the length after the arrow depends on
  // the detector and is left open.
  EXPECT_NE(run.errors.find("transcribe: 3.00 s -> "), std::string::npos) << run.errors;
  // Comparing an engine and a path takes well under a millisecond, which is cut to 0; the first
  // request's load is normally longer.
  EXPECT_NE(run.errors.find(" ms, load 0 ms, inference "), std::string::npos) << "the second finds the model loaded\n"
                                                                               << run.errors;
  EXPECT_NE(run.errors.find(" speech frames, max prob "), std::string::npos);
}

TEST(InferenceService, TheJobRunningWhenInputEndsStillAnswers) {
  const std::string params = R"({"req":{"engine":"Whisper","path":")" + tinyWhisper() + R"(","samples":)" +
                             clipSamples(3) + "}}";
  // The job itself logs this text, so once it shows, the job has left the queue and is running.
  // Closing the input any earlier could drop it unanswered. The expected count is not used when a
  // closing text is given.
  const ServiceRun run = serve(request(inference_gen::method::transcribe, 4, params), 0, {}, "loading whisper model");
  EXPECT_EQ(run.exitCode, 0);
  ASSERT_EQ(run.replies.size(), 1u) << run.errors;
  EXPECT_TRUE(run.replies[0].starts_with(R"({"id":4,"jsonrpc":"2.0","result":{"text":)")) << run.replies[0];
}

TEST(InferenceService, AHeaderAboveTheLimitEndsTheServiceWithAnError) {
  // 1 << 30 is 1073741824 bytes, above the limit of 335544320. The header alone is enough to end
  // the service; the two bytes after it never become a frame.
  const auto header = ipc::encodeFrameLength(1u << 30);
  const ServiceRun run = serve(std::string(header.data(), header.size()) + "{}");
  EXPECT_NE(run.exitCode, 0);
  EXPECT_TRUE(run.replies.empty());
}

TEST(InferenceService, InputEndingInsideAFrameEndsQuietly) {
  const std::string frame = request(inference_gen::method::load, 1, R"({"req":{"engine":"Whisper","path":"x"}})");
  // With its last three bytes missing the frame never completes, so nothing is dispatched and the
  // end of input gives status 0. The extra arguments show that "--CPU" and "x" are ignored; only
  // the exact "--cpu" has an effect.
  const ServiceRun run = serve(frame.substr(0, frame.size() - 3), 0, {"--cpu", "--CPU", "x"});
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_TRUE(run.replies.empty());
}

} // namespace
