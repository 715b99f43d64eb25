// How the built server ends and how it keeps to one instance per user: quit signals run the
// normal teardown, the profile's lock outlives a killed server only as a stale one, and an
// endpoint folder that someone else made first neither silences the server nor lets a second
// one in.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"

#include "clients/ipc/ipc_client.h"
#include "common/paths.h"

#include <QFile>
#include <QLocalServer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace fs = std::filesystem;

namespace {

using testsupport::kServerStarted;
const QByteArray kAlreadyRuns = "warn  - another orvanta instance is already running";
const QByteArray kNoEndpoint = "Failed to open the IPC endpoint";

fs::path endpointPath() { return core::localEndpointAddress(core::serverPipeName()); }
fs::path lockPath(const TempProfile &profile) {
  return fs::path(profile.localAppData().toStdString()) / "orvanta/state/server.lock";
}
fs::path mainDatabasePath(const TempProfile &profile) {
  return fs::path(profile.localAppData().toStdString()) / "orvanta/data/orvanta.db";
}

// The server answers a client of this process with its own process id.
void expectPingAnswered(const ServerProcess &server) {
  auto client = cli::IpcClient::connect();
  ASSERT_TRUE(client) << client.error();
  const auto pong = client->ping();
  ASSERT_TRUE(pong) << pong.error();
  EXPECT_EQ(pong->pid, server.pid());
}

// A second server in the same profile leaves at once with status 0, and the first runs on. The
// lock is made to look a day old: a lock's age alone never hands it over while its server lives.
void expectSecondServerRefused(const TempProfile &profile, const ServerProcess &first) {
  fs::last_write_time(lockPath(profile), fs::file_time_type::clock::now() - std::chrono::hours(24));
  const auto second = testsupport::runProgram(QStringLiteral("orvanta-server"), {}, profile.environment());
  EXPECT_FALSE(second.timedOut);
  EXPECT_FALSE(second.crashed);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(first.log().count(kAlreadyRuns), 1) << first.log().toStdString();
  EXPECT_EQ(first.log().count(kServerStarted), 1);
  EXPECT_TRUE(first.running());
}

struct QuitCase {
  const char *name;
  int signal;
};

class ServerQuitSignal : public testing::TestWithParam<QuitCase> {};

// The signal ends the event loop and the teardown runs: the endpoint's socket file and the lock
// go, the database is closed (its write-ahead log folded in and removed), and the status is 0.
TEST_P(ServerQuitSignal, RunsTheTeardownAndExitsWithZero) {
  TempProfile profile;
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kServerStarted)) << server.log().toStdString();
  ASSERT_TRUE(fs::exists(endpointPath()));
  ASSERT_TRUE(fs::exists(lockPath(profile)));

  EXPECT_EQ(server.signalAndWait(GetParam().signal), 0) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains(QByteArray("Server: quitting on ") + GetParam().name)) << server.log().toStdString();
  EXPECT_FALSE(fs::exists(endpointPath()));
  EXPECT_FALSE(fs::exists(lockPath(profile)));
  EXPECT_TRUE(fs::exists(mainDatabasePath(profile)));
  EXPECT_FALSE(fs::exists(fs::path(mainDatabasePath(profile)) += "-wal"));
  testsupport::expectMainDatabaseOpens(profile);
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerQuitSignal,
                         testing::Values(QuitCase{"SIGTERM", SIGTERM}, QuitCase{"SIGINT", SIGINT}),
                         [](const auto &info) { return std::string(info.param.name); });

// A server that was killed leaves its lock and socket file behind; the next one takes both over.
TEST(ServerInstanceLock, AKilledServersLockIsTakenOver) {
  TempProfile profile;
  {
    ServerProcess killed(profile, {});
    ASSERT_TRUE(killed.waitForLog(kServerStarted)) << killed.log().toStdString();
    EXPECT_NE(killed.signalAndWait(SIGKILL), 0);
  }
  ASSERT_TRUE(fs::exists(lockPath(profile)));
  ASSERT_TRUE(fs::exists(endpointPath()));

  ServerProcess next(profile, {});
  ASSERT_TRUE(next.waitForLog(kServerStarted, 2)) << next.log().toStdString();
  EXPECT_FALSE(next.log().contains(kAlreadyRuns)) << next.log().toStdString();
  expectPingAnswered(next);
}

