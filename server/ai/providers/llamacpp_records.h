// The records of a llama.cpp server's model list: the OpenAI-style list, whose entries may tell
// their input and output modalities. Plain values; member names are the JSON keys. The JSON code
// is in llamacpp_codec.cpp.
//
// Reading skips keys a record does not declare and keeps defaults for missing keys; null is read
// as absent only for "architecture", any other value of the wrong JSON type rejects the whole
// document.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace AI::llamacpp {

struct Architecture {
  std::vector<std::string> input_modalities{};
  std::vector<std::string> output_modalities{};
};

struct ListedModel {
  std::string id{};
  std::optional<Architecture> architecture{};
};

struct ListModelsResponse {
  std::vector<ListedModel> data{};
};

} // namespace AI::llamacpp
