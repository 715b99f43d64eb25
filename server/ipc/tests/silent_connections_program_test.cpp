// The built orvanta-server while a careless program holds 2,000 connections to its endpoint and
// sends nothing on them: `orvanta ping` every 50 ms and `orvanta toggle` every 2 s, through the
// real client, are each answered while the silent connections are held, none told that the
// server is busy, and no silent connection is closed to make room, whether the server starts
// with a roomy soft descriptor limit or with a desktop session's default of 1024 (which it raises
// toward the hard limit). The pings' round trips are printed (bench_ipc_bursts --silent-only
// reads them over a minute); what is asserted is only that each was answered within the test
// support's busy-machine limit, which a ping queued behind the silent connections (they gave
// way 128 at a time, every 2 s) never was.
#include "server/ipc/tests/descriptor_limit.h"
#include "server/ipc/tests/raw_socket.h"

#include "common/paths.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <format>
#include <iostream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSilent = 2000;
// Past the silence interval and the wait before "busy", so that both have had their turn.
constexpr auto kHeld = 8s;
// The test support's one limit for what a busy machine may take.
constexpr auto kBusyMachineLimit = 10s;

// Connections held open without a word.
class SilentConnections {
public:
  explicit SilentConnections(int count) {
    const std::string path = core::localEndpointAddress(core::serverPipeName());
    for (int i = 0; i < count; ++i)
      if (const int fd = ipctest::connectTo(path); fd >= 0)
        m_fds.push_back(fd);
  }
  ~SilentConnections() {
    for (const int fd : m_fds)
      ::close(fd);
  }
  std::size_t size() const { return m_fds.size(); }
  // Those the server has closed: the end of the stream, or an error, waits on them.
  std::size_t closedByTheServer() const {
    std::vector<pollfd> entries;
    for (const int fd : m_fds)
      entries.push_back({.fd = fd, .events = POLLIN, .revents = 0});
    ::poll(entries.data(), entries.size(), 0);
    return std::size_t(std::ranges::count_if(entries, [](const pollfd &entry) { return entry.revents != 0; }));
  }

private:
  std::vector<int> m_fds;
};

double ms(Clock::duration duration) { return std::chrono::duration<double, std::milli>(duration).count(); }

// The soft descriptor limit the server starts with; its hard limit is this machine's.
class SilentConnectionsProgram : public ::testing::TestWithParam<rlim_t> {};

TEST_P(SilentConnectionsProgram, PingsAndTogglesAreAnsweredWhileThousandsOfConnectionsSendNothing) {
  rlimit limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &limit), 0);
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < rlim_t(kSilent + 512))
    GTEST_SKIP() << "needs " << kSilent + 512 << " descriptors, may have " << limit.rlim_max;
  // A quarter of the server's limit is its room beyond the places.
  const bool roomForAll = limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= rlim_t(4 * kSilent + 512);
  // The server's places and what it takes in beyond them follow its descriptor limit; these
  // connections need more of ours than it starts with.
  ipctest::DescriptorLimit descriptors(std::max<rlim_t>(limit.rlim_cur, kSilent + 512));
  ASSERT_TRUE(descriptors.ok());

  testsupport::TempProfile profile;
  std::optional<testsupport::ServerProcess> server;
  {
    ipctest::DescriptorLimit serverLimit(GetParam());
    ASSERT_TRUE(serverLimit.ok());
    server.emplace(profile, QStringList{});
  }
  ASSERT_TRUE(server->waitForLog(testsupport::kServerStarted)) << server->log().toStdString();
  const QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  ASSERT_EQ(testsupport::runProgram("orvanta", {"ping"}, environment).exitCode, 0);

  SilentConnections silent(kSilent);
  ASSERT_EQ(silent.size(), std::size_t(kSilent));
  const auto start = Clock::now();

  std::atomic<bool> pinging{true};
  std::vector<testsupport::ProgramRun> toggles;
  std::thread toggler([&] {
    for (auto next = start; pinging; next += 2s) {
      std::this_thread::sleep_until(next);
      toggles.push_back(testsupport::runProgram("orvanta", {"toggle"}, environment, kBusyMachineLimit));
    }
  });

  struct Ping {
    testsupport::ProgramRun run;
    Clock::duration at;
    Clock::duration took;
  };
  std::vector<Ping> pings;
  for (auto next = start; Clock::now() - start < kHeld; next += 50ms) {
    std::this_thread::sleep_until(next);
    const auto began = Clock::now();
    auto run = testsupport::runProgram("orvanta", {"ping"}, environment, kBusyMachineLimit);
    pings.push_back({std::move(run), began - start, Clock::now() - began});
    next = std::max(next, Clock::now() - 50ms);
  }
  pinging = false;
  toggler.join();

  for (const Ping &ping : pings)
    EXPECT_TRUE(ping.run.exitCode == 0 && ping.run.standardOutput == "Pinged successfully.\n")
        << "the ping at +" << ms(ping.at) << " ms: exit " << ping.run.exitCode << (ping.run.timedOut ? " (timed out)" : "")
        << ", said \"" << ping.run.standardError.toStdString() << "\"";
  for (const auto &toggle : toggles)
    EXPECT_TRUE(toggle.exitCode == 0 && toggle.standardError.isEmpty())
        << "a toggle: exit " << toggle.exitCode << (toggle.timedOut ? " (timed out)" : "") << ", said \""
        << toggle.standardError.toStdString() << "\"";
  EXPECT_TRUE(server->running());
  // The room beyond the places held them all: none was closed for a newer client.
  if (roomForAll) {
    EXPECT_EQ(silent.closedByTheServer(), 0u);
    EXPECT_FALSE(server->log().contains("closing the oldest connections")) << server->log().toStdString();
  }

  std::vector<double> took;
  std::string slow;
  for (const Ping &ping : pings) {
    took.push_back(ms(ping.took));
    if (ping.took > 300ms)
      slow += std::format(" {:.0f} ms at +{:.0f} ms;", ms(ping.took), ms(ping.at));
  }
  std::ranges::sort(took);
  const auto over = std::ranges::count_if(took, [](double t) { return t > 300; });
  std::cout << "soft limit " << GetParam() << ", pings while " << kSilent << " connections sent nothing: " << took.size() << ", p50 "
            << took[took.size() / 2] << " ms, max " << took.back() << " ms, " << over << " over 300 ms; "
            << toggles.size() << " toggles;" << slow << std::endl;
}

INSTANTIATE_TEST_SUITE_P(Limits, SilentConnectionsProgram, ::testing::Values(rlim_t(1024), rlim_t(16384)),
                         [](const auto &info) { return "SoftLimit" + std::to_string(info.param); });

} // namespace
