#include "server/ipc/ipc_connection.h"

#include "server/ipc/ipc_buffer_budget.h"
#include "server/ipc/ipc_peer.h"
#include "server/ipc/ipc_server_service.h"

#include "common/heap.h"

#include <QLocalSocket>
#include <QLoggingCategory>

#include <algorithm>
#include <utility>

#ifndef _WIN32
#include <poll.h>
#include <sys/ioctl.h>
#endif

Q_LOGGING_CATEGORY(lcIpcConnection, "orvanta.ipc")

namespace {

// What the socket reads from the system per turn of the event loop: the connection takes it
// into its frame reader at once, so the socket never holds more.
constexpr qint64 kReadChunk = 64 * 1024;

// A frame buffer from this size up is followed by a return of freed memory once it is let go.
constexpr std::size_t kLargeHold = 1024 * 1024;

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
  if (m_connection.m_outgoingEnds.empty()) {
    m_connection.m_outgoingStart = m_connection.m_written;
    m_connection.m_outgoingSince = m_connection.now();
  }
  m_connection.m_written += header.size() + message.size();
  m_connection.m_outgoingEnds.push_back(m_connection.m_written);
  m_connection.updateBudget();
  if (!m_connection.m_closed &&
      std::size_t(std::max<qint64>(m_connection.m_socket->bytesToWrite(), 0)) > m_connection.outputHighWater())
    m_connection.setPaused(true);
  return true;
}

IpcConnection::IpcConnection(QLocalSocket *socket, const IpcContext &context, QObject *parent,
                             IpcBufferBudget *budget, ipc::AbstractTimeouts *timeouts)
    : QObject(parent), m_socket(socket), m_budget(budget), m_serial(nextSerial()), m_transport(*this),
      m_rpc(&m_transport, timeouts), m_service(new IpcService(m_rpc, context, peerKindOf(peerExecutable(*socket)))), m_server(m_rpc, m_service) {
  m_socket->setParent(this);
  m_socket->setReadBufferSize(kReadChunk);
  m_rpc.setErrorCodes(true);
  m_lastProgress = now();
  connect(m_socket, &QLocalSocket::readyRead, this, &IpcConnection::readFrames);
  connect(m_socket, &QLocalSocket::bytesWritten, this, &IpcConnection::onBytesWritten);
}

IpcConnection::~IpcConnection() {
  if (m_budget)
    m_budget->forget(*this);
  if (m_heldLarge)
    heap::returnFreedMemorySoon();
}

// The reader gives its buffer back as soon as the frame is taken, while the message's copies are
// still in use; what all of it freed goes back to the system once the burst is over.
void IpcConnection::returnHeldMemory() {
  if (m_heldLarge && m_reader.reservedBytes() == 0) {
    m_heldLarge = false;
    heap::returnFreedMemorySoon();
  }
}

std::size_t IpcConnection::bufferedBytes() const {
  return std::max(m_reader.reservedBytes(), m_readerRoom) + std::size_t(std::max<qint64>(m_socket->bytesToWrite(), 0));
}

void IpcConnection::setClock(const IpcClock *clock) {
  m_clock = clock;
  m_lastProgress = now();
}

std::chrono::steady_clock::time_point IpcConnection::now() const {
  return m_clock && *m_clock ? (*m_clock)() : std::chrono::steady_clock::now();
}

std::optional<std::chrono::steady_clock::time_point> IpcConnection::behindSince() const {
  if (m_closed)
    return std::nullopt;
  static const IpcProgressLimits defaults;
  const IpcProgressLimits &limits = m_limits ? *m_limits : defaults;
  const bool receiving = m_incomingSince && !m_paused && !hasUnreadInput();
  const bool sending = !m_outgoingEnds.empty();
  if (!receiving && !sending)
    return std::nullopt;
  // The time `bytes` take at the minimum rate.
  const auto paced = [&limits](std::uint64_t bytes) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(double(bytes) / double(std::max<std::size_t>(limits.minimumRate, 1))));
  };
  auto due = m_lastProgress + limits.stall;
  if (receiving)
    due = std::min(due, *m_incomingSince + limits.grace + paced(m_reader.pendingBytes()));
  if (sending)
    due = std::min(due, m_outgoingSince + limits.grace + paced(m_handedOver - m_outgoingStart));
  if (due > now())
    return std::nullopt;
  return due;
}

bool IpcConnection::hasUnreadInput() const {
  if (m_socket->bytesAvailable() > 0)
    return true;
#ifndef _WIN32
  const int fd = int(m_socket->socketDescriptor());
  int unread = 0;
  return fd >= 0 && ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0;
#else
  return false;
#endif
}

void IpcConnection::noteIncomingFrame(bool completedAny) {
  if (m_reader.pendingBytes() == 0)
    m_incomingSince.reset();
  else if (completedAny || !m_incomingSince)
    m_incomingSince = now();
}

