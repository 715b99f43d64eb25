// The glaze code of Mistral's records (mistral_records.h), for http::Client's get.
#include "server/ai/providers/mistral_records.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

namespace mistral = AI::mistral;

// Each flag is a plain bool, so a key the server leaves out reads as false, that is, as not
// supported. mistralCapabilities turns four of them into bits.
template <> struct glz::meta<mistral::ModelCapabilities> {
  using T = mistral::ModelCapabilities;
  static constexpr auto value = glz::object(
      "completion_chat", &T::completion_chat, "function_calling", &T::function_calling, "completion_fim",
      &T::completion_fim, "fine_tuning", &T::fine_tuning, "vision", &T::vision, "classification", &T::classification,
      "moderation", &T::moderation, "audio", &T::audio, "audio_transcription", &T::audio_transcription,
      "audio_transcription_realtime", &T::audio_transcription_realtime, "audio_speech", &T::audio_speech);
};

// "id" and "name" are both needed: fetchModels compares them to tell a model from its alias.
// "capabilities" is a nested record, read through the metadata above, which must therefore be
// declared before this one is used.
template <> struct glz::meta<mistral::ListedModel> {
  using T = mistral::ListedModel;
  static constexpr auto value =
      glz::object("id", &T::id, "object", &T::object, "name", &T::name, "description", &T::description,
                  "max_context_length", &T::max_context_length, "capabilities", &T::capabilities);
};

template <> struct glz::meta<mistral::ListModelsResponse> {
  using T = mistral::ListModelsResponse;
  static constexpr auto value = glz::object("data", &T::data);
};

// Instantiated here so that the provider can call the parser without the glaze headers.
template http::Result<http::ListEntries<mistral::ListedModel>>
http::parseListResponse<mistral::ListedModel>(const QByteArray &, std::string_view);
