// The two speech engines of the service: Whisper models through whisper.cpp and Parakeet TDT
// models through the Parakeet engine that ships with it. Each loader opens a model file with the
// GPU setting of the service; each run turns 16 kHz mono float samples into one transcript.
// A context is used by one run at a time: the service's worker thread is its only user.
#pragma once

#include "common/result.h"

#include <whisper.h>
#include <parakeet.h>

#include <memory>
#include <optional>
#include <span>
#include <string>

namespace inference {

struct WhisperContextDeleter {
  void operator()(whisper_context *context) const { whisper_free(context); }
};
using WhisperContext = std::unique_ptr<whisper_context, WhisperContextDeleter>;

struct ParakeetContextDeleter {
  void operator()(parakeet_context *context) const { parakeet_free(context); }
};
struct ParakeetStateDeleter {
  void operator()(parakeet_state *state) const { parakeet_free_state(state); }
};

// A Parakeet model with the decoding state every run uses; the state goes before its context.
struct ParakeetModel {
  std::unique_ptr<parakeet_context, ParakeetContextDeleter> context;
  std::unique_ptr<parakeet_state, ParakeetStateDeleter> state;
};

// What a Whisper run takes from the request; the Parakeet engine uses neither.
struct WhisperOptions {
  std::optional<std::string> language;      // a code, or "auto"; none detects the language
  std::optional<std::string> initialPrompt; // primes the decoder; none: no prompt
};

struct Transcript {
  std::string text;
  std::optional<std::string> language; // Whisper's language code; never set by Parakeet
};

// Library defaults with GPU use from the flag: on, each engine takes ggml's GPU device 0 and falls
// back to the CPU when ggml lists none.
whisper_context_params whisperContextParams(bool useGpu);
parakeet_context_params parakeetContextParams(bool useGpu);

// None when the file cannot be read or holds no model of the engine; the library says why on
// standard error.
WhisperContext loadWhisperModel(const std::string &path, bool useGpu);
std::unique_ptr<ParakeetModel> loadParakeetModel(const std::string &path, bool useGpu);

// Beam-search defaults with the request's language ("auto" when none) and prompt. The texts are
// borrowed from options, which must outlive the parameters.
whisper_full_params whisperRunParams(const WhisperOptions &options);

// The segment texts joined as the engine gives them, nothing trimmed; "Failed to transcribe"
// when the run fails, never a partial transcript.
Result<Transcript> runWhisper(whisper_context *context, const WhisperOptions &options, std::span<const float> samples);
Result<Transcript> runParakeet(ParakeetModel &model, std::span<const float> samples);

} // namespace inference
