#include "server/ipc/ipc_rpc.h"

#include "server/ipc/ipc_frame.h"

#include <QLoggingCategory>
#include <QTimer>

#include <format>
#include <utility>

Q_LOGGING_CATEGORY(lcIpcRpc, "orvanta.ipc")

namespace ipc_gen {

namespace {
constexpr const char *kConnectionClosed = "Connection closed";
}

RpcTransport::RpcTransport(AbstractTransport &transport) : m_transport(transport) {}

RpcTransport::~RpcTransport() {
  m_closing = true;
  // Taken out whole first: a completion may run code that reaches this transport again.
  auto pending = std::exchange(m_pending, {});
  for (auto &[id, completion] : pending)
    completion(std::unexpected(std::string(kConnectionClosed)));
}

std::expected<std::int32_t, std::string> RpcTransport::callRaw(std::string_view method, std::string paramsJson,
                                                               std::chrono::milliseconds timeout,
                                                               Completion completion) {
  if (m_closing)
    return std::unexpected(std::string(kConnectionClosed));
  RpcRequest request;
  request.method = std::string(method);
  request.id = m_nextId;
  request.params = std::move(paramsJson);
  const std::string json = toJson(request);
  if (json.size() > kMaxIpcFrameBody)
    return std::unexpected(std::format("{} is too large to send", method));

  ++m_nextId;
  m_pending.emplace(request.id, std::move(completion));
  sendMessage(json);
  QTimer::singleShot(timeout, &m_timerContext, [this, id = request.id, name = request.method] {
    reject(id, std::format("{} timed out", name));
  });
  return request.id;
}

void RpcTransport::resolve(std::int32_t id, const std::optional<std::string> &error, std::string_view result) {
  const auto found = m_pending.find(id);
  if (found == m_pending.end())
    return;
  Completion completion = std::move(found->second);
  m_pending.erase(found);
  if (error)
    completion(std::unexpected(*error));
  else
    completion(std::string(result));
}

void RpcTransport::reject(std::int32_t id, const std::string &error) { resolve(id, error, {}); }

void RpcTransport::sendResponse(std::int32_t id, std::string_view resultJson) {
  RpcResponse response;
  response.id = id;
  response.result = std::string(resultJson);
  if (!sendMessage(toJson(response)))
    respondError(id, "The reply is too large to send");
}

void RpcTransport::respondError(std::int32_t id, std::string_view error) {
  RpcErrorResponse response;
  response.id = id;
  response.error = std::string(error);
  sendMessage(toJson(response));
}

void RpcTransport::notify(std::string_view method, std::string_view paramsJson) {
  RpcNotification notification;
  notification.method = std::string(method);
  notification.params = std::string(paramsJson);
  sendMessage(toJson(notification));
}

void RpcTransport::sendRequest(const RpcRequest &request) { sendMessage(toJson(request)); }

bool RpcTransport::sendMessage(const std::string &json) {
  // The peer refuses frames over the limit and closes the connection; better to lose one message.
  if (json.size() > kMaxIpcFrameBody) {
    qCWarning(lcIpcRpc, "RpcTransport: dropping a message of %zu bytes, more than the frame limit", json.size());
    return false;
  }
  m_transport.send(json);
  return true;
}

} // namespace ipc_gen
