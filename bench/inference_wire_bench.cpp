// A recording on its way to the speech service: 60 s of 16 kHz samples widened to doubles,
// written as the transcription request and framed (the server's side), then cut from 4096-byte
// reads and decoded (the service's side). One JSON number per sample makes this the cost that
// grows with the length of a dictation.
#include "common/inference_records.h"
#include "common/ipc_framing.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

constexpr std::size_t kSamples = 60 * 16000;

inference_gen::Inference_transcribe_Params minuteOfAudio() {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> level(-0.5f, 0.5f);
  inference_gen::Inference_transcribe_Params params;
  params.req.engine = inference_gen::Engine::Whisper;
  params.req.path = "/home/user/.local/share/orvanta/models/ggml-small.bin";
  params.req.language = "en";
  params.req.samples.reserve(kSamples);
  for (std::size_t i = 0; i < kSamples; ++i)
    params.req.samples.push_back(double(level(random)));
  return params;
}

// As the client sends it: the envelope around the params, and its header written apart.
std::string envelopeOf(const inference_gen::Inference_transcribe_Params &params) {
  return ipc_gen::toJson(
      ipc_gen::RpcRequest{.method = std::string(inference_gen::method::transcribe), .id = 1, .params = inference_gen::toJson(params)});
}

void BM_SerialiseAndFrameAMinute(benchmark::State &state) {
  const auto params = minuteOfAudio();
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string envelope = envelopeOf(params);
    const auto header = ipc::frameHeaderFor(envelope.size(), ipc::ByteOrder::LittleEndian, 320u * 1024u * 1024u);
    bytes = envelope.size();
    benchmark::DoNotOptimize(header);
    benchmark::DoNotOptimize(envelope.data());
  }
  state.counters["frame_MB"] = double(bytes) / 1e6;
}
BENCHMARK(BM_SerialiseAndFrameAMinute)->Unit(benchmark::kMillisecond);

void BM_ServiceReadsAMinute(benchmark::State &state) {
  const std::string frame = ipc::encodeFrame(envelopeOf(minuteOfAudio()));
  for (auto _ : state) {
    ipc::FrameReader reader(ipc::ByteOrder::LittleEndian, 320u * 1024u * 1024u);
    std::optional<inference_gen::Inference_transcribe_Params> read;
    for (std::size_t at = 0; at < frame.size(); at += 4096) {
      reader.append(std::string_view(frame).substr(at, 4096));
      if (auto next = reader.next(); next && *next) {
        ipc_gen::RpcMessage envelope;
        (void)ipc_gen::read(envelope, **next);
        auto params = inference_gen::fromJson<inference_gen::Inference_transcribe_Params>(envelope.params);
        if (params)
          read = std::move(*params);
      }
    }
    if (!read || read->req.samples.size() != kSamples)
      state.SkipWithError("the request did not read back");
    benchmark::DoNotOptimize(read);
  }
}
BENCHMARK(BM_ServiceReadsAMinute)->Unit(benchmark::kMillisecond);

} // namespace
