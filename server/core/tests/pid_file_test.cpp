// The pid file: reading ids back, writing them, and ending only the process the caller expects,
// against real child processes.
#include "server/core/pid_file.h"

#include "server/core/directories.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace fs = std::filesystem;
using core::PidFile;

namespace {

class PidFileTest : public testing::Test {
protected:
  void storeText(const std::string &text) { testsupport::writeFile(file.path(), text); }

  // A child that runs until it is ended.
  void startSleeper(QProcess &child) {
    child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    ASSERT_TRUE(child.waitForStarted());
  }

  testsupport::TempProfile profile;
  PidFile file{"extension-manager"};
};

TEST_F(PidFileTest, LivesInTheRuntimeFolder) {
  EXPECT_EQ(file.path(), core::runtimeDir() / "extension-manager.pid");
}

TEST_F(PidFileTest, ReadsTheFirstLinesNumberWhenPositive) {
  const struct {
    const char *text;
    std::optional<std::int32_t> pid;
  } cases[] = {
      {"  42\n", 42},  {"42", 42},   {"42abc", 42},      {"7\n8", 7},          {"0", std::nullopt},
      {"-7", std::nullopt}, {"abc", std::nullopt}, {"", std::nullopt}, {"\n42", std::nullopt},
      {"99999999999", std::nullopt},
  };
  for (const auto &c : cases) {
    storeText(c.text);
    EXPECT_EQ(file.readPid(), c.pid) << '"' << c.text << '"';
  }
  fs::remove(file.path());
  EXPECT_EQ(file.readPid(), std::nullopt);
}

TEST_F(PidFileTest, WritesTheIdAloneAndTellsWhetherTheFileExists) {
  ASSERT_EQ(file.exists(), false);
  fs::create_directories(file.path().parent_path());
  file.write(1234);
  EXPECT_EQ(testsupport::readFile(file.path()), "1234");
  EXPECT_EQ(file.exists(), true);
  file.write(-5);
  EXPECT_EQ(testsupport::readFile(file.path()), "-5");
  EXPECT_EQ(file.readPid(), std::nullopt);
}

TEST_F(PidFileTest, AStatusThatCannotBeReadIsAnError) {
  fs::create_directories(core::runtimeDir());
  const PidFile tooLong(std::string(300, 'x')); // longer than a file name may be
  const auto exists = tooLong.exists();
  ASSERT_FALSE(exists.has_value());
  EXPECT_TRUE(exists.error().contains(QString::fromStdString(tooLong.path().string()))) << exists.error().toStdString();
}

TEST_F(PidFileTest, EndsTheChildOnlyWhenItRunsTheExpectedProgram) {
  QProcess child;
  startSleeper(child);
  storeText(std::to_string(child.processId()));
  const fs::path sleep = QStandardPaths::findExecutable(QStringLiteral("sleep")).toStdString();
  ASSERT_FALSE(sleep.empty());

  // Another program's id is not ours to end (a reboot may have handed the id to anyone).
  EXPECT_FALSE(file.kill(core::currentExecutablePath()));
  EXPECT_FALSE(child.waitForFinished(0));
  EXPECT_EQ(child.state(), QProcess::Running);

  EXPECT_TRUE(file.kill(sleep));
  ASSERT_TRUE(child.waitForFinished(30000));
  EXPECT_EQ(child.exitStatus(), QProcess::CrashExit);
  EXPECT_TRUE(fs::exists(file.path())) << "the file stays";

  // Nothing runs under the id any more, and an id no process can have.
  EXPECT_FALSE(file.kill(sleep));
  storeText("2147483647");
  EXPECT_FALSE(file.kill(sleep));
  fs::remove(file.path());
  EXPECT_FALSE(file.kill(sleep));
}

} // namespace
