// The Silero voice-activity detector through whisper.cpp: the model is compiled into the program,
// read from memory once per process, and always runs on one CPU thread.
#pragma once

#include <memory>
#include <span>
#include <vector>

struct whisper_vad_context;

namespace inference {

struct VadContextDeleter {
  void operator()(whisper_vad_context *context) const;
};
using VadContext = std::unique_ptr<whisper_vad_context, VadContextDeleter>;

// The compiled-in model: whisper.cpp's ggml voice-activity layout, type "silero-16k".
std::span<const unsigned char> sileroVadModel();

// None when the model does not load; the reason is then on standard error.
VadContext loadVadModelFromMemory();
// Loads any model bytes the same way; the compiled-in model goes through here too.
VadContext loadVadModelFromBytes(std::span<const unsigned char> bytes);

// One probability per whole 512-sample window; the tail after the last one is not looked at.
// When the detection fails every window counts as speech, so the whole audio is kept.
std::vector<float> computeSpeechProbabilities(whisper_vad_context *context, std::span<const float> samples);

} // namespace inference
