#include "common/ipc_rpc_transport.h"

#include "common/utf8.h"

#include <QLoggingCategory>
#include <QTimer>

#include <algorithm>
#include <format>

Q_LOGGING_CATEGORY(lcIpcRpc, "orvanta.ipc")

namespace ipc {

namespace {

constexpr std::string_view kMethodNotFound = "Method not found: ";
constexpr std::string_view kInvalidMessage = "Invalid message: ";
// A request whose method is empty or null: answered, so that its caller learns it instead of
// waiting for a reply that no handler will write.
constexpr std::string_view kNoMethodName = "Invalid message: no method name";

// What the top-level members of a message that could not be read make of it, as far as they go:
// a request names a method (whose value may be the fault), a reply carries a result or an error.
// Only the nesting of braces, brackets and strings is followed; nothing is validated.
struct Shape {
  bool request = false;
  bool reply = false;
  bool namesMethod = false; // a "method" member, whatever its value
};

Shape shapeOf(std::string_view text) {
  Shape shape;
  const auto skipBlanks = [&](std::size_t i) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r'))
      ++i;
    return i;
  };
  std::size_t i = skipBlanks(0);
  if (i == text.size() || text[i] != '{')
    return shape;
  int depth = 0;
  bool atKey = false;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '"') {
      std::size_t end = i + 1;
      while (end < text.size() && text[end] != '"')
        end += text[end] == '\\' ? 2 : 1;
      const std::string_view string = text.substr(i + 1, std::min(end, text.size()) - i - 1);
      i = skipBlanks(end + 1);
      if (depth == 1 && atKey && i < text.size() && text[i] == ':') {
        const std::string_view value = text.substr(skipBlanks(i + 1));
        shape.namesMethod = shape.namesMethod || string == "method";
        if (string == "method")
          shape.request = shape.request || !(value.starts_with("\"\"") || value.starts_with("null"));
        else if (string == "result" || string == "error")
          shape.reply = true;
        ++i;
      }
      atKey = false;
      continue;
    }
    if (c == '{' || c == '[') {
      ++depth;
      atKey = c == '{' && depth == 1;
    } else if (c == '}' || c == ']') {
      --depth;
    } else if (c == ',' && depth == 1) {
      atKey = true;
    }
    ++i;
  }
  return shape;
}

} // namespace

std::string quotedPrefix(std::string_view text) {
  if (text.size() <= kQuotedPrefixBytes)
    return std::string(text);
  std::size_t end = kQuotedPrefixBytes;
  // Back to the first byte of the character that the cut would split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    --end;
  return std::string(text.substr(0, end)) + "\xE2\x80\xA6"; // U+2026
}

// --- QtTimeouts ------------------------------------------------------------------------------

QtTimeouts::~QtTimeouts() {
  for (auto &[token, timer] : m_armed)
    delete timer;
}

AbstractTimeouts::Token QtTimeouts::start(std::chrono::milliseconds delay, std::function<void()> expire) {
  const Token token = m_next++;
  auto *timer = new QTimer;
  timer->setSingleShot(true);
  timer->setInterval(delay);
  QObject::connect(timer, &QTimer::timeout, timer, [this, token, expire = std::move(expire)] {
    const auto found = m_armed.find(token);
    if (found == m_armed.end())
      return;
    // Out of the table before it runs, so that it may arm or cancel others. The timer goes on the
    // next turn of the event loop: its signal is still being delivered, and this lambda with it.
    found->second->deleteLater();
    m_armed.erase(found);
    expire();
  });
  timer->start();
  m_armed.emplace(token, timer);
  return token;
}

void QtTimeouts::cancel(Token token) {
  if (const auto found = m_armed.find(token); found != m_armed.end()) {
    delete found->second;
    m_armed.erase(found);
  }
}

std::optional<std::chrono::milliseconds> QtTimeouts::interval(Token token) const {
  const auto found = m_armed.find(token);
  if (found == m_armed.end())
    return std::nullopt;
  return found->second->intervalAsDuration();
}

// --- RpcTransport ----------------------------------------------------------------------------

RpcTransport::RpcTransport(AbstractTransport *transport, AbstractTimeouts *timeouts)
    : m_transport(transport), m_timeouts(timeouts), m_self(std::make_shared<RpcTransport *>(this)) {}

RpcTransport::~RpcTransport() {
  close();
  m_self.reset();
}

AbstractTimeouts &RpcTransport::timeouts() {
  if (!m_timeouts) {
    m_ownTimeouts = std::make_unique<QtTimeouts>();
    m_timeouts = m_ownTimeouts.get();
  }
  return *m_timeouts;
}

void RpcTransport::close() {
  if (m_closed)
    return;
  m_closed = true;
  // Taken out whole first: a completion may run code that reaches this transport again.
  auto pending = std::exchange(m_pending, {});
  for (auto &[id, entry] : pending) {
    if (entry.timeout)
      timeouts().cancel(*entry.timeout);
    entry.completion(fail(IpcErrorCode::ConnectionLost, std::string(kConnectionClosed)));
  }
  // Operations still running get no reply; tell them so. The watchers go on the next turn of the
  // event loop, as this may run inside one's signal.
  for (QFutureWatcherBase *watcher : m_served.findChildren<QFutureWatcherBase *>(Qt::FindDirectChildrenOnly)) {
    watcher->disconnect();
    watcher->cancel();
    watcher->deleteLater();
  }
  m_serving = 0;
}

