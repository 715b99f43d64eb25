// IpcService: the server's implementation of the IPC operations, one per client connection, so
// that whatever a client sets up lives and dies with that client's connection. Owned by the
// connection's ipc_gen::Server. (The file is not called ipc_service.h: the client library has
// one of that name under the same "ipc/" include prefix.)
#pragma once

#include "server/ipc/ipc_context.h"
#include "server/ipc/ipc_dispatch.h"

class IpcService : public ipc_gen::AbstractIpc, public ipc_gen::EventEmitter {
public:
  IpcService(ipc::RpcTransport &transport, IpcContext context);

  // The version text ("v" and the dotted version) and the server's process id. Never fails.
  ipc_gen::IpcFuture<ipc_gen::PingResponse> ping() override;
  // Whether the launcher window is open and the active command's entrypoint. Never fails.
  ipc_gen::IpcFuture<ipc_gen::DescribeResponse> describe() override;

  // The version text ping answers with.
  static std::string versionText();

private:
  IpcContext m_context;
};
