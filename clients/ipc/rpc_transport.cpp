#include "clients/ipc/rpc_transport.h"

namespace ipc {

namespace {

constexpr std::string_view kMethodNotFound = "Method not found: ";

} // namespace

RpcTransport::RpcTransport(AbstractTransport *transport) : m_transport(transport) {}

RpcTransport::~RpcTransport() = default;

void RpcTransport::addPending(std::int32_t id, RawCallback completion) { m_pending[id] = std::move(completion); }

void RpcTransport::addSubscriber(std::string_view method, RawCallback subscriber) {
  auto it = m_subscribers.find(method);
  if (it == m_subscribers.end())
    it = m_subscribers.emplace(std::string(method), std::vector<std::shared_ptr<const RawCallback>>()).first;
  it->second.push_back(std::make_shared<const RawCallback>(std::move(subscriber)));
}

void RpcTransport::setHandler(std::string_view method, RawHandler handler) {
  auto shared = std::make_shared<const RawHandler>(std::move(handler));
  if (auto it = m_handlers.find(method); it != m_handlers.end())
    it->second = std::move(shared);
  else
    m_handlers.emplace(std::string(method), std::move(shared));
}

Result<void> RpcTransport::sendRequest(const RpcRequest &request) {
  if (const auto error = write(request, m_sendBuffer))
    return std::unexpected(errorText(error));
  // The server would drop the connection on such a frame and leave the caller waiting for a
  // reply that never comes; refuse it here, where the caller still learns why.
  if (m_sendBuffer.size() > kMaxFrameSize)
    return std::unexpected(frameTooLargeError(m_sendBuffer.size()));
  // The flag is not consulted: a failed write shows as a failed read on the owner's side.
  (void)m_transport->send(m_sendBuffer);
  return {};
}

void RpcTransport::respondResult(std::int32_t id) { sendEncodedResult(id, "null"); }

void RpcTransport::sendEncodedResult(std::int32_t id, std::string result) {
  // A result the server cannot take gets an error reply, so the server's request ends now and
  // not at its timeout.
  if (result.size() > kMaxFrameSize) {
    respondError(id, frameTooLargeError(result.size()));
    return;
  }
  sendResponse(RpcResponse{.id = id, .result = std::move(result)});
}

void RpcTransport::respondError(std::int32_t id, std::string_view message) {
  sendResponse(RpcErrorResponse{.method = {}, .id = id, .error = std::string(message)});
}

void RpcTransport::sendResponse(const RpcResponse &reply) {
  std::string out;
  if (write(reply, out) || out.size() > kMaxFrameSize)
    return;
  (void)m_transport->send(out);
}

void RpcTransport::sendResponse(const RpcErrorResponse &reply) {
  std::string out;
  if (write(reply, out) || out.size() > kMaxFrameSize)
    return;
  (void)m_transport->send(out);
}

Result<void> RpcTransport::handleMessage(std::string_view message) {
  RpcMessage envelope;
  if (const auto error = read(envelope, message))
    return std::unexpected(errorText(error));

  if (envelope.method && !envelope.method->empty()) {
    const std::string &method = *envelope.method;
    if (envelope.id) {
      const auto it = m_handlers.find(method);
      if (it == m_handlers.end()) {
        respondError(*envelope.id, std::string(kMethodNotFound) + method);
        return {};
      }
      const std::shared_ptr<const RawHandler> handler = it->second;
      (*handler)(*envelope.id, envelope.params);
      return {};
    }
    const auto it = m_subscribers.find(method);
    if (it == m_subscribers.end())
      return {};
    // By index, each callback held while it runs: a subscriber may subscribe more, which can
    // move the list's elements. The list itself stays put (map nodes never move or go away).
    const auto &subscribers = it->second;
    const std::size_t count = subscribers.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::shared_ptr<const RawCallback> subscriber = subscribers[i];
      (*subscriber)(std::string_view(envelope.params));
    }
    return {};
  }

  if (envelope.id) {
    const auto it = m_pending.find(*envelope.id);
    if (it == m_pending.end())
      return {}; // not ours, or answered already
    // Taken out before the call, so that the completion can issue further requests (and read
    // their replies) without this entry moving under it, and a repeated reply finds nothing.
    RawCallback completion = std::move(it->second);
    m_pending.erase(it);
    if (envelope.error)
      completion(std::unexpected(std::move(*envelope.error)));
    else
      completion(std::string_view(envelope.result));
  }
  return {};
}

} // namespace ipc
