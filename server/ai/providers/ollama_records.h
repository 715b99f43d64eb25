// The records of Ollama's own API ("/api/"): the version handshake, the list of local models
// and the details of one model, which name its capabilities. Plain values; member names are the
// JSON keys. The JSON code is in ollama_codec.cpp.
//
// Reading skips keys a record does not declare and keeps defaults for missing keys; a value of
// the wrong JSON type (null included) rejects the whole document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AI::ollama {

struct VersionResponse {
  std::string version{};
};

struct ModelDetails {
  std::string family{};
};

struct ListedModel {
  std::string name{}; // shown, and the icon is chosen by it
  std::string model{}; // the id, sent in the details request
  std::uint64_t size = 0;
  ModelDetails details{};
};

struct ListModelsResponse {
  std::vector<ListedModel> models{};
};

// Written compactly, {"model":…,"verbose":false}.
struct ModelShowRequest {
  std::string model{};
  bool verbose = false;
};

struct ModelShowResponse {
  std::vector<std::string> capabilities{};
};

} // namespace AI::ollama
