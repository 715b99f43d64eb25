/*
 * Turns typed requests into JSON-RPC calls on whichever peer is attached, and the peer's
 * notifications into Qt signals. The operations that return a future go through one template,
 * call(), which checks the peer first; postMessageExtension makes the same check itself because it
 * returns its result directly. The stored peer pointer is the only state, so attach() decides
 * whether requests are sent or refused.
 */
#include "server/extensions/manager/manager_service.h"

namespace manager {

void ManagerService::attach(ipc::RpcTransport *rpc) {
  // Stored before the null check, so attaching null makes later requests fail with kNotRunning.
  m_rpc = rpc;
  if (!rpc)
    return;
  // Notifications whose params cannot be read are dropped without a word.
  rpc->subscribe<Manager_extensionMessage_Params>(method::extensionMessage,
                                                  [this](Result<Manager_extensionMessage_Params> params) {
                                                    if (params)
                                                      emit extensionMessage(params->session_id, params->payload);
                                                  });
  rpc->subscribe<Manager_extensionCrash_Params>(method::extensionCrash,
                                                [this](Result<Manager_extensionCrash_Params> params) {
                                                  if (params)
                                                    emit extensionCrash(params->session_id, params->reason);
                                                });
}

template <class Response, class Params>
Future<Response> ManagerService::call(std::string_view method, const Params &params) {
  // A missing or closed peer gives a future that is already finished, so callers handle this error
  // the same way as one from the child.
  if (!m_rpc || m_rpc->isClosed())
    return QtFuture::makeReadyValueFuture(Result<Response>(std::unexpected(std::string(kNotRunning))));
  return m_rpc->call<Response>(method, params);
}

Future<LoadResponse> ManagerService::load(const Manager_load_Params &params) {
  return call<LoadResponse>(method::load, params);
}

Future<LaunchResult> ManagerService::ready(const Manager_ready_Params &params) {
  return call<LaunchResult>(method::ready, params);
}

Future<bool> ManagerService::messageExtension(const Manager_messageExtension_Params &params) {
  return call<bool>(method::messageExtension, params);
}

Result<void> ManagerService::postMessageExtension(const Manager_messageExtension_Params &params) {
  if (!m_rpc || m_rpc->isClosed())
    return std::unexpected(std::string(kNotRunning));
  return m_rpc->post(method::messageExtension, params);
}

Future<bool> ManagerService::unload(const Manager_unload_Params &params) {
  return call<bool>(method::unload, params);
}

} // namespace manager
