#include "server/ipc/ipc_dispatch.h"

#include "common/ipc_codec.h"

#include <QFutureWatcher>

#include <type_traits>

namespace ipc_gen {

namespace {
// The answer to a future that ended without a result; the operations never mean to do that.
constexpr std::string_view kNoResult = "The request was cancelled";
} // namespace

void EventEmitter::aiData(const Ipc_aiData_Params &params) { m_transport->notify(method::aiData, toJson(params)); }

void EventEmitter::aiFailed(const Ipc_aiFailed_Params &params) {
  m_transport->notify(method::aiFailed, toJson(params));
}

void EventEmitter::mcpMessage(const Ipc_mcpMessage_Params &params) {
  m_transport->notify(method::mcpMessage, toJson(params));
}

Server::Server(RpcTransport &rpc, AbstractIpc *service) : m_rpc(rpc), m_service(service) {
  m_service->setParent(this);
}

void Server::dispatch(const RpcRequest &request) {
  const std::string &name = request.method;
  if (name == method::ping)
    return run<Ipc_ping_Params>(request, [this](const Ipc_ping_Params &) { return m_service->ping(); });
  if (name == method::describe)
    return run<Ipc_describe_Params>(request, [this](const Ipc_describe_Params &) { return m_service->describe(); });
  // Any other name is not served: no reply, as the protocol has it.
}

template <class Params, class Operation> void Server::run(const RpcRequest &request, Operation operation) {
  // JSON-RPC lets a request leave out its params; for our methods that means the empty object.
  const std::string_view text = request.params.empty() ? std::string_view("{}") : std::string_view(request.params);
  Params params{};
  if (const glz::error_ctx error = read(params, text)) {
    m_rpc.respondError(request.id, errorText(error));
    return;
  }
  reply(request.id, operation(params));
}

template <class T> void Server::reply(std::int32_t id, IpcFuture<T> future) {
  if (future.isFinished()) {
    writeReply(id, future);
    return;
  }
  // A child of the server: a connection that goes away takes its unanswered replies with it.
  auto *watcher = new QFutureWatcher<std::expected<T, std::string>>(this);
  connect(watcher, &QFutureWatcherBase::finished, this, [this, id, watcher] {
    writeReply(id, watcher->future());
    watcher->deleteLater();
  });
  watcher->setFuture(future);
}

template <class T> void Server::writeReply(std::int32_t id, const IpcFuture<T> &future) {
  // A cancelled future, or one that ended with an exception (which cancels it too), may hold no
  // result; reading it anyway would be undefined or rethrow.
  if (future.isCanceled() || future.resultCount() == 0) {
    m_rpc.respondError(id, kNoResult);
    return;
  }
  const std::expected<T, std::string> &outcome = future.result();
  if (!outcome)
    m_rpc.respondError(id, outcome.error());
  else if constexpr (std::is_void_v<T>)
    m_rpc.sendResponse(id, "null");
  else
    m_rpc.sendResponse(id, toJson(*outcome));
}

} // namespace ipc_gen
