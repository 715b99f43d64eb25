// Loading and running the two engines. Both keep their library's defaults except where the
// request or the service decides: GPU use, and Whisper's language and prompt.
#include "inference/engine/speech_engines.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace inference {
namespace {

// Both libraries open the path as it is: a FIFO would block the worker in its open, a device
// would be read without end. Only regular files are model files.
bool isRegularFile(const std::string &path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// whisper.cpp trusts the sizes in a file's header: a ggml file of another kind (a Parakeet model,
// say) has it reserve a billion vocabulary entries instead of failing. So the header is checked
// first, against bounds far above any released model.
bool isWhisperModelFile(const std::string &path) {
  if (!isRegularFile(path))
    return false;
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  std::ifstream in(path, std::ios::binary);
  auto read = [&in](auto &value) { return static_cast<bool>(in.read(reinterpret_cast<char *>(&value), sizeof value)); };
  std::uint32_t magic = 0;
  // n_vocab, n_audio_ctx, n_audio_state, n_audio_head, n_audio_layer, n_text_ctx, n_text_state,
  // n_text_head, n_text_layer, n_mels, ftype
  std::array<std::int32_t, 11> h{};
  std::int32_t filterMels = 0, filterColumns = 0, fileTokens = 0;
  if (error || !read(magic) || magic != 0x67676d6c || !read(h) || !read(filterMels) || !read(filterColumns))
    return false;
  auto within = [](std::int32_t v, std::int32_t most) { return v > 0 && v <= most; };
  const bool plausible = within(h[0], 1 << 20) && within(h[1], 1 << 16) && within(h[2], 1 << 14) &&
                         within(h[3], 256) && within(h[4], 256) && within(h[5], 1 << 16) && h[6] == h[2] &&
                         within(h[7], 256) && within(h[8], 256) && within(h[9], 1024) && h[2] % h[3] == 0 &&
                         h[6] % h[7] == 0 && within(filterMels, 1024) && within(filterColumns, 1 << 16);
  if (!plausible)
    return false;
  const std::uintmax_t vocabAt = 4 + sizeof h + 8 + std::uintmax_t(filterMels) * std::uintmax_t(filterColumns) * 4;
  if (vocabAt + 4 > size || !in.seekg(static_cast<std::streamoff>(vocabAt)) || !read(fileTokens))
    return false;
  return fileTokens >= 0 && fileTokens <= h[0];
}

} // namespace

whisper_context_params whisperContextParams(bool useGpu) {
  whisper_context_params params = whisper_context_default_params();
  params.use_gpu = useGpu;
  return params;
}

parakeet_context_params parakeetContextParams(bool useGpu) {
  parakeet_context_params params = parakeet_context_default_params();
  params.use_gpu = useGpu;
  params.gpu_device = 0;
  return params;
}

WhisperContext loadWhisperModel(const std::string &path, bool useGpu) {
  if (!isWhisperModelFile(path)) {
    std::fprintf(stderr, "Whisper model check: '%s' is no Whisper model file\n", path.c_str());
    return nullptr;
  }
  // The file initialiser without a state, then the context's own state; a state that cannot be
  // made frees the context, so the load fails as a whole.
  return WhisperContext(whisper_init_from_file_with_params(path.c_str(), whisperContextParams(useGpu)));
}

std::unique_ptr<ParakeetModel> loadParakeetModel(const std::string &path, bool useGpu) {
  if (!isRegularFile(path)) {
    std::fprintf(stderr, "Parakeet model check: '%s' is no regular file\n", path.c_str());
    return nullptr;
  }
  auto model = std::make_unique<ParakeetModel>();
  model->context.reset(parakeet_init_from_file_with_params_no_state(path.c_str(), parakeetContextParams(useGpu)));
  if (!model->context)
    return nullptr;
  model->state.reset(parakeet_init_state(model->context.get()));
  if (!model->state)
    return nullptr;
  return model;
}

whisper_full_params whisperRunParams(const WhisperOptions &options) {
  whisper_full_params params = whisper_full_default_params(WHISPER_SAMPLING_BEAM_SEARCH);
  params.language = options.language ? options.language->c_str() : "auto";
  params.initial_prompt = options.initialPrompt ? options.initialPrompt->c_str() : nullptr;
  return params;
}

Result<Transcript> runWhisper(whisper_context *context, const WhisperOptions &options, std::span<const float> samples) {
  const whisper_full_params params = whisperRunParams(options);
  if (whisper_full(context, params, samples.data(), static_cast<int>(samples.size())) != 0)
    return std::unexpected(QStringLiteral("Failed to transcribe"));
  Transcript transcript;
  const int segments = whisper_full_n_segments(context);
  for (int i = 0; i < segments; ++i) {
    if (const char *text = whisper_full_get_segment_text(context, i))
      transcript.text += text;
  }
  // With "auto" the detected language, otherwise the requested one.
  if (const char *code = whisper_lang_str(whisper_full_lang_id(context)))
    transcript.language = code;
  return transcript;
}

Result<Transcript> runParakeet(ParakeetModel &model, std::span<const float> samples) {
  // Strategy 0's defaults start every run from a fresh decoder state.
  const parakeet_full_params params = parakeet_full_default_params(PARAKEET_SAMPLING_GREEDY);
  if (parakeet_full_with_state(model.context.get(), model.state.get(), params, samples.data(),
                               static_cast<int>(samples.size())) != 0)
    return std::unexpected(QStringLiteral("Failed to transcribe"));
  Transcript transcript;
  const int segments = parakeet_full_n_segments_from_state(model.state.get());
  for (int i = 0; i < segments; ++i) {
    if (const char *text = parakeet_full_get_segment_text_from_state(model.state.get(), i))
      transcript.text += text;
  }
  return transcript;
}

} // namespace inference
