/*
 * Runs the SQLite wrapper against real files: opening, preparing, executing, transactions, keys,
 * and the checks on the file being opened. The fixture gives each test a temporary profile, and
 * connections opened under the same name within a test reach the same file. Blocks in the test
 * bodies matter: they end a connection or a transaction guard before the next step looks at the
 * result. Many failures are compared with exact message text, so a changed wording breaks these
 * tests.
 */
#include "server/core/database.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class DatabaseTest : public testing::Test {
protected:
  // A name is new only at its first use in a test; a later call with it reopens the same file. A
  // failed open is recorded and gives null.
  db::Connection openFresh(const char *name = "t.db") {
    auto connection = db::open(fs::path(profile.root().toStdString()) / name);
    EXPECT_TRUE(connection.has_value());
    return connection ? std::move(*connection) : nullptr;
  }

  // Returns the first column of the first row, whatever the query. -1 stands for a failed prepare
  // or no row, so a broken query cannot pass for a count of 0.
  static int count(sqlite3 *connection, const char *sql) {
    auto statement = db::prepare(connection, sql);
    return statement && sqlite3_step(statement.get()) == SQLITE_ROW ? sqlite3_column_int(statement.get(), 0) : -1;
  }

  testsupport::TempProfile profile;
};

TEST_F(DatabaseTest, OpenCreatesOrReportsSqlitesError) {
  auto connection = openFresh();
  ASSERT_TRUE(connection);
  EXPECT_TRUE(fs::exists(fs::path(profile.root().toStdString()) / "t.db"));
  EXPECT_TRUE(sqlite3_threadsafe());

  // No folder can be made under /proc, so this open fails for root too.
  auto failed = db::open("/proc/no/such/folder/t.db");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "unable to open database file");
}

TEST_F(DatabaseTest, PrepareFailureIsLoggedWithTheStatement) {
  auto connection = openFresh();
  // Capturing starts after the open, so the list below holds just the warnings of the failing
  // prepare.
  testsupport::LogCapture log;
  EXPECT_EQ(db::prepare(connection.get(), "SELEKT 1"), nullptr);
  EXPECT_EQ(log.texts(QtWarningMsg),
            std::vector<std::string>{"db::prepare failed: near \"SELEKT\": syntax error (sql: SELEKT 1)"});
}

TEST_F(DatabaseTest, ExecReportsSqlitesMessage) {
  auto connection = openFresh();
  EXPECT_TRUE(db::exec(connection.get(), "CREATE TABLE a (x); INSERT INTO a VALUES (1);").has_value());
  auto failed = db::exec(connection.get(), "INSERT INTO missing VALUES (1)");
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "no such table: missing");
}

TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
  auto connection = openFresh();
  ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE a (x)").has_value());
  {
    db::Transaction transaction(connection.get());
    ASSERT_TRUE(db::exec(connection.get(), "INSERT INTO a VALUES (1)").has_value());
  } // dropped without commit
  EXPECT_EQ(count(connection.get(), "SELECT count(*) FROM a"), 0);
  {
    db::Transaction transaction(connection.get());
    ASSERT_TRUE(db::exec(connection.get(), "INSERT INTO a VALUES (2)").has_value());
    EXPECT_EQ(transaction.commit(), SQLITE_OK);
  }
  EXPECT_EQ(count(connection.get(), "SELECT count(*) FROM a"), 1);
  {
    db::Transaction transaction(connection.get());
    ASSERT_TRUE(db::exec(connection.get(), "INSERT INTO a VALUES (3)").has_value());
    EXPECT_EQ(transaction.rollback(), SQLITE_OK);
  }
  // Still 1: only the row with value 2 was committed; 1 and 3 were undone.
  EXPECT_EQ(count(connection.get(), "SELECT count(*) FROM a"), 1);
}

// A guard whose BEGIN failed must not end the transaction that was already open.
TEST_F(DatabaseTest, TransactionInsideAnotherLeavesTheOuterOneAlone) {
  auto connection = openFresh();
  // The table is created before BEGIN and so is already committed; the row is not.
  ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE a (x); BEGIN; INSERT INTO a VALUES (1);").has_value());
  for (const bool commit : {true, false}) {
    {
      db::Transaction inner(connection.get());
      EXPECT_FALSE(inner.begun());
      EXPECT_EQ(inner.beginError(), "cannot start a transaction within a transaction");
      ASSERT_TRUE(db::exec(connection.get(), "INSERT INTO a VALUES (2)").has_value());
      // A guard that never began answers SQLITE_ERROR to either ending and leaves the connection's
      // transaction open.
      EXPECT_EQ(commit ? inner.commit() : inner.rollback(), SQLITE_ERROR);
    }
    // Autocommit is off for as long as a transaction is open, so a nonzero value would mean the
    // guard had ended the outer one.
    EXPECT_FALSE(sqlite3_get_autocommit(connection.get())) << "commit " << commit;
  }
  {
    db::Transaction dropped(connection.get()); // destroyed without commit
    EXPECT_FALSE(dropped.begun());
  }
  EXPECT_FALSE(sqlite3_get_autocommit(connection.get()));
  // One row from the set-up and one from each of the two passes.
  EXPECT_EQ(count(connection.get(), "SELECT count(*) FROM a"), 3);
  // Still the outer transaction's work: its own rollback takes all of it.
  ASSERT_TRUE(db::exec(connection.get(), "ROLLBACK").has_value());
  // 0 and not -1, because the rollback does not reach the table made before BEGIN.
  EXPECT_EQ(count(connection.get(), "SELECT count(*) FROM a"), 0);
}

