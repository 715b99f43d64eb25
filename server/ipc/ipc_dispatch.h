// The request side of one IPC connection: the operations a client may call (AbstractIpc), the
// dispatcher that serves them on the connection's JSON-RPC peer from one method table (Server;
// the table, a row per method with its records and operation, is in the .cpp), and the
// notifications a connection's service sends to its own client (EventEmitter).
//
// How a received message reaches an operation, and what an unknown method or an unreadable
// message is answered with, is the peer's (ipc::RpcTransport::handleMessage). Here:
// - Method names are matched exactly (case-sensitive); a method without an operation here is
//   answered with the error "Method not found: <method>".
// - The params text is decoded with the method's strict record; absent params count as `{}`.
//   Params that fail to decode are answered with the decoder's error text, and the operation
//   does not run.
// - Every operation returns a future of a result or an error text. Its reply is written when the
//   future finishes (at once when it already has), so replies leave in the order operations finish,
//   each with its request's id (0 for a request that had none).
#pragma once

#include "common/ipc_browser_records.h"
#include "common/ipc_method_records.h"
#include "common/ipc_rpc_transport.h"

#include <QFuture>
#include <QObject>

#include <string>
#include <string_view>
#include <vector>

namespace ipc_gen {

template <class T> using IpcFuture = ipc::RpcTransport::Future<T>;

// The operations of the protocol's server side. Methods of the protocol whose operations do not
// exist here yet are unknown to the dispatcher.
class AbstractIpc : public QObject {
public:
  using QObject::QObject;

  // "Ipc/ping"
  virtual IpcFuture<PingResponse> ping() = 0;
  // "Ipc/describe"
  virtual IpcFuture<DescribeResponse> describe() = 0;
  // "Ipc/deeplink"
  virtual IpcFuture<DeeplinkResponse> deeplink(const DeeplinkRequest &request) = 0;
  // "Ipc/launchApp"
  virtual IpcFuture<LaunchAppResponse> launchApp(const LaunchAppRequest &request) = 0;
  // "Ipc/listCommands"
  virtual IpcFuture<ListCommandsResponse> listCommands() = 0;
  // "Ipc/launchCommand"
  virtual IpcFuture<LaunchCommandResponse> launchCommand(const LaunchCommandRequest &request) = 0;
  // "Ipc/dmenu"
  virtual IpcFuture<DMenuResponse> dmenu(const DMenuRequest &request) = 0;
  // "Ipc/browserInit"
  virtual IpcFuture<void> browserInit(const BrowserInitRequest &request) = 0;
  // "Ipc/browserTabsChanged"
  virtual IpcFuture<void> browserTabsChanged(const std::vector<BrowserTabInfo> &tabs) = 0;
  // "Ipc/browserPermissionsChanged"
  virtual IpcFuture<void> browserPermissionsChanged(const std::vector<std::string> &permissions) = 0;
  // "Ipc/fsQuery"
  virtual IpcFuture<std::vector<FileResult>> fsQuery(const std::string &query, const FsQueryParams &params) = 0;
  // "Ipc/aiListModels"
  virtual IpcFuture<AiListModelsResponse> aiListModels() = 0;
  // "Ipc/aiAsk"
  virtual IpcFuture<AiAskResponse> aiAsk(const AiAskRequest &request) = 0;
  // "Ipc/mcpSend"
  virtual IpcFuture<void> mcpSend(const std::string &message) = 0;
};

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
  // Takes `service` as its QObject child and registers its operations on `rpc`, which must
  // outlive this object and route no message after it is gone.
  Server(ipc::RpcTransport &rpc, AbstractIpc *service);

  AbstractIpc *service() const { return m_service; }

  // The names of the method table's rows, in table order.
  static std::vector<std::string_view> methods();

private:
  AbstractIpc *m_service;
};

} // namespace ipc_gen
