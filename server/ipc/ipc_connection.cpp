#include "server/ipc/ipc_connection.h"

#include "server/ipc/ipc_server_service.h"

#include <QLocalSocket>
#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcIpcConnection, "orvanta.ipc")

namespace {

std::uint64_t nextSerial() {
  static std::uint64_t serial = 0;
  return ++serial;
}

} // namespace

bool IpcConnection::SocketTransport::send(std::string_view message) {
  if (m_connection.m_closed)
    return false;
  // The bytes leave when the event loop runs; a client that has gone simply loses them.
  const auto header = ipc::encodeFrameLength(std::uint32_t(message.size()));
  m_connection.m_socket->write(header.data(), qint64(header.size()));
  m_connection.m_socket->write(message.data(), qint64(message.size()));
  return true;
}

IpcConnection::IpcConnection(QLocalSocket *socket, const IpcContext &context, QObject *parent)
    : QObject(parent), m_socket(socket), m_serial(nextSerial()), m_transport(*this), m_rpc(&m_transport),
      m_service(new IpcService(m_rpc, context)), m_server(m_rpc, m_service) {
  m_socket->setParent(this);
  connect(m_socket, &QLocalSocket::readyRead, this, &IpcConnection::readFrames);
}

IpcConnection::~IpcConnection() = default;

void IpcConnection::close(const QString &reason) {
  if (m_closed)
    return;
  m_closed = true;
  qCWarning(lcIpcConnection, "IpcConnection %llu: closing the connection: %s", static_cast<unsigned long long>(m_serial),
            qUtf8Printable(reason));
  m_rpc.close();
  // Drops what is still buffered; emits disconnected, whose handler schedules our deletion.
  m_socket->abort();
}

void IpcConnection::readFrames() {
  while (!m_closed && m_socket->bytesAvailable() > 0) {
    const QByteArray bytes = m_socket->readAll();
    m_reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    while (!m_closed) {
      auto message = m_reader.next();
      if (!message) {
        close(QString::fromStdString(message.error()));
        return;
      }
      if (!*message)
        break;
      // An unreadable message has been answered by the peer; nothing more to do here.
      (void)m_rpc.handleMessage(**message);
    }
  }
}
