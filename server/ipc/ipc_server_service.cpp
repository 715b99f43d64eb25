#include "server/ipc/ipc_server_service.h"

#include "build_info.h"

#include <QCoreApplication>
#include <QFuture>

#include <utility>

IpcService::IpcService(ipc::RpcTransport &transport, IpcContext context)
    : EventEmitter(transport), m_context(std::move(context)) {}

std::string IpcService::versionText() { return std::string("v") + build_info::version; }

ipc_gen::IpcFuture<ipc_gen::PingResponse> IpcService::ping() {
  ipc_gen::PingResponse response;
  response.version = versionText();
  response.pid = static_cast<std::int32_t>(QCoreApplication::applicationPid());
  return QtFuture::makeReadyValueFuture(std::expected<ipc_gen::PingResponse, std::string>(std::move(response)));
}

ipc_gen::IpcFuture<ipc_gen::DescribeResponse> IpcService::describe() {
  // Without a launcher window there is nothing open and no active command.
  const IpcLauncherState state = m_context.launcherState ? m_context.launcherState() : IpcLauncherState{};
  ipc_gen::DescribeResponse response;
  response.open = state.open;
  response.entrypoint = state.entrypoint;
  return QtFuture::makeReadyValueFuture(std::expected<ipc_gen::DescribeResponse, std::string>(std::move(response)));
}
