// How many clients the endpoint serves at once, and what happens past that: a connection that
// has sent nothing gives way to a newer one, a server whose places are all in use refuses at
// once, and a process out of descriptors refuses clients but keeps listening, socket file and all.
#include "server/ipc/tests/descriptor_limit.h"
#include "server/ipc/tests/ipc_test_client.h"
#include "server/ipc/tests/raw_socket.h"

#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_connection.h"
#include "tests/support/log_capture.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

using ipctest::kPing;
using ipctest::RawClient;
using testsupport::waitUntil;


bool pingWorks(RawClient &client) {
  client.sendMessage(kPing);
  const auto reply = client.nextFrame();
  return reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)");
}

std::size_t countContaining(const testsupport::LogCapture &log, const std::string &text) {
  const auto warnings = log.texts(QtWarningMsg);
  return std::size_t(std::ranges::count_if(warnings, [&](const std::string &line) { return line.contains(text); }));
}

TEST(IpcConnectionCap, IsAQuarterOfTheDescriptorLimitUpToTheMaximum) {
  const struct {
    std::uint64_t limit;
    std::size_t cap;
  } cases[] = {{0, 1}, {3, 1}, {8, 2}, {256, 64}, {512, 128}, {1024, 128}, {1u << 20, 128}};
  for (const auto &c : cases)
    EXPECT_EQ(ipcConnectionCapFor(c.limit), c.cap) << c.limit;
}

class IpcConnectionCapTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen("orvanta-test"));
    server.setMaxConnections(3);
  }

  // The newest connection's number; a connection made room for may be gone already.
  std::uint64_t newestSerial() const {
    std::uint64_t newest = 0;
    for (const IpcConnection *connection : server.connections())
      newest = std::max(newest, connection->serial());
    return newest;
  }

  // A client the server has accepted (or refused).
  std::unique_ptr<RawClient> connectClient() {
    const std::uint64_t before = newestSerial();
    auto client = std::make_unique<RawClient>(server.fullServerName());
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(waitUntil([&] { return newestSerial() > before || !client->isConnected(); }));
    return client;
  }

  testsupport::TempProfile profile;
  IpcCommandServer server;
};

TEST_F(IpcConnectionCapTest, AConnectionThatSentNothingGivesWayToANewOne) {
  testsupport::LogCapture log;
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 3; ++i)
    silent.push_back(connectClient());
  auto busy = connectClient();
  ASSERT_TRUE(pingWorks(*busy));

  // The oldest silent one made room; the others are untouched.
  EXPECT_TRUE(silent[0]->waitForDisconnected());
  EXPECT_TRUE(silent[1]->isConnected());
  EXPECT_TRUE(silent[2]->isConnected());

  // Many more: each takes the place of the oldest silent one, and one line says so.
  std::vector<std::unique_ptr<RawClient>> flood;
  for (int i = 0; i < 10; ++i)
    flood.push_back(connectClient());
  auto fresh = connectClient();
  EXPECT_TRUE(pingWorks(*fresh));
  EXPECT_TRUE(pingWorks(*busy));
  EXPECT_EQ(server.refusedConnections(), 0u);
  EXPECT_EQ(countContaining(log, "closing the oldest connections that have sent nothing"), 1u);
  EXPECT_EQ(log.texts(QtWarningMsg).size(), 1u);
  EXPECT_TRUE(waitUntil([&] { return server.connections().size() <= 3; }));
}

TEST_F(IpcConnectionCapTest, WhenEveryPlaceIsInUseANewConnectionIsRefusedAtOnce) {
  testsupport::LogCapture log;
  std::vector<std::unique_ptr<RawClient>> busy;
  for (int i = 0; i < 3; ++i) {
    busy.push_back(connectClient());
    ASSERT_TRUE(pingWorks(*busy.back()));
  }
  for (int i = 0; i < 2; ++i) {
    RawClient extra(server.fullServerName());
    EXPECT_TRUE(extra.waitForDisconnected());
  }
  EXPECT_EQ(server.refusedConnections(), 2u);
  EXPECT_EQ(countContaining(log, "refusing connections: all 3 places are in use"), 1u);
  for (const auto &client : busy)
    EXPECT_TRUE(pingWorks(*client));

  // A place that comes free is taken.
  busy.front()->disconnect();
  ASSERT_TRUE(waitUntil([&] { return server.connections().size() == 2; }));
  RawClient next(server.fullServerName());
  EXPECT_TRUE(pingWorks(next));
}


// Refused for want of room: told so in an error reply for no request, then closed.
bool isTurnedAwayAsBusy(RawClient &client) {
  const auto reply = client.nextFrame();
  return reply == ipctest::errorReply(0, kIpcServerBusy) && client.waitForDisconnected();
}

