// The request side of one IPC connection: the method table, a row per method a client may call
// with the operation of the connection's service that answers it; the dispatcher that serves the
// table on the connection's JSON-RPC peer (Server); and the notifications a connection's service
// sends to its own client (EventEmitter).
//
// How a received message reaches an operation, and what an unknown method or an unreadable
// message is answered with, is the peer's (ipc::RpcTransport::handleMessage). Here:
// - Method names are matched exactly (case-sensitive); a method without a row here is answered
//   with the error "Method not found: <method>".
// - The params text is decoded with the method's strict record; absent params count as `{}`.
//   Params that fail to decode are answered with the decoder's error text, and the operation
//   does not run.
// - Every operation returns a future of a result or an IpcFailure, whose kind it chose where it
//   failed and which the error reply carries as its code. Its reply is written when the
//   future finishes (at once when it already has), so replies leave in the order operations finish,
//   each with its request's id (0 for a request that had none).
#pragma once

#include "common/ipc_method_records.h"
#include "common/ipc_rpc_transport.h"

#include <QFuture>
#include <QObject>

#include <cstddef>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

namespace ipc_gen {

// What an operation answers with: its result, or its failure with the kind the client reads.
template <class T> using IpcFuture = QFuture<Outcome<T>>;

namespace detail {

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

} // namespace detail

// The method table: every method a client may call, one row each. A service is whatever has the
// operations the rows call (IpcService, and the tests' own), each answering with a future of its
// method's result record.
inline constexpr std::tuple kMethodTable{
    detail::served(method::ping, [](auto &ipc, const auto &) { return ipc.ping(); }),
    detail::served(method::describe, [](auto &ipc, const auto &) { return ipc.describe(); }),
    detail::served(method::deeplink, [](auto &ipc, const auto &params) { return ipc.deeplink(params.req); }),
    detail::served(method::launchApp, [](auto &ipc, const auto &params) { return ipc.launchApp(params.req); }),
    detail::served(method::listCommands, [](auto &ipc, const auto &) { return ipc.listCommands(); }),
    detail::served(method::launchCommand,
                   [](auto &ipc, const auto &params) { return ipc.launchCommand(params.req); }),
    detail::served(method::dmenu, [](auto &ipc, const auto &params) { return ipc.dmenu(params.req); }),
    detail::served(method::browserInit, [](auto &ipc, const auto &params) { return ipc.browserInit(params.req); }),
    detail::served(method::browserTabsChanged,
                   [](auto &ipc, const auto &params) { return ipc.browserTabsChanged(params.tabs); }),
    detail::served(method::browserPermissionsChanged,
                   [](auto &ipc, const auto &params) { return ipc.browserPermissionsChanged(params.permissions); }),
    detail::served(method::fsQuery, [](auto &ipc, const auto &params) { return ipc.fsQuery(params.q, params.params); }),
    detail::served(method::aiListModels, [](auto &ipc, const auto &) { return ipc.aiListModels(); }),
    detail::served(method::aiAsk, [](auto &ipc, const auto &params) { return ipc.aiAsk(params.req); }),
    detail::served(method::mcpSend, [](auto &ipc, const auto &params) { return ipc.mcpSend(params.message); }),
};

namespace detail {

// The rows that serve `name`.
constexpr std::size_t rowsServing(std::string_view name) {
  return std::apply([name](const auto &...rows) { return (std::size_t(rows.method == name) + ...); }, kMethodTable);
}

constexpr bool servesEveryMethodOnce() {
  return std::apply([](const auto *...methods) { return ((rowsServing(*methods) == 1) && ...); }, kMethods);
}
static_assert(servesEveryMethodOnce(), "every method of the list has one row of the method table");

template <class Service, class Params, class Result, class Operation>
void serveRow(ipc::RpcTransport &rpc, Service *service, const Served<Params, Result, Operation> &row) {
  using Answer = std::invoke_result_t<const Operation &, Service &, const Params &>;
  static_assert(std::is_same_v<Answer, IpcFuture<Result>>, "an operation answers with its method's result record");
  rpc.serve(row.method,
            [service, operation = row.operation](const Params &params) { return operation(*service, params); });
}

} // namespace detail

// The notifications a service sends; they go only to the service's own connection.
class EventEmitter {
public:
  explicit EventEmitter(ipc::RpcTransport &transport) : m_transport(&transport) {}

  void aiData(const Ipc_aiData_Params &params);
  void aiFailed(const Ipc_aiFailed_Params &params);
  void aiNotice(const Ipc_aiNotice_Params &params);
  void mcpMessage(const Ipc_mcpMessage_Params &params);

protected:
  ipc::RpcTransport &transport() const { return *m_transport; }

private:
  ipc::RpcTransport *m_transport;
};

class Server : public QObject {
public:
  // Takes `service` as its QObject child and serves every row of the method table with it on
  // `rpc`, which must outlive this object and route no message after it is gone.
  template <class Service> Server(ipc::RpcTransport &rpc, Service *service) : m_service(service) {
    service->setParent(this);
    std::apply([&](const auto &...rows) { (detail::serveRow(rpc, service, rows), ...); }, kMethodTable);
  }

  QObject *service() const { return m_service; }

  // The names of the method table's rows, in table order.
  static std::vector<std::string_view> methods();

private:
  QObject *m_service;
};

} // namespace ipc_gen