bool IpcConnection::peerHasHungUp() const {
  if (m_closed || m_socket->state() != QLocalSocket::ConnectedState)
    return true;
  if (m_socket->bytesAvailable() > 0)
    return false;
#ifndef _WIN32
  // A client that closed leaves its end hung up; what it sent before must still be read, so only
  // a connection with nothing left to read counts.
  const int fd = int(m_socket->socketDescriptor());
  if (fd < 0)
    return true;
  pollfd entry{.fd = fd, .events = POLLIN, .revents = 0};
  if (::poll(&entry, 1, 0) != 1 || (entry.revents & (POLLHUP | POLLERR)) == 0)
    return false;
  int unread = 0;
  return ::ioctl(fd, FIONREAD, &unread) != 0 || unread == 0;
#else
  return false;
#endif
}

std::size_t IpcConnection::outputHighWater() const {
  return m_budget ? m_budget->limits().outputHighWater : kIpcOutputHighWater;
}

void IpcConnection::setPaused(bool paused) {
  m_paused = paused;
  m_service->holdAnswers(paused);
}

void IpcConnection::onBytesWritten(qint64 bytes) {
  m_lastProgress = now();
  m_handedOver += std::uint64_t(std::max<qint64>(bytes, 0));
  while (!m_outgoingEnds.empty() && m_outgoingEnds.front() <= m_handedOver) {
    m_outgoingStart = m_outgoingEnds.front();
    m_outgoingEnds.pop_front();
    m_outgoingSince = m_lastProgress;
  }
  updateBudget();
  if (m_closed || !m_paused || std::size_t(std::max<qint64>(m_socket->bytesToWrite(), 0)) > outputHighWater() / 2)
    return;
  setPaused(false);
  // Not from inside the socket's signal: what is read now may write again at once.
  if (!std::exchange(m_resumeQueued, true))
    QMetaObject::invokeMethod(this, [this] {
      m_resumeQueued = false;
      if (!m_closed && !m_paused && dispatchFrames())
        readFrames();
    }, Qt::QueuedConnection);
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
  if (!m_dispatching) {
    m_reader.reset();
    returnHeldMemory();
  }
  m_outgoingEnds.clear();
  m_rpc.close();
  // Drops what is still buffered; emits disconnected, whose handler schedules our deletion.
  m_socket->abort();
}

void IpcConnection::updateBudget() {
  if (!m_closed && m_budget)
    m_budget->update(*this);
}

bool IpcConnection::dispatchFrames() {
  bool completedAny = false;
  while (!m_closed && !m_paused) {
    auto message = m_reader.next();
    if (!message) {
      close(QString::fromStdString(message.error()));
      break;
    }
    if (!*message)
      break;
    completedAny = true;
    m_lastProgress = now();
    // An unreadable message has been answered by the peer; nothing more to do here.
    const bool dispatching = std::exchange(m_dispatching, true);
    (void)m_rpc.handleMessage(**message);
    m_dispatching = dispatching;
  }
  if (m_closed) {
    if (!m_dispatching) {
      m_reader.reset();
      returnHeldMemory();
    }
    return false;
  }
  noteIncomingFrame(completedAny);
  returnHeldMemory();
  updateBudget();
  return !m_closed;
}

void IpcConnection::waitForPlace(std::function<void()> asks) {
  m_placed = false;
  m_asksForPlace = std::move(asks);
  // A byte at most waits on our side: a client without a place makes the server hold nothing.
  m_socket->setReadBufferSize(1);
}

void IpcConnection::takePlace() {
  if (m_placed)
    return;
  m_placed = true;
  m_socket->setReadBufferSize(kReadChunk);
  // What came meanwhile raises no readyRead again.
  QMetaObject::invokeMethod(this, [this] {
    if (!m_closed)
      readFrames();
  }, Qt::QueuedConnection);
}

void IpcConnection::readFrames() {
  if (!m_placed) {
    if (m_asksForPlace && !m_closed && hasUnreadInput())
      m_asksForPlace(); // may give it its place at once
    if (!m_placed)
      return;
  }
  // While paused the bytes wait in the socket, whose buffer is bounded: the client's writes block.
  while (!m_closed && !m_paused && m_socket->bytesAvailable() > 0) {
    const QByteArray bytes = m_socket->readAll();
    m_received = m_received || !bytes.isEmpty();
    if (!bytes.isEmpty())
      m_lastProgress = now();
    // The room the bytes need is counted before it is taken: the caps hold for what is allocated,
    // and a connection closed for it never allocates it.
    m_readerRoom = m_reader.reservedBytesAfter(std::size_t(bytes.size()));
    m_heldLarge = m_heldLarge || m_readerRoom >= kLargeHold;
    updateBudget();
    m_readerRoom = 0;
    if (m_closed)
      return;
    m_reader.append(std::string_view(bytes.constData(), std::size_t(bytes.size())));
    if (!dispatchFrames())
      return;
  }
}
