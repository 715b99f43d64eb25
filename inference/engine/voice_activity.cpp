// Reading the detector's model out of the program's read-only data. whisper.cpp takes a loader of
// three callbacks; ours reads from a span with a position and never touches the file system.
#include "inference/engine/voice_activity.h"

#include "inference/engine/speech_segments.h"

#include <whisper.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

extern "C" const unsigned char orvanta_silero_vad_model[];
extern "C" const unsigned char orvanta_silero_vad_model_end[];

namespace inference {
namespace {

struct MemoryReader {
  std::span<const unsigned char> bytes;
  std::size_t position = 0;
};

size_t readFromMemory(void *context, void *output, size_t wanted) {
  auto *reader = static_cast<MemoryReader *>(context);
  const std::size_t count = std::min(wanted, reader->bytes.size() - reader->position);
  // An empty span has no data pointer, which memcpy may not be given even for no bytes.
  if (count > 0)
    std::memcpy(output, reader->bytes.data() + reader->position, count);
  // whisper.cpp does not check the count of its fixed-size reads: past the end they read zeros,
  // which fail its checks, instead of whatever the variable held.
  std::memset(static_cast<char *>(output) + count, 0, wanted - count);
  reader->position += count;
  return count;
}

bool endOfMemory(void *context) {
  auto *reader = static_cast<MemoryReader *>(context);
  return reader->position >= reader->bytes.size();
}

void closeMemory(void *) {}

} // namespace

void VadContextDeleter::operator()(whisper_vad_context *context) const { whisper_vad_free(context); }

std::span<const unsigned char> sileroVadModel() {
  return {orvanta_silero_vad_model, static_cast<std::size_t>(orvanta_silero_vad_model_end - orvanta_silero_vad_model)};
}

VadContext loadVadModelFromBytes(std::span<const unsigned char> bytes) {
  MemoryReader reader{bytes};
  whisper_model_loader loader{};
  loader.context = &reader;
  loader.read = readFromMemory;
  loader.eof = endOfMemory;
  loader.close = closeMemory;

  // Voice detection stays on the CPU whatever the engines use: it is small and runs per job.
  whisper_vad_context_params params = whisper_vad_default_context_params();
  params.n_threads = 1;
  params.use_gpu = false;
  VadContext context(whisper_vad_init_with_params(&loader, params));
  if (!context)
    std::fputs("Failed to load the voice activity detection model\n", stderr);
  return context;
}

VadContext loadVadModelFromMemory() { return loadVadModelFromBytes(sileroVadModel()); }

std::vector<float> computeSpeechProbabilities(whisper_vad_context *context, std::span<const float> samples) {
  const std::size_t windows = samples.size() / kVadWindowSamples;
  if (windows == 0)
    return {};
  const std::size_t whole = windows * kVadWindowSamples;
  if (context && whisper_vad_detect_speech(context, samples.data(), static_cast<int>(whole))) {
    const float *probabilities = whisper_vad_probs(context);
    const int count = whisper_vad_n_probs(context);
    if (probabilities && count == static_cast<int>(windows))
      return std::vector<float>(probabilities, probabilities + count);
  }
  return std::vector<float>(windows, 1.0f);
}

} // namespace inference
