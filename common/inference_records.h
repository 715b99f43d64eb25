// The speech service's protocol, shared by orvanta-inference and its one client in the server:
// two methods, their request records inside {"req": ...}, and the transcription's answer. The
// envelopes and the JSON-RPC peer are the IPC channel's own (ipc_gen, ipc::RpcTransport); frames
// on the child's stdin and stdout are little-endian.
//
// Reading and writing follow ipc_codec.h; every record here is strict. Written JSON: members in
// declaration order, no whitespace, an optional member without a value left out.
#pragma once

#include "common/ipc_codec.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace inference_gen {

namespace method {
inline constexpr std::string_view load = "Inference/load";
inline constexpr std::string_view transcribe = "Inference/transcribe";
} // namespace method

// On the wire by name: "Whisper", "Parakeet"; any other text does not read.
enum class Engine : std::uint8_t { Whisper = 0, Parakeet = 1 };

struct LoadRequest {
  std::optional<Engine> engine{}; // absent reads as no engine: "Unknown engine"
  std::string path{};             // the model file, as the engine's loader takes it
};

struct TranscribeRequest {
  std::optional<Engine> engine{};
  std::string path{};
  std::vector<double> samples{}; // mono, 16 kHz
  std::optional<std::string> language{};       // none or "auto": detection
  std::optional<std::string> initial_prompt{}; // Whisper only
};

struct TranscribeResponse {
  std::string text{};
  std::optional<std::string> language{}; // Whisper's, when known
};

struct Inference_load_Params {
  LoadRequest req{};
};

struct Inference_transcribe_Params {
  TranscribeRequest req{};
};

// The error texts of the service.
inline constexpr std::string_view kUnknownEngine = "Unknown engine";
inline constexpr std::string_view kFailedToTranscribe = "Failed to transcribe";

#define ORVANTA_INFERENCE_CODEC(Type)                                                              \
  glz::error_ctx read(Type &record, std::string_view text);                                        \
  glz::error_ctx write(const Type &record, std::string &out)

ORVANTA_INFERENCE_CODEC(LoadRequest);
ORVANTA_INFERENCE_CODEC(TranscribeRequest);
ORVANTA_INFERENCE_CODEC(TranscribeResponse);
ORVANTA_INFERENCE_CODEC(Inference_load_Params);
ORVANTA_INFERENCE_CODEC(Inference_transcribe_Params);

#undef ORVANTA_INFERENCE_CODEC

using ipc_gen::errorText;
using ipc_gen::fromJson;
using ipc_gen::toJson;

// "Whisper" or "Parakeet".
std::string_view engineName(Engine engine);

} // namespace inference_gen
