// The server's start-up, run as the built program in a private profile. Each server gets its own
// D-Bus session and keyring (kept in the profile), so the master key it stores can be checked
// afterwards.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"

#include "build_info.h"
#include "clients/ipc/ipc_client.h"

#include <QFile>

#include <gtest/gtest.h>

using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace {

const QByteArray kStarted = R"(Orvanta server successfully started. Call "orvanta toggle" to toggle the window)";
const QByteArray kNoRuntime =
    "--no-extension-runtime flag was passed, third-party Typescript extensions will not run.";

TEST(ServerStartup, StartsWithAnEncryptedMainDatabaseAndItsKeyStored) {
  TempProfile profile;
  {
    ServerProcess server(profile, {});
    ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
    EXPECT_TRUE(server.log().contains("info  - " + kStarted));
    EXPECT_FALSE(server.log().contains(kNoRuntime));
  }
  const QString dataDir = profile.localAppData() + "/orvanta/data";
  QFile database(dataDir + "/orvanta.db");
  ASSERT_TRUE(database.open(QIODevice::ReadOnly));
  EXPECT_FALSE(database.read(16).startsWith("SQLite format 3")) << "the main database is encrypted";
  EXPECT_TRUE(QFile::exists(profile.localAppData() + "/orvanta/config/settings.json"));

  // Opening it again with the key from the same keyring works only when the server stored the key.
  const auto reopen = testsupport::runCommand(
      testsupport::supportFilePath(QStringLiteral("with-keyring")),
      {testsupport::programPath(QStringLiteral("orvanta_open_databases")), QStringLiteral("encrypt"),
       QStringLiteral("--count")},
      testsupport::keyringEnvironment(profile));
  EXPECT_EQ(reopen.exitCode, 0) << reopen.standardError.toStdString();
  EXPECT_EQ(reopen.standardOutput, "0\n");
}

// A second server of the same user finds the first on its endpoint and leaves it alone.
TEST(ServerStartup, ASecondServerExitsAndTheFirstRunsOn) {
  TempProfile profile;
  ServerProcess first(profile, {});
  ASSERT_TRUE(first.waitForLog(kStarted)) << first.log().toStdString();

  const auto second = testsupport::runProgram(QStringLiteral("orvanta-server"), {}, profile.environment());
  EXPECT_FALSE(second.timedOut);
  EXPECT_FALSE(second.crashed);
  EXPECT_EQ(second.exitCode, 0);
  EXPECT_EQ(first.log().count("warn  - another orvanta instance is already running"), 1) << first.log().toStdString();
  EXPECT_EQ(first.log().count(kStarted), 1);
  EXPECT_TRUE(first.running());

  // The first still answers its clients.
  auto client = cli::IpcClient::connect();
  ASSERT_TRUE(client) << client.error();
  const auto pong = client->ping();
  ASSERT_TRUE(pong) << pong.error();
  EXPECT_EQ(pong->version, std::string("v") + build_info::version);
  EXPECT_EQ(pong->pid, first.pid());
}

TEST(ServerStartup, WarnsWhenTheExtensionRuntimeIsTurnedOff) {
  TempProfile profile;
  ServerProcess server(profile, {R"({"noExtensionRuntime":true})"});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  EXPECT_TRUE(server.log().contains("warn  - " + kNoRuntime)) << server.log().toStdString();
}

struct LanguageCase {
  const char *name;
  const char *settings;
  int warnings;
};

class ServerLanguage : public testing::TestWithParam<LanguageCase> {};

// Only a language chosen in the configuration is worth a warning when it has no catalogue.
TEST_P(ServerLanguage, WarnsOnceForAConfiguredLanguageWithoutCatalogue) {
  TempProfile profile;
  const QString config = profile.root() + "/settings.json";
  QFile file(config);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(GetParam().settings);
  file.close();
  const QString options = QStringLiteral(R"({"config":"%1"})").arg(config);
  ServerProcess server(profile, {options});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();
  EXPECT_EQ(server.log().count("No translation catalog for configured language"), GetParam().warnings)
      << server.log().toStdString();
  if (GetParam().warnings) {
    EXPECT_TRUE(server.log().contains("warn  - No translation catalog for configured language fr"));
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerLanguage,
                         testing::Values(LanguageCase{"Configured", R"({"language":"fr"})", 1},
                                         LanguageCase{"System", R"({"language":"system"})", 0},
                                         LanguageCase{"Absent", "{}", 0}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
