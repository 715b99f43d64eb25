// The migration runner against real database files, with the small migration sets under
// migrations/ compiled into this binary. Each case checks the database afterwards and the
// lines that were logged; a failed run must leave the file exactly as it was.
#include "server/core/migration_manager.h"

#include "server/core/database.h"
#include "tests/support/log_capture.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using testing::ElementsAre;
using testing::HasSubstr;

using testsupport::LogCapture;

namespace {

std::vector<std::string> column(sqlite3 *connection, const std::string &sql) {
  std::vector<std::string> values;
  const db::Statement statement = db::prepare(connection, sql);
  while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    values.emplace_back(text ? text : "NULL");
  }
  return values;
}

// Schema and every row of every table, as text: equal dumps mean an unchanged database.
std::string dumpDatabase(sqlite3 *connection) {
  std::string text;
  for (const std::string &entry :
       column(connection, "SELECT type || ' ' || name || ': ' || ifnull(sql, '') FROM sqlite_master ORDER BY name"))
    text += entry + "\n";
  const auto tables = column(connection, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  for (const std::string &table : tables) {
    const db::Statement statement = db::prepare(connection, "SELECT * FROM \"" + table + "\" ORDER BY rowid");
    while (statement && sqlite3_step(statement.get()) == SQLITE_ROW) {
      text += table + ":";
      for (int i = 0; i < sqlite3_column_count(statement.get()); ++i) {
        const auto *value = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), i));
        text += std::string(" ") + (value ? value : "NULL");
      }
      text += "\n";
    }
  }
  return text;
}

// Every statement the connection starts, in order.
class StatementTrace {
public:
  explicit StatementTrace(sqlite3 *connection) : m_connection(connection) {
    sqlite3_trace_v2(connection, SQLITE_TRACE_STMT, &StatementTrace::traced, this);
  }
  ~StatementTrace() { sqlite3_trace_v2(m_connection, 0, nullptr, nullptr); }
  StatementTrace(const StatementTrace &) = delete;
  StatementTrace &operator=(const StatementTrace &) = delete;

  long count(const std::string &prefix) const {
    return std::ranges::count_if(statements, [&](const std::string &s) { return s.starts_with(prefix); });
  }
  std::vector<std::string> statements;

private:
  static int traced(unsigned, void *context, void *, void *sql) {
    static_cast<StatementTrace *>(context)->statements.emplace_back(static_cast<const char *>(sql));
    return 0;
  }
  sqlite3 *m_connection;
};

class MigrationTest : public testing::Test {
public:
  void SetUp() override {
    ASSERT_TRUE(folder.isValid());
    auto opened = db::open(QDir(folder.path()).filePath(QStringLiteral("test.db")).toStdString());
    ASSERT_TRUE(opened) << opened.error();
    connection = std::move(*opened);
    sqlite3_busy_timeout(connection.get(), 0); // a lock conflict fails at once instead of after 5 s
  }

  sqlite3 *database() const { return connection.get(); }

  void exec(const std::string &sql) {
    const auto done = db::exec(database(), sql);
    ASSERT_TRUE(done) << done.error() << " in " << sql;
  }

  bool foreignKeysOn() { return column(database(), "PRAGMA foreign_keys") == std::vector<std::string>{"1"}; }

  std::vector<std::string> appliedIds() {
    return column(database(), "SELECT id FROM schema_migrations ORDER BY version");
  }

  void run(const QString &set) { MigrationManager(database(), set).runMigrations(); }

  QTemporaryDir folder;
  db::Connection connection;
};

using MigrationRunTest = MigrationTest;

