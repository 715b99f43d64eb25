// The records of an audio.cpp server's model list. Plain values; member names are the JSON
// keys. The JSON code is in audiocpp_codec.cpp.
//
// Reading skips keys a record does not declare and keeps defaults for missing keys; a value of
// the wrong JSON type (null included) rejects the whole document.
#pragma once

#include <string>
#include <vector>

namespace AI::audiocpp {

struct ListedModel {
  std::string id{};
};

struct ListModelsResponse {
  std::vector<ListedModel> data{};
};

} // namespace AI::audiocpp
