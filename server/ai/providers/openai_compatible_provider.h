// The provider of any server that speaks the OpenAI HTTP API: it lists the server's models
// (GET "models"), streams chat answers (POST "chat/completions", see chat_completion_stream.h)
// and transcribes recordings (a multipart POST to "audio/transcriptions"). The other HTTP
// providers derive from it and replace a few of its own virtual operations: where the API lies
// under the server URL, how models are listed and what they can do, the extra transcription
// fields and the chat request.
//
// The model list is the one the server offered last. A failed fetch keeps it and is retried
// after 15 s, doubling up to every 300 s, until one succeeds; while the list is empty, the status
// says why the fetch failed. A new URL or key empties it and fetches at once, once a first refresh
// has been asked for.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/provider_types.h"
#include "server/ai/providers/openai_records.h"
#include "server/net/http_client.h"

#include <QFutureWatcher>
#include <QString>

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

class QTimer;

namespace http {
class FormData;
}

namespace AI {

class OpenAICompatibleProvider : public AbstractProvider {
  Q_OBJECT

public:
  using ModelsResult = std::expected<std::vector<Model>, std::string>;

  static constexpr int kFirstRetrySeconds = 15;
  static constexpr int kLongestRetrySeconds = 300;
  // The most of a server's body that the status tells beside the reply's error.
  static constexpr qsizetype kToldBodyChars = 200;
  static constexpr std::string_view kNoTranscriptionModel = "This provider has no transcription model";

  // `typeId` is a row of the provider type table; `defaultUrl` serves when the settings name no
  // URL. Sends nothing.
  OpenAICompatibleProvider(std::string id, std::string_view typeId, QString defaultUrl = {}, QObject *parent = nullptr);
  ~OpenAICompatibleProvider() override;

  std::string id() const override { return m_id; }
  std::string_view type() const override { return m_typeEntry->id; }
  // Reads "name", "url" and "apiKey"; a new URL or key retargets the client.
  void configure(const PreferenceValues &settings) override;
  std::string displayName() const override;
  ImageURL icon() const override { return m_typeEntry->icon(); }
  std::string_view description() const override { return m_typeEntry->description; }
  void refreshModels() override;
  std::vector<Model> models(std::optional<std::uint32_t> capabilities = std::nullopt) const override;
  // The first cached model sharing a bit with the mask, for purpose 0; none for a light model.
  std::optional<Model> suggestModel(std::uint32_t capabilities, int purpose) const override;
  std::shared_ptr<AbstractChatCompletionStream> createChatCompletion(const std::string &modelId,
                                                                    const ChatCompletionPayload &payload) override;
  QFuture<std::expected<TranscriptionResponse, std::string>> transcribe(Audio::Recording recording,
                                                                       const TranscriptionOptions &options) override;
  // An error while no model is listed and the last fetch of the list failed: its reason.
  std::optional<ProviderStatus> status() const override;
  std::optional<ReasoningOptions> reasoningOptions(const std::string &) const override { return std::nullopt; }

  // Where the OpenAI-style paths lie under the server URL; the URL itself here.
  virtual QString apiRoot(const QString &baseUrl) const;
  // The capability bits of a listed model; 0 leaves it out. Completion for every model here.
  virtual std::uint32_t modelCapabilities(std::string_view modelId) const;
  // The form fields between "model" and the file: "language" when set, then "prompt" with the
  // most recent vocabulary terms that fit in kPromptBytes, joined by ", ".
  virtual void addTranscriptionFields(http::FormData &form, const std::string &modelId,
                                      const TranscriptionOptions &options) const;
  // The generic chat request; `model` is the cached model of the id (empty when not cached).
  virtual openai::ChatCompletionRequest makeChatRequest(const std::string &modelId, const Model &model,
                                                        const ChatCompletionPayload &payload) const;

  static constexpr std::size_t kPromptBytes = 600;
  // The transcription prompt of the vocabulary, newest terms first to be kept.
  static std::string vocabularyPrompt(const std::vector<std::string_view> &terms);
  // Services that take the vocabulary as one field per term take at most this many, the newest.
  static constexpr std::size_t kTermFields = 100;
  static std::span<const std::string_view> newestTerms(const std::vector<std::string_view> &terms);
  // One chat message as sent.
  static openai::Message toWireMessage(const ChatMessage &message);
  // Logs how many entries of a model list could not be read, when any; the rest is listed.
  static void warnUnreadableModels(const std::string &providerId, std::size_t count);

protected:
  // GET "models", listed in the server's order with modelCapabilities.
  virtual QFuture<ModelsResult> fetchModels();

  const http::Client &client() const { return m_client; }
  // The URL the settings name (else the default), without trailing "/".
  const QString &baseUrl() const { return m_baseUrl; }
  // A header sent with every request of the provider, replacing one of the same name. Settings
  // changes keep it.
  void setExtraHeader(const QByteArray &name, const QByteArray &value) { m_client.headers[name] = value; }

private:
  void onModelsFetched();

  std::string m_id;
  const ProviderTypeInfo *m_typeEntry;
  QString m_defaultUrl;
  http::Client m_client;
  QFutureWatcher<ModelsResult> m_modelsWatcher;
  std::vector<Model> m_models;
  QString m_name;
  QString m_baseUrl;
  QString m_apiKey;
  QTimer *m_retryTimer;
  int m_retryDelay = kFirstRetrySeconds;
  std::optional<std::string> m_fetchError; // why the last fetch of the model list failed
  bool m_refreshStarted = false;
};

} // namespace AI
