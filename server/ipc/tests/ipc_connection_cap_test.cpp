// How many clients the endpoint serves at once, and what happens past that: a connection that
// has sent nothing takes no place, a server whose places are all in use refuses after a wait, and a process out of descriptors refuses clients but keeps listening, socket file and all.
#include "server/ipc/tests/descriptor_limit.h"
#include "server/ipc/tests/ipc_test_client.h"
#include "server/ipc/tests/raw_socket.h"

#include "server/core/child_process.h"
#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_connection.h"
#include "tests/support/log_capture.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <format>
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
    std::size_t waiting;
  } cases[] = {{0, 1, 1},       {3, 1, 1},        {8, 2, 2},           {256, 64, 64},
               {512, 128, 128}, {1024, 128, 256}, {20000, 128, 4096}, {1u << 20, 128, 4096}};
  for (const auto &c : cases) {
    EXPECT_EQ(ipcConnectionCapFor(c.limit), c.cap) << c.limit;
    EXPECT_EQ(ipcWaitingCapFor(c.limit), c.waiting) << c.limit;
  }
}

// The server raises its soft limit for its clients; what it found is what its children get back.
TEST(RaiseDescriptorLimit, KeepsTheSoftLimitItFoundForThePrograms) {
  rlimit hard{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &hard), 0);
  if (hard.rlim_max != RLIM_INFINITY && hard.rlim_max <= 1024)
    GTEST_SKIP() << "the hard descriptor limit leaves nothing to raise";
  ipctest::DescriptorLimit started(1024);
  ASSERT_TRUE(started.ok());
  const auto raised = raiseDescriptorLimit();
  EXPECT_EQ(core::childDescriptorLimit(), std::optional<std::uint64_t>(1024));
  ASSERT_TRUE(raised);
  EXPECT_GT(*raised, 1024u);

  QProcess child;
  core::prepareChildProcess(child);
  child.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("ulimit -S -n")});
  EXPECT_TRUE(child.waitForFinished(int(std::chrono::milliseconds(testsupport::kBusyMachineLimit).count())));
  EXPECT_EQ(child.readAllStandardOutput().trimmed(), "1024");
}

class IpcConnectionCapTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(server.listen("orvanta-test"));
    server.setMaxConnections(3);
  }

  // A client the server has taken in (or refused).
  std::unique_ptr<RawClient> connectClient() {
    const std::uint64_t before = server.takenClients();
    auto client = std::make_unique<RawClient>(server.fullServerName());
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(waitUntil([&] { return server.takenClients() > before || !client->isConnected(); }));
    return client;
  }

  testsupport::TempProfile profile;
  IpcCommandServer server;
};

