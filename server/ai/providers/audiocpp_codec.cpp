// The glaze code of audio.cpp's records (audiocpp_records.h), for http::Client's get.
#include "server/ai/providers/audiocpp_records.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

namespace audiocpp = AI::audiocpp;

// Ties the JSON keys "id" and "data" to the model list's records and instantiates the list parser
// for its entry type, so that code asking for the list needs only the plain records.
template <> struct glz::meta<audiocpp::ListedModel> {
  using T = audiocpp::ListedModel;
  static constexpr auto value = glz::object("id", &T::id);
};

template <> struct glz::meta<audiocpp::ListModelsResponse> {
  using T = audiocpp::ListModelsResponse;
  static constexpr auto value = glz::object("data", &T::data);
};

template http::Result<http::ListEntries<audiocpp::ListedModel>>
http::parseListResponse<audiocpp::ListedModel>(const QByteArray &, std::string_view);
