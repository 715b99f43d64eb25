// The provider of an audio.cpp server, a local speech server. Its OpenAI-style API lies under
// "/v1" of the server URL. Every model it lists is offered for transcription only, and an upload
// carries the language when one is asked for, never the vocabulary.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/providers/openai_compatible_provider.h"

#include <string>
#include <string_view>

namespace AI {

class AudioCppProvider : public OpenAICompatibleProvider {
  Q_OBJECT

public:
  // `type` is its row of the provider type table.
  AudioCppProvider(std::string id, std::string_view type, QObject *parent = nullptr);
  ~AudioCppProvider() override;

  // The server URL and "/v1".
  QString apiRoot(const QString &baseUrl) const override;
  // "language" when the request names one; nothing else.
  void addTranscriptionFields(http::FormData &form, const std::string &modelId,
                              const TranscriptionOptions &options) const override;

protected:
  QFuture<ModelsResult> fetchModels() override;
};

} // namespace AI
