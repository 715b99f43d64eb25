// Loading and running the two engines. Both keep their library's defaults except where the
// request or the service decides: GPU use, and Whisper's language and prompt.
#include "inference/engine/speech_engines.h"

#include "inference/engine/model_file.h"

#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>

namespace inference {
namespace {

// Both libraries open the path as it is: a FIFO would block the worker in its open, a device
// would be read without end. Only regular files are model files.
bool isRegularFile(const std::string &path) {
  std::error_code error;
  return std::filesystem::is_regular_file(path, error);
}

// An open model file and its length, handed to an engine through its loader callbacks, so the
// file that was checked is the file that is loaded.
struct OpenModel {
  std::ifstream in;
  std::uintmax_t size = 0;
};

std::optional<OpenModel> openModelFile(const std::string &path) {
  if (!isRegularFile(path))
    return std::nullopt;
  OpenModel model;
  model.in.open(path, std::ios::binary);
  std::error_code error;
  model.size = std::filesystem::file_size(path, error);
  if (!model.in || error)
    return std::nullopt;
  return model;
}

template <typename Loader> Loader streamLoader(OpenModel &model) {
  Loader loader{};
  loader.context = &model.in;
  loader.read = [](void *context, void *output, std::size_t size) {
    static_cast<std::ifstream *>(context)->read(static_cast<char *>(output), static_cast<std::streamsize>(size));
    return size;
  };
  loader.eof = [](void *context) { return static_cast<std::ifstream *>(context)->eof(); };
  loader.close = [](void *) {};
  return loader;
}

bool rewind(OpenModel &model) {
  model.in.clear();
  return static_cast<bool>(model.in.seekg(0));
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
  std::optional<OpenModel> model = openModelFile(path);
  if (!model) {
    std::fprintf(stderr, "Whisper model check: '%s' is no Whisper model file: it is no readable regular file\n", path.c_str());
    return nullptr;
  }
  // whisper.cpp frees none of the weights it allocated when a load fails part-way, so only a file
  // that loads in full reaches it.
  if (Result<void> layout = checkWhisperModelLayout(model->in, model->size); !layout || !rewind(*model)) {
    std::fprintf(stderr, "Whisper model check: '%s' is no Whisper model file: %s\n", path.c_str(),
                 layout ? "it cannot be read again" : layout.error().toUtf8().constData());
    return nullptr;
  }
  // Without a state, then the context's own state; a state that cannot be made frees the
  // context, so the load fails as a whole.
  whisper_model_loader loader = streamLoader<whisper_model_loader>(*model);
  return WhisperContext(whisper_init_with_params(&loader, whisperContextParams(useGpu)));
}

std::unique_ptr<ParakeetModel> loadParakeetModel(const std::string &path, bool useGpu) {
  std::optional<OpenModel> file = openModelFile(path);
  if (!file) {
    std::fprintf(stderr, "Parakeet model check: '%s' is no readable regular file\n", path.c_str());
    return nullptr;
  }
  if (Result<void> layout = checkParakeetModelLayout(file->in, file->size); !layout || !rewind(*file)) {
    std::fprintf(stderr, "Parakeet model check: '%s' is no Parakeet model file: %s\n", path.c_str(),
                 layout ? "it cannot be read again" : layout.error().toUtf8().constData());
    return nullptr;
  }
  parakeet_model_loader loader = streamLoader<parakeet_model_loader>(*file);
  auto model = std::make_unique<ParakeetModel>();
  model->context.reset(parakeet_init_with_params_no_state(&loader, parakeetContextParams(useGpu)));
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
