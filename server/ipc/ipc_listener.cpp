#include "server/ipc/ipc_listener.h"

#include <QLocalSocket>
#include <QLoggingCategory>

#include <chrono>
#include <format>
#include <utility>

#ifdef _WIN32
#include <QLocalServer>
#else
#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <map>
#include <vector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

Q_LOGGING_CATEGORY(lcIpcListener, "orvanta.ipc")

using namespace std::chrono_literals;

#ifdef _WIN32

struct IpcListener::Native {
  QLocalServer server;
};

IpcListener::IpcListener(Accepted accepted, QObject *parent) : QObject(parent), m_accepted(std::move(accepted)) {}

IpcListener::~IpcListener() { close(); }

std::expected<void, std::string> IpcListener::listen(const std::string &address) {
  if (m_native)
    return std::unexpected(std::string("already listening"));
  auto native = std::make_unique<Native>();
  // A pipe ACL for the current user.
  native->server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!native->server.listen(QString::fromStdString(address)))
    return std::unexpected(std::format("cannot listen on {}: {}", address, native->server.errorString().toStdString()));
  connect(&native->server, &QLocalServer::newConnection, this, &IpcListener::acceptPending);
  m_native = std::move(native);
  m_address = QString::fromStdString(address);
  return {};
}

bool IpcListener::isListening() const { return m_native != nullptr; }

void IpcListener::close() {
  m_native.reset();
  m_address.clear();
}

bool IpcListener::admitNext() {
  m_holding = m_admission && !m_admission();
  return !m_holding;
}

void IpcListener::resume() {
  if (!m_native || !m_holding)
    return;
  m_holding = false;
  QMetaObject::invokeMethod(this, [this] {
    if (m_native)
      acceptPending();
  }, Qt::QueuedConnection);
}

void IpcListener::acceptPending() {
  while (m_native && m_native->server.hasPendingConnections() && admitNext()) {
    QLocalSocket *socket = m_native->server.nextPendingConnection();
    socket->setParent(nullptr);
    ++m_taken;
    m_accepted(socket);
  }
}

std::size_t IpcListener::silentCount() const { return 0; }

std::optional<std::chrono::steady_clock::time_point> IpcListener::oldestSilentSince() const { return std::nullopt; }

bool IpcListener::dropOldestSilent(std::chrono::steady_clock::time_point) { return false; }

void IpcListener::serveSilent() {}

#else

namespace {

// Connections taken per turn of the event loop: a flood of them must not keep it from the rest.
constexpr int kAcceptBatch = 64;
// How long accepting pauses when a failure cannot even be answered by refusing the client.
constexpr auto kRetryAfterFailure = 100ms;
// Silent clients looked at per turn of the event loop, once they have sent something or gone.
constexpr int kSilentBatch = 256;

int openSpare() { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); }

} // namespace

struct IpcListener::Native {
  int fd = -1;
  // Held so that a descriptor can be freed to refuse a client when the process has none left.
  int spare = -1;
  // The socket file this listener made; close() removes no other.
  dev_t device = 0;
  ino_t inode = 0;
  std::unique_ptr<QSocketNotifier> notifier;
  QTimer resume;
  // Within a run of failed accepts: logged when it begins and when it ends.
  bool failing = false;
  std::uint64_t failuresInRun = 0;
  // The clients taken that have sent nothing yet, by the order they were taken in (which is also
  // their key in the epoll set), and the set that says when one has sent something or gone.
  struct Silent {
    int fd;
    std::chrono::steady_clock::time_point since;
  };
  std::map<std::uint64_t, Silent> silent;
  int epoll = -1;
  std::unique_ptr<QSocketNotifier> silentNotifier;

  void forget(std::map<std::uint64_t, Silent>::iterator entry) {
    ::epoll_ctl(epoll, EPOLL_CTL_DEL, entry->second.fd, nullptr);
    silent.erase(entry);
  }

  ~Native() {
    notifier.reset();
    silentNotifier.reset();
    for (const auto &[order, client] : silent)
      ::close(client.fd);
    if (epoll >= 0)
      ::close(epoll);
    if (fd >= 0)
      ::close(fd);
    if (spare >= 0)
      ::close(spare);
  }
};

