// The built orvanta-server in a temporary profile with the database encryption off: the table of
// token sets as the sqlite shell (SQLCipher's, which reads plain files) sees it, and an "oauth" link
// with a state nothing waits for. The URL-scheme handler does not forward links yet, so the link is
// sent by the command-line client under the handler's name, which the server takes for the handler.
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(OAuthServerTest, TheTableAndAnUnknownStateFromTheUrlHandler) {
  testsupport::TempProfile profile;
  const QString settings = profile.root() + "/settings.json";
  testsupport::writeFile(settings.toStdString(), R"({"encrypt_sensitive_data":false})");
  testsupport::ServerProcess server(profile, {QStringLiteral(R"({"config":"%1"})").arg(settings)});
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();

  const fs::path database = fs::path(profile.localAppData().toStdString()) / "orvanta" / "data" / "orvanta.db";
  QProcess shell;
  shell.start(QStandardPaths::findExecutable(QStringLiteral("sqlcipher")),
              {QStringLiteral("-batch"), QString::fromStdString(database.string()),
               QStringLiteral("pragma table_info(oauth_token_set);")});
  ASSERT_TRUE(shell.waitForFinished());
  EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();
  EXPECT_EQ(shell.readAllStandardOutput().toStdString(), "0|extension_id|TEXT|1||1\n"
                                                         "1|provider_id|TEXT|1|''|2\n"
                                                         "2|access_token|TEXT|1||0\n"
                                                         "3|refresh_token|TEXT|0||0\n"
                                                         "4|id_token|TEXT|0||0\n"
                                                         "5|scope|TEXT|0||0\n"
                                                         "6|expires_in|INT|0||0\n"
                                                         "7|updated_at|INT|1||0\n");

  const QString handler = profile.tmp() + "/orvanta-url-handler";
  ASSERT_TRUE(QFile::copy(testsupport::programPath(QStringLiteral("orvanta")), handler));
  QFile(handler).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  const testsupport::ProgramRun link = testsupport::runCommand(
      handler, {QStringLiteral("deeplink"), QStringLiteral("orvanta://oauth?code=secret-7f1c&state=nope")},
      profile.environment());
  EXPECT_EQ(link.exitCode, 0) << link.standardError.toStdString();
  EXPECT_TRUE(server.waitForLog("No oauth request for state nope")) << server.log().toStdString();
  EXPECT_FALSE(server.log().contains("secret-7f1c")) << "the code is never logged";
}

} // namespace
