// The provider of Mistral's cloud API. Models come from Mistral's own list, whose capability
// flags give their bits; only entries whose id is their name (not an alias) and that can do
// something are offered. Transcriptions send the vocabulary as one "context_bias" field per term
// instead of a prompt. Chats are the base's.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <string>
#include <string_view>

namespace AI {

class MistralProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  MistralProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~MistralProvider() override;

  // "language" when set, then "context_bias" for each of the newest kTermFields terms.
  void addTranscriptionFields(http::FormData &form, const std::string &modelId,
                              const TranscriptionOptions &options) const override;

protected:
  QFuture<ModelsResult> fetchModels() override;
};

} // namespace AI
