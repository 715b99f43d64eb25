// The provider of Groq's cloud API. Its model list names bare ids, so what a model can do is
// read from its id (modelCapabilities): Whisper models transcribe, speech, guard and embedding
// models are left out, "compound" systems only complete, and known reasoning families think.
// Everything else is the base's.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace AI {

class GroqProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  GroqProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~GroqProvider() override;

  std::uint32_t modelCapabilities(std::string_view modelId) const override;
};

} // namespace AI
