/*
 * Sends each notification through the transport its emitter was given, and lists the names that
 * the method table serves.
 */
#include "server/ipc/ipc_dispatch.h"

namespace ipc_gen {

void EventEmitter::aiData(const Ipc_aiData_Params &params) { m_transport->notify(method::aiData, params); }

void EventEmitter::aiFailed(const Ipc_aiFailed_Params &params) { m_transport->notify(method::aiFailed, params); }

void EventEmitter::aiNotice(const Ipc_aiNotice_Params &params) { m_transport->notify(method::aiNotice, params); }

void EventEmitter::mcpMessage(const Ipc_mcpMessage_Params &params) {
  m_transport->notify(method::mcpMessage, params);
}

std::vector<std::string_view> Server::methods() {
  // The tuple's rows expand in order into the initializer list, so the names keep the table's
  // order.
  return std::apply([](const auto &...rows) { return std::vector<std::string_view>{rows.method...}; }, kMethodTable);
}

} // namespace ipc_gen
