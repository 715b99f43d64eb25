// The built server records what another program copies on a real X display: the history's rows
// in "clipboard.db" and the payload file beside it, plain and encrypted. The display is an Xvfb of
// the test's own; orvanta-test-set-clipboard plays the copying program.
#include "clients/ipc/ipc_client.h"
#include "server/core/database.h"
#include "tests/support/bounded_call.h"
#include "tests/support/program_runner.h"
#include "tests/support/server_process.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"
#include "tests/support/xvfb_server.h"

#include <QElapsedTimer>
#include <QProcess>

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <iostream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;

using testsupport::ServerProcess;
using testsupport::TempProfile;

namespace {

const QStringList kOptions = {R"({"noExtensionRuntime":true})"};

// What the server says of its window; none when it does not answer.
std::optional<ipc::DescribeResponse> described() {
  auto client = cli::IpcClient::connect();
  if (!client)
    return std::nullopt;
  auto answer = client->describe();
  return answer ? std::optional(std::move(*answer)) : std::nullopt;
}

// How many questions a slow owner was asked in all, for the list of formats, and for it alone.
struct Questions {
  int all = 0;
  int formats = 0;
  int formatsAlone = 0;
};

// Closes the owner's input and reads what it says it was asked; none when it says nothing else.
std::optional<Questions> questionsOf(QProcess &owner) {
  owner.closeWriteChannel();
  if (!owner.waitForFinished(10000))
    return std::nullopt;
  const QList<QByteArray> words = owner.readAllStandardOutput().trimmed().split('\n').last().split(' ');
  if (words.size() != 6 || words[0] != "requests" || words[2] != "targets" || words[4] != "alone")
    return std::nullopt;
  return Questions{words[1].toInt(), words[3].toInt(), words[5].toInt()};
}

class ClipboardCapture : public testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(xvfb.started()) << xvfb.error().toStdString(); }

  std::unique_ptr<ServerProcess> startServer(const QStringList &options) {
    return std::make_unique<ServerProcess>(profile, options, xvfb.environment(testsupport::keyringEnvironment(profile)));
  }

  QProcessEnvironment clientEnvironment() const { return xvfb.environment(testsupport::keyringEnvironment(profile)); }

  // Starts the server with the clipboard history in the clear, and more launch options.
  std::unique_ptr<ServerProcess> startInTheClear(const QString &moreOptions = {}) {
    const QString settings = profile.root() + "/settings.json";
    testsupport::writeFile(settings.toStdString(), R"({"encrypt_sensitive_data":false})");
    return startServer({QStringLiteral(R"({"noExtensionRuntime":true,"config":"%1"%2})").arg(settings, moreOptions)});
  }

  void deeplink(const QString &link) {
    const testsupport::ProgramRun run =
        testsupport::runProgram(QStringLiteral("orvanta"), {QStringLiteral("deeplink"), link}, clientEnvironment());
    ASSERT_EQ(run.exitCode, 0) << link.toStdString() << ": " << run.standardError.toStdString();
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
  // The text of the newest copy in the history.
  static constexpr const char *kNewestText =
      "select text_preview from data_offer join selection on selection.id = selection_id "
      "where mime_type = preferred_mime_type order by selection.updated_at desc, selection.rowid desc";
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
  // The clipboard's windows may start before the endpoint listens.
  ASSERT_TRUE(server.waitForLog(testsupport::kServerStarted)) << server.log().toStdString();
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

  const std::optional<Questions> asked = questionsOf(owner);
  ASSERT_TRUE(asked);
  std::cout << "questions asked for " << kCopies << " copies: " << asked->all << "\n";
  EXPECT_LT(asked->all, kCopies / 4);
  EXPECT_TRUE(server.running());
}

