// The records of OpenRouter's model list: every model with its modalities and the request
// parameters it supports. Plain values; member names are the JSON keys. The JSON code is in
// openrouter_codec.cpp.
//
// Reading skips keys a record does not declare and keeps defaults for missing keys; null is read
// as absent only for "description", any other value of the wrong JSON type rejects the whole
// document.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace AI::openrouter {

struct Architecture {
  std::vector<std::string> input_modalities{};
  std::vector<std::string> output_modalities{};
};

struct ListedModel {
  std::string id{};
  std::string name{}; // "Vendor: Model"
  std::optional<std::string> description{};
  Architecture architecture{};
  std::vector<std::string> supported_parameters{};
};

struct ListModelsResponse {
  std::vector<ListedModel> data{};
};

} // namespace AI::openrouter