TEST_F(DatabaseTest, KeyedFileOpensOnlyWithItsKey) {
  db::Key key{};
  // Setting just the last byte pins the digit order: 31 zero bytes give 62 zeros, then "ab", 64
  // digits in all.
  key[31] = 0xab;
  EXPECT_EQ(db::keyToHex(key), std::string(62, '0') + "ab");
  // In the x'...' form SQLCipher takes the 64 digits as the raw key and derives nothing from a
  // passphrase.
  EXPECT_EQ(db::keyStatement(key), "PRAGMA key = \"x'" + std::string(62, '0') + "ab'\";");
  {
    auto connection = openFresh("keyed.db");
    ASSERT_TRUE(db::applyKey(connection.get(), key).has_value()); // a new file takes the key
    ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE secret (x); INSERT INTO secret VALUES (42);").has_value());
  }
  {
    auto connection = openFresh("keyed.db");
    ASSERT_TRUE(db::applyKey(connection.get(), key).has_value());
    EXPECT_EQ(count(connection.get(), "SELECT x FROM secret"), 42);
  }
  db::Key wrong = key;
  wrong[0] = 1;
  auto connection = openFresh("keyed.db");
  auto failed = db::applyKey(connection.get(), wrong);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "file is not a database");
}

// A link to the user's own database opens the file it leads to, which keeps its companions beside
// it and the link in place; a file that is no database is refused and left as it was.
TEST_F(DatabaseTest, OpenCheckedFollowsLinksToOwnFilesAndRefusesForeignOnes) {
  const fs::path root = profile.root().toStdString();
  fs::create_directory(root / "real");
  {
    auto connection = openFresh("real/data.db");
    ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE t (x); INSERT INTO t VALUES (7);").has_value());
  }
  fs::create_symlink(root / "real" / "data.db", root / "link.db");
  {
    auto opened = db::openChecked(root / "link.db", std::nullopt);
    ASSERT_TRUE(opened.has_value()) << core::describeFailure(opened.error());
    ASSERT_TRUE(db::exec(opened->get(), "PRAGMA journal_mode = WAL; INSERT INTO t VALUES (8);").has_value());
    EXPECT_EQ(count(opened->get(), "SELECT sum(x) FROM t"), 15);
    // Looked at while the connection is open, since SQLite normally removes the WAL file when the
    // last connection closes.
    EXPECT_TRUE(fs::exists(root / "real" / "data.db-wal"));
    // symlink_status does not follow links, so even a dangling link of that name would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link.db-wal")));
  }
  EXPECT_TRUE(fs::is_symlink(root / "link.db"));

  const std::string garbage(8192, 'g');
  {
    std::ofstream(root / "garbage.db", std::ios::binary) << garbage;
  }
  auto refused = db::openChecked(root / "garbage.db", std::nullopt);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(core::describeFailure(refused.error()), (root / "garbage.db").string() + ": file is not a database");
  EXPECT_EQ(refused.error().code, db::errorCode(SQLITE_NOTADB));
  std::ifstream kept(root / "garbage.db", std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), garbage);
}

// What the path checks saw can be swapped before SQLite opens the file, so the descriptor SQLite
// opened is checked too: opened straight after such a swap, each of these is refused with the
// reason, without waiting on a FIFO, and left as it was.
TEST_F(DatabaseTest, TheFileSqliteOpensIsCheckedItself) {
  const fs::path root = profile.root().toStdString();
  // Should the open wait on the FIFO after all, the watchdog ends the wait and the test fails.
  std::unique_ptr<testsupport::FifoWatchdog> watchdog;
  struct Row {
    const char *name;
    // Puts the object at the given path; false means it could not be made and the row is not run.
    std::function<bool(const fs::path &)> make;
    std::string error;
  };
  const Row rows[] = {
      {"a FIFO",
       [&watchdog](const fs::path &at) {
         // Kept in the outer variable so that the watchdog outlives this row and can be asked
         // after the loop.
         watchdog = std::make_unique<testsupport::FifoWatchdog>(at);
         return watchdog->made();
       },
       "not a regular file"},
      {"a link to /dev/zero",
       [](const fs::path &at) {
         std::error_code error;
         fs::create_symlink("/dev/zero", at, error);
         return !error;
       },
       "not a regular file"},
      {"another user's file",
       [](const fs::path &at) {
         // The temporary stream leaves an empty file and is closed before the owner changes.
         std::ofstream(at, std::ios::binary).flush();
         return ::geteuid() == 0 && ::chown(at.c_str(), 65534, 65534) == 0;
       },
       "owned by another user"},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const fs::path at = root / (std::string(row.name).replace(0, 0, "swapped ") + ".db");
    if (!row.make(at)) {
      EXPECT_STRNE(row.name, "a FIFO") << "the fixture could not be made";
      continue; // another user's file needs root
    }
    // Taken without following links, to show afterwards that the object at the path is still of
    // the same kind.
    const auto type = fs::symlink_status(at).type();
    auto opened = db::open(at);
    ASSERT_FALSE(opened.has_value());
    EXPECT_EQ(opened.error(), row.error);
    EXPECT_EQ(fs::symlink_status(at).type(), type) << "left as it was";
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / (at.filename().string() + "-journal"))));
  }
  ASSERT_TRUE(watchdog);
  EXPECT_FALSE(watchdog->fired()) << "the FIFO was waited on";
  // The checks leave ordinary work alone: a journal, then WAL with its companions.
  auto connection = openFresh("plain.db");
  ASSERT_TRUE(connection);
  ASSERT_TRUE(db::exec(connection.get(), "CREATE TABLE t (x); INSERT INTO t VALUES (1);").has_value());
  ASSERT_TRUE(db::exec(connection.get(), "PRAGMA journal_mode = WAL; INSERT INTO t VALUES (2);").has_value());
  EXPECT_EQ(count(connection.get(), "SELECT sum(x) FROM t"), 3);
}

} // namespace
