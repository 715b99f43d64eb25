// The codec of the speech service's records.
#include "common/inference_records.h"

#include "common/ipc_codec_glaze.h"

// Must precede the codecs below: without these names glaze would read and write an Engine as a
// number.
template <> struct glz::meta<inference_gen::Engine> {
  using enum inference_gen::Engine;
  // The same spellings are repeated in engineName; change both together.
  static constexpr auto value = enumerate("Whisper", Whisper, "Parakeet", Parakeet);
};

namespace inference_gen {

namespace detail = ipc_gen::detail;

// The macro's bodies name detail::readWith and detail::kStrict, found here only through the alias
// above.
ORVANTA_IPC_STRICT_CODEC(LoadRequest)
ORVANTA_IPC_STRICT_CODEC(TranscribeRequest)
ORVANTA_IPC_STRICT_CODEC(TranscribeResponse)
ORVANTA_IPC_STRICT_CODEC(Inference_load_Params)
ORVANTA_IPC_STRICT_CODEC(Inference_transcribe_Params)

std::string_view engineName(Engine engine) { return engine == Engine::Parakeet ? "Parakeet" : "Whisper"; }

} // namespace inference_gen