TEST_F(MigrationRunTest, NewDatabaseGetsEveryFileInOneTransaction) {
  exec("PRAGMA foreign_keys = ON");
  MigrationManager manager(database(), QStringLiteral("library"));
  LogCapture log;
  StatementTrace trace(database());
  const qint64 before = QDateTime::currentSecsSinceEpoch();
  manager.runMigrations();
  const qint64 after = QDateTime::currentSecsSinceEpoch();

  EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre("Applying migration 001_authors.sql",
                                                "Applying migration 002_books.sql",
                                                "Applying migration 003_seed.sql"));
  EXPECT_TRUE(log.texts(QtCriticalMsg).empty());
  EXPECT_THAT(column(database(), "SELECT title FROM books JOIN authors ON authors.id = author_id"),
              ElementsAre("Notes on the Engine"));

  const std::vector<AppliedMigration> applied = manager.appliedMigrations();
  ASSERT_EQ(applied.size(), 3u);
  const char *ids[] = {"001_authors.sql", "002_books.sql", "003_seed.sql"};
  // md5sum of the files as shipped.
  const char *checksums[] = {"79e49904d87c1b9fbf599b9d877897d1", "3ecc3466498de04aa5367ecf4c4695c1",
                             "8d587e79f1ee2a1677525e0013b618a9"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(applied[i].id, QString::fromLatin1(ids[i]));
    EXPECT_EQ(applied[i].version, i + 1);
    EXPECT_EQ(applied[i].checksum, QString::fromLatin1(checksums[i]));
    EXPECT_GE(applied[i].applied_at, before);
    EXPECT_LE(applied[i].applied_at, after);
  }

  // One BEGIN before the first file's statement, one COMMIT after the last bookkeeping row,
  // and foreign keys off for exactly that stretch.
  const auto &statements = trace.statements;
  const auto at = [&](const std::string &prefix) {
    return std::ranges::find_if(statements, [&](const std::string &s) { return s.starts_with(prefix); }) -
           statements.begin();
  };
  EXPECT_EQ(trace.count("BEGIN"), 1);
  EXPECT_EQ(trace.count("COMMIT"), 1);
  EXPECT_EQ(trace.count("INSERT INTO schema_migrations"), 3);
  EXPECT_LT(at("PRAGMA foreign_keys = OFF"), at("BEGIN"));
  EXPECT_LT(at("BEGIN"), at("CREATE TABLE authors"));
  const auto lastRecord = std::ranges::find_if(statements.rbegin(), statements.rend(), [](const std::string &s) {
    return s.starts_with("INSERT INTO schema_migrations");
  });
  EXPECT_LT(statements.rend() - lastRecord - 1, at("COMMIT"));
  EXPECT_LT(at("COMMIT"), at("PRAGMA foreign_keys = ON"));
  EXPECT_TRUE(foreignKeysOn());
}

TEST_F(MigrationRunTest, RerunAppliesNothingAndLeavesForeignKeysAlone) {
  exec("PRAGMA foreign_keys = ON");
  run(QStringLiteral("library"));
  const std::string before = dumpDatabase(database());

  LogCapture log;
  StatementTrace trace(database());
  run(QStringLiteral("library"));

  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(dumpDatabase(database()), before);
  EXPECT_EQ(trace.count("BEGIN"), 1);
  EXPECT_EQ(trace.count("COMMIT"), 1);
  EXPECT_EQ(trace.count("PRAGMA foreign_keys ="), 0);
  EXPECT_EQ(trace.count("PRAGMA foreign_key_check"), 0);
  EXPECT_TRUE(foreignKeysOn());
}

TEST_F(MigrationRunTest, LaterFilesAreAppliedOnTopAndNewerDatabasesAreLeftAlone) {
  run(QStringLiteral("library"));
  run(QStringLiteral("library_next"));
  EXPECT_THAT(appliedIds(), ElementsAre("001_authors.sql", "002_books.sql", "003_seed.sql", "004_publishers.sql"));

  // A build that ships fewer files than the database has applied checks what it has and adds nothing.
  const std::string before = dumpDatabase(database());
  LogCapture log;
  run(QStringLiteral("library"));
  EXPECT_TRUE(log.lines.empty());
  EXPECT_EQ(dumpDatabase(database()), before);
}

TEST_F(MigrationRunTest, ForeignKeysThatWereOffStayOff) {
  run(QStringLiteral("library"));
  EXPECT_FALSE(foreignKeysOn());
  EXPECT_EQ(appliedIds().size(), 3u);
}

TEST_F(MigrationRunTest, OrphansFromBeforeTheRunDoNotCount) {
  run(QStringLiteral("library"));
  exec("INSERT INTO books (id, author_id, title) VALUES (2, 99, 'Lost')");
  exec("PRAGMA foreign_keys = ON");

  LogCapture log;
  run(QStringLiteral("library_next"));
  EXPECT_TRUE(log.texts(QtCriticalMsg).empty());
  EXPECT_EQ(appliedIds().size(), 4u);
  EXPECT_THAT(column(database(), "SELECT title FROM books ORDER BY id"), ElementsAre("Notes on the Engine", "Lost"));
  EXPECT_TRUE(foreignKeysOn());
}

TEST_F(MigrationRunTest, OpenTransactionKeepsForeignKeysOnAndNothingIsApplied) {
  exec("PRAGMA foreign_keys = ON");
  MigrationManager manager(database(), QStringLiteral("library"));
  exec("BEGIN");
  LogCapture log;
  manager.runMigrations();
  EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre("Failed to run migrations: could not disable foreign keys"));
  EXPECT_FALSE(sqlite3_get_autocommit(database())); // the caller's transaction is still its own
  exec("ROLLBACK");
  EXPECT_TRUE(appliedIds().empty());
  EXPECT_TRUE(column(database(), "SELECT name FROM sqlite_master WHERE name = 'authors'").empty());
}

