// Blocking clients of the built server's endpoint on plain sockets, for tests that need many
// connections at once or clients on other threads, where a QLocalSocket would not do.
#pragma once

#include "common/ipc_framing.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace ipctest {

// A connected socket, or -1.
inline int connectTo(const std::string &path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Writes all of `bytes`; false when the server closed the connection first.
inline bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    bytes.remove_prefix(std::size_t(sent));
  }
  return true;
}

// Reads one whole frame; nothing when the server closes the connection first (or, after
// setReceiveLimit, sends nothing for that long).
inline std::optional<std::string> readFrame(int fd) {
  ipc::FrameReader reader;
  char buffer[4096];
  for (;;) {
    auto next = reader.next();
    if (!next)
      return std::nullopt;
    if (*next)
      return std::string(**next);
    const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
    if (got <= 0)
      return std::nullopt;
    reader.append(std::string_view(buffer, std::size_t(got)));
  }
}

// Keeps a broken server from hanging a test's reads; never an assertion about time.
inline void setReceiveLimit(int fd, int seconds) {
  const timeval limit{.tv_sec = seconds, .tv_usec = 0};
  ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

} // namespace ipctest