void RpcTransport::failPending(std::string_view error) {
  auto pending = std::exchange(m_pending, {});
  for (auto &[id, entry] : pending) {
    if (entry.timeout)
      timeouts().cancel(*entry.timeout);
    entry.completion(fail(IpcErrorCode::ConnectionLost, std::string(error)));
  }
}

Outcome<std::int32_t> RpcTransport::startRequest(std::string_view method, std::string paramsJson, Timeout timeout,
                                                 RawCallback &completion) {
  if (m_closed)
    return fail(IpcErrorCode::ConnectionLost, std::string(kConnectionClosed));
  const std::int32_t id = m_nextId++;
  if (auto sent = sendRequest(RpcRequest{.method = std::string(method), .id = id, .params = std::move(paramsJson)});
      !sent)
    return fail(IpcErrorCode::Failed, std::move(sent.error()));
  Pending entry{.completion = std::move(completion), .timeout = std::nullopt};
  if (timeout)
    entry.timeout = timeouts().start(*timeout, [this, id, name = std::string(method)] {
      // Already out of the timer table: complete() must not cancel it again.
      const auto found = m_pending.find(id);
      if (found == m_pending.end())
        return;
      found->second.timeout.reset();
      complete(id, fail(IpcErrorCode::TimedOut, std::format("{} timed out", name)));
    });
  m_pending.emplace(id, std::move(entry));
  return id;
}

void RpcTransport::complete(std::int32_t id, Outcome<std::string_view> outcome) {
  const auto found = m_pending.find(id);
  if (found == m_pending.end())
    return; // never sent, answered already, timed out or given up
  // Taken out before the call, so that the completion can issue further requests (and handle
  // their replies) without this entry moving under it, and a repeated reply finds nothing.
  Pending entry = std::move(found->second);
  m_pending.erase(found);
  if (entry.timeout)
    timeouts().cancel(*entry.timeout);
  entry.completion(std::move(outcome));
}

void RpcTransport::forget(std::int32_t id) {
  const auto found = m_pending.find(id);
  if (found == m_pending.end())
    return;
  if (found->second.timeout)
    timeouts().cancel(*found->second.timeout);
  m_pending.erase(found);
}

void RpcTransport::addSubscriber(std::string_view method, RawSubscriber subscriber) {
  auto it = m_subscribers.find(method);
  if (it == m_subscribers.end())
    it = m_subscribers.emplace(std::string(method), std::vector<std::shared_ptr<const RawSubscriber>>()).first;
  it->second.push_back(std::make_shared<const RawSubscriber>(std::move(subscriber)));
}

void RpcTransport::setHandler(std::string_view method, RawHandler handler) {
  auto shared = std::make_shared<const RawHandler>(std::move(handler));
  if (auto it = m_handlers.find(method); it != m_handlers.end())
    it->second = std::move(shared);
  else
    m_handlers.emplace(std::string(method), std::move(shared));
}

bool RpcTransport::sendMessage(const std::string &json) {
  if (m_closed)
    return false;
  // The other end would refuse the frame and drop the connection.
  if (const std::size_t size = wireSize(json); size > m_sendLimit) {
    qCWarning(lcIpcRpc, "RpcTransport: not sending a message of %zu bytes, more than the frame limit", size);
    return false;
  }
  // The flag is not consulted: a failed write shows as a failed read or a closed connection.
  if (m_transport)
    (void)m_transport->send(json);
  return true;
}

std::size_t RpcTransport::wireSize(std::string_view message) const {
  return m_transport ? m_transport->wireSize(message) : message.size();
}

Result<void> RpcTransport::sendRequest(const RpcRequest &request) {
  if (m_closed)
    return std::unexpected(std::string(kConnectionClosed));
  if (const auto error = write(request, m_sendBuffer))
    return std::unexpected(errorText(error));
  // Refused here, where the caller still learns why, rather than by the other end.
  if (const std::size_t size = wireSize(m_sendBuffer); size > m_sendLimit)
    return std::unexpected(frameTooLargeError(size, m_sendLimit));
  sendMessage(m_sendBuffer);
  return {};
}

void RpcTransport::notifyRaw(std::string_view method, std::string_view paramsJson) {
  sendMessage(toJson(RpcNotification{.method = std::string(method), .params = std::string(paramsJson)}));
}

void RpcTransport::respondResult(std::int32_t id) { respondRawResult(id, "null"); }

void RpcTransport::respondRawResult(std::int32_t id, std::string resultJson) {
  const std::string reply = toJson(RpcResponse{.id = id, .result = std::move(resultJson)});
  // A result too large for a frame is answered with the size error, so that the request ends
  // now and not at a time-out.
  if (const std::size_t size = wireSize(reply); size > m_sendLimit) {
    respondError(id, frameTooLargeError(size, m_sendLimit));
    return;
  }
  sendMessage(reply);
}