namespace {

// Bytes that wait to be read on `fd`; 0 also when it cannot be asked.
int unreadBytes(int fd) {
  int unread = 0;
  return ::ioctl(fd, FIONREAD, &unread) == 0 ? unread : 0;
}

} // namespace

IpcListener::IpcListener(Accepted accepted, QObject *parent) : QObject(parent), m_accepted(std::move(accepted)) {}

IpcListener::~IpcListener() { close(); }

std::expected<void, std::string> IpcListener::listen(const std::string &address) {
  if (m_native)
    return std::unexpected(std::string("already listening"));
  sockaddr_un socketAddress{};
  socketAddress.sun_family = AF_UNIX;
  if (address.empty() || address.size() >= sizeof(socketAddress.sun_path))
    return std::unexpected(std::format("the endpoint path {} is empty or too long for a socket", address));
  std::memcpy(socketAddress.sun_path, address.data(), address.size());

  auto native = std::make_unique<Native>();
  native->fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (native->fd < 0)
    return std::unexpected(std::format("cannot create a socket: {}", std::strerror(errno)));
  if (::unlink(address.c_str()) != 0 && errno != ENOENT)
    return std::unexpected(std::format("cannot remove the old {}: {}", address, std::strerror(errno)));
  if (::bind(native->fd, reinterpret_cast<const sockaddr *>(&socketAddress), sizeof(socketAddress)) != 0)
    return std::unexpected(std::format("cannot bind {}: {}", address, std::strerror(errno)));
  // The folder is private already; the file is made so too before anyone is let in.
  struct stat info {};
  if (::chmod(address.c_str(), 0600) != 0 || ::lstat(address.c_str(), &info) != 0) {
    const std::string error = std::format("cannot make {} private: {}", address, std::strerror(errno));
    ::unlink(address.c_str());
    return std::unexpected(error);
  }
  native->device = info.st_dev;
  native->inode = info.st_ino;
  if (::listen(native->fd, SOMAXCONN) != 0) {
    const std::string error = std::format("cannot listen on {}: {}", address, std::strerror(errno));
    ::unlink(address.c_str());
    return std::unexpected(error);
  }
  native->spare = openSpare();
  native->epoll = ::epoll_create1(EPOLL_CLOEXEC);
  if (native->epoll < 0) {
    const std::string error = std::format("cannot watch the clients of {}: {}", address, std::strerror(errno));
    ::unlink(address.c_str());
    return std::unexpected(error);
  }
  native->silentNotifier = std::make_unique<QSocketNotifier>(native->epoll, QSocketNotifier::Read);
  connect(native->silentNotifier.get(), &QSocketNotifier::activated, this, &IpcListener::serveSilent);

  native->notifier = std::make_unique<QSocketNotifier>(native->fd, QSocketNotifier::Read);
  connect(native->notifier.get(), &QSocketNotifier::activated, this, &IpcListener::acceptPending);
  native->resume.setSingleShot(true);
  native->resume.setInterval(kRetryAfterFailure);
  connect(&native->resume, &QTimer::timeout, this, [this] {
    if (m_native && !m_holding)
      m_native->notifier->setEnabled(true);
  });
  m_native = std::move(native);
  m_address = QString::fromStdString(address);
  return {};
}

bool IpcListener::isListening() const { return m_native != nullptr; }

std::size_t IpcListener::silentCount() const { return m_native ? m_native->silent.size() : 0; }

std::optional<std::chrono::steady_clock::time_point> IpcListener::oldestSilentSince() const {
  if (!m_native || m_native->silent.empty())
    return std::nullopt;
  return m_native->silent.begin()->second.since;
}

bool IpcListener::dropOldestSilent(std::chrono::steady_clock::time_point before) {
  if (!m_native)
    return false;
  Native &native = *m_native;
  // One whose request has come and not yet been looked at has not been silent: it is skipped,
  // and handed over in the next turn.
  for (auto entry = native.silent.begin(); entry != native.silent.end() && entry->second.since <= before; ++entry)
    if (unreadBytes(entry->second.fd) == 0) {
      const int fd = entry->second.fd;
      native.forget(entry);
      ::close(fd);
      return true;
    }
  return false;
}

