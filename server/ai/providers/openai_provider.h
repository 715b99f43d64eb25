// The provider of OpenAI's cloud API. The model list names bare ids, so what a model can do is
// read from its id (modelCapabilities): dated snapshots, realtime, speech, image and legacy
// models are left out. Chat requests ask for "max_completion_tokens", usage figures in the
// stream and, for thinking models, a reasoning effort. Transcription fields depend on the model:
// diarizing models take only the language, "gpt-transcribe" models take languages and keywords
// as fields of their own, the rest the base's prompt.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace AI {

class OpenAIProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  OpenAIProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~OpenAIProvider() override;

  std::uint32_t modelCapabilities(std::string_view modelId) const override;
  void addTranscriptionFields(http::FormData &form, const std::string &modelId,
                              const TranscriptionOptions &options) const override;
  openai::ChatCompletionRequest makeChatRequest(const std::string &modelId, const Model &model,
                                                const ChatCompletionPayload &payload) const override;

  // The "reasoning_effort" of a payload's reasoning level (0 none ... 3 high). A thinking model
  // always reasons: asked for none, it gets the lowest effort.
  static std::string_view reasoningEffort(std::int32_t level);
};

} // namespace AI
