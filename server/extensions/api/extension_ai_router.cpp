/*
 * Answers an extension's AI requests by running completions on the AI service and passing each
 * stream's signals on as events. ask() settles the model, creates a stream, connects its handlers,
 * enters it in m_completions and starts it. That map decides what is still heard: a handler whose
 * id has left it sends nothing. A completion leaves the map by finishing, failing, being aborted
 * or not starting.
 */
#include "server/extensions/api/extension_ai_router.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"

#include <QTimer>

#include <format>

namespace {

std::string listModelsHint() { return "Use AI.getModels to list all currently available models."; }

} // namespace

ExtensionAIRouter::ExtensionAIRouter(tsapi::RpcTransport *channel, AI::Service *ai, const config::Manager *config)
    : tsapi::AbstractAI(channel), m_ai(ai), m_config(config) {}

// The streams go with the map, and with them their connections: nothing more is sent.
ExtensionAIRouter::~ExtensionAIRouter() = default;

// The counter moves once a stream exists, so a refused model uses no number. A stream that does
// not start does use one: if "completion-0" fails to start, the next is "completion-1".
std::string ExtensionAIRouter::nextCompletionId() { return std::format("completion-{}", m_counter++); }

tsapi::Future<std::vector<tsapi::Model>> ExtensionAIRouter::listModels() {
  std::vector<tsapi::Model> models;
  // Without the service the list is empty and the request succeeds, where ask() fails.
  if (m_ai)
    for (const AI::ProviderModel &entry : m_ai->listModels(AI::kCompletion))
      models.push_back(tsapi::Model{.id = entry.ref.toString(),
                                    .name = entry.model.name,
                                    .capabilities = AI::capabilityNames(entry.model.capabilities)});
  return tsapi::ready<std::vector<tsapi::Model>>(std::move(models));
}

tsapi::Future<std::string> ExtensionAIRouter::ask(std::string prompt, tsapi::AskOptions options) {
  if (!m_ai)
    return tsapi::failed<std::string>("AI is not available");
  AI::ChatCompletionPayload payload;
  payload.messages.push_back(AI::ChatMessage::fromText(AI::ChatRole::User, std::move(prompt)));

  AI::ModelRef ref;
  if (options.model) {
    // A given model is only parsed here; whether it is available shows below, when
    // createChatCompletion() gives no stream. The default model is checked at once, so its error
    // can point to the settings.
    const std::optional<AI::ModelRef> given = AI::ModelRef::fromString(*options.model);
    if (!given)
      return tsapi::failed<std::string>(
          std::format("Model {} does not refer to a valid model. {}", *options.model, listModelsHint()));
    ref = *given;
  } else {
    const std::optional<AI::ModelRef> fallback = m_config ? AI::defaultModel(*m_config) : std::nullopt;
    if (!fallback || !m_ai->isModelAvailable(*fallback, AI::kCompletion))
      return tsapi::failed<std::string>(
          "No default AI model is selected. Pick one in the AI settings, or pass one explicitly.");
    ref = *fallback;
  }

  std::shared_ptr<AI::AbstractChatCompletionStream> stream = m_ai->createChatCompletion(ref, payload);
  if (!stream)
    return tsapi::failed<std::string>(std::format("Model {} is not available. {}", ref.toString(), listModelsHint()));

  const std::string id = nextCompletionId();
  const QString key = QString::fromStdString(id);
  // Each handler first checks that the completion still runs: an aborted one stays silent even
  // when its stream reports on.
  connect(stream.get(), &AI::AbstractChatCompletionStream::dataAdded, this, [this, id, key](const std::string &text) {
    if (m_completions.contains(key))
      dataReceived(id, text, false);
  });
  connect(stream.get(), &AI::AbstractChatCompletionStream::finished, this, [this, id, key] {
    if (!m_completions.contains(key))
      return;
    // The closing event carries no text. It is sent before the removal, while the id still counts
    // as running.
    dataReceived(id, std::string(), true);
    removeCompletion(id);
  });
  connect(stream.get(), &AI::AbstractChatCompletionStream::errorOccurred, this,
          [this, id, key](const std::string &error) {
            if (!m_completions.contains(key))
              return;
            completionFailed(id, error);
            removeCompletion(id);
          });
  // Entered before start(): the handlers look the key up, so a signal emitted from within start()
  // would otherwise be dropped.
  m_completions.insert(key, stream);
  if (!stream->start()) {
    // Harmless if an error signal during start() has already removed the id, as removeCompletion()
    // ignores ids it does not find.
    removeCompletion(id);
    return tsapi::failed<std::string>(std::format("Could not start a completion with {}.", ref.toString()));
  }
  return tsapi::ready<std::string>(id);
}

void ExtensionAIRouter::removeCompletion(const std::string &id) {
  const auto found = m_completions.find(QString::fromStdString(id));
  if (found == m_completions.end())
    return;
  // Moved out first, so that erasing the entry does not release the router's reference on the
  // spot.
  std::shared_ptr<AI::AbstractChatCompletionStream> stream = std::move(found.value());
  m_completions.erase(found);
  stream->disconnect(this);
  // Released on a later turn: the stream may still be inside the signal that ended it.
  QTimer::singleShot(0, this, [stream = std::move(stream)] {});
}

// Answers whether the id was still running: aborting the same completion twice gives true, then
// false.
tsapi::Future<bool> ExtensionAIRouter::abort(std::string completionId) {
  const auto found = m_completions.find(QString::fromStdString(completionId));
  if (found == m_completions.end())
    return tsapi::ready<bool>(false);
  std::shared_ptr<AI::AbstractChatCompletionStream> stream = std::move(found.value());
  m_completions.erase(found);
  stream->disconnect(this);
  // The same deferred release: an abort may come from inside one of the stream's own signals.
  QTimer::singleShot(0, this, [stream = std::move(stream)] {});
  return tsapi::ready<bool>(true);
}