void IpcListener::handOver(int fd) {
  auto *socket = new QLocalSocket;
  if (!socket->setSocketDescriptor(fd, QLocalSocket::ConnectedState, QIODevice::ReadWrite)) {
    ::close(fd);
    delete socket;
    return;
  }
  m_accepted(socket);
}

void IpcListener::serveSilent() {
  if (!m_native)
    return;
  epoll_event events[kSilentBatch];
  const int ready = ::epoll_wait(m_native->epoll, events, kSilentBatch, 0);
  if (ready <= 0)
    return;
  // In the order the clients came: their requests are given places in that order.
  std::vector<std::uint64_t> orders;
  for (int i = 0; i < ready; ++i)
    orders.push_back(events[i].data.u64);
  std::ranges::sort(orders);
  bool freed = false;
  for (const std::uint64_t order : orders) {
    if (!m_native)
      return; // closed by a handed-over client's server
    const auto entry = m_native->silent.find(order);
    if (entry == m_native->silent.end())
      continue;
    const int fd = entry->second.fd;
    m_native->forget(entry);
    // Readable with nothing to read: the client has gone without a word.
    if (unreadBytes(fd) == 0) {
      ::close(fd);
      freed = true;
      continue;
    }
    handOver(fd);
  }
  if (freed && m_native)
    resume();
}

void IpcListener::close() {
  if (!m_native)
    return;
  const std::string address = m_address.toStdString();
  struct stat info {};
  if (::lstat(address.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_dev == m_native->device &&
      info.st_ino == m_native->inode)
    ::unlink(address.c_str());
  m_native.reset();
  m_address.clear();
}

bool IpcListener::admitNext() {
  m_holding = m_admission && !m_admission();
  // The notifier stays off while held: the queue stays readable, and would keep waking us.
  if (m_holding && m_native)
    m_native->notifier->setEnabled(false);
  return !m_holding;
}

void IpcListener::resume() {
  if (!m_native || !m_holding)
    return;
  m_holding = false;
  if (!m_native->resume.isActive())
    m_native->notifier->setEnabled(true);
}

void IpcListener::acceptPending() {
  Native &native = *m_native;
  for (int taken = 0; taken < kAcceptBatch && m_native; ++taken) {
    // Only a client that is there is admitted: making room for nobody would close a connection.
    pollfd waiting{.fd = native.fd, .events = POLLIN, .revents = 0};
    if (::poll(&waiting, 1, 0) != 1 || (waiting.revents & POLLIN) == 0)
      return;
    if (!admitNext())
      return;
    const int fd = ::accept4(native.fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (fd >= 0) {
      if (native.failing) {
        qCInfo(lcIpcListener, "IpcListener: accepting connections again; %llu could not be accepted",
                  static_cast<unsigned long long>(native.failuresInRun));
        native.failing = false;
        native.failuresInRun = 0;
      }
      ++m_taken;
      epoll_event event{};
      event.events = EPOLLIN | EPOLLRDHUP;
      event.data.u64 = m_taken;
      if ((!m_handOverAtOnce || !m_handOverAtOnce()) && ::epoll_ctl(native.epoll, EPOLL_CTL_ADD, fd, &event) == 0)
        native.silent.emplace(m_taken, Native::Silent{fd, now()});
      else
        handOver(fd); // may close this listener
      continue;
    }
    const int error = errno;
    if (error == EINTR || error == ECONNABORTED || error == EPROTO)
      continue;
    if (error == EAGAIN || error == EWOULDBLOCK)
      return;

    // EMFILE, ENFILE, ENOBUFS, ENOMEM: the client cannot be taken now, but the endpoint stays.
    ++m_failedAccepts;
    ++native.failuresInRun;
    if (!native.failing) {
      native.failing = true;
      qCWarning(lcIpcListener, "IpcListener: cannot accept a connection on %s: %s; refusing clients until it can",
                qUtf8Printable(m_address), std::strerror(error));
    }
    // Refuse the waiting client rather than leave it in the queue, which would also keep the
    // listener readable and this loop spinning.
    if (native.spare >= 0) {
      ::close(native.spare);
      const int shed = ::accept4(native.fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (shed >= 0)
        ::close(shed);
      native.spare = openSpare();
      if (shed >= 0)
        continue;
    }
    native.notifier->setEnabled(false);
    native.resume.start();
    return;
  }
}

#endif
