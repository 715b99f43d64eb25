// The write rule for a database, against real SQLite files: a database whose folder is a regular
// file where it should be (the tests' full disk) and one that SQLite finds full keep what is
// written meanwhile, newest state first, try again by themselves and land it once they can, tell
// the person once either way, and give their failures as data with SQLite's code.
#include "server/core/database_file.h"

#include "server/core/service_registry.h"
#include "server/core/state_file.h"
#include "server/core/toast_service.h"
#include "server/core/write_retry.h"

#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <vector>

Q_LOGGING_CATEGORY(lcDatabaseFileTest, "orvanta.test.databasefile")

namespace fs = std::filesystem;

namespace {

// Rows of (key, value): a write sets one key's value, as a store's newest state of one thing.
core::DatabaseFile::Write setRow(std::string key, std::string value, fs::path path) {
  return [key = std::move(key), value = std::move(value), path = std::move(path)](sqlite3 *connection) -> core::WriteResult {
    const db::Statement statement =
        db::prepare(connection, "INSERT INTO item(key, value) VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET value=excluded.value");
    if (!statement)
      return std::unexpected(db::failure(connection, path));
    sqlite3_bind_text(statement.get(), 1, key.data(), int(key.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 2, value.data(), int(value.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(statement.get()) != SQLITE_DONE)
      return std::unexpected(db::failure(connection, path));
    return {};
  };
}

class DatabaseFileTest : public testing::Test {
protected:
  DatabaseFileTest() {
    core::forgetStateFileNotices();
    registry.setToastService(std::make_unique<ToastService>());
    shownIn = core::scopedStateFileToasts(*registry.toastService());
    fs::create_directories(folder);
  }
  ~DatabaseFileTest() override { core::forgetStateFileNotices(); }

  // The store's opener: the table, and at most `pages` pages when given (SQLite then finds it
  // full, as a full disk would leave it).
  std::unique_ptr<core::DatabaseFile> open(std::size_t maxKept = 64) {
    core::DatabaseFile::Options options;
    options.maxKept = maxKept;
    options.category = &lcDatabaseFileTest();
    options.component = "Test";
    options.what = QStringLiteral("your items");
    options.keptNote = QStringLiteral("They are kept and saved as soon as it can be written");
    return std::make_unique<core::DatabaseFile>(
        file,
        [this](bool first) -> core::DatabaseFile::Result<db::Connection> {
          auto opened = db::openChecked(file, std::nullopt);
          if (!opened)
            return std::unexpected(opened.error());
          // What an earlier run left unfinished is mended once, at the first open that works.
          firstOpens += first;
          if (auto made = db::exec(opened->get(), "PRAGMA journal_mode=WAL; CREATE TABLE IF NOT EXISTS item("
                                                  "key TEXT PRIMARY KEY, value TEXT NOT NULL CHECK(value != ''))");
              !made)
            return std::unexpected(db::failure(opened->get(), file, core::WriteFailure::Step::OpenStore));
          return opened;
        },
        options);
  }

  // The rows as a fresh connection reads them.
  std::vector<std::string> rows() const {
    std::vector<std::string> found;
    auto connection = db::openChecked(file, std::nullopt);
    if (!connection)
      return {"not open: " + core::describeFailure(connection.error())};
    const db::Statement select = db::prepare(connection->get(), "SELECT key || '=' || value FROM item ORDER BY key");
    while (select && sqlite3_step(select.get()) == SQLITE_ROW)
      found.emplace_back(reinterpret_cast<const char *>(sqlite3_column_text(select.get(), 0)));
    return found;
  }

  // A window that shows toasts is active, so notices are delivered.
  void look() {
    window.setProperty(kShowsToastsProperty, true);
    window.resize(100, 100);
    window.show();
    window.requestActivate();
    ASSERT_TRUE(testsupport::waitUntil([this] { return QGuiApplication::focusWindow() == &window; }));
  }
  QString shownToast() {
    if (!testsupport::waitUntil([this] { return registry.toastService()->current() != nullptr; }))
      return {};
    const Toast *toast = registry.toastService()->current();
    QString text = toast->title() + QStringLiteral(" | ") + toast->message();
    registry.toastService()->clear();
    return text;
  }

  template <typename T> static T await(QFuture<T> future) {
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    return future.result();
  }

  ServiceRegistry registry;
  core::HookGuard shownIn; // the state files' notices are the registry's toasts
  QWindow window;
  QTemporaryDir dir;
  fs::path folder = fs::path(dir.path().toStdString()) / "data";
  fs::path file = folder / "items.db";
  int firstOpens = 0;
};

// Its folder is a regular file: the jobs are told why, what is written meanwhile is kept (the
// newest state of each key, in the order they failed) and the person told once; the folder back,
// its watch opens it, opened() says so and what was kept lands, without a restart.
TEST_F(DatabaseFileTest, ADatabaseThatCannotOpenKeepsWhatIsWrittenAndTakesItOnceItOpens) {
  look();
  testsupport::BlockedFolder blocked(folder);
  testsupport::LogCapture log;
  const auto database = open();
  int opened = 0;
  QObject::connect(database.get(), &core::DatabaseFile::opened, [&opened] { ++opened; });

  const auto listed = await(database->run<int>([](sqlite3 *) -> core::DatabaseFile::Result<int> { return 1; }));
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().step, core::WriteFailure::Step::OpenStore);
  EXPECT_EQ(core::failureReason(listed.error()), "Not a directory");
  ASSERT_TRUE(database->openFailure());

  EXPECT_FALSE(await(database->write("a", setRow("a", "1", file))));
  EXPECT_FALSE(await(database->write("a", setRow("a", "2", file))));
  EXPECT_FALSE(await(database->write("b", setRow("b", "1", file))));
  EXPECT_EQ(database->unsavedCount(), 2u);
  EXPECT_TRUE(database->unsaved("a"));
  EXPECT_EQ(database->unsavedReason(), "Not a directory");
  EXPECT_EQ(shownToast(), "Failed to save your items | Not a directory. They are kept and saved as soon as it can be "
                          "written");
  // Its own tries while it stays blocked say nothing more, to the person or in the log.
  core::WriteRetry::tryWaitingNow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database->busy(); }));
  testsupport::settle();
  EXPECT_EQ(registry.toastService()->current(), nullptr);
  std::size_t openLines = 0;
  for (const std::string &line : log.texts(QtCriticalMsg))
    openLines += line.starts_with("Test: could not open " + file.string() + ": Not a directory");
  EXPECT_EQ(openLines, 1u);

  blocked.unblock();
  ASSERT_TRUE(testsupport::waitUntil([&] { return database->unsavedCount() == 0; }, std::chrono::seconds(30)));
  EXPECT_EQ(opened, 1);
  EXPECT_FALSE(database->openFailure());
  EXPECT_EQ(rows(), (std::vector<std::string>{"a=2", "b=1"}));
  EXPECT_EQ(shownToast(), "Saved your items | ");
  EXPECT_EQ(firstOpens, 1);
}

