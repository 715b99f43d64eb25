// The two interfaces behind every AI backend: a provider (its models, chat streams and
// transcription) and one streamed answer of a chat request.
//
// Providers are owned by the AI service (server/ai/ai_service.h). A stream is shared between the
// provider's caller and the agent and goes by a deferred deletion when its last owner lets it go
// (shareStream), so that dropping it inside one of its own signals is safe.
//
// GUI thread only.
#pragma once

#include "server/ai/ai_types.h"
#include "server/ai/audio_recording.h"
#include "server/commands/preference.h"
#include "server/images/image_url.h"

#include <QFuture>
#include <QObject>

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace AI {

// The reasoning choices of one model: the provider's own option id, the (value, label) pairs in
// order, and the value chosen by default, if any.
struct ReasoningOptions {
  struct Option {
    std::string value;
    std::string label;
    bool operator==(const Option &) const = default;
  };
  std::string optionId;
  std::vector<Option> options;
  std::optional<std::string> defaultValue{};
  bool operator==(const ReasoningOptions &) const = default;
};

// A model that a provider downloads and removes itself, with its state.
struct ManagedModel {
  enum class State : std::uint8_t { NotInstalled = 0, Downloading = 1, Installed = 2 };
  std::string id;
  std::string name;
  std::string description;
  std::optional<ImageURL> icon{};
  std::uint32_t capabilities = 0;
  std::uint64_t sizeBytes = 0;
  std::string quantisation;
  std::string languages;
  State state = State::NotInstalled;
  double progress = -1; // -1 when unknown
};

class AbstractChatCompletionStream : public QObject {
  Q_OBJECT

public:
  explicit AbstractChatCompletionStream(Model model, QObject *parent = nullptr)
      : QObject(parent), m_model(std::move(model)) {}

  // The model that answers.
  const Model &model() const { return m_model; }

  // Sends the request; false when it cannot even be sent.
  virtual bool start() = 0;
  // Stops the answer. The end of the cut-off request may still be reported (errorOccurred, then
  // finished): a caller that wants no further signals disconnects first.
  virtual void abort() = 0;
  // Answers an approvalRequested for a call the backend runs itself; `always` asks the backend to
  // stop asking for that tool.
  virtual void respondToApproval(const std::string &callId, bool approve, bool always);
  // Holds the answer back while its consumer cannot take more: after pause() nothing more is
  // emitted (but for the piece being emitted) and the backend is kept waiting, until resume(),
  // after which it goes on from a later turn of the event loop. Streams that cannot hold their
  // backend back go on regardless.
  virtual void pause() {}
  virtual void resume() {}

signals:
  void activityChanged(AI::ResponseActivity activity);
  // Once per complete call of a tool that the caller runs.
  void toolCallRequested(const AI::ToolCallPart &call);
  // Tools that the backend runs itself.
  void toolActivityChanged(const AI::ToolActivity &activity);
  void approvalRequested(const std::string &callId);
  // Only the new piece of text.
  void dataAdded(const std::string &text);
  void imageAdded(const AI::ImagePart &image);
  void resourceAdded(const AI::ResourcePart &resource);
  // The end of a failed answer.
  void errorOccurred(const std::string &reason);
  void finished();

private:
  Model m_model;
};

// Shares a new stream with the deferred deletion every stream owner relies on.
template <class S> std::shared_ptr<S> shareStream(S *stream) {
  return std::shared_ptr<S>(stream, [](S *dropped) { dropped->deleteLater(); });
}

class AbstractProvider : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

  // The configured id, unique in the service.
  virtual std::string id() const = 0;
  // The type id of the provider type table ("ollama", "local", "claude-code" ...).
  virtual std::string_view type() const = 0;
  // Takes the provider's settings (field name -> value), as the service computes them.
  virtual void configure(const PreferenceValues &settings) = 0;
  // The configured name, else the type's display name.
  virtual std::string displayName() const = 0;
  virtual bool managesModels() const { return false; }
  virtual std::vector<ManagedModel> managedModels() const { return {}; }
  virtual std::expected<void, std::string> downloadModel(const std::string &modelId);
  virtual void cancelDownload(const std::string &modelId) { static_cast<void>(modelId); }
  virtual std::expected<void, std::string> removeModel(const std::string &modelId);
  // Why there are no models (yet).
  virtual std::optional<ProviderStatus> status() const = 0;
  virtual ImageURL icon() const = 0;
  virtual std::string_view description() const = 0;
  // (Re)starts model discovery; results arrive by modelsUpdated.
  virtual void refreshModels() = 0;
  // Prepares a model ahead of use; release() ends that period of use.
  virtual void preload(const std::string &modelId) { static_cast<void>(modelId); }
  virtual void prepareReasoning(const std::string &modelId) { static_cast<void>(modelId); }
  virtual std::optional<ReasoningOptions> reasoningOptions(const std::string &modelId) const = 0;
  virtual void release() {}
  // The current model list; with bits, only models sharing at least one of them.
  virtual std::vector<Model> models(std::optional<std::uint32_t> capabilities = std::nullopt) const = 0;
  // A model for a task; purpose 1 asks for a quick, light one (titles, short answers).
  virtual std::optional<Model> suggestModel(std::uint32_t capabilities, int purpose) const = 0;
  // A stream not yet started; empty when the provider cannot make one.
  virtual std::shared_ptr<AbstractChatCompletionStream> createChatCompletion(const std::string &modelId,
                                                                            const ChatCompletionPayload &payload) = 0;
  virtual QFuture<std::expected<TranscriptionResponse, std::string>> transcribe(Audio::Recording recording,
                                                                                const TranscriptionOptions &options) = 0;

signals:
  void modelsUpdated();
  void managedModelsChanged();
};

// The answer of a provider that manages no models to downloadModel and removeModel.
inline constexpr std::string_view kDoesNotManageModels = "This provider does not manage models";

} // namespace AI
