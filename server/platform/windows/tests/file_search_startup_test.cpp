// orvanta-server answers "orvanta fs query" through Everything when it runs: the built programs
// in a private profile, with a stand-in Everything on the pipe's real socket.
#include "tests/support/fake_everything_server.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace testing_everything;
using testsupport::ServerProcess;
using testsupport::TempProfile;

const QByteArray kStarted = R"(Orvanta server successfully started. Call "orvanta toggle" to toggle the window)";

TEST(FileSearchStartup, QueriesReachEverything) {
  TempProfile profile;
  FakeEverythingServer everything("Everything IPC");
  ASSERT_TRUE(everything.listening());
  everything.setAnswer(0, FakeEverythingServer::availability(1));
  everything.setAnswer(7, Answer{{Chunk{200, searchReply({{"/data/report.pdf", false}, {"/data/reports", true}})}}});
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();

  const auto run = testsupport::runProgram(QStringLiteral("orvanta"), {"fs", "query", "report"},
                                           profile.environment());
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_EQ(run.standardOutput, "/data/report.pdf\n/data/reports\n");
  bool searched = false;
  for (const Request &request : everything.requests())
    searched = searched || request.command == 7;
  EXPECT_TRUE(searched);
  server.stop();
}

TEST(FileSearchStartup, ASilentEverythingStillLetsTheQueryEnd) {
  TempProfile profile;
  FakeEverythingServer everything("Everything IPC");
  everything.setAnswer(0, Answer{{}, true});
  everything.setAnswer(7, Answer{{}, true});
  ServerProcess server(profile, {});
  ASSERT_TRUE(server.waitForLog(kStarted)) << server.log().toStdString();

  // An availability wait and a search wait at most, then an empty answer.
  const auto start = std::chrono::steady_clock::now();
  const auto run = testsupport::runProgram(QStringLiteral("orvanta"), {"fs", "query", "report"},
                                           profile.environment(), std::chrono::seconds(25));
  EXPECT_FALSE(run.timedOut);
  EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
  EXPECT_EQ(run.standardOutput, "");
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
  EXPECT_TRUE(server.running()) << "the server survives";
  server.stop();
}

} // namespace
