// The built orvanta-server in a fresh profile while 32 clients each send a maximal frame at
// once: its peak memory grows by no more than what all connections together may hold. Without
// that cap the 32 frames alone would be 512 MiB. And while 100 clients announce maximal frames
// and send almost nothing: announcing reserves nothing, so the server runs within an address
// space far smaller than what they announce.
#include "server/ipc/ipc_buffer_budget.h"
#include "server/ipc/tests/raw_socket.h"

#include "common/ipc_framing.h"
#include "common/paths.h"
#include "tests/support/process_status.h"
#include "tests/support/server_process.h"
#include "tests/support/wait_until.h"

#include <QFile>

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using ipctest::connectTo;
using ipctest::readFrame;
using ipctest::sendAll;

constexpr std::size_t MiB = 1024 * 1024;

using testsupport::statusBytes;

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
  // Work the start-up left running in the background (the calculator's preparation, the first
  // scans) still raises the peak for a while: the baseline is taken once it has held for half a
  // second (ten seconds at most), so that only the frames count against the cap.
  std::optional<std::size_t> baseline = statusBytes(pid, "VmHWM");
  ASSERT_TRUE(baseline);
  for (int held = 0, looks = 0; held < 2 && looks < 40; ++looks) {
    testsupport::settle(std::chrono::milliseconds(250));
    const auto now = statusBytes(pid, "VmHWM");
    ASSERT_TRUE(now);
    held = *now == *baseline ? held + 1 : 0;
    baseline = now;
  }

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
  // The frames held at once, and what is needed around them: the frame being answered (the GUI
  // thread reads one at a time, and while it does the others fill their buffers up to the cap;
  // on a busy machine that shows as its copy on top of the cap), the sockets' read chunks and the
  // allocator's rounding.
  constexpr std::size_t kSlack = ipc::kMaxFrameSize + 8 * MiB;
  EXPECT_LE(*peak, *baseline + kIpcTotalBufferCap + kSlack);
  EXPECT_GE(answered, 1); // the first clients are served
}

// Before, each header reserved its whole frame: 100 of them asked for 1.6 GiB, and the server
// died of std::bad_alloc under a limit of 1 GiB more than it used.
TEST(IpcServerMemory, AnnouncedFramesReserveNothingBeforeTheirBytesArrive) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  const qint64 pid = server.pid();
  ASSERT_GT(pid, 0);
  const std::string path = core::localEndpointAddress(core::serverPipeName());
  const auto pingAnswered = [&] {
    const int fd = connectTo(path);
    if (fd < 0)
      return false;
    ipctest::setReceiveLimit(fd, 5);
    const bool answered = sendAll(fd, ipc::encodeFrame(ping(100))) && readFrame(fd).has_value();
    ::close(fd);
    return answered;
  };
  ASSERT_TRUE(pingAnswered());

  const auto used = statusBytes(pid, "VmSize");
  ASSERT_TRUE(used);
  const rlim_t room = rlim_t(*used + 1024 * MiB);
  const rlimit limit{.rlim_cur = room, .rlim_max = room};
  ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_AS, &limit, nullptr), 0) << std::strerror(errno);

  const auto header = ipc::encodeFrameLength(ipc::kMaxFrameSize);
  const std::string start = std::string(header.data(), header.size()) + R"({"jsonrpc":"2.0","method":"Ipc/ping")";
  std::vector<int> announcers;
  for (int i = 0; i < 100; ++i) {
    const int fd = connectTo(path);
    ASSERT_GE(fd, 0) << "connection " << i;
    ASSERT_TRUE(sendAll(fd, start));
    announcers.push_back(fd);
  }
  // A fresh client is answered once the server has taken in all of the above.
  EXPECT_TRUE(testsupport::waitUntil(pingAnswered, std::chrono::seconds(30)));
  EXPECT_TRUE(server.running()) << server.log().toStdString();
  // The announcers hold little each: none was closed for its buffer.
  for (const int fd : announcers) {
    char byte = 0;
    EXPECT_LT(::recv(fd, &byte, 1, MSG_DONTWAIT), 0);
    ::close(fd);
  }
  EXPECT_TRUE(pingAnswered());
}

} // namespace