// Clients that stop inside a frame hold their places only until they have made no progress for
// a while; the clock is the test's.
TEST_F(IpcConnectionCapTest, AClientStuckInsideAFrameGivesWayOnceItHasStalled) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  const auto header = ipc::encodeFrameLength(ipc::kMaxFrameSize);
  const std::string partialJson = ipc::encodeFrame(kPing).substr(0, 20);
  const struct {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"a header announcing 16 MiB", std::string(header.data(), header.size())},
      {"part of a JSON text", partialJson},
      {"half a header", std::string(header.data(), 2)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 3; ++i) {
      holders.push_back(connectClient());
      holders.back()->send(QByteArrayView(c.bytes.data(), qsizetype(c.bytes.size())));
    }
    ASSERT_TRUE(waitUntil([&] {
      return std::ranges::all_of(server.connections(), [](const IpcConnection *connection) {
        return connection->hasReceived();
      });
    }));

    // Still within the interval: they are busy, not stalled.
    now += kIpcStallInterval / 2;
    RawClient early(server.fullServerName());
    EXPECT_TRUE(isTurnedAwayAsBusy(early));

    // One of them moves on; past the interval the longest stalled one gives way, the others stay.
    now += kIpcStallInterval;
    holders[0]->send(QByteArrayView(c.bytes.data(), 1));
    ASSERT_TRUE(QTest::qWaitFor([&] {
      return std::ranges::any_of(server.connections(), [&](const IpcConnection *connection) {
        return connection->lastProgress() == now;
      });
    }, ipctest::kWaitMs));
    RawClient late(server.fullServerName());
    EXPECT_TRUE(pingWorks(late));
    EXPECT_TRUE(holders[1]->waitForDisconnected());
    EXPECT_TRUE(holders[0]->isConnected());
    EXPECT_TRUE(holders[2]->isConnected());

    holders.clear();
    late.disconnect();
    ASSERT_TRUE(waitUntil([&] { return server.connections().isEmpty(); }));
  }
}

// A client that has finished its frames and waits is not stalled, however long it waits: a
// browser link or an open dmenu holds its place.
TEST_F(IpcConnectionCapTest, AnIdleClientBetweenFramesKeepsItsPlace) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  std::vector<std::unique_ptr<RawClient>> busy;
  for (int i = 0; i < 3; ++i) {
    busy.push_back(connectClient());
    ASSERT_TRUE(pingWorks(*busy.back()));
  }
  now += 10 * kIpcStallInterval;
  RawClient extra(server.fullServerName());
  EXPECT_TRUE(isTurnedAwayAsBusy(extra));
  for (const auto &client : busy)
    EXPECT_TRUE(pingWorks(*client));
}

// Clients that closed a moment ago free their places even when the new client is taken before
// their disconnects are: it is not refused for places nobody holds any more.
TEST_F(IpcConnectionCapTest, ClientsThatHaveJustClosedMakeRoomBeforeAnyoneIsRefused) {
  const std::string partial = ipc::encodeFrame(kPing).substr(0, 10);
  const std::string path = server.fullServerName().toStdString();
  std::vector<int> holders;
  for (int i = 0; i < 3; ++i) {
    holders.push_back(ipctest::connectTo(path));
    ASSERT_GE(holders.back(), 0);
    ASSERT_TRUE(ipctest::sendAll(holders.back(), partial));
  }
  ASSERT_TRUE(waitUntil([&] {
    const auto connections = server.connections();
    return connections.size() == 3 && std::ranges::all_of(connections, [](const IpcConnection *connection) {
             return connection->hasReceived();
           });
  }));
  // Closed and replaced without the event loop running in between.
  for (const int fd : holders)
    ::close(fd);
  std::vector<std::unique_ptr<RawClient>> fresh;
  for (int i = 0; i < 3; ++i) {
    fresh.push_back(std::make_unique<RawClient>(server.fullServerName()));
    fresh.back()->sendMessage(kPing);
  }
  for (auto &client : fresh) {
    const auto reply = client->nextFrame();
    EXPECT_TRUE(reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << ipctest::text(reply);
  }
  EXPECT_EQ(server.refusedConnections(), 0u);
}

// The lowest descriptor number the next open would get.
int lowestFreeDescriptor() {
  const int probe = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  ::close(probe);
  return probe;
}

// The clients' sockets are made before the limit is lowered and connect without taking another
// descriptor, so only the server runs out: it can accept two of them and no more.
TEST_F(IpcConnectionCapTest, OutOfDescriptorsTheEndpointRefusesClientsAndKeepsListening) {
  // The sanitizers' runtime opens a pipe to check a virtual call the first time it meets it; in a
  // process held at its descriptor limit it cannot, and reports the object as invalid.
  if (testsupport::underAddressSanitizer())
    GTEST_SKIP() << "needs descriptors the sanitizers' runtime would take";
  server.setMaxConnections(1000);
  testsupport::LogCapture log;
  const std::string path = server.fullServerName().toStdString();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);

  constexpr int kClients = 40;
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    ASSERT_GE(clients.back(), 0) << std::strerror(errno);
  }
  {
    ipctest::DescriptorLimit limit(rlim_t(lowestFreeDescriptor() + 2));
    ASSERT_TRUE(limit.ok());
    for (const int fd : clients)
      ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0) << std::strerror(errno);

    // Every client is either served or refused (it reads the end of the stream); none waits.
    std::vector<bool> ended(kClients, false);
    ASSERT_TRUE(waitUntil([&] {
      for (int i = 0; i < kClients; ++i) {
        char byte = 0;
        if (!ended[i] && ::recv(clients[i], &byte, 1, MSG_DONTWAIT) == 0)
          ended[i] = true;
      }
      return server.connections().size() + std::size_t(std::ranges::count(ended, true)) == kClients;
    }));
    EXPECT_GE(std::ranges::count(ended, true), kClients - 2);
    EXPECT_EQ(countContaining(log, "cannot accept a connection"), 1u);
    EXPECT_TRUE(std::filesystem::is_socket(path));
  }
  for (const int fd : clients)
    ::close(fd);
  ASSERT_TRUE(waitUntil([&] { return server.connections().isEmpty(); }));

  // Descriptors again: the same endpoint serves.
  RawClient fresh(server.fullServerName());
  EXPECT_TRUE(pingWorks(fresh));
  EXPECT_TRUE(std::filesystem::is_socket(path));
  const auto infos = log.texts(QtInfoMsg);
  EXPECT_TRUE(std::ranges::any_of(infos, [](const std::string &line) {
    return line.contains("accepting connections again");
  }));
}

} // namespace
