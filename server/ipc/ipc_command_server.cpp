#include "server/ipc/ipc_command_server.h"

#include "common/ipc_codec.h"
#include "common/ipc_framing.h"
#include "common/paths.h"
#include "server/ipc/ipc_connection.h"
#include "server/ipc/ipc_server_service.h"
#include "server/core/child_process.h"

#include <QLocalSocket>
#include <QLoggingCategory>

#include <algorithm>
#include <vector>
#include <expected>
#include <filesystem>
#include <format>
#include <optional>
#include <utility>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcIpcServer, "orvanta.ipc")

namespace {

// The name becomes a file name here: nothing that could leave the temporary folder.
bool isPlainName(const std::string &name) {
  return !name.empty() && name != "." && name != ".." && name.find_first_of("/\\") == std::string::npos &&
         name.find('\0') == std::string::npos;
}

#ifndef _WIN32
// Makes `folder` a private folder of the current user: created with mode 0700, or, when it
// exists, accepted only as a real folder (not a link) owned by us, whose mode is then set to 0700.
// The checks and the mode change go through one descriptor opened without following links, so
// the folder cannot be swapped between them.
std::expected<void, std::string> preparePrivateFolder(const std::filesystem::path &folder) {
  if (!folder.is_absolute())
    return std::unexpected(std::format("the endpoint folder {} is not an absolute path", folder.string()));
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
    return std::unexpected(std::format("cannot create {}: {}", folder.string(), std::strerror(errno)));

  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ELOOP || errno == ENOTDIR)
      return std::unexpected(std::format("{} exists and is not a folder (a link or another file)", folder.string()));
    return std::unexpected(std::format("cannot open {}: {}", folder.string(), std::strerror(errno)));
  }
  std::expected<void, std::string> result;
  struct stat info {};
  if (::fstat(fd, &info) != 0)
    result = std::unexpected(std::format("cannot examine {}: {}", folder.string(), std::strerror(errno)));
  else if (!S_ISDIR(info.st_mode))
    result = std::unexpected(std::format("{} is not a folder", folder.string()));
  else if (info.st_uid != ::geteuid())
    result = std::unexpected(std::format("{} belongs to another user", folder.string()));
  else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0)
    result = std::unexpected(std::format("cannot make {} private: {}", folder.string(), std::strerror(errno)));
  ::close(fd);
  return result;
}
#endif

// The soft limit on open descriptors; nothing where there is none to read.
std::optional<std::uint64_t> descriptorLimit() {
#ifndef _WIN32
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    return std::uint64_t(limit.rlim_cur);
#endif
  return std::nullopt;
}

} // namespace

std::optional<std::uint64_t> raiseDescriptorLimit() {
#ifndef _WIN32
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
    return std::nullopt;
  // What the server was started with is what every program it starts gets back.
  if (limit.rlim_cur != RLIM_INFINITY)
    core::keepChildDescriptorLimit(std::uint64_t(limit.rlim_cur));
  const rlim_t wanted = limit.rlim_max == RLIM_INFINITY ? rlim_t(kIpcWantedDescriptors)
                                                        : std::min(limit.rlim_max, rlim_t(kIpcWantedDescriptors));
  if (limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < wanted) {
    const rlim_t before = limit.rlim_cur;
    limit.rlim_cur = wanted;
    if (::setrlimit(RLIMIT_NOFILE, &limit) == 0)
      qCDebug(lcIpcServer, "IpcCommandServer: descriptor limit raised from %llu to %llu",
              static_cast<unsigned long long>(before), static_cast<unsigned long long>(wanted));
    else
      qCWarning(lcIpcServer, "IpcCommandServer: cannot raise the descriptor limit from %llu: %s",
                static_cast<unsigned long long>(before), std::strerror(errno));
  }
  // The system grows a process's descriptor table by doubling it, and in a process with threads
  // each growth waits for a grace period of the kernel: under a first flood of clients that was
  // a tenth of a second on the GUI thread. Grown once here to what the endpoint may hold, it stays.
  const auto limitNow = descriptorLimit();
  const std::uint64_t room = kIpcMaxConnections + kIpcMaxWaiting + 256;
  if (const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC); probe >= 0) {
    const int high = ::fcntl(probe, F_DUPFD_CLOEXEC, int(std::min(room, limitNow.value_or(room)) - 1));
    if (high >= 0)
      ::close(high);
    ::close(probe);
  }
  return limitNow;
