/*
 * Runs one chat turn as a prompt on an agent session and turns the agent's reports into the
 * stream's signals. start() waits for the provider, takes or creates a session, configures it and
 * sends the prompt; the reply goes through finishTurn, which frees the session before the stream
 * emits its end. Updates and permission requests arrive in between and count only while
 * `m_running` is set. The provider's Session points back to its stream, and an abort clears that
 * pointer, so later callbacks can tell that nobody is waiting. Fingerprints sum up a conversation,
 * so that a session can be matched to the history it already holds.
 */
#include "server/ai/acp/acp_chat_stream.h"

#include "server/ai/acp/acp_codec.h"
#include "server/ai/acp/acp_content.h"
#include "server/ai/acp/acp_provider.h"

#include <QCryptographicHash>
#include <QUuid>

#include <algorithm>
#include <array>
#include <chrono>
#include <format>
#include <utility>

namespace AI {

namespace {

// The reply to a permission request when the turn is over or no offered option fits the answer.
constexpr std::string_view kCancelledOutcome = R"({"outcome":{"outcome":"cancelled"}})";

QString key(const std::string &text) { return QString::fromStdString(text); }

acp::PromptBlock textBlock(std::string text) {
  return {.type = "text", .text = std::move(text), .data = std::nullopt, .mimeType = std::nullopt};
}

std::string_view roleTag(ChatRole role) {
  switch (role) {
  case ChatRole::System: return "system";
  case ChatRole::User: return "user";
  case ChatRole::Assistant: return "assistant";
  case ChatRole::Tool: return "tool";
  }
  return "user";
}

// Only images can stay non-text, and only when `imagePrompts` is set; tool calls and results are
// retold as text, such as "(used tool search with {})".
void appendBlocks(std::vector<acp::PromptBlock> &blocks, const ChatMessage &message, bool imagePrompts) {
  for (const ChatPart &part : message.parts) {
    if (const auto *text = std::get_if<std::string>(&part)) {
      blocks.push_back(textBlock(*text));
    } else if (const auto *image = std::get_if<ImagePart>(&part)) {
      if (imagePrompts)
        blocks.push_back({.type = "image", .text = std::nullopt, .data = image->data, .mimeType = image->mimeType});
      else
        blocks.push_back(textBlock("(image not shown)"));
    } else if (const auto *resource = std::get_if<ResourcePart>(&part)) {
      blocks.push_back(textBlock(describeResource(*resource)));
    } else if (const auto *call = std::get_if<ToolCallPart>(&part)) {
      blocks.push_back(textBlock(std::format("(used tool {} with {})", call->name, call->arguments)));
    } else if (const auto *result = std::get_if<ToolResultPart>(&part)) {
      blocks.push_back(textBlock(std::format("(tool result: {})", result->content)));
    }
  }
}

// The zero byte closes each field, so "ab" then "c" hashes differently from "a" then "bc". An
// unset value and an empty one hash alike.
void addField(QCryptographicHash &hash, const std::optional<std::string> &value) {
  if (value)
    hash.addData(QByteArrayView(value->data(), qsizetype(value->size())));
  // The explicit length is needed, since a view made from the literal alone would stop at the zero
  // and add nothing.
  hash.addData(QByteArrayView("\0", 1));
}

// What tells two pending blocks apart; an unset block digests as all-empty.
QByteArray blockDigest(const std::optional<acp::ContentBlock> &block) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  const acp::ContentBlock empty{};
  const acp::ContentBlock &b = block ? *block : empty;
  addField(hash, b.type);
  addField(hash, b.text);
  addField(hash, b.data);
  addField(hash, b.mimeType);
  addField(hash, b.uri);
  addField(hash, b.name);
  if (b.resource) {
    addField(hash, b.resource->mimeType);
    addField(hash, b.resource->blob);
    addField(hash, b.resource->text);
    addField(hash, b.resource->uri);
  }
  return hash.result();
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

std::string agentErrorText(const AcpProvider &provider, const AcpProvider::RpcError &error) {
  if (error.code == AcpProvider::kAuthRequired)
    return provider.notSignedInMessage().toStdString();
  return error.message;
}

// The end of a turn on a session, with or without a stream still waiting for it: the session is
// released, keeps its fingerprint only after a clean answer, and a one-off session is closed.
void finishTurn(AcpProvider &provider, const std::string &sessionId, const std::optional<std::string> &error) {
  AcpProvider::Session *session = provider.findSession(sessionId);
  if (!session)
    return;
  // An aborted stream has removed itself from the session, so its late reply finds null here: the
  // session is freed, its fingerprint is dropped and nothing is emitted.
  const QPointer<AcpChatStream> stream = qobject_cast<AcpChatStream *>(session->stream.data());
  const bool live = stream && stream->isRunning();
  session->busy = false;
  session->lastUsed = std::chrono::steady_clock::now();
  // After an error or an abort it is unclear what the agent remembers, so the session must not
  // match any history.
  if (live && !error)
    session->fingerprint = stream->currentFingerprint();
  else
    session->fingerprint.reset();
  if (stream && stream->turn().oneOff)
    provider.closeSession(sessionId);
  provider.updateIdleTimer();
  // Comes last because its signals run the caller's code, which should find the session already
  // released.
  if (live)
    stream->endTurn(error);
}

} // namespace

AcpChatStream::AcpChatStream(AcpProvider &provider, Model model, Turn turn)
    : AbstractChatCompletionStream(std::move(model)), m_provider(&provider), m_turn(std::move(turn)) {}

// Ends a running turn as abort() does, without emitting anything.
AcpChatStream::~AcpChatStream() { abortRunning(); }

// --- pure pieces ---

std::vector<acp::PromptBlock> AcpChatStream::buildPrompt(const std::string &instructions,
                                                         const std::vector<ChatMessage> &history,
                                                         const ChatMessage &userMessage, bool imagePrompts) {
  // The order is instructions, earlier conversation, new message. With no instructions and no
  // history the prompt is just the message's own blocks.
  std::vector<acp::PromptBlock> blocks;
  if (!instructions.empty())
    blocks.push_back(textBlock("<instructions>\n" + instructions + "\n</instructions>"));
  if (!history.empty()) {
    blocks.push_back(textBlock("This conversation started elsewhere. Here is what was said so far:\n\n<conversation>"));
    for (const ChatMessage &message : history) {
      blocks.push_back(textBlock(std::format("<{}>", roleTag(message.role))));
      appendBlocks(blocks, message, imagePrompts);
      blocks.push_back(textBlock(std::format("</{}>", roleTag(message.role))));
    }
    blocks.push_back(textBlock("</conversation>\n\nContinue it by replying to this message:"));
  }
  appendBlocks(blocks, userMessage, imagePrompts);
  return blocks;
}

// Folds one exchange into the fingerprint of all before it. The letters keep text, images and the
// response apart; only text and image parts of the user message count, so other parts leave the
// result unchanged.
QByteArray AcpChatStream::chainFingerprint(const QByteArray &previous, const ChatMessage &userMessage,
                                           const std::string &response) {
  QCryptographicHash hash(QCryptographicHash::Sha256);
  hash.addData(previous);
  for (const ChatPart &part : userMessage.parts) {
    if (const auto *text = std::get_if<std::string>(&part)) {
      hash.addData(QByteArrayView("t"));
      addField(hash, *text);
    } else if (const auto *image = std::get_if<ImagePart>(&part)) {
      hash.addData(QByteArrayView("i"));
      addField(hash, image->mimeType);
      hash.addData(QByteArrayView(image->data.data(), qsizetype(image->data.size())));
    }
  }
  hash.addData(QByteArrayView("r"));
  addField(hash, response);
  return hash.result();
}

// Groups the history into exchanges: a user message and the joined text of the assistant messages
// up to the next one. System and tool messages, and answers before the first user message, are
// ignored. An empty history gives an empty fingerprint.
QByteArray AcpChatStream::historyFingerprint(const std::vector<ChatMessage> &history) {
  QByteArray fingerprint;
  std::optional<std::pair<const ChatMessage *, std::string>> open;
  for (const ChatMessage &message : history) {
    if (message.role == ChatRole::User) {
      if (open)
        fingerprint = chainFingerprint(fingerprint, *open->first, open->second);
      open.emplace(&message, std::string());
    } else if (message.role == ChatRole::Assistant && open) {
      for (const ChatPart &part : message.parts)
        if (const auto *text = std::get_if<std::string>(&part))
          open->second += *text;
    }
  }
  // The last exchange has no following user message to close it; one still unanswered is hashed
  // with an empty response.
  if (open)
    fingerprint = chainFingerprint(fingerprint, *open->first, open->second);
  return fingerprint;
}

std::optional<std::string> AcpChatStream::programToolName(std::string_view text) {
  // A folder named "orvanta" in a path ("…/orvanta/cache/x", "orvanta/cache/x") names no tool:
  // the prefix stands after no path character, and the name ends no folder.
  const auto inPath = [](char c) { return c == '/' || c == '\\' || c == '.' || c == '~' || c == ':'; };
  for (const std::string_view prefix : {std::string_view("mcp__orvanta__"), std::string_view("orvanta/")}) {
    // "mcp__orvanta__read" gives "read" and "orvanta/search: x" gives "search". A rejected match
    // does not end the search, which goes on one character further.
    for (std::size_t at = text.find(prefix); at != std::string_view::npos; at = text.find(prefix, at + 1)) {
      if (at > 0 && (isNameCharacter(text[at - 1]) || inPath(text[at - 1])))
        continue;
      std::size_t end = at + prefix.size();
      while (end < text.size() && isNameCharacter(text[end]))
        ++end;
      // In "orvanta/cache/x" the candidate "cache" is followed by a slash, so it is a folder and
      // is passed over.
      if (end < text.size() && (text[end] == '/' || text[end] == '\\'))
        continue;
      if (end > at + prefix.size())
        return std::string(text.substr(at + prefix.size(), end - at - prefix.size()));
    }
  }
  return std::nullopt;
}

// Extends the turn's history by this exchange. If that history is U1, A1 with fingerprint F1, the
// result is chain(F1, U2, A2), the same value historyFingerprint gives for U1, A1, U2, A2.
QByteArray AcpChatStream::currentFingerprint() const {
  return chainFingerprint(m_turn.historyFingerprint, m_turn.userMessage, m_responseText);
}

// --- the turn ---

bool AcpChatStream::start() {
  if (!m_provider || m_running)
    return false;
  // Set before runTurn(), whose callbacks give up on a stream that is not running.
  m_running = true;
  m_provider->idleTimer()->stop();
  // A pause() before the start only set the flag, so the hold is applied now.
  if (m_paused)
    m_provider->holdOutput(this, true);
  runTurn();
  return true;
}

void AcpChatStream::pause() {
  // The exchange makes repeated calls harmless: only a change from running on to paused reaches
  // the provider.
  if (std::exchange(m_paused, true))
    return;
  if (m_running && m_provider)
    m_provider->holdOutput(this, true);
}

void AcpChatStream::resume() {
  if (!std::exchange(m_paused, false))
    return;
  if (m_provider)
    m_provider->holdOutput(this, false);
}

// Lifts the hold when the turn ends, so that a paused stream does not leave the provider's output
// held. `m_paused` is left as it is.
void AcpChatStream::releaseOutput() {
  if (m_paused && m_provider)
    m_provider->holdOutput(this, false);
}

void AcpChatStream::runTurn() {
  // The callbacks may run after the stream or the provider has been deleted; the guarded pointers
  // then read as null.
  const QPointer<AcpChatStream> self(this);
  const QPointer<AcpProvider> provider = m_provider;
  provider->ensureReady([self, provider](const std::expected<void, ProviderStatus> &ready) {
    if (!self || !self->m_running || !provider)
      return;
    if (!ready) {
      std::string text = ready.error().message;
      if (ready.error().details)
        text += "\n\n" + *ready.error().details;
      self->finish(text);
      return;
    }
    // A turn that names a session runs only there. If the provider no longer knows it, the turn
    // fails instead of moving to a new session.
    if (self->m_turn.sessionId) {
      if (provider->findSession(*self->m_turn.sessionId))
        self->prepareOn(*self->m_turn.sessionId);
      else
        self->finish(AcpProvider::tr("The agent was restarted, send your message again.").toStdString());
      return;
    }
    provider->newSession([self, provider](const std::expected<std::string, AcpProvider::RpcError> &created) {
      if (!provider)
        return;
      // The stream was aborted or dropped while the session was being created. No finish() will
      // follow, so the idle timer that start() stopped is looked after here.
      if (!self || !self->m_running) {
        provider->updateIdleTimer();
        return;
      }
      if (!created) {
        self->finish(agentErrorText(*provider, created.error()));
        return;
      }
      // Stored before going on, because sendPrompt() and abortRunning() find the session through
      // it.
      self->m_turn.sessionId = *created;
      self->prepareOn(*created);
    });
  });
}

void AcpChatStream::prepareOn(const std::string &sessionId) {
  AcpProvider::Session *session = m_provider->findSession(sessionId);
  if (!session)
    return;
  // The session is claimed before the configuration request goes out, so it is already marked as
  // taken while the answer is pending.
  session->busy = true;
  session->fresh = false;
  session->stream = this;
  session->lastUsed = std::chrono::steady_clock::now();
  const QPointer<AcpProvider> provider = m_provider;
  provider->configureSessionForTurn(
      sessionId, m_turn.modelId, m_turn.thinkingLevel, m_turn.reasoningEffort,
      [provider, sessionId](const std::expected<void, AcpProvider::RpcError> &configured) {
        if (!provider)
          return;
        if (!configured) {
          finishTurn(*provider, sessionId, agentErrorText(*provider, configured.error()));
          return;
        }
        // Looked up again by id, since the session may have gone while it was being configured.
        AcpProvider::Session *current = provider->findSession(sessionId);
        if (!current)
          return;
        // The stream is read from the session and not captured: an abort clears that pointer, and
        // then no prompt is sent and the session is simply freed.
        const QPointer<AcpChatStream> stream = qobject_cast<AcpChatStream *>(current->stream.data());
        if (stream && stream->m_running) {
          stream->sendPrompt();
          return;
        }
        current->busy = false;
        current->stream = nullptr;
        provider->updateIdleTimer();
      });
}

void AcpChatStream::sendPrompt() {
  // Must be set by now; runTurn() either received it with the turn or stored the new session's id.
  const std::string sessionId = *m_turn.sessionId;
  const QPointer<AcpProvider> provider = m_provider;
  const acp::PromptRequest request{.sessionId = sessionId, .prompt = m_turn.prompt};
  // The callback holds the session id and not the stream, so the session is released even when the
  // stream is gone before the reply.
  provider->request("session/prompt", acp::encode(request).value_or(std::string("{}")),
                    [provider, sessionId](const std::expected<std::string, AcpProvider::RpcError> &reply) {
                      if (!provider)
                        return;
                      std::optional<std::string> error;
                      if (reply) {
                        const std::expected<acp::PromptResponse, std::string> response =
                            acp::decode<acp::PromptResponse>(*reply);
                        // Only the stop reason "refusal" makes a successful reply an error; any
                        // other reason, or a reply that cannot be decoded, ends the turn normally.
                        if (response && response->stopReason == "refusal")
                          error = AcpProvider::tr("The agent declined to respond.").toStdString();
                      } else {
                        error = agentErrorText(*provider, reply.error());
                      }
                      finishTurn(*provider, sessionId, error);
                    });
}

void AcpChatStream::endTurn(const std::optional<std::string> &error) { finish(error); }

// Emits either errorOccurred or finished, and nothing when the turn has already ended or was
// aborted.
void AcpChatStream::finish(const std::optional<std::string> &error) {
  if (!m_running)
    return;
  m_running = false;
  m_approvals.clear();
  releaseOutput();
  // A turn that failed before it took a session stopped the idle timer for nothing.
  if (m_provider)
    m_provider->updateIdleTimer();
  // The signal is the last step, with all state settled, because a handler may let go of the
  // stream or start another turn.
  if (error)
    emit errorOccurred(*error);
  else
    emit finished();
}

void AcpChatStream::abort() { abortRunning(); }

// Shared by abort() and the destructor, and emits no signal. The session stays busy until the
// agent answers the cancelled prompt and finishTurn frees it.
void AcpChatStream::abortRunning() {
  if (!m_running)
    return;
  // Cleared first, so that updates still on their way are ignored.
  m_running = false;
  if (!m_provider)
    return;
  releaseOutput();
  cancelApprovals();
  // Without a session there is nothing to cancel at the agent; the pending callbacks in runTurn()
  // see that the stream has stopped.
  if (!m_turn.sessionId)
    return;
  if (AcpProvider::Session *session = m_provider->findSession(*m_turn.sessionId)) {
    // Detaching the session tells finishTurn and the configuration callback that this stream no
    // longer waits.
    session->stream = nullptr;
    m_provider->notify("session/cancel", acp::encodeOrEmpty(acp::SessionIdRequest{*m_turn.sessionId}));
  }
}

// --- what the agent reports ---

void AcpChatStream::handleUpdate(const acp::SessionUpdate &update) {
  if (!m_running)
    return;
  const std::string kind = update.sessionUpdate.value_or(std::string());
  if (kind == "agent_message_chunk") {
    if (!update.content)
      return;
    const std::expected<acp::ContentBlock, std::string> block = acp::decode<acp::ContentBlock>(*update.content);
    if (!block)
      return;
    if (block->type == "text") {
      if (block->text && !block->text->empty()) {
        // Collected for the fingerprint, which must cover the whole answer and not just its last
        // chunk.
        m_responseText += *block->text;
        emit dataAdded(*block->text);
      }
      return;
    }
    emitAttachment(*block);
  } else if (kind == "agent_thought_chunk") {
    // Only the fact that the agent is thinking is passed on, not the text of the thought.
    emit activityChanged(ResponseActivity::Thinking);
  } else if (kind == "tool_call" || kind == "tool_call_update") {
    applyToolCall(update);
  }
}

// An unset block stands for content that cannot be shown and is reported as a resource with status
// 2. Any other block is an image if it can be read as one, else a resource.
void AcpChatStream::emitAttachment(const std::optional<acp::ContentBlock> &block) {
  if (!block) {
    emit resourceAdded(ResourcePart{.id = {}, .status = 2});
    return;
  }
  if (std::optional<ImagePart> image = acp::imageOfBlock(*block))
    emit imageAdded(*image);
  else
    emit resourceAdded(acp::resourceOfBlock(*block));
}

// Merges an update into the one activity kept per agent call id; fields the update lacks keep
// their earlier values. Returns the id that callers see, or an empty string when the update names
// no call.
std::string AcpChatStream::applyToolCall(const acp::SessionUpdate &update) {
  if (!update.toolCallId)
    return {};
  const QString id = key(*update.toolCallId);
  auto found = m_toolCalls.find(id);
  if (found == m_toolCalls.end()) {
    ToolActivity created;
    // Callers get an id made here and not the agent's, so approvals and activities must be matched
    // by this one.
    created.callId = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
    created.name = "other";
    found = m_toolCalls.insert(id, std::move(created));
  }
  ToolActivity &activity = *found;

  std::optional<std::string> name;
  // The tool name in the metadata takes precedence; the title is tried only when that yields no
  // name.
  if (update._meta)
    if (const auto meta = acp::decode<acp::ToolCallMeta>(*update._meta);
        meta && meta->claudeCode && meta->claudeCode->toolName)
      name = programToolName(*meta->claudeCode->toolName);
  if (!name && update.title)
    name = programToolName(*update.title);
  if (name) {
    activity.name = *name;
    // Remembered so that a later update cannot undo the name: after the title "orvanta/search" has
    // given "search", an update with just the kind "read" leaves it alone.
    m_ownToolCalls.insert(id);
  } else if (update.kind && !m_ownToolCalls.contains(id)) {
    activity.name = *update.kind;
  }
  if (update.title)
    activity.title = update.title;
  if (update.rawInput)
    activity.arguments = *update.rawInput;
  // Every status other than "completed" and "failed" counts as running.
  if (update.status)
    activity.status = *update.status == "completed" ? ToolActivity::Status::Completed
                      : *update.status == "failed"  ? ToolActivity::Status::Failed
                                                    : ToolActivity::Status::Running;
  if (update.content) {
    if (const auto content = acp::decode<std::vector<acp::ToolCallContent>>(*update.content)) {
      activity.output = acp::toolOutputText(*content);
      ToolContent &pending = m_toolContent[id];
      // New content replaces the pending blocks of the previous update, so an attachment sent
      // again while the call runs is not queued twice.
      pending.blocks.clear();
      for (const acp::ToolCallContent &element : *content) {
        // Text blocks and diffs are not attachments and are left out; an element of another type
        // leaves an unset entry in its place.
        if (element.type == "content") {
          if (element.content && element.content->type != "text")
            pending.blocks.push_back(element.content);
        } else if (element.type != "diff") {
          pending.blocks.emplace_back(std::nullopt);
        }
      }
    }
  }
  // The raw output is a fallback for calls without output so far, cut to the size limit.
  if (!activity.output && update.rawOutput)
    activity.output = std::string(acp::utf8Prefix(*update.rawOutput, acp::kMaxToolOutputBytes));

  std::vector<std::optional<acp::ContentBlock>> attachments;
  // Attachments wait until the call has ended, and the digests stop repeats: if one final update
  // brings image A and the next A and B, the second emits only B. Unset blocks share one digest,
  // so a call reports at most one of them.
  if (activity.status != ToolActivity::Status::Running) {
    if (const auto content = m_toolContent.find(id); content != m_toolContent.end()) {
      for (std::optional<acp::ContentBlock> &block : content->blocks) {
        QByteArray digest = blockDigest(block);
        if (std::ranges::contains(content->seen, digest))
          continue;
        content->seen.push_back(std::move(digest));
        attachments.push_back(std::move(block));
      }
      content->blocks.clear();
    }
  }
  // A copy, because slots run during the signal and may cause changes to `m_toolCalls` that leave
  // the reference dangling.
  const ToolActivity shown = activity;
  emit toolActivityChanged(shown);
  for (const std::optional<acp::ContentBlock> &block : attachments) {
    // A slot may have aborted the turn during the previous signal.
    if (!m_running)
      break;
    emitAttachment(block);
  }
  return shown.callId;
}

// --- permissions ---

void AcpChatStream::handlePermissionRequest(const std::string &rawId, const acp::RequestPermissionRequest &request) {
  // The agent waits for an answer to its request, so it gets one even when the turn is over.
  if (!m_running) {
    if (m_provider)
      m_provider->sendResult(rawId, kCancelledOutcome);
    return;
  }
  acp::SessionUpdate toolCall = request.toolCall;
  // applyToolCall() returns no id without one to file the call under, so the request's own is
  // used: raw id 5 becomes "permission-5".
  if (!toolCall.toolCallId)
    toolCall.toolCallId = "permission-" + rawId;
  const std::string callId = applyToolCall(toolCall);
  if (!m_running)
    return;
  m_approvals.push_back({.requestId = rawId, .callId = callId, .options = request.options});
  // Approvals are announced one at a time. Later requests queue up, and respondToApproval()
  // announces the next.
  if (m_approvals.size() == 1)
    emit approvalRequested(callId);
}

void AcpChatStream::respondToApproval(const std::string &callId, bool approve, bool always) {
  const auto found = std::ranges::find(m_approvals, callId, &Approval::callId);
  if (found == m_approvals.end() || !m_provider)
    return;
  // Kinds in order of preference: the second is taken only if the agent does not offer the first.
  // Approving with `always` tries "allow_always", then "allow_once".
  const std::array<std::string_view, 2> kinds = approve ? (always ? std::array<std::string_view, 2>{"allow_always", "allow_once"}
                                                                  : std::array<std::string_view, 2>{"allow_once", "allow_always"})
                                                        : std::array<std::string_view, 2>{"reject_once", "reject_always"};
  const acp::PermissionOption *chosen = nullptr;
  for (const std::string_view kind : kinds) {
    const auto option = std::ranges::find(found->options, kind, &acp::PermissionOption::kind);
    if (option != found->options.end()) {
      chosen = &*option;
      break;
    }
  }
  // Doubled braces are std::format's escape for single ones. For option a the reply is
  // {"outcome":{"outcome":"selected","optionId":"a"}}.
  if (chosen)
    m_provider->sendResult(found->requestId,
                           std::format(R"({{"outcome":{{"outcome":"selected","optionId":{}}}}})",
                                       acp::encode(chosen->optionId).value_or(std::string("{}"))));
  else
    m_provider->sendResult(found->requestId, kCancelledOutcome);
  // Erased only after sending, since `chosen` points into this entry's options.
  m_approvals.erase(found);
  if (!m_approvals.empty())
    emit approvalRequested(m_approvals.front().callId);
}

void AcpChatStream::cancelApprovals() {
  // Taken out in one step, so the queue is empty even when the provider is gone and no reply can
  // be sent.
  std::vector<Approval> approvals = std::exchange(m_approvals, {});
  if (!m_provider)
    return;
  for (const Approval &approval : approvals)
    m_provider->sendResult(approval.requestId, kCancelledOutcome);
}

} // namespace AI
