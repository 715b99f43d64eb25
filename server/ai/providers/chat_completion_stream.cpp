/*
 * Sends one chat request and turns the reply's events into signals. Each event passes from onData
 * to takeChunk, which emits text and activity at once but gathers tool-call fragments by index
 * until a finish reason lets requestToolCalls emit them. The counters kept on the way (events,
 * unreadable chunks and calls, whether anything was produced) are judged in onFinished, which
 * decides whether the end is a failure. All failures go through fail, so the first reason wins,
 * and onFinished alone emits the closing signal.
 */
#include "server/ai/providers/chat_completion_stream.h"

#include "server/ai/ai_logging.h"
#include "server/ai/providers/openai_codec.h"
#include "server/core/text_preview.h"
#include "server/net/event_source.h"

#include <QNetworkReply>
#include <QTimer>
#include <QUrl>

#include <format>
#include <utility>

namespace AI::openai {

namespace {

QString utf8(std::string_view text) { return QString::fromUtf8(text.data(), qsizetype(text.size())); }

// Strips blanks at both ends without copying: the result points into the caller's bytes and lives
// no longer than they do.
std::string_view trimmedView(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

} // namespace

ChatCompletionStream::ChatCompletionStream(http::Client client, ChatCompletionRequest request, Model model,
                                           std::string server, QObject *parent)
    : AbstractChatCompletionStream(std::move(model), parent), m_client(std::move(client)), m_server(std::move(server)),
      m_request(std::move(request)) {}

// The request is written before anything is created, so a failure here leaves no source behind and
// the stream unchanged.
bool ChatCompletionStream::start() {
  const std::expected<std::string, std::string> json = writeRequest(m_request);
  if (!json) {
    qCWarning(lcAi).noquote() << http::serializationFailure(utf8(json.error()));
    return false;
  }
  http::EventSource *source = m_client.postEventSource(QStringLiteral("chat/completions"), QByteArray::fromStdString(*json));
  // The stream owns the source from here on; m_source is a guarded pointer, so it turns null
  // should the source be destroyed first.
  source->setParent(this);
  m_source = source;
  connect(source, &http::EventSource::dataReceived, this,
          [this](const QString &, QByteArrayView payload) { onData(payload); });
  connect(source, &http::EventSource::errorOccurred, this, &ChatCompletionStream::onError);
  connect(source, &http::EventSource::finished, this, &ChatCompletionStream::onFinished);
  // A pause() that came before the source existed was only remembered in the flag; it is applied
  // here.
  if (m_paused)
    source->pause();
  return true;
}

// Does nothing before start(), and does not mark the answer as failed.
void ChatCompletionStream::abort() {
  if (m_source)
    m_source->abort();
}

void ChatCompletionStream::pause() {
  m_paused = true;
  if (m_source)
    m_source->pause();
}

void ChatCompletionStream::resume() {
  m_paused = false;
  if (m_source)
    m_source->resume();
}

void ChatCompletionStream::fail(const std::string &reason) {
  if (m_failed)
    return;
  // Set before the signal, so that a handler that leads back here finds the failure already
  // reported.
  m_failed = true;
  emit errorOccurred(reason);
}

// Looks for an error document's own message first and quotes the body only without one. A body
// "<html>" of type "text/html" gives: the server sent no events but a body of type "text/html":
// <html>.
std::string ChatCompletionStream::sentInsteadOfEvents() const {
  std::string_view body;
  QByteArray type;
  if (m_source) {
    // A reference, not a copy: `body` views these bytes until the message is built.
    const QByteArray &bytes = m_source->bodyWithoutEvents();
    body = std::string_view(bytes.constData(), std::size_t(bytes.size()));
    if (const QNetworkReply *reply = m_source->reply())
      type = reply->rawHeader("Content-Type");
  }
  // Some servers answer a refused request with 200 and their error document.
  if (std::optional<std::string> reason = errorDocumentReason(body))
    return *reason;
  // What came instead, quoted as far as a line shows it: the person sees what the server is.
  const std::string kind =
      type.isEmpty() ? std::string("body without a content type")
                     : std::format("body of type \"{}\"",
                                   core::printableLine(std::string_view(type.constData(), std::size_t(type.size())),
                                                       kQuotedTypeChars)
                                       .toStdString());
  const QString start = core::printableLine(body, kQuotedBodyChars);
  if (start.isEmpty())
    return std::format("Failed to read the answer: the server sent no events but an empty {}", kind);
  return std::format("Failed to read the answer: the server sent no events but a {}: {}", kind, start.toStdString());
}

// The order matters: a whole answer in the body is taken first, because it raises the counts
// judged below; leftover calls are counted next; only then is an empty result explained. A cut-off
// is reported last, since it applies even when text came.
void ChatCompletionStream::onFinished() {
  // Some servers answer a request for a stream with the whole answer as one JSON document.
  if (!m_failed && m_events == 0)
    takeWholeAnswer();
  // Calls that never saw their finish reason are incomplete: counted, never requested.
  for (const auto &entry : std::exchange(m_pendingToolCalls, {})) {
    static_cast<void>(entry);
    ++m_toolCalls;
    ++m_unreadableToolCalls;
  }
  m_currentCall.reset();
  m_toolCallBytes = 0;
  // With 2 of 5 events and 1 of 3 calls unreadable, and nothing produced, the reason reads "2 of
  // its 5 events and 1 of its 3 tool calls". A stream holding only "[DONE]" has one event and none
  // unreadable, so it ends as an empty answer without a failure.
  if (!m_failed && !m_produced) {
    std::string unreadable;
    if (m_unreadable > 0)
      unreadable = std::format("{} of its {} events", m_unreadable, m_events);
    if (m_unreadableToolCalls > 0)
      unreadable += std::format("{}{} of its {} tool calls", unreadable.empty() ? "" : " and ", m_unreadableToolCalls,
                                m_toolCalls);
    if (!unreadable.empty())
      fail(std::format("Failed to read the answer: {} could not be read", unreadable));
    else if (m_events == 0)
      fail(sentInsteadOfEvents());
  }
  // Text that came stays; the end says it is not the whole answer.
  if (!m_failed && !m_cutBy.empty())
    fail(m_cutBy == "length"
             ? "The answer was cut off: it reached the most the model may write in one answer (finish reason \"length\")"
             : std::format("The answer was cut off: the provider's content filter stopped it (finish reason \"{}\")",
                           m_cutBy));
  // Emitted after a failure as well, so errorOccurred precedes it when there is one.
  emit finished();
}

// With one pending call 0 of id "a", which is also the current one, and fragments without an
// index: id "a" gives 0, id "b" gives 1, and no id gives 0. Nothing is stored here; the caller
// checks the range, because an index sent by the server is returned as it is.
std::int32_t ChatCompletionStream::callIndexOf(const ToolCallDelta &fragment) const {
  if (fragment.index)
    return *fragment.index;
  // The map is ordered by index, so its last key is the highest: pending calls 0 and 4 make 5 the
  // next.
  const std::int32_t next = m_pendingToolCalls.empty() ? 0 : m_pendingToolCalls.rbegin()->first + 1;
  const auto current = m_currentCall ? m_pendingToolCalls.find(*m_currentCall) : m_pendingToolCalls.end();
  if (fragment.id) {
    for (const auto &[index, call] : m_pendingToolCalls)
      if (call.id == *fragment.id)
        return index;
    // Another id than the current call's: the next call, whole in one fragment as some servers
    // send them. A current call without an id yet takes this one.
    if (current != m_pendingToolCalls.end() && current->second.id.empty() && !current->second.dropped)
      return current->first;
    return next;
  }
  return current != m_pendingToolCalls.end() ? current->first : next;
}

bool ChatCompletionStream::addFragment(ToolCallDelta &fragment) {
  const std::int32_t index = callIndexOf(fragment);
  // Valid indexes are 0 to 127. The check comes before the map is touched, so a refused index
  // creates no entry and leaves the current call as it was.
  if (index < 0 || index >= kMaxToolCalls) {
    if (fragment.index)
      qCWarning(lcAi).noquote() << "Failed to read a tool call of the answer: its index" << index << "is out of range";
    else
      qCWarning(lcAi).noquote() << "Failed to read a tool call of the answer: it is past the" << kMaxToolCalls
                                << "calls one answer may make";
    return false;
  }
  // Set even when the call turns out to be dropped: the index-less fragments that follow then go
  // to the dropped call and are refused with it, instead of starting a new one.
  m_currentCall = index;
  PendingCall &call = m_pendingToolCalls[index];
  if (call.dropped)
    return false;
  const std::size_t adding = (fragment.id ? fragment.id->size() : 0) +
                             (fragment.function.name ? fragment.function.name->size() : 0) +
                             (fragment.function.arguments ? fragment.function.arguments->size() : 0);
  // An id replaces the one held, while name and arguments are appended. The old id's bytes are
  // therefore taken off: a 9-byte id sent again with nothing else leaves the total unchanged.
  const std::size_t replaced = fragment.id ? call.id.size() : 0;
  // The subtraction cannot wrap, because the held id is already part of the total. With 1048570
  // bytes held, a fragment adding 10 would make 1048580, past the limit of 1048576, and its call
  // is dropped; a fragment adding 6 still fits.
  if (m_toolCallBytes - replaced + adding > kMaxToolCallBytes) {
    qCWarning(lcAi).noquote() << "Failed to read a tool call of the answer: its calls hold more than"
                              << kMaxToolCallBytes << "bytes";
    // The dropped call gives back what it held, so the other calls can use that room.
    m_toolCallBytes -= call.id.size() + call.name.size() + call.arguments.size();
    call = PendingCall{};
    // The emptied entry stays in the map as a mark: later fragments of this index are refused, and
    // the call is still counted as unreadable at the end.
    call.dropped = true;
    return false;
  }
  m_toolCallBytes = m_toolCallBytes - replaced + adding;
  if (fragment.id)
    call.id = std::move(*fragment.id);
  if (fragment.function.name)
    call.name += *fragment.function.name;
  if (fragment.function.arguments)
    call.arguments += *fragment.function.arguments;
  return true;
}

void ChatCompletionStream::requestToolCalls() {
  // The map is emptied before any signal goes out, so a handler that leads back into this stream
  // cannot have the same calls requested twice.
  const std::map<std::int32_t, PendingCall> calls = std::exchange(m_pendingToolCalls, {});
  m_toolCallBytes = 0;
  m_currentCall.reset();
  // Calls go out in index order, whatever order their fragments arrived in.
  for (const auto &[index, call] : calls) {
    ++m_toolCalls;
    // Nothing could run it, nor tell the model which call its result belongs to.
    if (call.dropped || call.id.empty() || call.name.empty()) {
      ++m_unreadableToolCalls;
      // A dropped call was already logged when it passed the limit.
      if (!call.dropped)
        qCWarning(lcAi).noquote() << "Failed to read a tool call of the answer: call" << index
                                  << "lacks its id or its name";
      continue;
    }
    m_produced = true;
    // The arguments are passed on as the text received; they are not parsed here and may be empty.
    emit toolCallRequested(ToolCallPart{call.id, call.name, call.arguments});
  }
}

void ChatCompletionStream::onData(QByteArrayView bytes) {
  // Events can still arrive between a failure and the deferred abort; they are neither counted nor
  // read.
  if (m_failed)
    return;
  // Counted before the payload is looked at, so the end marker and unreadable chunks count as
  // events too, and the body is then not tried as a whole answer.
  ++m_events;
  const std::string_view payload(bytes.data(), std::size_t(bytes.size()));
  if (trimmedView(payload) == "[DONE]")
    return;

  // Some servers report a failure inside the stream: the answer ends there.
  if (std::optional<std::string> reason = streamedErrorReason(payload)) {
    fail(*reason);
    // Not from inside the reader's own signal; a reply that ends first makes this a no-op.
    QTimer::singleShot(0, this, [this] { abort(); });
    return;
  }

  std::expected<ChatCompletionChunk, ReadError> chunk = readChunk(payload);
  // Text that is not UTF-8 cannot be shown or passed on: the chunk is as unreadable as broken JSON.
  if (chunk && !QByteArrayView(payload).isValidUtf8())
    chunk = std::unexpected(ReadError{"invalid UTF-8", "invalid UTF-8 in the chunk"});
  // One bad chunk does not end the answer; it matters at the end only if nothing was produced.
  if (!chunk) {
    ++m_unreadable;
    qCWarning(lcAi).noquote() << "Failed to parse chat completion chunk" << utf8(chunk.error().detail);
    return;
  }
  takeChunk(*chunk);
}

// Every false return comes before any state changes, so onFinished can go on to report a body
// without events.
bool ChatCompletionStream::takeWholeAnswer() {
  if (!m_source)
    return false;
  const QByteArray &body = m_source->bodyWithoutEvents();
  if (!body.isValidUtf8())
    return false;
  std::optional<ChatCompletionChunk> completion =
      readWholeCompletion(std::string_view(body.constData(), std::size_t(body.size())));
  if (!completion)
    return false;
  qCInfo(lcAi).noquote() << "AI: the server answered the streamed request with the whole answer in one body";
  // Read as one event: a whole answer that is empty is an empty answer, not one that never came.
  ++m_events;
  // Relies on readWholeCompletion returning only documents that have a choice with a message; both
  // are dereferenced unchecked.
  Choice &choice = completion->choices.front();
  choice.delta = std::move(*choice.message);
  takeChunk(*completion);
  // The message is whole: its calls are complete, whatever finish reason it gave.
  if (!m_pendingToolCalls.empty())
    requestToolCalls();
  return true;
}

// Takes the chunk by mutable reference because ids are moved out of its tool-call fragments; the
// caller must not read those afterwards.
void ChatCompletionStream::takeChunk(ChatCompletionChunk &chunk) {
  // Handled before the check for choices, since servers commonly send the usage in a last chunk
  // whose choices are empty.
  if (const std::optional<Usage> &usage = chunk.usage) {
    const std::int32_t cached =
        usage->prompt_tokens_details ? usage->prompt_tokens_details->cached_tokens.value_or(0) : 0;
    qCInfo(lcAi).nospace() << "AI usage: model=" << utf8(m_request.model)
                           << " input=" << usage->prompt_tokens.value_or(0) << " cached=" << cached
                           << " output=" << usage->completion_tokens.value_or(0);
  }
  if (chunk.choices.empty())
    return;
  // Only the first choice is read; further ones are ignored.
  Choice &choice = chunk.choices.front();
  Delta &delta = choice.delta;

  // Servers name the reasoning field differently, so one filled field of the three is enough. Its
  // text is not passed on, only the fact that the model is thinking.
  const bool reasoning = (delta.reasoning && !delta.reasoning->empty()) ||
                         (delta.reasoning_content && !delta.reasoning_content->empty()) ||
                         (delta.reasoning_details && !delta.reasoning_details->empty());
  if (reasoning) {
    m_produced = true;
    emit activityChanged(ResponseActivity::Thinking);
  }

  if (delta.content) {
    if (const std::string *text = std::get_if<std::string>(&*delta.content)) {
      if (!text->empty()) {
        m_produced = true;
        emit dataAdded(*text);
      }
    } else {
      bool thinking = false;
      std::string collected;
      // Parts of other types are skipped. A thinking part followed by the texts "Hel" and "lo"
      // gives one Thinking signal and then "Hello" as a single piece.
      for (const ContentPart &part : std::get<std::vector<ContentPart>>(*delta.content)) {
        if (part.type == "thinking")
          thinking = true;
        else if (part.type == "text" && part.text)
          collected += *part.text;
      }
      m_produced = m_produced || thinking || !collected.empty();
      if (thinking)
        emit activityChanged(ResponseActivity::Thinking);
      if (!collected.empty())
        emit dataAdded(collected);
    }
  }

  // A refusal is shown as ordinary answer text, so it counts as something produced and not as a
  // failure.
  if (delta.refusal && !delta.refusal->empty()) {
    m_produced = true;
    emit dataAdded(*delta.refusal);
  }

  if (delta.tool_calls && !delta.tool_calls->empty()) {
    emit activityChanged(ResponseActivity::CallingTools);
    bool refused = false;
    // addFragment stands first in the condition on purpose: the other way round, one refused
    // fragment would keep the rest from being added. The chunk counts as unreadable once, however
    // many of its fragments were refused.
    for (ToolCallDelta &fragment : *delta.tool_calls)
      refused = !addFragment(fragment) || refused;
    if (refused)
      ++m_unreadable;
  }

  // Only remembered here, because the text already sent stays valid; onFinished turns it into the
  // failure. Other reasons, such as "stop", leave it empty.
  if (choice.finish_reason && (*choice.finish_reason == "length" || *choice.finish_reason == "content_filter"))
    m_cutBy = *choice.finish_reason;
  // Must stay after the fragments are added, as one chunk can carry both the last fragment and the
  // finish reason.
  if (choice.finish_reason && !m_pendingToolCalls.empty())
    requestToolCalls();
}

std::string ChatCompletionStream::unreachableReason(const QString &error) const {
  const QUrl url(m_client.baseUrl.value_or(QString()), QUrl::TolerantMode);
  const QString address = url.adjusted(QUrl::RemoveUserInfo | QUrl::StripTrailingSlash).toString();
  // A server on this machine is one the person runs; any other is reached over the network.
  const char *advice = http::isLoopback(url) ? "Start the server, or correct its address in the AI settings."
                                             : "Check the network connection, or correct the address in the AI settings.";
  return std::format("Failed to reach {} at {}: {}. {}", m_server, address.toStdString(), error.toStdString(), advice);
}

// Picks the most telling reason: an unreachable server if no event came yet, then an error
// document's message, then the plain error with the body. A connection lost after the first event
// skips the first case, since the server was evidently reached.
void ChatCompletionStream::onError(const QString &error, const QByteArray &body) {
  // "Connection refused" alone says neither who refused nor what to do about it.
  if (const QNetworkReply *reply = m_source ? m_source->reply() : nullptr;
      reply && m_events == 0 && http::isUnreachable(reply->error())) {
    fail(unreachableReason(error));
    return;
  }
  const std::string_view text(body.constData(), std::size_t(body.size()));
  if (std::optional<std::string> reason = errorDocumentReason(text)) {
    fail(*reason);
    return;
  }
  // An error "Bad Request" with the body " no such model " becomes "Bad Request: no such model"; a
  // blank body leaves the error alone.
  std::string reason = error.toStdString();
  if (const std::string_view trimmed = trimmedView(text); !trimmed.empty())
    reason.append(": ").append(trimmed);
  fail(reason);
}

} // namespace AI::openai
