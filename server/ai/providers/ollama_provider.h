// The provider of an Ollama server. Chats and transcriptions go to its OpenAI-style API under
// "/v1"; the model list comes from Ollama's own API under "/api/": a version handshake, the
// local models ("tags"), then the details of every model ("show"), asked all at once, whose
// capability names give the model's bits. The icon is chosen by the model's name and family.
//
// The native API is asked without the key: Authorization goes only to the "/v1" endpoints.
// A model whose details fail is left out with a warning; the rest are listed in the server's
// order.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace AI {

class OllamaProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  OllamaProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~OllamaProvider() override;

  // The server URL and "/v1".
  QString apiRoot(const QString &baseUrl) const override;

  // The bits of the capability names of a model's details; other names set none.
  static std::uint32_t capabilitiesOf(const std::vector<std::string> &names);
  // The built-in icon of a listed model: by words of its name, then by its family.
  static ImageURL iconOf(const std::string &name, const std::string &family);

protected:
  QFuture<ModelsResult> fetchModels() override;

private:
  // Ollama's own API; it never carries a token.
  http::Client m_nativeClient;
};

} // namespace AI