// Pings the server's endpoint over and over on a thread of its own while a case runs, and says how
// long the longest took: what a person waits for when the window does not answer.
class PingWatch {
public:
  PingWatch()
      : m_thread([this] {
          while (!m_stop) {
            QElapsedTimer timer;
            timer.start();
            // Far above any answer of a server that answers at all.
            const bool answered = testsupport::callWithin(std::chrono::seconds(20), [] {
                                    auto client = cli::IpcClient::connect();
                                    return client && client->ping();
                                  }).value_or(false);
            const qint64 elapsed = timer.elapsed();
            m_longest = std::max(m_longest.load(), elapsed);
            ++(answered ? m_answered : m_failed);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
          }
        }) {}
  ~PingWatch() { stop(); }
  void stop() {
    m_stop = true;
    if (m_thread.joinable())
      m_thread.join();
  }
  int answered() const { return m_answered; }
  int failed() const { return m_failed; }
  qint64 longestMs() const { return m_longest; }

private:
  std::atomic<bool> m_stop = false;
  std::atomic<int> m_answered = 0;
  std::atomic<int> m_failed = 0;
  std::atomic<qint64> m_longest = 0;
  std::thread m_thread;
};

// Another program copies ten thousand times as fast as it can while the launcher shows the
// clipboard history: no text input asks it at each copy whether it holds text, not even the one in
// the filter's closed pop-up, so the history takes the next program's copy at once and every ping
// meanwhile is answered. Before, each copy held the GUI thread for the inputs' questions.
TEST_F(ClipboardCapture, AFloodOfCopiesAsksNoTextInputWhetherItCanPaste) {
  auto started = startInTheClear(QStringLiteral(R"(,"open":true)"));
  ServerProcess &server = *started;
  ASSERT_TRUE(server.waitForLog("Clipboard server windows started successfully.")) << server.log().toStdString();
  ASSERT_TRUE(testsupport::waitUntil([] { return described() && described()->open; }, std::chrono::seconds(30)))
      << server.log().toStdString();
  deeplink(QStringLiteral("orvanta://launch/clipboard/history"));
  ASSERT_TRUE(testsupport::waitUntil(
      [] { return described() && described()->navigationTitle == "Clipboard History"; }, std::chrono::seconds(30)))
      << server.log().toStdString();

  constexpr int kCopies = 10000;
  PingWatch pings;
  const auto startOwner = [&](QProcess &owner, int copies, const QString &text) {
    owner.setProcessEnvironment(xvfb.environment(QProcessEnvironment::systemEnvironment()));
    owner.start(testsupport::programPath(QStringLiteral("orvanta-test-slow-clipboard")),
                {QString::number(copies), QStringLiteral("0"), QStringLiteral("0"), text});
    return owner.waitForStarted(10000) &&
           testsupport::waitUntil([&] { return owner.canReadLine(); }, std::chrono::seconds(60)) &&
           owner.readLine().trimmed() == "copied";
  };
  QProcess flood;
  ASSERT_TRUE(startOwner(flood, kCopies, QStringLiteral("copy"))) << flood.readAllStandardError().toStdString();
  // The server takes the changes in order: once it records the next program's copy, it has been
  // through every change of the flood. That program is asked what the flood's later changes cost.
  QProcess next;
  ASSERT_TRUE(startOwner(next, 1, QStringLiteral("after the flood"))) << next.readAllStandardError().toStdString();
  EXPECT_TRUE(testsupport::waitUntil([&] { return row(kNewestText) == "after the flood 1"; }, std::chrono::seconds(120)))
      << row(kNewestText) << "\n" << server.log().toStdString();
  pings.stop();

  const std::optional<Questions> asked = questionsOf(flood);
  const std::optional<Questions> askedNext = questionsOf(next);
  ASSERT_TRUE(asked && askedNext);
  std::cout << "questions for " << kCopies << " copies: " << asked->all + askedNext->all << ", for the formats "
            << asked->formats + askedNext->formats << ", for them alone "
            << asked->formatsAlone + askedNext->formatsAlone << "; pings answered " << pings.answered()
            << ", the longest in " << pings.longestMs() << " ms\n";
  // The history asks for the formats and then the text of the last copy of each pass of the event
  // loop; only a text input asks for the formats alone.
  EXPECT_LT(asked->formatsAlone + askedNext->formatsAlone, kCopies / 100);
  EXPECT_EQ(pings.failed(), 0);
  EXPECT_GT(pings.answered(), 0);
  EXPECT_TRUE(server.running());
}

} // namespace
