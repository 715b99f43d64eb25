#include "server/ipc/ipc_dispatch.h"

#include <tuple>
#include <type_traits>

namespace ipc_gen {

void EventEmitter::aiData(const Ipc_aiData_Params &params) { m_transport->notify(method::aiData, params); }

void EventEmitter::aiFailed(const Ipc_aiFailed_Params &params) { m_transport->notify(method::aiFailed, params); }

void EventEmitter::aiNotice(const Ipc_aiNotice_Params &params) { m_transport->notify(method::aiNotice, params); }

void EventEmitter::mcpMessage(const Ipc_mcpMessage_Params &params) {
  m_transport->notify(method::mcpMessage, params);
}

namespace {

// One method the server serves: the method, with its records, and the operation of the
// connection's service that answers it, given the decoded params.
template <class Params, class Result, class Operation> struct Served {
  Method<Params, Result> method;
  Operation operation;
};

template <class Params, class Result, class Operation>
constexpr Served<Params, Result, Operation> served(const Method<Params, Result> &method, Operation operation) {
  return {method, operation};
}

// The method table: every method a client may call, one row each.
constexpr std::tuple kMethods{
    served(method::ping, [](AbstractIpc &ipc, const auto &) { return ipc.ping(); }),
    served(method::describe, [](AbstractIpc &ipc, const auto &) { return ipc.describe(); }),
    served(method::deeplink, [](AbstractIpc &ipc, const auto &params) { return ipc.deeplink(params.req); }),
    served(method::launchApp, [](AbstractIpc &ipc, const auto &params) { return ipc.launchApp(params.req); }),
    served(method::listCommands, [](AbstractIpc &ipc, const auto &) { return ipc.listCommands(); }),
    served(method::launchCommand, [](AbstractIpc &ipc, const auto &params) { return ipc.launchCommand(params.req); }),
    served(method::dmenu, [](AbstractIpc &ipc, const auto &params) { return ipc.dmenu(params.req); }),
    served(method::browserInit, [](AbstractIpc &ipc, const auto &params) { return ipc.browserInit(params.req); }),
    served(method::browserTabsChanged,
           [](AbstractIpc &ipc, const auto &params) { return ipc.browserTabsChanged(params.tabs); }),
    served(method::browserPermissionsChanged,
           [](AbstractIpc &ipc, const auto &params) { return ipc.browserPermissionsChanged(params.permissions); }),
    served(method::fsQuery, [](AbstractIpc &ipc, const auto &params) { return ipc.fsQuery(params.q, params.params); }),
    served(method::aiListModels, [](AbstractIpc &ipc, const auto &) { return ipc.aiListModels(); }),
    served(method::aiAsk, [](AbstractIpc &ipc, const auto &params) { return ipc.aiAsk(params.req); }),
    served(method::mcpSend, [](AbstractIpc &ipc, const auto &params) { return ipc.mcpSend(params.message); }),
};

template <class Params, class Result, class Operation>
void serveRow(ipc::RpcTransport &rpc, AbstractIpc *service, const Served<Params, Result, Operation> &row) {
  using Answer = std::invoke_result_t<const Operation &, AbstractIpc &, const Params &>;
  static_assert(std::is_same_v<Answer, IpcFuture<Result>>, "an operation answers with its method's result record");
  rpc.serve(row.method,
            [service, operation = row.operation](const Params &params) { return operation(*service, params); });
}

} // namespace

Server::Server(ipc::RpcTransport &rpc, AbstractIpc *service) : m_service(service) {
  m_service->setParent(this);
  std::apply([&](const auto &...rows) { (serveRow(rpc, service, rows), ...); }, kMethods);
}

std::vector<std::string_view> Server::methods() {
  return std::apply([](const auto &...rows) { return std::vector<std::string_view>{rows.method...}; }, kMethods);
}

} // namespace ipc_gen
