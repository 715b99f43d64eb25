// The built orvanta-server in a fresh profile over a simulated desktop file: a deep link launches
// the "open-default-config" command of the "core" extension, which leaves a read-only copy of the
// default configuration in the runtime folder and has the shell open it.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Returns the "file" of each recorded shell execution, in order. An unreadable file or one that
// does not parse as JSON gives an empty list and no failure, so the function can be polled while
// the server writes.
QStringList shellOpened(const QString &desktopFile) {
  QFile file(desktopFile);
  QStringList files;
  if (!file.open(QIODevice::ReadOnly))
    return files;
  for (const QJsonValue &execution : QJsonDocument::fromJson(file.readAll()).object().value("shellExecutions").toArray())
    files.append(execution.toObject().value("file").toString());
  return files;
}

TEST(CoreServerTest, DeepLinkOpensTheReadOnlyDefaultConfiguration) {
  testsupport::TempProfile profile;
  const QString desktopFile = profile.root() + "/desktop.json";
  // An empty object has no "shellExecutions", so the list starts out empty.
  testsupport::writeFile(desktopFile.toStdString(), "{}");
  QProcessEnvironment environment = testsupport::keyringEnvironment(profile);
  environment.insert(QStringLiteral("ORVANTA_SIMULATED_DESKTOP"), desktopFile);
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  testsupport::ServerProcess server(profile, {}, environment);
  // The deep link needs a running server to go to, hence the wait before it is sent.
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();

  const testsupport::ProgramRun link = testsupport::runProgram(
      QStringLiteral("orvanta"), {QStringLiteral("deeplink"), QStringLiteral("orvanta://launch/core/open-default-config")},
      environment);
  EXPECT_EQ(link.exitCode, 0) << link.standardError.toStdString();

  // The server's runtime folder lies below the profile's temporary folder.
  const QString copy = profile.tmp() + "/orvanta/default-config.jsonc";
  // The exit code covers only the link program, so the effect is awaited here. The command asks
  // for the open after it has written, closed and protected the copy; once the path is listed, the
  // copy can be checked.
  ASSERT_TRUE(testsupport::waitUntil([&] { return shellOpened(desktopFile).contains(copy); }))
      << shellOpened(desktopFile).join(' ').toStdString() << "\n"
      << server.log().toStdString();
  QFile defaults(QStringLiteral(ORVANTA_DEFAULT_CONFIG));
  ASSERT_TRUE(defaults.open(QIODevice::ReadOnly));
  EXPECT_EQ(testsupport::readFile(copy.toStdString()), defaults.readAll().toStdString());
  // Tests for equality, so a write bit or a group or other bit would fail too.
  EXPECT_EQ(fs::status(copy.toStdString()).permissions(), fs::perms::owner_read);
  server.stop();
}

} // namespace