// Without foreign keys to turn off, the run reaches its own BEGIN, which fails inside the
// caller's transaction: neither a failing nor a good set may commit or roll back the caller's work.
TEST_F(MigrationRunTest, OpenTransactionOfTheCallerIsNeitherCommittedNorRolledBack) {
  for (const char *set : {"broken", "library"}) {
    SCOPED_TRACE(set);
    exec("CREATE TABLE IF NOT EXISTS callers (x)");
    MigrationManager manager(database(), QString::fromUtf8(set));
    exec("BEGIN");
    exec("INSERT INTO callers VALUES (1)");
    LogCapture log;
    manager.runMigrations();
    EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre("Failed to run migrations: Failed to begin transaction: "
                                                      "cannot start a transaction within a transaction"));
    EXPECT_FALSE(sqlite3_get_autocommit(database()));
    EXPECT_THAT(column(database(), "SELECT x FROM callers"), ElementsAre("1"));
    exec("ROLLBACK");
    EXPECT_TRUE(column(database(), "SELECT x FROM callers").empty());
    EXPECT_TRUE(appliedIds().empty());
    EXPECT_TRUE(column(database(), "SELECT name FROM sqlite_master WHERE name = 'authors'").empty());
  }
}

TEST_F(MigrationRunTest, TableThatCannotBeCreatedIsLoggedAndTheRunFailsLater) {
  // A read-only connection to an empty file: CREATE TABLE is refused.
  connection.reset();
  sqlite3 *raw = nullptr;
  const std::string path = QDir(folder.path()).filePath(QStringLiteral("test.db")).toStdString();
  ASSERT_EQ(sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  connection.reset(raw);

  LogCapture log;
  MigrationManager manager(database(), QStringLiteral("library"));
  manager.runMigrations();
  const std::vector<std::string> critical = log.texts(QtCriticalMsg);
  ASSERT_EQ(critical.size(), 2u);
  EXPECT_EQ(critical[0], "Failed to initialize migration manager: attempt to write a readonly database");
  EXPECT_THAT(critical[1], testing::StartsWith("Failed to run migrations: Failed to execute migration 1: "));
}

// Each failing run: the database as it was before, one critical line, foreign keys back on.
struct FailureCase {
  const char *name;
  std::function<void(MigrationTest &, sqlite3 *)> prepare;
  const char *set;
  const char *logged;
};

void recordVersionsOneAndTwo(MigrationTest &, sqlite3 *database) {
  MigrationManager manager(database, QStringLiteral("unused"));
  ASSERT_TRUE(manager.recordMigration({QStringLiteral("001_authors.sql"), 1, QString()}));
  ASSERT_TRUE(manager.recordMigration({QStringLiteral("002_books.sql"), 2, QString()}));
}

class MigrationFailureTest : public MigrationTest, public testing::WithParamInterface<FailureCase> {};

TEST_P(MigrationFailureTest, LeavesTheDatabaseAsItWas) {
  const FailureCase &c = GetParam();
  // The manager's own table exists before the snapshot; everything after must roll back.
  MigrationManager manager(database(), QString::fromLatin1(c.set));
  c.prepare(*this, database());
  if (HasFatalFailure())
    return;
  exec("PRAGMA foreign_keys = ON");
  const std::string before = dumpDatabase(database());

  LogCapture log;
  manager.runMigrations();

  EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre(std::string("Failed to run migrations: ") + c.logged));
  EXPECT_TRUE(sqlite3_get_autocommit(database())) << "transaction left open";
  EXPECT_EQ(dumpDatabase(database()), before);
  EXPECT_TRUE(foreignKeysOn());
}

INSTANTIATE_TEST_SUITE_P(
    MigrationFailures, MigrationFailureTest,
    testing::Values(
        // Applied 1 and 2, shipped 1, 3, 4: position 1 differs.
        FailureCase{"VersionMismatch", recordVersionsOneAndTwo, "gap", "Migration version mismatch"},
        // Applied 1 and 2, shipped 1, 2, 2: the extra file is no newer than the last applied one.
        FailureCase{"PendingNotNewer", recordVersionsOneAndTwo, "duplicate",
                    "New migration should have greater version than the last database migration"},
        // The third file fails after its first statement and after two whole files worked.
        FailureCase{"SqlFails", [](MigrationTest &, sqlite3 *) {}, "broken",
                    "Failed to execute migration 3: no such table: reviews"},
        // The second file's trigger refuses its own bookkeeping row.
        FailureCase{"RecordFails", [](MigrationTest &, sqlite3 *) {}, "guarded",
                    "Failed to insert migration entry for migration: 002_freeze.sql"},
        // Deleting the author orphans the seeded book; an older orphan is there too and is not the reason.
        FailureCase{"OrphansCreated",
                    [](MigrationTest &test, sqlite3 *database) {
                      MigrationManager(database, QStringLiteral("library")).runMigrations();
                      test.exec("INSERT INTO books (id, author_id, title) VALUES (2, 99, 'Lost')");
                    },
                    "library_purge", "Migrations left rows pointing at missing parents"}),
    [](const testing::TestParamInfo<FailureCase> &info) { return std::string(info.param.name); });

