// The glaze code of Lemonade's records (lemonade_records.h), for http::Client's get.
#include "server/ai/providers/lemonade_records.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

namespace lemonade = AI::lemonade;

// A missing "downloaded" key leaves the default false, and fetchModels then skips the entry.
template <> struct glz::meta<lemonade::ListedModel> {
  using T = lemonade::ListedModel;
  static constexpr auto value = glz::object("id", &T::id, "labels", &T::labels, "downloaded", &T::downloaded);
};

template <> struct glz::meta<lemonade::ListModelsResponse> {
  using T = lemonade::ListModelsResponse;
  static constexpr auto value = glz::object("data", &T::data);
};

// Instantiated here, where the glaze metadata is visible, so that lemonade_provider.cpp can use
// the list parser without including glaze.
template http::Result<http::ListEntries<lemonade::ListedModel>>
http::parseListResponse<lemonade::ListedModel>(const QByteArray &, std::string_view);
