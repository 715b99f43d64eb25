// IpcService: the server's implementation of the IPC operations, one per client connection, so
// that whatever a client sets up lives and dies with that client's connection. Owned by the
// connection's ipc_gen::Server. (The file is not called ipc_service.h: the client library has
// one of that name under the same "ipc/" include prefix.)
#pragma once

#include "server/ipc/ipc_context.h"
#include "server/ipc/ipc_dispatch.h"

#include <optional>

class IpcService : public ipc_gen::AbstractIpc, public ipc_gen::EventEmitter {
public:
  IpcService(ipc::RpcTransport &transport, IpcContext context);

  // The version text ("v" and the dotted version) and the server's process id. Never fails.
  ipc_gen::IpcFuture<ipc_gen::PingResponse> ping() override;
  // Whether the launcher window is open and the active command's entrypoint. Never fails.
  ipc_gen::IpcFuture<ipc_gen::DescribeResponse> describe() override;

  // Registers the connection's browser, with a peer over this connection when its extension
  // speaks protocol version 2 or later (an older one is registered without and logged). A later
  // init replaces this connection's registration.
  ipc_gen::IpcFuture<void> browserInit(const ipc_gen::BrowserInitRequest &request) override;
  // Replace the registered browser's tabs or permissions. Fail with "Only browser extensions can
  // do this" on a connection without a registration; an id withdrawn meanwhile is no failure.
  ipc_gen::IpcFuture<void> browserTabsChanged(const std::vector<ipc_gen::BrowserTabInfo> &tabs) override;
  ipc_gen::IpcFuture<void> browserPermissionsChanged(const std::vector<std::string> &permissions) override;

  // Called by the connection's disconnect step: withdraws the browser of this connection's
  // registration and every other entry whose peer sends over this connection.
  void withdrawBrowsers();

  // The version text ping answers with.
  static std::string versionText();

  // The connection's JSON-RPC peer, through which the browser peer sends its requests.
  ipc::RpcTransport &rpc() const { return transport(); }

private:
  IpcContext m_context;
  // The last "Ipc/browserInit" of this connection.
  std::optional<ipc_gen::BrowserInitRequest> m_browserRegistration;
};
