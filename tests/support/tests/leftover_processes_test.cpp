// The end of what the tests leave running, on a daemon that detaches as a session bus does.
#include "tests/support/leftover_processes.h"
#include "tests/support/program_runner.h"
#include "tests/support/wait_until.h"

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

// A daemon whose shell ended stays below the test program, is found with its command line, and
// is ended and reaped; one that ends by itself within the grace is none of it.
TEST(LeftoverProcesses, ADetachedDaemonIsFoundAndEndedWhatEndsByItselfIsLeft) {
  const auto start = [](const char *command) {
    const testsupport::ProgramRun started =
        testsupport::runCommand(QStringLiteral("sh"), {QStringLiteral("-c"), QString::fromUtf8(command)},
                                QProcessEnvironment::systemEnvironment());
    EXPECT_EQ(started.exitCode, 0);
    return pid_t(started.standardOutput.trimmed().toInt());
  };
  const pid_t daemon = start("sleep 300 >/dev/null 2>&1 & echo $!");
  ASSERT_GT(daemon, 0);
  // Until the forked shell has run sleep, the process still shows the shell's command line.
  std::vector<testsupport::Descendant> below;
  auto found = below.end();
  EXPECT_TRUE(testsupport::waitUntil([&] {
    below = testsupport::descendants();
    found = std::ranges::find(below, daemon, &testsupport::Descendant::pid);
    return found != below.end() && found->commandLine == "sleep 300";
  }));
  ASSERT_NE(found, below.end()) << "the orphan stays below the test program";
  EXPECT_EQ(found->parent, ::getpid());
  EXPECT_EQ(found->commandLine, "sleep 300");

  const std::vector<testsupport::Descendant> ended = testsupport::endLeftoverProcesses(std::chrono::milliseconds(200));
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_EQ(ended.front().pid, daemon);
  EXPECT_FALSE(runs(daemon)) << "it was ended and reaped";
  EXPECT_NE(::kill(daemon, 0), 0);

  const pid_t helper = start("sleep 0.3 >/dev/null 2>&1 & echo $!");
  ASSERT_GT(helper, 0);
  EXPECT_TRUE(testsupport::endLeftoverProcesses(std::chrono::seconds(30)).empty());
  EXPECT_NE(::kill(helper, 0), 0) << "its end was reaped";
}

} // namespace