#else
  return descriptorLimit();
#endif
}

std::size_t ipcConnectionCapFor(std::uint64_t descriptorLimit) {
  return std::size_t(std::clamp<std::uint64_t>(descriptorLimit / 4, 1, kIpcMaxConnections));
}

std::size_t ipcWaitingCapFor(std::uint64_t descriptorLimit) {
  return std::size_t(std::clamp<std::uint64_t>(descriptorLimit / 4, 1, kIpcMaxWaiting));
}

namespace {

// How often a queue of waiting clients is looked at again while no place comes free.
constexpr std::chrono::milliseconds kHoldCheckInterval{100};

} // namespace

IpcCommandServer::IpcCommandServer(IpcContext context, QObject *parent)
    : QObject(parent), m_listener([this](QLocalSocket *socket) { acceptConnection(socket); }),
      m_context(std::move(context)) {
  m_context.work = &m_work;
  m_listener.setAdmission([this] { return admit(); });
  m_listener.setClock([this] { return now(); });
  m_listener.setHandOverAtOnce([this] { return std::size_t(m_unplaced.size()) < kIpcUnplacedConnections; });
  m_holdCheck.setSingleShot(true);
  m_holdCheck.setInterval(kHoldCheckInterval);
  connect(&m_holdCheck, &QTimer::timeout, this, [this] {
    grantPlaces();
    m_listener.resume();
  });
}

std::chrono::steady_clock::time_point IpcCommandServer::now() const {
  return m_clock ? m_clock() : std::chrono::steady_clock::now();
}

// The local server stops listening first; the connections, our children, follow before the
// budget they report to goes, each without the disconnect step but with its browsers withdrawn:
// the registry outlives us, and its entries must not keep peers of deleted connections.
IpcCommandServer::~IpcCommandServer() {
  m_listener.close();
  for (IpcConnection *connection : connections()) {
    // A reply written in the last turn of the event loop (the answer to "kill") still leaves.
    connection->socket()->flush();
    connection->socket()->disconnect(this);
    connection->service()->withdrawBrowsers();
    delete connection;
  }
}

bool IpcCommandServer::listen(const std::string &name) {
  // Going on would remove our own socket file as a stale one.
  if (m_listener.isListening()) {
    qCWarning(lcIpcServer, "IpcCommandServer: already listening on %s", qUtf8Printable(m_listener.fullServerName()));
    return false;
  }
  if (!isPlainName(name)) {
    qCWarning(lcIpcServer, "IpcCommandServer: refusing the endpoint name \"%s\"", name.c_str());
    return false;
  }
  const std::string address = core::localEndpointAddress(name);
#ifndef _WIN32
  if (auto prepared = preparePrivateFolder(std::filesystem::path(address).parent_path()); !prepared) {
    qCWarning(lcIpcServer, "IpcCommandServer: not listening: %s", prepared.error().c_str());
    return false;
  }
#endif
  // A socket file left by a server that did not shut down is replaced; the single-instance check
  // has already made sure no other server is running.
  if (auto listening = m_listener.listen(address); !listening) {
    qCWarning(lcIpcServer, "IpcCommandServer: not listening: %s", listening.error().c_str());
    return false;
  }
  if (const auto limit = descriptorLimit()) {
    m_maxConnections = ipcConnectionCapFor(*limit);
    m_maxWaiting = ipcWaitingCapFor(*limit);
  }
  qCDebug(lcIpcServer, "IpcCommandServer: listening on %s, for at most %zu connections at once and %zu more waiting",
          address.c_str(), m_maxConnections, m_maxWaiting);
  return true;
}

QList<IpcConnection *> IpcCommandServer::connections() const {
  QList<IpcConnection *> result;
  for (QObject *child : children())
    if (auto *connection = dynamic_cast<IpcConnection *>(child))
      result.append(connection);
  return result;
}

