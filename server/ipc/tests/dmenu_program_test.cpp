// `orvanta dmenu` against the built orvanta-server in a temporary profile: the lines go in on
// standard input, and a picker left without a pick ends the client with nothing printed.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <memory>

namespace {

std::unique_ptr<QProcess> startPicker(const testsupport::TempProfile &profile, const QByteArray &lines) {
  auto picker = std::make_unique<QProcess>();
  picker->setProcessEnvironment(profile.environment());
  picker->start(testsupport::programPath(QStringLiteral("orvanta")), {QStringLiteral("dmenu")});
  EXPECT_TRUE(picker->waitForStarted());
  picker->write(lines);
  // Nothing else turns this process's event loop: write and close here.
  EXPECT_TRUE(picker->waitForBytesWritten());
  picker->closeWriteChannel();
  return picker;
}

// The first picker stands under the second one (or, once the server has a root view, is popped
// by it); either way it gets no pick. The second is popped by another client's link.
TEST(DMenuProgramTest, PopWithoutPickPrintsNothing) {
  testsupport::TempProfile profile;
  auto server = std::make_unique<testsupport::ServerProcess>(profile, QStringList{});
  ASSERT_TRUE(server->waitForLog("Orvanta server successfully started.")) << server->log().toStdString();

  const auto first = startPicker(profile, "one\ntwo\n");
  ASSERT_TRUE(server->waitForLog("dmenu: picker shown", 1))
      << server->log().toStdString() << first->readAllStandardError().toStdString();
  const auto second = startPicker(profile, "red\ngreen\nblue\n");
  ASSERT_TRUE(server->waitForLog("dmenu: picker shown", 2)) << server->log().toStdString();

  const testsupport::ProgramRun pop = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("link"), QStringLiteral("orvanta://pop_current")}, profile.environment());
  EXPECT_EQ(pop.exitCode, 0) << pop.standardError.toStdString();

  ASSERT_TRUE(second->waitForFinished(20000)) << server->log().toStdString();
  EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(second->exitCode(), 1);
  EXPECT_EQ(second->readAllStandardOutput().toStdString(), "");
  EXPECT_EQ(second->readAllStandardError().toStdString(), "");

  server->stop();
  ASSERT_TRUE(first->waitForFinished(20000));
  EXPECT_EQ(first->exitCode(), 1);
  EXPECT_EQ(first->readAllStandardOutput().toStdString(), "");
}

} // namespace