// Connections that send nothing take no place: a request that comes after any number of them is
// answered at once, however new they are. They are taken in beyond the places; once that room is
// full, a newer client takes the room of the oldest that has sent nothing for a while, and
// meanwhile waits; one that has only just connected keeps its room, as its request may be coming.
TEST_F(IpcConnectionCapTest, ConnectionsThatSendNothingKeepNoRequestWaiting) {
  using namespace std::chrono_literals;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  testsupport::LogCapture log;
  for (const int count : {3, 50}) {
    SCOPED_TRACE(count);
    std::vector<std::unique_ptr<RawClient>> silent;
    for (int i = 0; i < count; ++i)
      silent.push_back(connectClient());
    std::vector<std::unique_ptr<RawClient>> asking;
    for (int i = 0; i < 5; ++i) {
      asking.push_back(std::make_unique<RawClient>(server.fullServerName()));
      EXPECT_TRUE(pingWorks(*asking.back())) << "request " << i;
      // Each goes once answered, leaving its place to the next.
      if (i % 2 == 0)
        asking.pop_back();
    }
    EXPECT_TRUE(std::ranges::all_of(silent, [](const auto &client) { return client->isConnected(); }));
    EXPECT_EQ(log.texts(QtWarningMsg).size(), 0u);
  }
  ASSERT_TRUE(waitUntil([&] { return server.connections().isEmpty() && server.silentClients() == 0; }));

  // The room beyond the places is full of silent ones: the next client waits for it.
  server.setMaxWaiting(3);
  std::vector<std::unique_ptr<RawClient>> silent;
  for (int i = 0; i < 3; ++i)
    silent.push_back(connectClient());
  auto waiting = std::make_unique<RawClient>(server.fullServerName());
  waiting->sendMessage(kPing);
  ASSERT_TRUE(waitUntil([&] { return server.isHoldingClients(); }));
  EXPECT_FALSE(waiting->nextFrame(50ms)) << "taken before any silent connection has had its time";
  now += kIpcSilenceInterval;
  const auto reply = waiting->nextFrame();
  ASSERT_TRUE(reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << ipctest::text(reply);
  // The oldest silent one made room; the others are untouched.
  EXPECT_TRUE(silent[0]->waitForDisconnected());
  EXPECT_TRUE(silent[1]->isConnected());
  EXPECT_TRUE(silent[2]->isConnected());

  // Many more, each silent for a while before the next: each takes the room of the oldest silent
  // one, and one line says so.
  std::vector<std::unique_ptr<RawClient>> flood;
  for (int i = 0; i < 10; ++i) {
    now += kIpcSilenceInterval;
    flood.push_back(connectClient());
  }
  RawClient fresh(server.fullServerName());
  EXPECT_TRUE(pingWorks(fresh));
  EXPECT_TRUE(pingWorks(*waiting));
  EXPECT_EQ(server.refusedConnections(), 0u);
  EXPECT_EQ(countContaining(log, "closing the oldest connections that have sent nothing"), 1u);
  EXPECT_EQ(log.texts(QtWarningMsg).size(), 1u);
}

// Beyond the few silent clients kept as connections, silent ones wait in the listener: with the
// room beyond the places full of both kinds, newer clients take the rooms of the oldest first,
// whichever kind they are, and one of the listener's that sends a request is answered.
TEST_F(IpcConnectionCapTest, SilentClientsOfBothKindsGiveWayOldestFirst) {
  using namespace std::chrono_literals;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  constexpr std::size_t kRoom = kIpcUnplacedConnections + 3;
  server.setMaxWaiting(kRoom);
  std::vector<std::unique_ptr<RawClient>> old;
  for (std::size_t i = 0; i < kRoom; ++i)
    old.push_back(connectClient());
  EXPECT_EQ(server.silentClients(), 3u);
  EXPECT_EQ(std::size_t(server.connections().size()), kIpcUnplacedConnections);
  // One of the listener's asks: it is answered, and given a place it leaves the room.
  const std::size_t asking = kRoom - 1;
  EXPECT_TRUE(pingWorks(*old[asking]));
  old.push_back(connectClient());
  EXPECT_EQ(server.silentClients(), 3u);

  now += kIpcSilenceInterval;
  std::vector<std::unique_ptr<RawClient>> newer;
  for (std::size_t i = 0; i < old.size(); ++i) {
    if (i == asking)
      continue;
    newer.push_back(connectClient());
    EXPECT_TRUE(old[i]->waitForDisconnected()) << "the oldest silent one, " << i << ", made room";
    if (i + 1 < old.size() && i + 1 != asking)
      EXPECT_TRUE(old[i + 1]->isConnected()) << i + 1 << " went before its turn";
  }
  EXPECT_TRUE(pingWorks(*old[asking]));
  EXPECT_TRUE(std::ranges::all_of(newer, [](const auto &client) { return client->isConnected(); }));

  // The room is full of young ones: the next request waits until they have been silent a while.
  RawClient waiting(server.fullServerName());
  waiting.sendMessage(kPing);
  ASSERT_TRUE(waitUntil([&] { return server.isHoldingClients(); }));
  EXPECT_FALSE(waiting.nextFrame(50ms));
  now += kIpcSilenceInterval;
  const auto reply = waiting.nextFrame();
  EXPECT_TRUE(reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << ipctest::text(reply);
  EXPECT_TRUE(newer.front()->waitForDisconnected());
  EXPECT_EQ(server.refusedConnections(), 0u);
}

// Clients beyond the places that have all sent their requests, as a burst of client programs
// does: the requests wait unread in their sockets, which is no silence. Every one is answered
// in turn as places come free; none is closed unanswered.
TEST_F(IpcConnectionCapTest, ABurstBeyondThePlacesIsAnsweredInTurn) {
  testsupport::LogCapture log;
  const std::string path = server.fullServerName().toStdString();
  const std::string request = ipc::encodeFrame(kPing);
  constexpr int kClients = 40;
  std::vector<int> clients;
  for (int i = 0; i < kClients; ++i) {
    clients.push_back(ipctest::connectTo(path));
    ASSERT_GE(clients.back(), 0);
    ASSERT_TRUE(ipctest::sendAll(clients.back(), request));
  }
  // Each reads its answer and goes, freeing its place for the next.
  std::vector<bool> answered(kClients, false);
  std::vector<ipc::FrameReader> readers(kClients);
  ASSERT_TRUE(waitUntil([&] {
    for (int i = 0; i < kClients; ++i) {
      if (answered[i])
        continue;
      char buffer[4096];
      const ssize_t got = ::recv(clients[i], buffer, sizeof buffer, MSG_DONTWAIT);
      if (got <= 0)
        continue;
      readers[i].append(std::string_view(buffer, std::size_t(got)));
      if (auto frame = readers[i].next(); frame && *frame) {
        EXPECT_TRUE((*frame)->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << **frame;
        answered[i] = true;
        ::close(clients[i]);
      }
    }
    return std::ranges::all_of(answered, [](bool done) { return done; });
  })) << std::ranges::count(answered, true) << " of " << kClients << " answered";
  EXPECT_EQ(server.refusedConnections(), 0u);
  EXPECT_EQ(countContaining(log, "closing the oldest"), 0u);
}

// A request that waits unread in its socket when a newcomer is looked at (the listener is
// served before the connections in the same turn) is no silence, however long the connection
// was quiet before: it keeps its place and is answered.
TEST_F(IpcConnectionCapTest, ARequestWaitingUnreadIsNoSilence) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  testsupport::LogCapture log;
  std::vector<std::unique_ptr<RawClient>> quiet;
  for (int i = 0; i < 3; ++i)
    quiet.push_back(connectClient());
  now += 10 * kIpcSilenceInterval;
  for (const auto &client : quiet)
    client->sendMessage(kPing);
  RawClient newcomer(server.fullServerName());
  newcomer.sendMessage(kPing);
  for (const auto &client : quiet) {
    const auto reply = client->nextFrame();
    EXPECT_TRUE(reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << ipctest::text(reply);
  }
  EXPECT_EQ(countContaining(log, "closing the oldest"), 0u);
  // The newcomer waited for a place, and takes the first that comes free.
  quiet.front()->disconnect();
  const auto reply = newcomer.nextFrame();
  EXPECT_TRUE(reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << ipctest::text(reply);
}

// With every place in use by clients that keep them, a new client waits for one: it is taken
// as soon as a place comes free, and only once none has for kIpcQueueWait is it told that the
// server is busy.
TEST_F(IpcConnectionCapTest, WhenEveryPlaceIsInUseNewClientsWaitForOne) {
  using namespace std::chrono_literals;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  testsupport::LogCapture log;
  std::vector<std::unique_ptr<RawClient>> busy;
  for (int i = 0; i < 3; ++i) {
    busy.push_back(connectClient());
    ASSERT_TRUE(pingWorks(*busy.back()));
  }
  RawClient waiting(server.fullServerName());
  waiting.sendMessage(kPing);
  ASSERT_TRUE(waitUntil([&] { return server.isHoldingClients(); }));
  now += kIpcQueueWait - 1ms;
  EXPECT_FALSE(waiting.nextFrame(150ms)) << "answered without a place";

  // A place that comes free is taken.
  busy.front()->disconnect();
  const auto reply = waiting.nextFrame();
  EXPECT_TRUE(reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)")) << ipctest::text(reply);
  EXPECT_EQ(server.refusedConnections(), 0u);

  // None comes free: the newcomers wait, then are told so, and the clients in their places
  // are untouched.
  std::vector<std::unique_ptr<RawClient>> extra;
  for (int i = 0; i < 2; ++i) {
    extra.push_back(std::make_unique<RawClient>(server.fullServerName()));
    extra.back()->sendMessage(kPing);
  }
  ASSERT_TRUE(waitUntil([&] { return server.isHoldingClients(); }));
  now += kIpcQueueWait;
  for (const auto &client : extra) {
    const auto refusal = client->nextFrame();
    EXPECT_EQ(refusal, ipctest::errorReply(0, kIpcServerBusy, ipc_gen::IpcErrorCode::ServerBusy)) << ipctest::text(refusal);
    EXPECT_TRUE(client->waitForDisconnected());
  }
  EXPECT_EQ(server.refusedConnections(), 2u);
  EXPECT_EQ(countContaining(log, "refusing connections: all 3 places are in use"), 1u);
  for (std::size_t i = 1; i < busy.size(); ++i)
    EXPECT_TRUE(pingWorks(*busy[i]));
  EXPECT_TRUE(pingWorks(waiting));
}

// Refused for want of room: told so in an error reply for no request, then closed.
bool isTurnedAwayAsBusy(RawClient &client) {
  const auto reply = client.nextFrame();
  return reply == ipctest::errorReply(0, kIpcServerBusy, ipc_gen::IpcErrorCode::ServerBusy) && client.waitForDisconnected();
}

// Trickling clients, each holding a place with a frame it sends a byte at a time: once they
// fall behind (IpcProgressLimits) a newer client takes the place of the one that fell behind
// first, so they lock nobody out for long; a byte now and then does not keep them in. The clock
// is the test's; nothing waits real seconds.
TEST_F(IpcConnectionCapTest, TricklingSendersGiveWayOnceTheyFallBehind) {
  using namespace std::chrono_literals;
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  const auto header = [](std::uint32_t length) {
    const auto bytes = ipc::encodeFrameLength(length);
    return std::string(bytes.data(), bytes.size());
  };
  const std::string partialJson = ipc::encodeFrame(kPing).substr(0, 20);
  struct Shape {
    const char *name;
    std::string first;   // sent at once
    std::string trickle; // then one byte of it every 2 s
    IpcProgressLimits limits;
    std::chrono::milliseconds behindAfter; // from the start
  };
  const Shape shapes[] = {
      {"a header announcing 1 MiB, then a byte every 2 s", header(1024 * 1024), std::string(8, 'Q'), {}, 1s},
      {"a header announcing 16 MiB, then a byte every 2 s", header(ipc::kMaxFrameSize), std::string(8, 'Q'), {}, 1s},
      {"half a header, then a byte every 2 s", header(1024 * 1024).substr(0, 2), header(1024 * 1024).substr(2) + "QQ",
       {}, 1s},
      {"part of a JSON text, then a byte every 2 s", partialJson.substr(0, 10), partialJson.substr(10), {}, 1s},
      // 512 KiB at 64 KiB/s would be on time until 9 s in; a frame that stops moving is behind
      // after the stall interval all the same.
      {"half of a 1 MiB frame, then nothing", header(1024 * 1024) + std::string(512 * 1024, 'Q'), {},
       {.stall = 5s, .grace = 1s, .minimumRate = 64 * 1024}, 5s},
  };
  // The holders' connections on the server's side, once they are there.
  std::vector<QPointer<IpcConnection>> held;
  // Each has taken in what its client sent until now.
  const auto takenIn = [&] {
    return waitUntil([&] {
      return std::ranges::all_of(held, [&](const QPointer<IpcConnection> &connection) {
        return !connection || connection->isClosed() || connection->lastProgress() == now;
      });
    });
  };
  // Who finds no place is told at once: what is looked at here is which holder gives way.
  server.setQueueWait(std::chrono::milliseconds(0));
  for (const Shape &shape : shapes) {
    SCOPED_TRACE(shape.name);
    server.setProgressLimits(shape.limits);
    const auto start = now;
    std::vector<std::unique_ptr<RawClient>> holders;
    for (int i = 0; i < 3; ++i) {
      holders.push_back(connectClient());
      holders.back()->send(QByteArrayView(shape.first.data(), qsizetype(shape.first.size())));
    }
    ASSERT_TRUE(waitUntil([&] {
      const auto connections = server.connections();
      return connections.size() == 3 && std::ranges::all_of(connections, [](const IpcConnection *connection) {
               return connection->hasReceived();
             });
    }));
    const QList<IpcConnection *> connections = server.connections();
    held.assign(connections.begin(), connections.end());
    ASSERT_TRUE(takenIn());

    std::size_t trickled = 0;
    std::size_t admitted = 0;
    // They stay, idle between frames: each one let in needs a holder's place.
    std::vector<std::unique_ptr<RawClient>> newcomers;
    for (const auto at : {500ms, 2000ms, 4000ms, 6000ms}) {
      now = start + at;
      if (at >= 2s && trickled < shape.trickle.size()) {
        for (const auto &holder : holders)
          holder->send(QByteArrayView(shape.trickle.data() + trickled, 1));
        ++trickled;
        ASSERT_TRUE(takenIn());
      }
      newcomers.push_back(std::make_unique<RawClient>(server.fullServerName()));
      newcomers.back()->sendMessage(kPing);
      if (at < shape.behindAfter) {
        EXPECT_TRUE(isTurnedAwayAsBusy(*newcomers.back())) << at.count() << " ms in";
        newcomers.pop_back();
      } else {
        const auto reply = newcomers.back()->nextFrame();
        EXPECT_TRUE(reply && reply->starts_with(R"({"id":1,"jsonrpc":"2.0","result":{"version":)"))
            << at.count() << " ms in: " << ipctest::text(reply);
        ++admitted;
      }
    }
    // Each newcomer took the place of the holder that had fallen behind first, the oldest of them.
    for (std::size_t i = 0; i < holders.size(); ++i)
      EXPECT_EQ(i < admitted ? holders[i]->waitForDisconnected() : holders[i]->isConnected(), true) << "holder " << i;
    for (const auto &newcomer : newcomers)
      EXPECT_TRUE(pingWorks(*newcomer));

    holders.clear();
    newcomers.clear();
    ASSERT_TRUE(waitUntil([&] { return server.connections().isEmpty(); }));
    now += std::chrono::hours(1);
  }
}

// A client that reads the replies it asked for a byte at a time gives way as one that stops
// reading does; one that has read them keeps its place.
TEST(IpcConnectionCap, AClientReadingItsRepliesAByteAtATimeGivesWay) {
  using namespace std::chrono_literals;
  testsupport::TempProfile profile;
  const std::string title(256 * 1024, 't');
  IpcCommandServer server(IpcContext{.launcherState = [&title] {
    return IpcLauncherState{.open = true, .entrypoint = {}, .navigationTitle = title, .searchPlaceholder = {}, .searchText = {}};
  }});
  ASSERT_TRUE(server.listen("orvanta-test"));
  server.setMaxConnections(2);
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  server.setClock([&now] { return now; });
  const std::string path = server.fullServerName().toStdString();
  // Replies far larger than the system's socket buffers: most of them wait in the server.
  constexpr int kRequests = 4;
  std::string requests;
  for (int id = 1; id <= kRequests; ++id)
    requests += ipc::encodeFrame(std::format(R"({{"jsonrpc":"2.0","method":"Ipc/describe","id":{},"params":{{}}}})", id));
  std::vector<int> readers;
  for (int i = 0; i < 2; ++i) {
    readers.push_back(ipctest::connectTo(path));
    ASSERT_GE(readers.back(), 0);
    ASSERT_TRUE(ipctest::sendAll(readers.back(), requests));
    ASSERT_TRUE(waitUntil([&] { return server.connections().size() == readers.size(); }));
  }
  const QPointer<IpcConnection> trickling = server.connections().value(0);
  const QPointer<IpcConnection> reading = server.connections().value(1);
  ASSERT_TRUE(trickling && reading && trickling->serial() < reading->serial());
  ASSERT_TRUE(waitUntil([&] { return trickling->socket()->bytesToWrite() > 0; }));

  // The second reads every reply; the first a byte a second.
  ipc::FrameReader replies;
  int read = 0;
  ASSERT_TRUE(waitUntil([&] {
    char buffer[64 * 1024];
    const ssize_t got = ::recv(readers[1], buffer, sizeof buffer, MSG_DONTWAIT);
    if (got > 0)
      replies.append(std::string_view(buffer, std::size_t(got)));
    while (auto next = replies.next())
      if (*next)
        ++read;
      else
        break;
    return read == kRequests;
  }));
  for (int second = 0; second < 4; ++second) {
    now += 1s;
    char byte = 0;
    ASSERT_EQ(::recv(readers[0], &byte, 1, MSG_DONTWAIT), 1);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  RawClient newcomer(server.fullServerName());
  EXPECT_TRUE(pingWorks(newcomer));
  EXPECT_TRUE(!trickling || trickling->isClosed());
  ASSERT_TRUE(reading);
  EXPECT_FALSE(reading->isClosed());
  for (const int fd : readers)
    ::close(fd);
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
  extra.sendMessage(kPing);
  ASSERT_TRUE(waitUntil([&] { return server.isHoldingClients(); }));
  now += kIpcQueueWait;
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
      return server.connections().size() + server.silentClients() + std::size_t(std::ranges::count(ended, true)) ==
             kClients;
    }));
    EXPECT_GE(std::ranges::count(ended, true), kClients - 2);
    EXPECT_EQ(countContaining(log, "cannot accept a connection"), 1u);
    EXPECT_TRUE(std::filesystem::is_socket(path));
  }
  for (const int fd : clients)
    ::close(fd);
  ASSERT_TRUE(waitUntil([&] { return server.connections().isEmpty() && server.silentClients() == 0; }));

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
