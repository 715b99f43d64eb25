// The records of a Lemonade server's model list: every model it knows, with its labels and
// whether it has been downloaded. Plain values; member names are the JSON keys. The JSON code is
// in lemonade_codec.cpp.
//
// Reading skips keys a record does not declare and keeps defaults for missing keys; a value of
// the wrong JSON type (null included) rejects the whole document.
#pragma once

#include <string>
#include <vector>

namespace AI::lemonade {

struct ListedModel {
  std::string id{};
  std::vector<std::string> labels{};
  bool downloaded = false;
};

struct ListModelsResponse {
  std::vector<ListedModel> data{};
};

} // namespace AI::lemonade
