#include "server/ipc/ipc_connection.h"

#include "server/ipc/ipc_buffer_budget.h"
#include "server/ipc/ipc_peer.h"
#include "server/ipc/ipc_server_service.h"

#include <QLocalSocket>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcIpcConnection, "orvanta.ipc")

namespace {

// What the socket reads from the system per turn of the event loop: the connection takes it
// into its frame reader at once, so the socket never holds more.
constexpr qint64 kReadChunk = 64 * 1024;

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
  m_connection.updateBudget();
  return true;
}

IpcConnection::IpcConnection(QLocalSocket *socket, const IpcContext &context, QObject *parent,
                             IpcBufferBudget *budget, ipc::AbstractTimeouts *timeouts)
    : QObject(parent), m_socket(socket), m_budget(budget), m_serial(nextSerial()), m_transport(*this),
      m_rpc(&m_transport, timeouts), m_service(new IpcService(m_rpc, context, peerKindOf(peerExecutable(*socket)))), m_server(m_rpc, m_service) {
  m_socket->setParent(this);
  m_socket->setReadBufferSize(kReadChunk);
  connect(m_socket, &QLocalSocket::readyRead, this, &IpcConnection::readFrames);
  connect(m_socket, &QLocalSocket::bytesWritten, this, &IpcConnection::updateBudget);
}

IpcConnection::~IpcConnection() {
  if (m_budget)
    m_budget->forget(*this);
}

std::size_t IpcConnection::bufferedBytes() const {
  return std::max(m_reader.reservedBytes(), m_readerRoom) + std::size_t(std::max<qint64>(m_socket->bytesToWrite(), 0));
}

void IpcConnection::close(const QString &reason, bool logged) {
  if (m_closed)
    return;
  m_closed = true;
  if (logged)
    qCWarning(lcIpcConnection, "IpcConnection %llu: closing the connection: %s", static_cast<unsigned long long>(m_serial),
            qUtf8Printable(reason));
  if (m_budget)
    m_budget->forget(*this);
  // What it held is given back now, not when the object goes: the budget no longer counts it, and
  // the connections that remain may take its place at once. A message being dispatched lives in
  // the reader; it goes once the dispatch returns.
  if (!m_dispatching)
    m_reader.reset();
  m_rpc.close();
  // Drops what is still buffered; emits disconnected, whose handler schedules our deletion.
  m_socket->abort();
}

void IpcConnection::updateBudget() {
  if (!m_closed && m_budget)
    m_budget->update(*this);
}

void IpcConnection::readFrames() {
  while (!m_closed && m_socket->bytesAvailable() > 0) {
    const QByteArray bytes = m_socket->readAll();
    m_received = m_received || !bytes.isEmpty();
    // The room the bytes need is counted before it is taken: the caps hold for what is allocated,
    // and a connection closed for it never allocates it.
    m_readerRoom = m_reader.reservedBytesAfter(std::size_t(bytes.size()));
    updateBudget();
    m_readerRoom = 0;
    if (m_closed)
      return;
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
      const bool dispatching = std::exchange(m_dispatching, true);
      (void)m_rpc.handleMessage(**message);
      m_dispatching = dispatching;
    }
    if (m_closed) {
      if (!m_dispatching)
        m_reader.reset();
      return;
    }
    updateBudget();
  }
}
