// The provider of a Lemonade server. Its OpenAI-style API lies under "/v1" of the server URL.
// Of the models it knows, those downloaded are listed, with the bits their labels give; a model
// whose labels give none is left out.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AI {

class LemonadeProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  LemonadeProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~LemonadeProvider() override;

  // The server URL and "/v1".
  QString apiRoot(const QString &baseUrl) const override;

  // The bits of a model's labels; other labels give none.
  static std::uint32_t capabilitiesOf(const std::vector<std::string> &labels);

protected:
  QFuture<ModelsResult> fetchModels() override;
};

} // namespace AI
