// The provider of OpenRouter's cloud API, models of many vendors behind one key. Its list asks
// for models of every output modality: those that answer in text are chat models (with vision,
// tools and thinking as their modalities and parameters say), those that answer in transcripts
// transcribe, the rest are left out. Names lose their "Vendor: " prefix. Every request names the
// caller with the product's site and title, as OpenRouter asks of applications.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <string>
#include <string_view>

namespace AI {

class OpenRouterProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  OpenRouterProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~OpenRouterProvider() override;

  // The shown name: everything after the first ": ", when there is one.
  static std::string shortName(std::string_view name);

protected:
  QFuture<ModelsResult> fetchModels() override;
};

} // namespace AI
