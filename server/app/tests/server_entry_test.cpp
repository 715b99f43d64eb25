// The server's entry, run as the built program.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::runProgram;
using testsupport::TempProfile;

namespace {

struct BadOptions {
  const char *name;
  QStringList arguments;
  const char *errorCode;
};

class ServerEntryRejects : public testing::TestWithParam<BadOptions> {};

TEST_P(ServerEntryRejects, PrintsTheErrorAndExitsWithoutStarting) {
  TempProfile profile;
  const auto run = runProgram(QStringLiteral("orvanta-server"), GetParam().arguments, profile.environment());
  ASSERT_TRUE(run.started);
  ASSERT_FALSE(run.timedOut);
  EXPECT_FALSE(run.crashed);
  EXPECT_EQ(run.exitCode, 1);
  const QByteArray expected = QByteArray("Failed to parse launch options: ") + GetParam().errorCode;
  EXPECT_TRUE(run.standardError.startsWith(expected)) << run.standardError.toStdString();
  EXPECT_TRUE(run.standardError.endsWith('\n'));
  EXPECT_EQ(run.standardError.count('\n'), 1);
  EXPECT_TRUE(run.standardOutput.isEmpty());
  // Nothing was started: no log file, no endpoint, no directories filled.
  EXPECT_EQ(profile.files(), QStringList());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ServerEntryRejects,
    testing::Values(BadOptions{"NumberForFlag", {R"({"open":1})"}, "expected_true_or_false"},
                    BadOptions{"Array", {"[]"}, "expected_brace"}, BadOptions{"Empty", {""}, "no_read_input"},
                    // only the first argument counts, whatever follows
                    BadOptions{"SecondIgnored", {R"({"open":1})", "{}"}, "expected_true_or_false"}),
    [](const auto &info) { return std::string(info.param.name); });

// Valid options start the server: it stays up running its event loop until it is stopped.
struct GoodOptions {
  const char *name;
  QStringList arguments;
};

class ServerEntryStarts : public testing::TestWithParam<GoodOptions> {};

TEST_P(ServerEntryStarts, RunsTheEventLoop) {
  TempProfile profile;
  testsupport::ServerProcess server(profile, GetParam().arguments);
  EXPECT_TRUE(server.waitForLog("Orvanta server successfully started.")) << server.log().toStdString();
  EXPECT_TRUE(server.running());
}

INSTANTIATE_TEST_SUITE_P(Cases, ServerEntryStarts,
                         testing::Values(GoodOptions{"NoArgument", {}}, GoodOptions{"EmptyObject", {"{}"}},
                                         GoodOptions{"UnknownKey", {R"({"noExtensionRuntime":true,"extra":[1,2]})"}},
                                         GoodOptions{"SecondIgnored", {"{}", "not json at all"}}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
