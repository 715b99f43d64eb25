// One accepted client of the IPC endpoint: cuts the bytes it receives into frames, routes each
// message (a request to the dispatcher, a reply to the server's own waiting request), and writes
// every outgoing message as one frame. Owns its socket, its RpcTransport and its ipc_gen::Server,
// which owns the connection's IpcService.
//
// A frame announcing more than kMaxIpcFrameBody bytes closes this connection (the stream cannot
// be resynchronised); other connections are untouched. A frame whose body is not a readable
// envelope is dropped silently.
//
// Lives on the GUI thread.
#pragma once

#include "server/ipc/ipc_context.h"
#include "server/ipc/ipc_dispatch.h"
#include "server/ipc/ipc_frame.h"
#include "server/ipc/ipc_rpc.h"

#include <QByteArrayView>
#include <QObject>

class IpcService;
class QLocalSocket;

class IpcConnection : public QObject {
public:
  // Takes `socket` as its child and starts reading it.
  IpcConnection(QLocalSocket *socket, const IpcContext &context, QObject *parent);
  ~IpcConnection() override;

  QLocalSocket *socket() const { return m_socket; }
  ipc_gen::RpcTransport &rpc() { return m_rpc; }
  IpcService *service() const { return m_service; }

private:
  // Writes one message as one frame: header and body as two buffered writes, no flush.
  class SocketTransport : public ipc_gen::AbstractTransport {
  public:
    explicit SocketTransport(QLocalSocket *socket) : m_socket(socket) {}
    void send(std::string_view message) override;

  private:
    QLocalSocket *m_socket;
  };

  void readFrames();
  void route(QByteArrayView body);

  // Members are destroyed bottom-up: the dispatcher (and the service) first, then the transport,
  // which ends the requests still waiting on this client, then the socket (a child).
  QLocalSocket *m_socket;
  IpcFrameReader m_reader;
  SocketTransport m_transport;
  ipc_gen::RpcTransport m_rpc;
  IpcService *m_service;
  ipc_gen::Server m_server;
  bool m_refused = false;
};
