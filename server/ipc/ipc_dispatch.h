// The request side of one IPC connection: the operations a client may call (AbstractIpc), the
// dispatcher that maps a request to its operation and writes the reply (Server), and the
// notifications a connection's service sends to its own client (EventEmitter).
//
// Dispatch rules:
// - Method names are matched exactly (case-sensitive). An unknown method gets no reply at all.
// - The params text is decoded with the method's strict record; absent params count as `{}`.
//   Params that fail to decode are answered with the decoder's error text, and the operation
//   does not run.
// - Every operation returns a future of a result or an error text. Its reply is written when the
//   future finishes (at once when it already has), so replies leave in the order operations finish,
//   each with its request's id (0 for a request that had none).
// - A future that ends without a result (cancelled, or ended by an exception) is answered with an
//   error reply; it is never read for a result it does not have.
#pragma once

#include "server/ipc/ipc_rpc.h"
#include "common/ipc_envelopes.h"
#include "common/ipc_method_records.h"

#include <QFuture>
#include <QObject>

#include <expected>
#include <string>

namespace ipc_gen {

template <class T> using IpcFuture = QFuture<std::expected<T, std::string>>;

// The operations of the protocol's server side. Methods of the protocol whose operations do not
// exist here yet are unknown to the dispatcher.
class AbstractIpc : public QObject {
public:
  using QObject::QObject;

  // "Ipc/ping"
  virtual IpcFuture<PingResponse> ping() = 0;
  // "Ipc/describe"
  virtual IpcFuture<DescribeResponse> describe() = 0;
};

// The notifications a service sends; they go only to the service's own connection.
class EventEmitter {
public:
  explicit EventEmitter(RpcTransport &transport) : m_transport(&transport) {}

  void aiData(const Ipc_aiData_Params &params);
  void aiFailed(const Ipc_aiFailed_Params &params);
  void mcpMessage(const Ipc_mcpMessage_Params &params);

protected:
  RpcTransport &transport() const { return *m_transport; }

private:
  RpcTransport *m_transport;
};

class Server : public QObject {
public:
  // Takes `service` as its QObject child. `rpc` must outlive this object.
  Server(RpcTransport &rpc, AbstractIpc *service);

  // Always called from the GUI thread, once per received request.
  void dispatch(const RpcRequest &request);

  AbstractIpc *service() const { return m_service; }

private:
  template <class Params, class Operation> void run(const RpcRequest &request, Operation operation);
  template <class T> void reply(std::int32_t id, IpcFuture<T> future);
  template <class T> void writeReply(std::int32_t id, const IpcFuture<T> &future);

  RpcTransport &m_rpc;
  AbstractIpc *m_service;
};

} // namespace ipc_gen