TEST_F(MigrationRunTest, RefusedCommitRollsBack) {
  // Another connection in the middle of a read keeps COMMIT from getting its exclusive lock.
  MigrationManager manager(database(), QStringLiteral("library"));
  exec("PRAGMA foreign_keys = ON");
  const std::string before = dumpDatabase(database());
  auto reader = db::open(QDir(folder.path()).filePath(QStringLiteral("test.db")).toStdString());
  ASSERT_TRUE(reader);
  db::Statement reading = db::prepare(reader->get(), "SELECT id FROM schema_migrations UNION ALL SELECT 1");
  ASSERT_EQ(sqlite3_step(reading.get()), SQLITE_ROW);

  LogCapture log;
  manager.runMigrations();
  EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre("Failed to run migrations: Failed to commit transaction"));
  EXPECT_TRUE(sqlite3_get_autocommit(database())) << "transaction left open";
  EXPECT_TRUE(foreignKeysOn());

  reading.reset();
  EXPECT_EQ(dumpDatabase(database()), before);
  manager.runMigrations(); // with the reader gone the same run goes through
  EXPECT_EQ(appliedIds().size(), 3u);
}

TEST(MigrationFileNameTest, NamesAreSearchedForAVersion) {
  const struct {
    const char *path;
    int version; // -1: not a migration file
  } cases[] = {
      {"/any/001_init.sql", 1},
      {"0042_x.sql", 42},
      {"010_extra.sql.bak", 10},   // searched, not matched whole
      {"v2_add_index.sql", 2},     // the digits need not start the name
      {"folder_7/notes.txt", -1},  // only the file name counts
      {"2.sql", -1},               // no underscore after the number
      {"003_upper.SQL", -1},
      {"_init.sql", -1},
      {"99999999999_huge.sql", -1}, // does not fit a version
  };
  for (const auto &c : cases) {
    const QString path = QString::fromLatin1(c.path);
    const Result<MigrationFile> parsed = MigrationManager::parseMigrationFile(path);
    if (c.version < 0) {
      ASSERT_FALSE(parsed) << c.path;
      EXPECT_EQ(parsed.error(), path + QStringLiteral(": Could not parse version from migration file name: ") +
                                    QFileInfo(path).fileName());
      continue;
    }
    ASSERT_TRUE(parsed) << c.path << ": " << parsed.error().toStdString();
    EXPECT_EQ(parsed->id, QFileInfo(path).fileName()) << c.path;
    EXPECT_EQ(parsed->version, c.version) << c.path;
    EXPECT_TRUE(parsed->sql.isEmpty()) << c.path; // no such file: an empty text, no error
  }
}

using MigrationFolderTest = MigrationTest;

TEST_F(MigrationFolderTest, NamesWithoutVersionAreSkipped) {
  MigrationManager manager(database(), QStringLiteral("mixed"));
  const std::vector<MigrationFile> files = manager.migrationFiles();
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files[0].id, QStringLiteral("001_authors.sql"));
  EXPECT_EQ(files[0].version, 1);
  EXPECT_EQ(files[0].sql, QStringLiteral("CREATE TABLE authors (id INTEGER PRIMARY KEY, name TEXT NOT NULL);\n"));
  EXPECT_EQ(files[1].id, QStringLiteral("010_extra.sql.bak"));
  EXPECT_EQ(files[1].version, 10);

  LogCapture log;
  manager.runMigrations();
  EXPECT_TRUE(log.texts(QtCriticalMsg).empty());
  EXPECT_THAT(appliedIds(), ElementsAre("001_authors.sql", "010_extra.sql.bak"));
  EXPECT_THAT(column(database(), "SELECT name FROM sqlite_master WHERE name = 'extra'"), ElementsAre("extra"));

  EXPECT_TRUE(MigrationManager(database(), QStringLiteral("no_such_set")).migrationFiles().empty());
}

} // namespace