void RpcTransport::respondError(std::int32_t id, std::string_view message, IpcErrorCode code) {
  const auto coded = m_errorCodes ? std::optional<std::int32_t>(std::int32_t(code)) : std::nullopt;
  std::string reply = toJson(RpcErrorResponse{.method = {}, .id = id, .error = std::string(message), .code = coded});
  // An error text too large for a frame still ends the request now, with the size error.
  if (const std::size_t size = wireSize(reply); size > m_sendLimit)
    reply = toJson(
        RpcErrorResponse{.method = {}, .id = id, .error = frameTooLargeError(size, m_sendLimit), .code = coded});
  sendMessage(reply);
}

// Routing of one received message:
//  1. A message that is not valid UTF-8 or not a readable envelope (not JSON, not an object, an id
//     that is not an integer of 32 bits, a method or error that is not a string) is answered
//     with the error reply "Invalid message: <what is wrong>", carrying its id when the id was read
//     and 0 otherwise, so that no caller waits for an answer that cannot come. One exception:
//     a message that names no method but carries a result or an error is a reply; with a
//     readable id, the request it answers completes with that error instead and nothing is sent,
//     since answering a reply would complete a request of the other end's own with the same id.
//  2. A non-empty method with an id is a request: its handler runs, or, when there is none, it is
//     answered with the error reply "Method not found: <method>".
//  3. A non-empty method without an id is a notification: its subscribers run in order. When it
//     has none but a handler, it is a request from a peer that left the id out: the handler runs
//     and its reply carries id 0. Neither: ignored, as notifications are never answered.
//  4. No method (absent, null or empty) and an id: a reply. It completes the waiting request of
//     that id, with the error when the reply has one (whatever "result" holds; of the kind its
//     code names, Failed for a bare text or a code of no kind), else with the raw result text. A reply for an id that is not waiting is dropped. One exception: a message
//     with neither a result nor an error that has a "method" member (empty or null) or params is
//     a request whose method name is missing, and is answered "Invalid message: no method name".
//  5. Neither a method nor an id: ignored.
//  Nothing is routed once the connection is closed.
Result<void> RpcTransport::handleMessage(std::string_view message) {
  if (m_closed)
    return {};
  RpcMessage envelope;
  std::string error;
  // Read even when the text is not UTF-8: what it yields before a fault decides who is told.
  if (const auto readError = read(envelope, message))
    error = std::string(kInvalidMessage) + errorText(readError);
  else if (!utf8::isValid(message))
    error = std::string(kInvalidMessage) + "not valid UTF-8";
  if (!error.empty()) {
    answerUnreadable(message, envelope, error);
    return std::unexpected(std::move(error));
  }

  if (envelope.method && !envelope.method->empty()) {
    const std::string &method = *envelope.method;
    if (!envelope.id) {
      if (const auto it = m_subscribers.find(method); it != m_subscribers.end()) {
        // By index, each callback held while it runs: a subscriber may subscribe more, which can
        // move the list's elements. The list itself stays put (map nodes never move or go away).
        const auto &subscribers = it->second;
        const std::size_t count = subscribers.size();
        for (std::size_t i = 0; i < count; ++i) {
          const std::shared_ptr<const RawSubscriber> subscriber = subscribers[i];
          (*subscriber)(envelope.params);
        }
        return {};
      }
      if (!m_handlers.contains(method))
        return {};
    }
    const std::int32_t id = envelope.id.value_or(0);
    const auto it = m_handlers.find(method);
    if (it == m_handlers.end()) {
      respondError(id, std::string(kMethodNotFound) + quotedPrefix(method), IpcErrorCode::MethodNotFound);
      return {};
    }
    const std::shared_ptr<const RawHandler> handler = it->second;
    (*handler)(id, envelope.params);
    return {};
  }

  if (envelope.id) {
    if (envelope.error)
      // A peer that sends the bare text gives no kind: the operation's own failure.
      complete(*envelope.id, fail(envelope.errorCode ? ipcErrorCodeOf(*envelope.errorCode) : IpcErrorCode::Failed,
                                  std::move(*envelope.error)));
    else if (envelope.result.empty() && (!envelope.params.empty() || shapeOf(message).namesMethod))
      respondError(*envelope.id, kNoMethodName, IpcErrorCode::InvalidRequest);
    else
      complete(*envelope.id, envelope.result);
  }
  return {};
}

void RpcTransport::answerUnreadable(std::string_view message, const RpcMessage &partial, const std::string &error) {
  // The id member reads whole or not at all; method and the rest may stop half way.
  const Shape shape = shapeOf(message);
  if (!shape.request && shape.reply && partial.id) {
    complete(*partial.id, fail(IpcErrorCode::InvalidRequest, error));
    return;
  }
  respondError(partial.id.value_or(0), error, IpcErrorCode::InvalidRequest);
}

} // namespace ipc