std::size_t IpcCommandServer::waitingCount() const {
  return std::size_t(m_unplaced.size()) + m_listener.silentCount();
}

bool IpcCommandServer::admit() {
  if (waitingCount() < m_maxWaiting || makeWaitingRoom())
    return true;
  const auto time = now();
  if (!m_holdingSince) {
    m_holdingSince = time;
    if (!m_queueing)
      qCInfo(lcIpcServer, "IpcCommandServer: all %zu places are in use; new clients wait for one", m_maxConnections);
    m_queueing = true;
  }
  // A burst is served in turn while places keep coming free; a server whose places stay taken
  // tells the waiting clients so rather than leave them hanging.
  if (time - std::max(*m_holdingSince, m_lastFreed) >= m_queueWait)
    return true;
  m_holdCheck.start();
  return false;
}

void IpcCommandServer::placeFreed() {
  m_lastFreed = now();
  // Not from inside the signal or the close that freed it: granting may close others.
  if (!std::exchange(m_grantQueued, true))
    QMetaObject::invokeMethod(this, [this] {
      m_grantQueued = false;
      grantPlaces();
    }, Qt::QueuedConnection);
  m_listener.resume();
}

void IpcCommandServer::refuse(QLocalSocket &socket) {
  ++m_refused;
  if (!m_refusing)
    qCWarning(lcIpcServer, "IpcCommandServer: refusing connections: all %zu places are in use", m_maxConnections);
  m_refusing = true;
  // Told why before it goes, so that it can say so rather than report a broken connection. The
  // few bytes fit the socket's buffer, and they stay readable after the close.
  const std::string busy = ipc::encodeFrame(ipc_gen::toJson(ipc_gen::RpcErrorResponse{
      .method = {}, .id = 0, .error = std::string(kIpcServerBusy), .code = std::int32_t(ipc_gen::IpcErrorCode::ServerBusy)}));
  socket.write(busy.data(), qint64(busy.size()));
  socket.flush();
}

void IpcCommandServer::acceptConnection(QLocalSocket *socket) {
  // A silent client handed over by the listener had its room already.
  if (std::size_t(m_unplaced.size()) >= m_maxWaiting && !makeWaitingRoom()) {
    refuse(*socket);
    socket->disconnectFromServer();
    socket->abort();
    delete socket;
    return;
  }
  m_holdingSince.reset();
  if (std::size_t(m_placed.size()) < m_maxConnections / 2 && waitingCount() < m_maxWaiting / 2) {
    m_refusing = false;
    m_evicting = false;
    m_queueing = false;
  }
  auto *connection = new IpcConnection(socket, m_context, this, &m_budget, m_timeouts);
  connection->setClock(&m_clock);
  connection->setProgressLimits(&m_progressLimits);
  m_open.insert(connection);
  m_unplaced.insert(connection);
  connection->waitForPlace([this] { grantPlaces(); });
  connect(socket, &QLocalSocket::disconnected, this, [this, connection] { closeConnection(connection); });
}

void IpcCommandServer::grantPlaces() {
  if (std::exchange(m_granting, true))
    return;
  // Every connection without a place whose client has sent something asks for one, whether its
  // bytes have been noticed yet or not, so that the order is the clients' own.
  std::vector<IpcConnection *> asking;
  for (IpcConnection *connection : std::as_const(m_unplaced))
    if (!connection->isClosed() && !connection->isSilent())
      asking.push_back(connection);
  std::ranges::sort(asking, {}, &IpcConnection::serial);
  const auto time = now();
  std::size_t given = 0;
  for (IpcConnection *connection : asking) {
    if (connection->isClosed())
      continue;
    if (std::size_t(m_placed.size()) >= m_maxConnections && !makeRoom())
      break;
    m_unplaced.remove(connection);
    m_waiting.remove(connection);
    m_placed.insert(connection);
    connection->takePlace();
    ++given;
  }
  for (std::size_t i = given; i < asking.size(); ++i)
    if (!asking[i]->isClosed() && !m_waiting.contains(asking[i])) {
      m_waiting.insert(asking[i], time);
      if (!m_queueing)
        qCInfo(lcIpcServer, "IpcCommandServer: all %zu places are in use; new clients wait for one", m_maxConnections);
      m_queueing = true;
    }
  // Waited for a place while none came free for the whole wait: told so.
  for (IpcConnection *connection : m_waiting.keys())
    if (!connection->isClosed() && time - std::max(m_waiting.value(connection), m_lastFreed) >= m_queueWait) {
      m_waiting.remove(connection);
      refuse(*connection->socket());
      connection->close(QStringLiteral("all %1 places are in use").arg(m_maxConnections), false);
    }
  m_granting = false;
  if (!m_waiting.isEmpty())
    m_holdCheck.start();
}

