// The glaze code of OpenRouter's records (openrouter_records.h), for http::Client's get.
#include "server/ai/providers/openrouter_records.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

namespace openrouter = AI::openrouter;

template <> struct glz::meta<openrouter::Architecture> {
  using T = openrouter::Architecture;
  static constexpr auto value =
      glz::object("input_modalities", &T::input_modalities, "output_modalities", &T::output_modalities);
};

template <> struct glz::meta<openrouter::ListedModel> {
  using T = openrouter::ListedModel;
  static constexpr auto value = glz::object("id", &T::id, "name", &T::name, "description", &T::description,
                                            "architecture", &T::architecture, "supported_parameters",
                                            &T::supported_parameters);
};

template <> struct glz::meta<openrouter::ListModelsResponse> {
  using T = openrouter::ListModelsResponse;
  static constexpr auto value = glz::object("data", &T::data);
};

template http::Result<http::ListEntries<openrouter::ListedModel>>
http::parseListResponse<openrouter::ListedModel>(const QByteArray &, std::string_view);
