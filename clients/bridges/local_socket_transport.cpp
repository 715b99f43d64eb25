/*
 * Carries messages between a bridge's event loop and its QLocalSocket: outgoing ones leave behind
 * a length header, received bytes come back as whole frames. A caller asks endpointRefusal before
 * it connects and connectFailureReason after a failed attempt. It keeps one FrameReader for the
 * whole connection, because a frame may arrive over several reads.
 */
#include "clients/bridges/local_socket_transport.h"

#include "common/paths.h"

#ifndef _WIN32
#include "win32/named_pipe.h"
#endif

#include <QDeadlineTimer>
#include <QIODevice>
#include <QLocalSocket>

#include <algorithm>
#include <filesystem>
#include <format>
#include <system_error>

namespace bridges {

bool LocalSocketTransport::send(std::string_view message) {
  const auto header = ipc::frameHeaderFor(message.size());
  if (!header)
    return false;
  const auto headerSize = qint64(header->size());
  const auto messageSize = qint64(message.size());
  // The header must go first, and after a short header write the body is not written at all.
  return m_device.write(header->data(), headerSize) == headerSize &&
         m_device.write(message.data(), messageSize) == messageSize;
}

ipc::Result<void> feedFrames(ipc::FrameReader &frames, std::string_view bytes,
                             const std::function<void(std::string_view frame)> &onFrame) {
  frames.append(bytes);
  // One read may bring several frames or only part of one, so this runs until the reader has no
  // complete frame left. Frames handed on before an error stay handed on.
  for (;;) {
    auto next = frames.next();
    if (!next)
      return std::unexpected(std::move(next.error()));
    if (!*next)
      return {};
    if (!(*next)->empty())
      onFrame(**next);
  }
}

std::optional<std::string> endpointRefusal(const std::string &name, const std::string &address) {
  if (core::localEndpointIsPrivate(name))
    return std::nullopt;
  std::error_code error;
  // symlink_status does not follow a link, so a dangling link in the folder's place counts as
  // existing and is refused.
  if (std::filesystem::symlink_status(std::filesystem::path(address).parent_path(), error).type() ==
      std::filesystem::file_type::not_found)
    return std::nullopt; // no server has made it: the connect reports that
  return std::format("{}: the endpoint's folder is not private to the current user", address);
}

std::string connectFailureReason(const QLocalSocket &socket, const std::string &address) {
  if (socket.error() != QLocalSocket::ServerNotFoundError && socket.error() != QLocalSocket::ConnectionRefusedError)
    return socket.errorString().toStdString();
  std::string reason = std::format("no server listens at {}", address);
#ifndef _WIN32
  if (const auto problem = win32sim::runtimeFolderProblem())
    reason += std::format("; {}, so the endpoint was looked for in the temporary folder: start this program "
                          "with the XDG_RUNTIME_DIR of the session Orvanta runs in",
                          *problem);
#endif
  return reason;
}

void flushPendingWrites(QLocalSocket &socket, std::chrono::milliseconds limit) {
  const QDeadlineTimer deadline(limit);
  // remainingTime() may have fallen to 0 since the check; the floor of 1 ms also keeps out
  // negative values, which Qt takes as no limit.
  while (socket.state() == QLocalSocket::ConnectedState && socket.bytesToWrite() > 0 && !deadline.hasExpired())
    if (!socket.waitForBytesWritten(int(std::max<qint64>(deadline.remainingTime(), 1))))
      break;
}

} // namespace bridges
