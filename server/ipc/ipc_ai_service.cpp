#include "server/ipc/ipc_ai_service.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"

#include <QTimer>

#include <algorithm>
#include <format>
#include <unordered_map>
#include <vector>

namespace {

// Relays one AI stream in the IPC's terms. The AI stream goes when this does.
//
// An IPC client has no way to answer a question, so a tool approval the stream asks for is
// refused at once on its behalf (an unanswered one would hold the turn, and the client, for
// ever), and the client is told once what was refused. An agent that goes on and answers after
// the refusal has answered; one that ends its turn without a word after it (whatever it said
// before asking) ended it because of the refusal, which is no answer. Only agents ask, by their
// own settings: no setting of ours decides it.
class IpcChatStreamRelay : public AbstractIpcChatStream {
public:
  IpcChatStreamRelay(std::shared_ptr<AI::AbstractChatCompletionStream> stream, std::string providerName)
      : m_stream(std::move(stream)), m_providerName(std::move(providerName)) {
    connect(m_stream.get(), &AI::AbstractChatCompletionStream::dataAdded, this, [this](const std::string &text) {
      m_answered = m_answered || !text.empty();
      m_spokeSinceApproval = m_spokeSinceApproval || !text.empty();
      emit dataAdded(text);
    });
    connect(m_stream.get(), &AI::AbstractChatCompletionStream::errorOccurred, this, [this](const std::string &reason) {
      m_failed = true;
      emit errorOccurred(reason);
    });
    // The client offers the model no tools: an answer that is only a call of one would end as
    // nothing at all, as though the model had said nothing.
    connect(m_stream.get(), &AI::AbstractChatCompletionStream::toolCallRequested, this,
            [this](const AI::ToolCallPart &call) {
              const std::string name = call.name.empty() ? std::string("a tool") : call.name;
              if (m_calledTools.size() < kNamedTools && !std::ranges::contains(m_calledTools, name))
                m_calledTools.push_back(name);
            });
    connect(m_stream.get(), &AI::AbstractChatCompletionStream::finished, this, [this] {
      if (!m_answered && !m_failed && !m_calledTools.empty())
        emit errorOccurred(std::format(
            "Failed to answer: the model asked for {} the command line cannot run ({}); ask in the launcher's chat",
            m_calledTools.size() == 1 ? "a tool" : "tools", quotedNames(m_calledTools)));
      // Nothing after the refusal: what came before it led up to the call, and is no answer.
      else if (!m_failed && !m_refusedTool.empty() && !m_spokeSinceApproval)
        emit errorOccurred(std::format(
            "Failed to answer: the agent ended its turn without an answer once its request to run {} was refused",
            m_refusedTool));
      emit finished();
    });
    connect(m_stream.get(), &AI::AbstractChatCompletionStream::toolActivityChanged, this,
            [this](const AI::ToolActivity &activity) { m_toolTitles[activity.callId] = toolTitle(activity); });
    // Answered on the next turn: the stream announces the approval while still taking it in.
    connect(m_stream.get(), &AI::AbstractChatCompletionStream::approvalRequested, this, [this](const std::string &callId) {
      m_spokeSinceApproval = false;
      QTimer::singleShot(0, this, [this, callId] { refuseApproval(callId); });
    });
  }

  bool start() override { return m_stream->start(); }
  void pause() override { m_stream->pause(); }
  void resume() override { m_stream->resume(); }

private:
  // The most tools a failure names.
  static constexpr std::size_t kNamedTools = 8;

  static std::string quotedNames(const std::vector<std::string> &names) {
    std::string text;
    for (const std::string &name : names)
      text += std::format("{}\"{}\"", text.empty() ? "" : ", ", name);
    return text;
  }

  static std::string toolTitle(const AI::ToolActivity &activity) {
    if (activity.title && !activity.title->empty())
      return *activity.title;
    return activity.name;
  }

  void refuseApproval(const std::string &callId) {
    const auto title = m_toolTitles.find(callId);
    const std::string what = title != m_toolTitles.end() && !title->second.empty()
                                 ? std::format("\"{}\"", title->second)
                                 : std::string("a tool");
    m_stream->respondToApproval(callId, false, false);
    // The one whose refusal the turn ended on is the one said at its end.
    m_refusedTool = what;
    // An agent that asks again for what was refused is told no again, the client once.
    if (m_toldRefusals.size() >= kNamedTools || std::ranges::contains(m_toldRefusals, what))
      return;
    m_toldRefusals.push_back(what);
    emit noticed(std::format("Refused the agent's request to run {}: this client cannot ask for approval. "
                             "Allow the tool in {}'s own settings, or ask in the launcher's chat.",
                             what, m_providerName));
  }

