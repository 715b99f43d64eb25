#include "server/ipc/ipc_dispatch.h"

namespace ipc_gen {

void EventEmitter::aiData(const Ipc_aiData_Params &params) { m_transport->notify(method::aiData, params); }

void EventEmitter::aiFailed(const Ipc_aiFailed_Params &params) { m_transport->notify(method::aiFailed, params); }

void EventEmitter::aiNotice(const Ipc_aiNotice_Params &params) { m_transport->notify(method::aiNotice, params); }

void EventEmitter::mcpMessage(const Ipc_mcpMessage_Params &params) {
  m_transport->notify(method::mcpMessage, params);
}

Server::Server(ipc::RpcTransport &rpc, AbstractIpc *service) : m_service(service) {
  m_service->setParent(this);
  rpc.serve<PingResponse, Ipc_ping_Params>(method::ping, [service](const Ipc_ping_Params &) { return service->ping(); });
  rpc.serve<DescribeResponse, Ipc_describe_Params>(method::describe,
                                                   [service](const Ipc_describe_Params &) { return service->describe(); });
  rpc.serve<DeeplinkResponse, Ipc_deeplink_Params>(
      method::deeplink, [service](const Ipc_deeplink_Params &params) { return service->deeplink(params.req); });
  rpc.serve<LaunchAppResponse, Ipc_launchApp_Params>(
      method::launchApp, [service](const Ipc_launchApp_Params &params) { return service->launchApp(params.req); });
  rpc.serve<ListCommandsResponse, Ipc_listCommands_Params>(
      method::listCommands, [service](const Ipc_listCommands_Params &) { return service->listCommands(); });
  rpc.serve<LaunchCommandResponse, Ipc_launchCommand_Params>(
      method::launchCommand,
      [service](const Ipc_launchCommand_Params &params) { return service->launchCommand(params.req); });
  rpc.serve<DMenuResponse, Ipc_dmenu_Params>(
      method::dmenu, [service](const Ipc_dmenu_Params &params) { return service->dmenu(params.req); });
  rpc.serve<void, Ipc_browserInit_Params>(method::browserInit, [service](const Ipc_browserInit_Params &params) {
    return service->browserInit(params.req);
  });
  rpc.serve<void, Ipc_browserTabsChanged_Params>(method::browserTabsChanged,
                                                 [service](const Ipc_browserTabsChanged_Params &params) {
                                                   return service->browserTabsChanged(params.tabs);
                                                 });
  rpc.serve<void, Ipc_browserPermissionsChanged_Params>(
      method::browserPermissionsChanged, [service](const Ipc_browserPermissionsChanged_Params &params) {
        return service->browserPermissionsChanged(params.permissions);
      });
  rpc.serve<std::vector<FileResult>, Ipc_fsQuery_Params>(method::fsQuery, [service](const Ipc_fsQuery_Params &params) {
    return service->fsQuery(params.q, params.params);
  });
  rpc.serve<AiListModelsResponse, Ipc_aiListModels_Params>(
      method::aiListModels, [service](const Ipc_aiListModels_Params &) { return service->aiListModels(); });
  rpc.serve<AiAskResponse, Ipc_aiAsk_Params>(
      method::aiAsk, [service](const Ipc_aiAsk_Params &params) { return service->aiAsk(params.req); });
  rpc.serve<void, Ipc_mcpSend_Params>(
      method::mcpSend, [service](const Ipc_mcpSend_Params &params) { return service->mcpSend(params.message); });
}

} // namespace ipc_gen
