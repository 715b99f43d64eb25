// The records of Mistral's model list, which carries capability flags per model. Plain values;
// member names are the JSON keys. The JSON code is in mistral_codec.cpp.
//
// Reading skips keys a record does not declare and keeps defaults for missing keys; a value of
// the wrong JSON type (null included) or an integer outside its range rejects the whole document.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace AI::mistral {

struct ModelCapabilities {
  bool completion_chat = false;
  bool function_calling = false;
  bool completion_fim = false;
  bool fine_tuning = false;
  bool vision = false;
  bool classification = false;
  bool moderation = false;
  bool audio = false;
  bool audio_transcription = false;
  bool audio_transcription_realtime = false;
  bool audio_speech = false;
};

struct ListedModel {
  std::string id{};
  std::string object{};
  std::string name{};
  std::string description{};
  std::uint32_t max_context_length = 0;
  ModelCapabilities capabilities{};
};

struct ListModelsResponse {
  std::vector<ListedModel> data{};
};

} // namespace AI::mistral
