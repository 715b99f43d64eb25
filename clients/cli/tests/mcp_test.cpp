// `orvanta mcp` with helpers of our own beside a copy of orvanta: the bridge gets the console's
// standard handles, its exit code decides the status, and it does not outlive orvanta.
#include "clients/cli/tests/cli_runner.h"
#include "tests/support/wait_until.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// Runs a copy of orvanta from a folder of the test's own, so that the orvanta-mcp it finds beside
// itself is a shell script the test wrote, or is absent. SetUp makes the folder and the copy,
// helper puts the script there and has to come before the start, and run feeds stdin and collects
// the result. The last test starts the process itself, because it has to kill it midway.
class McpTest : public ::testing::Test {
protected:
  void SetUp() override {
    folder = QDir(profile.root()).filePath(QStringLiteral("bin"));
    ASSERT_TRUE(QDir().mkpath(folder));
    orvanta = QDir(folder).filePath(QStringLiteral("orvanta"));
    ASSERT_TRUE(QFile::copy(testsupport::programPath(QStringLiteral("orvanta")), orvanta));
  }

  void helper(const QByteArray &script) {
    const QString path = QDir(folder).filePath(QStringLiteral("orvanta-mcp"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("#!/bin/sh\n" + script);
    // Closed before it is run: Linux refuses to execute a file that is still open for writing.
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }

  clitest::CliRun run(const QByteArray &input) {
    QProcess process;
    process.setProcessEnvironment(profile.environment());
    process.start(orvanta, {QStringLiteral("mcp")});
    clitest::CliRun result;
    if (!process.waitForStarted())
      return result;
    process.write(input);
    // Ends the child's input; a helper such as cat would otherwise wait for more until the
    // timeout.
    process.closeWriteChannel();
    process.waitForFinished(20000);
    result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput().toStdString();
    result.err = process.readAllStandardError().toStdString();
    return result;
  }

  testsupport::TempProfile profile;
  QString folder;
  QString orvanta;
};

TEST_F(McpTest, NoHelperStartsNothing) {
  const auto result = run({});
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "Could not find the orvanta-mcp helper\n");
}

TEST_F(McpTest, BridgeUsesTheStandardHandlesAndItsCodeDecides) {
  // cat shows that stdin and stdout reach the bridge, and the echo does the same for stderr.
  helper("cat\necho bridge-says >&2\n");
  const auto ok = run("{\"jsonrpc\":\"2.0\"}\n");
  EXPECT_EQ(ok.exitCode, 0);
  EXPECT_EQ(ok.out, "{\"jsonrpc\":\"2.0\"}\n");
  EXPECT_EQ(ok.err, "bridge-says\n");

  helper("echo 'Failed to connect to Orvanta, is it running? x' >&2\nexit 3\n");
  const auto failed = run({});
  EXPECT_EQ(failed.exitCode, 1); // the bridge's own code is not passed on
  EXPECT_EQ(failed.err, "Failed to connect to Orvanta, is it running? x\n");
}

TEST_F(McpTest, KillingOrvantaEndsTheBridge) {
  const QString pidFile = QDir(folder).filePath(QStringLiteral("bridge.pid"));
  // exec puts sleep in the shell's place under the same process id, so the id written to the file
  // is that of the process that has to end.
  helper("echo $$ > '" + pidFile.toUtf8() + "'\nexec sleep 60\n");
  QProcess process;
  process.setProcessEnvironment(profile.environment());
  process.start(orvanta, {QStringLiteral("mcp")});
  ASSERT_TRUE(process.waitForStarted());
  QByteArray pid;
  testsupport::waitUntil(
      [&] {
        QFile file(pidFile);
        if (file.open(QIODevice::ReadOnly))
          pid = file.readAll().trimmed();
        // The shell creates the file before echo fills it, so the wait is for content, not for
        // existence.
        return !pid.isEmpty();
      },
      std::chrono::seconds(30));
  ASSERT_FALSE(pid.isEmpty());
  // kill sends SIGKILL, which orvanta cannot handle, so the bridge has to end without any clean-up
  // by orvanta.
  process.kill();
  process.waitForFinished();
  // Gone, or a zombie waiting for whoever adopted it.
  const bool ended = testsupport::waitUntil(
      [&] {
        QFile stat(QStringLiteral("/proc/%1/stat").arg(QString::fromUtf8(pid)));
        // In /proc the state follows the name in parentheses, as in "123 (sleep) Z 1".
        return !stat.open(QIODevice::ReadOnly) || stat.readAll().contains(") Z ");
      },
      std::chrono::seconds(30));
  EXPECT_TRUE(ended);
  // Keeps a failed run from leaving the sleeping helper behind.
  if (!ended)
    ::kill(pid.toInt(), SIGKILL);
}

} // namespace