  std::shared_ptr<AI::AbstractChatCompletionStream> m_stream;
  std::string m_providerName;
  std::unordered_map<std::string, std::string> m_toolTitles;
  bool m_answered = false; // some text of the answer went out
  bool m_failed = false;
  std::vector<std::string> m_calledTools; // the tools the model asked to run, first ones first
  std::string m_refusedTool; // what the last refused approval would have run, as told
  std::vector<std::string> m_toldRefusals; // what the client was told was refused
  bool m_spokeSinceApproval = false; // text came after the last approval the agent asked for
};

// A status's message, then the one line of its detail that says why.
std::optional<std::string> problemOf(const std::optional<AI::ProviderStatus> &status) {
  if (!status || status->message.empty())
    return std::nullopt;
  std::string text = status->message;
  if (status->reason && !status->reason->empty())
    text += ' ' + *status->reason;
  return text;
}

AI::ChatMessage toChatMessage(const IpcChatMessage &message) {
  AI::ChatMessage converted;
  converted.role = message.role == IpcChatMessage::Role::System ? AI::ChatRole::System : AI::ChatRole::User;
  for (const IpcChatPart &part : message.parts) {
    if (part.isImage())
      converted.parts.emplace_back(
          AI::ImagePart{.mimeType = part.imageMimeType, .data = part.imageBytes.toBase64().toStdString(), .path = {}});
    else
      converted.parts.emplace_back(part.text);
  }
  return converted;
}

} // namespace

std::vector<IpcAiModel> IpcAiService::listModels(std::uint32_t mask) const {
  std::vector<IpcAiModel> models;
  for (const AI::ProviderModel &row : m_service.listModels(mask))
    models.push_back({{row.ref.provider, row.ref.model}, row.model.name, row.model.capabilities});
  return models;
}

bool IpcAiService::isModelAvailable(const IpcModelRef &ref, std::uint32_t mask) const {
  return m_service.isModelAvailable({ref.provider, ref.model}, mask);
}

std::optional<IpcModelRef> IpcAiService::defaultModel() const {
  const std::optional<AI::ModelRef> ref = AI::defaultModel(m_config);
  if (!ref)
    return std::nullopt;
  return IpcModelRef{ref->provider, ref->model};
}

std::shared_ptr<AbstractIpcChatStream> IpcAiService::createChatCompletion(const IpcModelRef &ref,
                                                                        const IpcChatPayload &payload) {
  AI::ChatCompletionPayload request;
  request.thinking = 1;
  request.ephemeral = true;
  for (const IpcChatMessage &message : payload.messages)
    request.messages.push_back(toChatMessage(message));
  std::shared_ptr<AI::AbstractChatCompletionStream> stream =
      m_service.createChatCompletion(AI::ModelRef{ref.provider, ref.model}, request);
  if (!stream)
    return nullptr;
  const AI::AbstractProvider *provider = m_service.findProvider(ref.provider);
  return AI::shareStream<AbstractIpcChatStream>(
      new IpcChatStreamRelay(std::move(stream), provider ? provider->displayName() : std::string("the agent")));
}

ipc::Result<IpcAttachment> IpcAiService::loadAttachment(const std::string &path) const {
  if (!m_loader)
    return std::unexpected(std::string("Attachments are not available"));
  return m_loader(path);
}

std::optional<std::string> IpcAiService::providerProblem(const std::string &providerId) const {
  const AI::AbstractProvider *provider = m_service.findProvider(providerId);
  if (!provider)
    return std::nullopt;
  return problemOf(provider->status());
}

std::vector<IpcProviderProblem> IpcAiService::unavailableProviders(std::uint32_t mask) const {
  std::vector<IpcProviderProblem> problems;
  for (const AI::AbstractProvider *provider : m_service.providers()) {
    const std::optional<AI::ProviderStatus> status = provider->status();
    if (!status || !provider->models(mask).empty())
      continue;
    // One still starting has no models yet, which is not the same as none.
    if (std::optional<std::string> reason = problemOf(status))
      problems.push_back({provider->id(), provider->displayName(), std::move(*reason), status->kind == 0});
  }
  return problems;
}
