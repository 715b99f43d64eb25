// The built-in provider "local": the speech models the program downloads and runs itself. It
// lists the local catalogue with each model's download state, downloads, cancels and removes
// models through the registry, and transcribes with an installed one through its own runtime
// of orvanta-inference. No chat, no account, no server.
//
// Owned by the AI service. GUI thread only.
#pragma once

#include "server/ai/abstract_provider.h"
#include "server/ai/local/inference_runtime.h"
#include "server/ai/local_model_registry.h"
#include "server/ai/provider_types.h"

#include <QTimer>

namespace AI {

class LocalProvider : public AbstractProvider {
  Q_OBJECT

public:
  // Download progress reaches the settings at most this often.
  static constexpr int kChangeIntervalMs = 150;

  // `registry` must outlive the provider; `locator` finds the helper (default: beside the server).
  explicit LocalProvider(LocalModelRegistry &registry, InferenceRuntime::HelperLocator locator = {},
                         QObject *parent = nullptr);
  ~LocalProvider() override;

  std::string id() const override { return "local"; }
  std::string_view type() const override { return "local"; }
  // keepLoaded and device; a value that is not one of their options keeps the default, logged.
  void configure(const PreferenceValues &settings) override;
  std::string displayName() const override;
  bool managesModels() const override { return true; }
  std::vector<ManagedModel> managedModels() const override;
  std::expected<void, std::string> downloadModel(const std::string &modelId) override;
  void cancelDownload(const std::string &modelId) override;
  std::expected<void, std::string> removeModel(const std::string &modelId) override;
  std::optional<ProviderStatus> status() const override { return std::nullopt; }
  ImageURL icon() const override;
  std::string_view description() const override { return m_description; }
  // Connects the registry, once.
  void refreshModels() override;
  // A dictation starts with this model: the runtime loads it ahead.
  void preload(const std::string &modelId) override;
  std::optional<ReasoningOptions> reasoningOptions(const std::string &) const override { return std::nullopt; }
  // The dictation that preloaded gave up.
  void release() override;
  // Installed catalogue models, in catalogue order.
  std::vector<Model> models(std::optional<std::uint32_t> capabilities = std::nullopt) const override;
  // The first catalogue model with any of the bits, installed or not; none for quick tasks.
  std::optional<Model> suggestModel(std::uint32_t capabilities, int purpose) const override;
  std::shared_ptr<AbstractChatCompletionStream> createChatCompletion(const std::string &,
                                                                    const ChatCompletionPayload &) override {
    return nullptr;
  }
  QFuture<std::expected<TranscriptionResponse, std::string>> transcribe(Audio::Recording recording,
                                                                        const TranscriptionOptions &options) override;

  InferenceRuntime &runtime() { return m_runtime; }
  const QTimer &changeTimer() const { return m_changeTimer; }

private:
  Model modelOf(const LocalModelSpec &spec) const;

  LocalModelRegistry &m_registry;
  std::string m_description;
  QTimer m_changeTimer;
  InferenceRuntime m_runtime;
  bool m_connected = false;
};

// The icon of a catalogue row's family: OpenAI's for Whisper, a microphone on green for Parakeet.
ImageURL localModelIcon(std::uint8_t family);

} // namespace AI
