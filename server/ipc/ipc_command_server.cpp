#include "server/ipc/ipc_command_server.h"

#include "common/paths.h"
#include "server/ipc/ipc_connection.h"
#include "server/ipc/ipc_server_service.h"

#include <QLocalSocket>
#include <QLoggingCategory>

#include <expected>
#include <filesystem>
#include <format>
#include <utility>

#ifndef _WIN32
#include <cerrno>
#include <cstring>
#include <fcntl.h>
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

} // namespace

IpcCommandServer::IpcCommandServer(IpcContext context, QObject *parent)
    : QObject(parent), m_context(std::move(context)) {}

// The local server stops listening first; the connections, our children, follow before the
// budget they report to goes, each without the disconnect step but with its browsers withdrawn:
// the registry outlives us, and its entries must not keep peers of deleted connections.
IpcCommandServer::~IpcCommandServer() {
  m_server.close();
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
  if (m_server.isListening()) {
    qCWarning(lcIpcServer, "IpcCommandServer: already listening on %s", qUtf8Printable(m_server.fullServerName()));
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
  // A socket file left by a server that did not shut down; the single-instance check has already
  // made sure no other server is running.
  QLocalServer::removeServer(QString::fromStdString(address));
#endif
  // Here: the socket file's mode; on Windows: a pipe ACL for the current user.
  m_server.setSocketOptions(QLocalServer::UserAccessOption);
  if (!m_server.listen(QString::fromStdString(address))) {
    qCWarning(lcIpcServer, "IpcCommandServer: cannot listen on %s: %s", address.c_str(),
              qUtf8Printable(m_server.errorString()));
    return false;
  }
  connect(&m_server, &QLocalServer::newConnection, this, &IpcCommandServer::acceptConnection, Qt::UniqueConnection);
  qCDebug(lcIpcServer, "IpcCommandServer: listening on %s", address.c_str());
  return true;
}

QList<IpcConnection *> IpcCommandServer::connections() const {
  QList<IpcConnection *> result;
  for (QObject *child : children())
    if (auto *connection = dynamic_cast<IpcConnection *>(child))
      result.append(connection);
  return result;
}

void IpcCommandServer::acceptConnection() {
  while (QLocalSocket *socket = m_server.nextPendingConnection()) {
    auto *connection = new IpcConnection(socket, m_context, this, &m_budget, m_timeouts);
    connect(socket, &QLocalSocket::disconnected, this, [this, connection] { closeConnection(connection); });
  }
}

void IpcCommandServer::closeConnection(IpcConnection *connection) {
  connection->service()->withdrawBrowsers();
  // Deleted on the next event-loop turn: the signal that got us here may still be on the stack.
  connection->deleteLater();
}