// SQLite finds it full: the write's failure is SQLite's code as data, the newest state is kept
// (the oldest go past the limit), a write refused for what it holds is given back and not kept,
// a write that lands brings the kept ones after it, and a try that fails again waits longer.
TEST_F(DatabaseFileTest, AFullDatabaseKeepsTheNewestStatesAndAWriteThatLandsBringsThem) {
  const auto database = open(2);
  ASSERT_TRUE(await(database->write("small", setRow("small", "x", file))));
  // Room for no more than the pages it has.
  ASSERT_TRUE(await(database->run<void>([](sqlite3 *connection) -> core::WriteResult {
    if (!db::exec(connection, "PRAGMA max_page_count = " + std::to_string([&] {
          const db::Statement count = db::prepare(connection, "PRAGMA page_count");
          sqlite3_step(count.get());
          return sqlite3_column_int(count.get(), 0);
        }())))
      return std::unexpected(db::failure(connection, {}));
    return {};
  })));
  // Refused for what it holds: given back at once, never kept or tried again.
  const core::WriteResult refused = await(database->write("empty", setRow("empty", "", file)));
  ASSERT_FALSE(refused);
  EXPECT_FALSE(core::retryable(refused.error()));
  EXPECT_FALSE(database->unsaved("empty"));

  const std::string big(64 * 1024, 'b');
  const core::WriteResult full = await(database->write("1", setRow("1", big, file)));
  ASSERT_FALSE(full);
  EXPECT_EQ(full.error().code, db::errorCode(SQLITE_FULL));
  EXPECT_EQ(core::failureReason(full.error()), "Database or disk is full");
  EXPECT_TRUE(core::wantsRoom(full.error()));
  EXPECT_FALSE(await(database->write("2", setRow("2", big, file))));
  EXPECT_FALSE(await(database->write("3", setRow("3", big, file))));
  EXPECT_EQ(database->unsavedCount(), 2u);
  EXPECT_FALSE(database->unsaved("1")) << "the oldest goes past the limit";
  EXPECT_EQ(database->droppedCount(), 1u);

  // A try of its own that fails again doubles its wait.
  ASSERT_EQ(core::WriteRetry::tryWaitingNow(), 1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database->busy(); }));
  EXPECT_EQ(database->unsavedCount(), 2u);

  // Room again, and a small write lands: the kept ones follow it.
  ASSERT_TRUE(await(database->run<void>([](sqlite3 *connection) -> core::WriteResult {
    (void)db::exec(connection, "PRAGMA max_page_count = 1000000");
    return {};
  })));
  ASSERT_TRUE(await(database->write("small", setRow("small", "y", file))));
  ASSERT_TRUE(testsupport::waitUntil([&] { return database->unsavedCount() == 0 && !database->busy(); }));
  EXPECT_EQ(rows(), (std::vector<std::string>{"2=" + big, "3=" + big, "small=y"}));
}

