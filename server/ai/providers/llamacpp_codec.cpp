// The glaze code of llama.cpp's records (llamacpp_records.h), for http::Client's get.
#include "server/ai/providers/llamacpp_records.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

namespace llamacpp = AI::llamacpp;

// Both lists are read, but fetchModels consults only "input_modalities": taking images as input is
// what gives a model vision.
template <> struct glz::meta<llamacpp::Architecture> {
  using T = llamacpp::Architecture;
  static constexpr auto value =
      glz::object("input_modalities", &T::input_modalities, "output_modalities", &T::output_modalities);
};

// "architecture" may be missing, which leaves the optional empty; readers must test it before they
// look inside.
template <> struct glz::meta<llamacpp::ListedModel> {
  using T = llamacpp::ListedModel;
  static constexpr auto value = glz::object("id", &T::id, "architecture", &T::architecture);
};

template <> struct glz::meta<llamacpp::ListModelsResponse> {
  using T = llamacpp::ListModelsResponse;
  static constexpr auto value = glz::object("data", &T::data);
};

// Instantiated beside the metadata, so llamacpp_provider.cpp needs only the plain records.
template http::Result<http::ListEntries<llamacpp::ListedModel>>
http::parseListResponse<llamacpp::ListedModel>(const QByteArray &, std::string_view);
