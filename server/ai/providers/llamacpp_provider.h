// The provider of a llama.cpp server (llama-server). Its OpenAI-style API lies under "/v1" of
// the server URL. Every model it serves is listed, named after its file without ".gguf", as a
// chat model with tools, and with vision when the server says it takes images.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <string>
#include <string_view>

namespace AI {

class LlamaCppProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  LlamaCppProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~LlamaCppProvider() override;

  // The server URL and "/v1", also when it ends in "/v1" already.
  QString apiRoot(const QString &baseUrl) const override;

  // The shown name of a model id, often a file path: its last path element (after "/" or "\")
  // without a final ".gguf"; the whole id when that leaves nothing.
  static std::string nameOf(std::string_view id);

protected:
  QFuture<ModelsResult> fetchModels() override;
};

} // namespace AI