// What another local user can leave where the endpoint's folder goes, in a shared temporary
// folder, before the server starts. Both hold a listener that answers every connection.
enum class Hostile { OthersFolder, LinkToOthersFolder };

struct HostileCase {
  const char *name;
  Hostile hostile;
  bool runtimeDir; // XDG_RUNTIME_DIR names a private folder of the user
};

class HostileEndpointFolder : public testing::TestWithParam<HostileCase> {
protected:
  void SetUp() override {
    if (::geteuid() != 0)
      GTEST_SKIP() << "a folder of another user needs root to make";
    if (GetParam().runtimeDir) {
      runtime = fs::path(profile.root().toStdString()) / "runtime";
      fs::create_directory(runtime);
      fs::permissions(runtime, fs::perms::owner_all, fs::perm_options::replace);
    }
    // Made while the endpoint still lies in the temporary folder: that is the one at stake.
    const fs::path folder = endpointPath().parent_path();
    ASSERT_EQ(folder.parent_path(), fs::path(profile.tmp().toStdString()));
    squatted = fs::path(profile.root().toStdString()) / "others";
    fs::create_directory(squatted);
    ASSERT_EQ(::chown(squatted.c_str(), 65534, 65534), 0);
    fs::permissions(squatted, fs::perms::all, fs::perm_options::replace);
    if (GetParam().hostile == Hostile::OthersFolder)
      fs::rename(squatted, folder);
    else
      fs::create_directory_symlink(squatted, folder);
    squatted = folder;
    // Connections wait in the listen queue: no event loop is needed for them to succeed.
    ASSERT_TRUE(squatter.listen(QString::fromStdString((folder / endpointPath().filename()).string())));
    if (GetParam().runtimeDir)
      qputenv("XDG_RUNTIME_DIR", runtime.c_str());
  }

  TempProfile profile;
  fs::path runtime;
  fs::path squatted;
  QLocalServer squatter;
};

TEST_P(HostileEndpointFolder, NeitherSilencesTheServerNorLetsASecondOneStart) {
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kServerStarted)) << server.log().toStdString();
  EXPECT_FALSE(squatter.waitForNewConnection(0)) << "the other user's listener was asked";

  if (GetParam().runtimeDir) {
    // The runtime folder holds the endpoint; the temporary folder is not looked at.
    EXPECT_EQ(endpointPath().parent_path().parent_path(), runtime);
    EXPECT_FALSE(server.log().contains(kNoEndpoint)) << server.log().toStdString();
    expectPingAnswered(server);
  } else {
    // No endpoint, and the log says so and why.
    EXPECT_TRUE(server.log().contains("error - " + kNoEndpoint)) << server.log().toStdString();
    const QByteArray why = GetParam().hostile == Hostile::OthersFolder ? "belongs to another user" : "is not a folder";
    EXPECT_TRUE(server.log().contains(why)) << server.log().toStdString();
    EXPECT_FALSE(cli::IpcClient::connect());
  }
  expectSecondServerRefused(profile, server);

  // What the other user made is left as it was.
  struct stat info {};
  ASSERT_EQ(::stat(squatted.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 65534u);
  EXPECT_EQ(info.st_mode & 07777, 0777u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HostileEndpointFolder,
    testing::Values(HostileCase{"OthersFolder", Hostile::OthersFolder, false},
                    HostileCase{"LinkToOthersFolder", Hostile::LinkToOthersFolder, false},
                    HostileCase{"OthersFolderWithRuntimeDir", Hostile::OthersFolder, true},
                    HostileCase{"LinkToOthersFolderWithRuntimeDir", Hostile::LinkToOthersFolder, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
