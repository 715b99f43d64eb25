// The built orvanta-server in a fresh profile when clients take more connections than it has
// descriptors for: it keeps its endpoint (socket file included) and answers a fresh client's
// ping, whether the flood meets its connection cap or the process runs out of descriptors first.
#include "server/ipc/tests/raw_socket.h"

#include "common/ipc_framing.h"
#include "common/paths.h"
#include "tests/support/server_process.h"
#include "tests/support/wait_until.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using ipctest::connectTo;

const QByteArray kStarted = "Orvanta server successfully started.";
const std::string kPing = R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})";

std::string endpoint() { return core::localEndpointAddress(core::serverPipeName()); }

bool pingAnswered() {
  const int fd = connectTo(endpoint());
  if (fd < 0)
    return false;
  ipctest::setReceiveLimit(fd, 5);
  const bool answered = ipctest::sendAll(fd, ipc::encodeFrame(kPing)) && ipctest::readFrame(fd).has_value();
  ::close(fd);
  return answered;
}

// Connections held open without a word, as a careless program leaves them.
class HeldConnections {
public:
  explicit HeldConnections(int count) {
    for (int i = 0; i < count; ++i)
      if (const int fd = connectTo(endpoint()); fd >= 0)
        m_fds.push_back(fd);
  }
  ~HeldConnections() { release(); }
  void release() {
    for (const int fd : m_fds)
      ::close(fd);
    m_fds.clear();
  }

private:
  std::vector<int> m_fds;
};


// Before, the server at a limit of 1024 accepted until accept() failed with EMFILE; Qt then
// closed the listener and deleted the socket file, and the server stayed unreachable.
TEST(IpcServerDescriptors, AFloodOfConnectionsMeetsTheCapAndAFreshClientIsAnswered) {
  testsupport::TempProfile profile;
  // A hard limit of 1024: the server cannot raise it, and the flood is more than it has room for.
  QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  testsupport::ServerProcess server(profile, {}, testsupport::withDescriptorLimit(environment, 1024));
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  ASSERT_TRUE(pingAnswered());

  HeldConnections flood(1100);
  EXPECT_TRUE(testsupport::waitUntil(pingAnswered, std::chrono::seconds(30)));
  EXPECT_TRUE(std::filesystem::is_socket(endpoint()));
  EXPECT_TRUE(server.running());
  EXPECT_TRUE(server.log().contains("closing the oldest connections that have sent nothing"))
      << server.log().toStdString();
  EXPECT_FALSE(server.log().contains("cannot accept a connection")) << server.log().toStdString();
}

// Descriptors can run out below the cap (other work of the server holds them, or the limit is
// lowered under it): the clients that cannot be taken are refused, and once descriptors are
// free again the same endpoint serves.
TEST(IpcServerDescriptors, OutOfDescriptorsTheServerRefusesClientsAndKeepsItsEndpoint) {
  testsupport::TempProfile profile;
  testsupport::ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  ASSERT_TRUE(pingAnswered());
  const qint64 pid = server.pid();
  ASSERT_GT(pid, 0);

  // The work start-up leaves running (threads, files, the extension manager) settles first: a
  // thread made after the limit below could not get its wake-up descriptor.
  const auto entries = [pid](const char *folder) {
    return QDir(QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1StringView(folder)))
        .entryList(QDir::NoDotAndDotDot | QDir::System | QDir::Dirs)
        .size();
  };
  qsizetype open = -1;
  qsizetype threads = -1;
  int steady = 0;
  EXPECT_TRUE(testsupport::waitUntil([&] {
    const qsizetype nowOpen = entries("fd");
    const qsizetype nowThreads = entries("task");
    steady = nowOpen == open && nowThreads == threads ? steady + 1 : 0;
    open = nowOpen;
    threads = nowThreads;
    testsupport::settle(std::chrono::milliseconds(50));
    return steady >= 20;
  }, std::chrono::seconds(30)));
  ASSERT_GT(open, 0);
  rlimit limit{};
  ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, nullptr, &limit), 0) << std::strerror(errno);
  limit.rlim_cur = rlim_t(open + 8);
  ASSERT_EQ(::prlimit(pid_t(pid), RLIMIT_NOFILE, &limit, nullptr), 0) << std::strerror(errno);

  HeldConnections flood(100);
  ASSERT_TRUE(server.waitForLog("cannot accept a connection")) << server.log().toStdString();
  EXPECT_TRUE(std::filesystem::is_socket(endpoint()));
  flood.release();

  EXPECT_TRUE(testsupport::waitUntil(pingAnswered, std::chrono::seconds(30)));
  EXPECT_TRUE(std::filesystem::is_socket(endpoint()));
  EXPECT_TRUE(server.running());
}

} // namespace
