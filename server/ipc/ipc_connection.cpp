#include "server/ipc/ipc_connection.h"

#include "server/ipc/ipc_server_service.h"
#include "common/ipc_codec.h"

#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIpcConnection, "orvanta.ipc")

void IpcConnection::SocketTransport::send(std::string_view message) {
  // The bytes leave when the event loop runs; a client that has gone simply loses them.
  m_socket->write(ipcFrameHeader(static_cast<qsizetype>(message.size())));
  m_socket->write(message.data(), static_cast<qint64>(message.size()));
}

IpcConnection::IpcConnection(QLocalSocket *socket, const IpcContext &context, QObject *parent)
    : QObject(parent), m_socket(socket), m_transport(socket), m_rpc(m_transport),
      m_service(new IpcService(m_rpc, context)), m_server(m_rpc, m_service) {
  m_socket->setParent(this);
  connect(m_socket, &QLocalSocket::readyRead, this, &IpcConnection::readFrames);
}

IpcConnection::~IpcConnection() = default;

void IpcConnection::readFrames() {
  while (!m_refused && m_socket->bytesAvailable() > 0) {
    m_reader.append(m_socket->readAll());
    QByteArray body;
    for (;;) {
      const IpcFrameReader::Status status = m_reader.next(body);
      if (status == IpcFrameReader::Status::NeedMore)
        break;
      if (status == IpcFrameReader::Status::TooLarge) {
        m_refused = true;
        qCWarning(lcIpcConnection, "IpcConnection: a frame announces %u bytes, more than the limit of %u; closing "
                                   "the connection",
                  m_reader.refusedLength(), kMaxIpcFrameBody);
        // Emits disconnected, whose handler schedules this connection's deletion.
        m_socket->abort();
        return;
      }
      route(body);
    }
  }
}

void IpcConnection::route(QByteArrayView body) {
  ipc_gen::RpcMessage message;
  if (ipc_gen::read(message, std::string_view(body.data(), static_cast<std::size_t>(body.size()))))
    return; // not an envelope we can read: dropped without a reply

  if (message.method && !message.method->empty()) {
    ipc_gen::RpcRequest request;
    request.method = std::move(*message.method);
    request.id = message.id.value_or(0);
    request.params = std::move(message.params);
    m_server.dispatch(request);
  } else if (message.id) {
    m_rpc.resolve(*message.id, message.error, message.result);
  }
}
