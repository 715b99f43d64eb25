// The watch over what a test leaves running, on a daemon that detaches as a session bus does.
#include "tests/support/leftover_processes.h"
#include "tests/support/program_runner.h"
#include "tests/support/wait_until.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

namespace {

bool runs(pid_t pid) {
  const std::vector<testsupport::Descendant> below = testsupport::descendants();
  const auto found = std::ranges::find(below, pid, &testsupport::Descendant::pid);
  return found != below.end() && !found->zombie;
}

TEST(LeftoverProcesses, ADetachedDaemonIsFoundAndEndedAfterTheTest) {
  const testing::TestInfo &info = *testing::UnitTest::GetInstance()->current_test_info();
  testsupport::LeftoverProcesses watch(std::chrono::milliseconds(200));
  watch.OnTestStart(info);
  // The shell ends at once; the daemon it started stays.
  const testsupport::ProgramRun started = testsupport::runCommand(
      QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 300 >/dev/null 2>&1 & echo $!")},
      QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(started.exitCode, 0);
  const pid_t daemon = pid_t(started.standardOutput.trimmed().toInt());
  ASSERT_GT(daemon, 0);

  const std::vector<testsupport::Descendant> below = testsupport::descendants();
  const auto found = std::ranges::find(below, daemon, &testsupport::Descendant::pid);
  ASSERT_NE(found, below.end()) << "the orphan stays below the test program";
  EXPECT_EQ(found->parent, ::getpid());
  EXPECT_EQ(found->commandLine, "sleep 300");

  watch.OnTestEnd(info);
  EXPECT_TRUE(watch.anyLeft());
  EXPECT_FALSE(runs(daemon)) << "it was ended and reaped";
  EXPECT_NE(::kill(daemon, 0), 0);
}

TEST(LeftoverProcesses, WhatEndsByItselfWithinTheGraceIsNoLeftover) {
  const testing::TestInfo &info = *testing::UnitTest::GetInstance()->current_test_info();
  testsupport::LeftoverProcesses watch(std::chrono::seconds(10));
  watch.OnTestStart(info);
  const testsupport::ProgramRun started = testsupport::runCommand(
      QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 0.3 >/dev/null 2>&1 & echo $!")},
      QProcessEnvironment::systemEnvironment());
  ASSERT_EQ(started.exitCode, 0);
  const pid_t helper = pid_t(started.standardOutput.trimmed().toInt());
  watch.OnTestEnd(info);
  EXPECT_FALSE(watch.anyLeft());
  EXPECT_NE(::kill(helper, 0), 0) << "its end was reaped";
}

// A daemon that all of a program's tests share (the first that needs it starts it) is no leftover
// of that test, nor is what it starts; the watch still ends what a later test leaves.
TEST(LeftoverProcesses, WhatIsKeptForTheProgramOutlivesTheTestThatStartedIt) {
  const testing::TestInfo &info = *testing::UnitTest::GetInstance()->current_test_info();
  testsupport::LeftoverProcesses watch(std::chrono::milliseconds(200));
  watch.OnTestStart(info);
  QProcess shared;
  shared.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 300 & wait")});
  ASSERT_TRUE(shared.waitForStarted());
  testsupport::keepForTheProgram(pid_t(shared.processId()));
  ASSERT_TRUE(testsupport::waitUntil([&] {
    const std::vector<testsupport::Descendant> below = testsupport::descendants();
    return std::ranges::any_of(below, [&](const auto &process) { return process.parent == shared.processId(); });
  }));
  watch.OnTestEnd(info);
  EXPECT_FALSE(watch.anyLeft());
  EXPECT_TRUE(runs(pid_t(shared.processId())));

  watch.OnTestStart(info);
  const testsupport::ProgramRun started = testsupport::runCommand(
      QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("sleep 300 >/dev/null 2>&1 & echo $!")},
      QProcessEnvironment::systemEnvironment());
  const pid_t left = pid_t(started.standardOutput.trimmed().toInt());
  watch.OnTestEnd(info);
  EXPECT_TRUE(watch.anyLeft());
  EXPECT_FALSE(runs(left));
  EXPECT_TRUE(runs(pid_t(shared.processId())));

  for (const testsupport::Descendant &process : testsupport::descendants())
    if (process.parent == shared.processId())
      ::kill(process.pid, SIGKILL);
  shared.kill();
  shared.waitForFinished();
}

} // namespace