// What is written lands in the order it was asked, whatever fits: a small write asked while a
// large one is kept on a full database waits behind it, unsaved, rather than land first; once
// there is room one asked before the retry tries the kept one first; and one that was waiting
// when its key was forgotten (a removal of it followed) is not kept again by its failure.
TEST_F(DatabaseFileTest, AWriteAskedWhileOthersAreKeptLandsAfterThem) {
  const auto database = open();
  auto order = std::make_shared<std::vector<std::string>>();
  const auto logged = [&](std::string key, std::string value) {
    return [order, inner = setRow(key, std::move(value), file), key](sqlite3 *connection) {
      core::WriteResult result = inner(connection);
      order->push_back(key + (result ? "" : "!"));
      return result;
    };
  };
  const auto roomFor = [&](bool room) {
    ASSERT_TRUE(await(database->run<void>([room](sqlite3 *connection) -> core::WriteResult {
      const db::Statement count = db::prepare(connection, "PRAGMA page_count");
      sqlite3_step(count.get());
      const int pages = sqlite3_column_int(count.get(), 0);
      (void)db::exec(connection, "PRAGMA max_page_count = " + std::to_string(room ? 1000000 : pages));
      return {};
    })));
  };
  ASSERT_TRUE(await(database->write("a", setRow("a", "x", file))));
  roomFor(false);
  const std::string big(64 * 1024, 'b');
  ASSERT_FALSE(await(database->write("big", logged("big", big))));

  // Still full: a write that would fit in the pages there are waits behind the kept one.
  const QFuture<core::WriteResult> small = database->write("a", logged("a", "y"));
  EXPECT_TRUE(database->unsaved("a")) << "unsaved from the moment it is asked";
  EXPECT_FALSE(await(small));
  EXPECT_EQ(std::ranges::count(*order, std::string("a")), 0) << "it never ran before the kept one";
  EXPECT_EQ(std::ranges::count(*order, std::string("big!")), std::ssize(*order)) << "the kept one was tried at once";
  EXPECT_GE(order->size(), 2u);
  EXPECT_EQ(database->unsavedCount(), 2u);

  // A write asked, then forgotten while it waits: its failure keeps nothing.
  const QFuture<core::WriteResult> dropped = database->write("gone", logged("gone", "z"));
  database->forgetUnsaved([](const std::string &key) { return key == "gone"; });
  EXPECT_FALSE(await(dropped));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database->busy(); }));
  EXPECT_FALSE(database->unsaved("gone"));

  // Room again, and a write asked before the retry: the kept ones go first, in the order asked.
  roomFor(true);
  order->clear();
  ASSERT_TRUE(await(database->write("c", logged("c", "w"))));
  ASSERT_TRUE(testsupport::waitUntil([&] { return database->unsavedCount() == 0 && !database->busy(); }));
  EXPECT_EQ(*order, (std::vector<std::string>{"big", "a", "c"}));
  EXPECT_EQ(rows(), (std::vector<std::string>{"a=y", "big=" + big, "c=w"}));
}

// What was kept and not landed yet is tried a last time as the store goes.
TEST_F(DatabaseFileTest, TheKeptWritesGetALastTryAsTheStoreGoes) {
  {
    testsupport::BlockedFolder blocked(folder);
    const auto database = open();
    EXPECT_FALSE(await(database->write("a", setRow("a", "kept", file))));
    ASSERT_EQ(database->unsavedCount(), 1u);
    blocked.unblock();
  }
  EXPECT_EQ(rows(), std::vector<std::string>{"a=kept"});
}

} // namespace