bool IpcCommandServer::makeRoom() {
  // Clients that have closed while their disconnect waits in the event loop free their places now.
  bool freed = false;
  for (IpcConnection *connection : m_placed.values())
    if (connection->peerHasHungUp()) {
      connection->close(QStringLiteral("its client has gone"), false);
      m_placed.remove(connection);
      freed = true;
    }
  if (freed)
    return true;

  IpcConnection *oldest = nullptr;
  std::optional<std::chrono::steady_clock::time_point> first;
  for (IpcConnection *connection : std::as_const(m_placed)) {
    const auto behind = connection->behindSince();
    if (behind && (!first || *behind < *first || (*behind == *first && connection->serial() < oldest->serial()))) {
      first = behind;
      oldest = connection;
    }
  }
  if (!oldest)
    return false;
  // One line per run: a flood of stalled connections must not become a flood of log lines.
  if (!m_evicting)
    qCWarning(lcIpcServer,
              "IpcCommandServer: all %zu places are in use; closing the oldest connections that have sent nothing "
              "or stalled to make room",
              m_maxConnections);
  m_evicting = true;
  // close() ends in closeConnection(), through the socket's disconnected signal.
  oldest->close(QStringLiteral("all %1 places are in use and it has fallen behind inside a frame").arg(m_maxConnections),
                false);
  m_placed.remove(oldest);
  return true;
}

bool IpcCommandServer::makeWaitingRoom() {
  bool freed = false;
  for (IpcConnection *connection : m_unplaced.values())
    if (connection->peerHasHungUp()) {
      connection->close(QStringLiteral("its client has gone"), false);
      m_unplaced.remove(connection);
      m_waiting.remove(connection);
      freed = true;
    }
  if (freed)
    return true;

  // A client that has just connected has had no time to send its request yet. Silent clients are
  // connections of ours or wait in the listener; the one that came first goes.
  const auto time = now();
  const auto evicting = [this] {
    if (!m_evicting)
      qCWarning(lcIpcServer,
                "IpcCommandServer: all %zu places and the room beyond them are in use; closing the oldest connections "
                "that have sent nothing or stalled to make room",
                m_maxConnections);
    m_evicting = true;
  };
  IpcConnection *oldest = nullptr;
  for (IpcConnection *connection : std::as_const(m_unplaced))
    if (!connection->isClosed() && connection->isSilent() &&
        time - connection->lastProgress() >= m_progressLimits.silence &&
        (!oldest || connection->serial() < oldest->serial()))
      oldest = connection;
  const auto silentSince = m_listener.oldestSilentSince();
  if ((!oldest || (silentSince && *silentSince < oldest->lastProgress())) &&
      m_listener.dropOldestSilent(time - m_progressLimits.silence)) {
    evicting();
    return true;
  }
  if (!oldest)
    return false;
  evicting();
  oldest->close(QStringLiteral("the room beyond the places is full and it has sent nothing"), false);
  m_unplaced.remove(oldest);
  return true;
}

void IpcCommandServer::closeConnection(IpcConnection *connection) {
  m_open.remove(connection);
  m_unplaced.remove(connection);
  m_waiting.remove(connection);
  if (m_placed.remove(connection))
    placeFreed();
  else
    m_listener.resume();
  connection->service()->withdrawBrowsers();
  // Deleted on the next event-loop turn: the signal that got us here may still be on the stack.
  connection->deleteLater();
}
