// The built orvanta-server in a fresh profile while 32 clients each send a maximal frame at
// once: its peak memory grows by no more than what all connections together may hold. Without
// that cap the 32 frames alone would be 512 MiB.
#include "server/ipc/ipc_buffer_budget.h"

#include "common/ipc_framing.h"
#include "common/paths.h"
#include "tests/support/server_process.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

constexpr std::size_t MiB = 1024 * 1024;

// A field of /proc/<pid>/status in bytes ("VmHWM": the peak resident size).
std::optional<std::size_t> statusBytes(qint64 pid, const QByteArray &field) {
  QFile status(QStringLiteral("/proc/%1/status").arg(pid));
  if (!status.open(QIODevice::ReadOnly))
    return std::nullopt;
  for (const QByteArray &line : status.readAll().split('\n'))
    if (line.startsWith(field + ':'))
      return std::size_t(line.mid(field.size() + 1).trimmed().split(' ').value(0).toULongLong()) * 1024;
  return std::nullopt;
}

int connectTo(const std::string &path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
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
bool sendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent <= 0)
      return false;
    bytes.remove_prefix(std::size_t(sent));
  }
  return true;
}

// Reads one whole frame; nothing when the server closes the connection first.
std::optional<std::string> readFrame(int fd) {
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

std::string ping(std::size_t size) {
  const std::string head = R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{},"pad":")";
  return head + std::string(size - head.size() - 2, 'x') + "\"}";
}

TEST(IpcServerMemory, ThirtyTwoMaximalFramesStayWithinTheTotalCap) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  const qint64 pid = server.pid();
  ASSERT_GT(pid, 0);
  const std::string path = core::localEndpointAddress(core::serverPipeName());

  // The baseline: the server as it is once a client has been served.
  {
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(fd, ipc::encodeFrame(ping(100))));
    ASSERT_TRUE(readFrame(fd));
    ::close(fd);
  }
  const auto baseline = statusBytes(pid, "VmHWM");
  ASSERT_TRUE(baseline);

  const std::string frame = ipc::encodeFrame(ping(ipc::kMaxFrameSize));
  std::atomic<int> answered = 0, refused = 0;
  std::vector<std::thread> clients;
  for (int i = 0; i < 32; ++i) {
    clients.emplace_back([&] {
      const int fd = connectTo(path);
      const bool served = fd >= 0 && sendAll(fd, frame) && readFrame(fd).has_value();
      ++(served ? answered : refused);
      if (fd >= 0)
        ::close(fd);
    });
  }
  for (std::thread &client : clients)
    client.join();

  const auto peak = statusBytes(pid, "VmHWM");
  ASSERT_TRUE(peak);
  ASSERT_TRUE(server.running()) << server.log().toStdString();
  std::cout << "orvanta-server peak memory (VmHWM): " << *baseline / MiB << " MiB before, " << *peak / MiB
            << " MiB with 32 maximal frames; " << answered << " answered, " << refused << " closed\n";
  // The frames held at once, and what is needed around them: the sockets' read chunks and the
  // allocator's rounding.
  constexpr std::size_t kSlack = 8 * MiB;
  EXPECT_LE(*peak, *baseline + kIpcTotalBufferCap + kSlack);
  EXPECT_GE(answered, 1); // the first clients are served
}

} // namespace
