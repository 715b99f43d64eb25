// The built server records what another program copies on a real X display: the history's rows
// in "clipboard.db" and the payload file beside it, plain and encrypted. The display is an Xvfb of
// the test's own; orvanta-test-set-clipboard plays the copying program.
#include "server/core/database.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xvfb_server.h"

#include <QProcess>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

namespace fs = std::filesystem;

using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace {

const QStringList kOptions = {R"({"noExtensionRuntime":true})"};

class ClipboardCapture : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString(); }

  std::unique_ptr<ServerProcess> startServer(const QStringList &options) {
    return std::make_unique<ServerProcess>(profile, options, xvfb.environment(testsupport::keyringEnvironment(profile)));
  }

  // Copies `text` in another program and lets it serve the clipboard until the test ends.
  void copy(const QString &text) {
    auto helper = std::make_unique<QProcess>();
    helper->setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
    helper->start(testsupport::programPath(QStringLiteral("orvanta-test-set-clipboard")), {text, "60"});
    ASSERT_TRUE(helper->waitForReadyRead(10000)) << helper->readAllStandardError().toStdString();
    helpers.push_back(std::move(helper));
  }

  // The first row of `sql` with its columns joined by "|"; the error text when there is none.
  std::string row(const std::string &sql) {
    auto opened = db::open(clipboardDb);
    if (!opened)
      return opened.error();
    const db::Statement statement = db::prepare(opened->get(), sql);
    if (!statement)
      return db::errorMessage(opened->get());
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
      return "<no row>";
    std::string result;
    for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
      const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), i));
      result += (i ? "|" : "") + std::string(text ? text : "NULL");
    }
    return result;
  }

  std::vector<fs::path> payloads() const {
    std::vector<fs::path> files;
    std::error_code error;
    for (const auto &entry : fs::directory_iterator(dataDir / "clipboard-data", error))
      files.push_back(entry.path());
    return files;
  }

  void TearDown() override {
    for (auto &helper : helpers) {
      helper->kill();
      helper->waitForFinished();
    }
  }

  testsupport::XvfbServer xvfb;
  TempProfile profile;
  fs::path dataDir = fs::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  fs::path clipboardDb = dataDir / "clipboard.db";
  std::vector<std::unique_ptr<QProcess>> helpers;
};

TEST_F(ClipboardCapture, RecordsACopyInTheClearOnceAndMovesARepeatUp) {
  const QString settings = profile.root() + "/settings.json";
  testsupport::writeFile(settings.toStdString(), R"({"encrypt_sensitive_data":false})");
  auto started = startServer({QStringLiteral(R"({"noExtensionRuntime":true,"config":"%1"})").arg(settings)});
  ServerProcess &server = *started;
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
  ASSERT_TRUE(server.waitForLog("Clipboard server windows started successfully.")) << server.log().toStdString();

  copy(QStringLiteral("hello world"));
  const char *query = "select preferred_mime_type,kind,hash_md5,offer_count from selection";
  ASSERT_TRUE(testsupport::waitUntil([&] { return row(query) != "<no row>" && !payloads().empty(); },
                                     std::chrono::seconds(20)))
      << row(query) << "\n" << server.log().toStdString();
  EXPECT_EQ(row(query), "text/plain;charset=utf-8|1|5eb63bbbe01eeed093cb22bb8f5acdc3|1");
  ASSERT_EQ(payloads().size(), 1u);
  EXPECT_EQ(fs::file_size(payloads().front()), 11u);

  copy(QStringLiteral("hello world"));
  ASSERT_TRUE(server.waitForLog("A similar clipboard selection is already indexed")) << server.log().toStdString();
  EXPECT_EQ(row("select count(*) from selection"), "1");
  EXPECT_EQ(payloads().size(), 1u);
}

TEST_F(ClipboardCapture, EncryptsTheDatabaseAndThePayloadByDefault) {
  auto started = startServer(kOptions);
  ServerProcess &server = *started;
  ASSERT_TRUE(server.waitForLog("Clipboard server windows started successfully.")) << server.log().toStdString();
  copy(QStringLiteral("hello world"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !payloads().empty(); }, std::chrono::seconds(20)))
      << server.log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([&] { return fs::file_size(payloads().front()) == 39u; }));
  EXPECT_EQ(row("select count(*) from selection"), "file is not a database");
}

// A busy program that copies hundreds of times and answers each question about the clipboard
// late, while the launcher, shown once, is hidden: the server asks it a few times in all, not once
// per copy, and still records the last copy.
TEST_F(ClipboardCapture, AFloodOfCopiesFromASlowProgramIsReadAFewTimesAndTheLastOneKept) {
  const QString settings = profile.root() + "/settings.json";
  testsupport::writeFile(settings.toStdString(), R"({"encrypt_sensitive_data":false})");
  auto started = startServer({QStringLiteral(R"({"noExtensionRuntime":true,"config":"%1"})").arg(settings)});
  ServerProcess &server = *started;
  ASSERT_TRUE(server.waitForLog("Clipboard server windows started successfully.")) << server.log().toStdString();
  // Shown once and hidden again, as after a first use: the window's text inputs are made.
  for (int i = 0; i < 2; ++i) {
    const testsupport::ProgramRun toggle = testsupport::runProgram(
        QStringLiteral("orvanta"), {QStringLiteral("toggle")}, xvfb.environment(testsupport::keyringEnvironment(profile)));
    ASSERT_EQ(toggle.exitCode, 0) << toggle.standardError.toStdString();
    testsupport::settle(std::chrono::milliseconds(500));
  }

  constexpr int kCopies = 300;
  QProcess owner;
  owner.setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
  owner.start(testsupport::programPath(QStringLiteral("orvanta-test-slow-clipboard")),
              {QString::number(kCopies), QStringLiteral("1"), QStringLiteral("20")});
  ASSERT_TRUE(owner.waitForStarted(10000));
  // A generous guard: the copies take a second or two.
  ASSERT_TRUE(testsupport::waitUntil([&] { return owner.canReadLine(); }, std::chrono::seconds(60)))
      << owner.readAllStandardError().toStdString();
  EXPECT_EQ(owner.readLine().trimmed(), "copied");

  const std::string last = "copy " + std::to_string(kCopies);
  const std::string query = "select text_preview from data_offer join selection on selection.id = selection_id "
                            "where mime_type = preferred_mime_type order by selection.updated_at desc, "
                            "selection.rowid desc";
  EXPECT_TRUE(testsupport::waitUntil([&] { return row(query) == last; }, std::chrono::seconds(60)))
      << row(query) << "\n" << server.log().toStdString();

  owner.closeWriteChannel();
  ASSERT_TRUE(owner.waitForFinished(10000));
  const QByteArray answer = owner.readAllStandardOutput().trimmed();
  ASSERT_TRUE(answer.startsWith("requests ")) << answer.toStdString();
  const int requests = answer.mid(9).toInt();
  std::cout << "questions asked for " << kCopies << " copies: " << requests << "\n";
  EXPECT_LT(requests, kCopies / 4);
  EXPECT_TRUE(server.running());
}

} // namespace
