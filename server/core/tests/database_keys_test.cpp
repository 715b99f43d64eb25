// The database keys and the files' encryption state, run the way start-up runs them: each
// start is a child process with its own D-Bus session and Secret Service, whose keyring
// folder a test keeps between starts or replaces to lose the stored key.
#include "server/core/database_keys.h"

#include "tests/support/fifo_watchdog.h"
#include "tests/support/program_runner.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;
using testsupport::ProgramRun;

namespace {

class DatabaseKeysStartTest : public testing::Test {
protected:
  // One start of the database set-up, against the keyring in `keyring`.
  ProgramRun start(const QStringList &arguments, const QString &keyring = QStringLiteral("keyring")) {
    QProcessEnvironment env = profile.environment();
    env.insert(QStringLiteral("ORVANTA_KEYRING_HOME"), profile.root() + "/" + keyring);
    env.remove(QStringLiteral("ORVANTA_KEYRING_SESSION"));
    return testsupport::runCommand(testsupport::supportFilePath(QStringLiteral("with-keyring")),
                                   QStringList{testsupport::programPath(QStringLiteral("orvanta_open_databases"))} +
                                       arguments,
                                   env);
  }

  // Runs the sqlcipher shell without a key on the main database.
  QByteArray sqlcipher(const QString &sql, bool *ok = nullptr) {
    QProcess shell;
    shell.start(QStandardPaths::findExecutable(QStringLiteral("sqlcipher")),
                {QStringLiteral("-batch"), QString::fromStdString(mainDb.string()), sql});
    EXPECT_TRUE(shell.waitForFinished());
    if (ok)
      *ok = shell.exitStatus() == QProcess::NormalExit && shell.exitCode() == 0;
    return shell.readAllStandardOutput() + shell.readAllStandardError();
  }

  static void expectSuccess(const ProgramRun &run, const QByteArray &output = {}) {
    EXPECT_FALSE(run.crashed) << run.standardError.toStdString();
    EXPECT_EQ(run.exitCode, 0) << run.standardError.toStdString();
    if (!output.isNull()) {
      EXPECT_EQ(run.standardOutput, output);
    }
  }

  static void expectFatal(const ProgramRun &run, const QByteArray &message) {
    EXPECT_TRUE(run.crashed || run.exitCode != 0);
    EXPECT_TRUE(run.standardError.contains("FATAL - " + message)) << run.standardError.toStdString();
  }

  testsupport::TempProfile profile;
  fs::path dataDir = fs::path(profile.localAppData().toStdString()) / "orvanta" / "data";
  fs::path mainDb = dataDir / "orvanta.db";
};

TEST_F(DatabaseKeysStartTest, EncryptedByDefaultAndConvertibleBothWays) {
  // First start: a key is created and the new database is encrypted.
  expectSuccess(start({"encrypt", "--insert", "1+1", "--count"}), "1\n");
  bool readable = true;
  EXPECT_TRUE(sqlcipher("SELECT count(*) FROM sqlite_master;", &readable).contains("file is not a database"));
  EXPECT_FALSE(readable);
  EXPECT_EQ(core::probeDatabaseEncryption(mainDb), core::DatabaseEncryption::Encrypted);

  // Second start reuses the stored key.
  expectSuccess(start({"encrypt", "--insert", "2+2", "--count"}), "2\n");

  // Off: the file becomes plain, rows intact, readable by any SQLite tool.
  expectSuccess(start({"plain", "--count"}), "2\n");
  EXPECT_EQ(core::probeDatabaseEncryption(mainDb), core::DatabaseEncryption::Plain);
  EXPECT_EQ(sqlcipher("SELECT count(*) FROM sqlite_master WHERE type = 'table';", &readable), "11\n");
  EXPECT_TRUE(readable);
  EXPECT_EQ(sqlcipher("SELECT id, version, length(checksum) FROM schema_migrations ORDER BY version;"),
            "001_init.sql|1|32\n002_add_recent_files.sql|2|32\n003_add_oauth_token_store.sql|3|32\n");
  EXPECT_EQ(sqlcipher("PRAGMA journal_mode;"), "wal\n");

  // On again: the stored key is reused and the rows are still there.
  expectSuccess(start({"encrypt", "--count"}), "2\n");
  EXPECT_EQ(core::probeDatabaseEncryption(mainDb), core::DatabaseEncryption::Encrypted);
}

TEST_F(DatabaseKeysStartTest, PlainStartNeverTouchesTheCredentialStore) {
  // No D-Bus session at all: any use of the credential store would fail and end the process.
  QProcessEnvironment env = profile.environment();
  env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
  const auto run = testsupport::runProgram(QStringLiteral("orvanta_open_databases"), {"plain", "--count"}, env);
  expectSuccess(run, "0\n");
  EXPECT_EQ(core::probeDatabaseEncryption(mainDb), core::DatabaseEncryption::Plain);
}

TEST_F(DatabaseKeysStartTest, EncryptedFileWithoutStoredKeyIsFatal) {
  expectSuccess(start({"encrypt"}));
  const QByteArray missing = "A database is encrypted but its key is missing from the keychain.";
  expectFatal(start({"encrypt"}, "other-keyring"), missing);
  expectFatal(start({"plain"}, "other-keyring"), missing);
  EXPECT_EQ(core::probeDatabaseEncryption(mainDb), core::DatabaseEncryption::Encrypted); // nothing deleted
}

TEST_F(DatabaseKeysStartTest, StoredKeyOfWrongSizeIsFatal) {
  expectFatal(start({"encrypt", "--store-key-size", "16"}),
              "Database keychain unavailable: stored key has unexpected size");
}

// A file that cannot be converted stays exactly as it is and only its own database goes without;
// one that is no regular file is not even probed, so a FIFO never blocks the start.
TEST_F(DatabaseKeysStartTest, UnusableFilesAreKeptAndTheOtherDatabaseOpens) {
  expectSuccess(start({"encrypt", "--insert", "1+1"}));
  const fs::path clipboardDb = dataDir / "clipboard.db";
  const std::string garbage = "this is not a database, not even an encrypted one";
  std::ofstream(clipboardDb) << garbage;
  expectSuccess(start({"plain", "--count"}), "1\n");
  EXPECT_EQ(testsupport::readFile(clipboardDb), garbage);
  EXPECT_FALSE(fs::exists(fs::path(clipboardDb) += ".migrate"));
  EXPECT_EQ(core::probeDatabaseEncryption(mainDb), core::DatabaseEncryption::Plain);

  fs::remove(clipboardDb);
  testsupport::FifoWatchdog fifo(clipboardDb);
  ASSERT_TRUE(fifo.made());
  expectSuccess(start({"encrypt", "--count"}), "1\n");
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
  EXPECT_TRUE(fs::is_fifo(clipboardDb));
  EXPECT_EQ(core::probeDatabaseEncryption(mainDb), core::DatabaseEncryption::Encrypted);
}

// The conversion itself, without a credential store.
class DatabaseConversionTest : public testing::Test {
protected:
  static db::Connection create(const fs::path &path) {
    auto connection = db::open(path);
    EXPECT_TRUE(connection.has_value());
    EXPECT_TRUE(db::exec(connection->get(), "CREATE TABLE t (v TEXT); INSERT INTO t VALUES ('kept');").has_value());
    return std::move(*connection);
  }

  static std::string readValue(const fs::path &path, const db::Key *key) {
    auto connection = db::open(path);
    if (key && !db::applyKey(connection->get(), *key))
      return "locked";
    auto statement = db::prepare(connection->get(), "SELECT v FROM t");
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
      return "unreadable";
    return reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
  }

  testsupport::TempProfile profile;
  db::Key key = [] {
    db::Key k;
    for (std::size_t i = 0; i < k.size(); ++i)
      k[i] = std::uint8_t(i * 7 + 1);
    return k;
  }();
};

TEST_F(DatabaseConversionTest, ProbeStates) {
  const fs::path dir = profile.root().toStdString();
  EXPECT_EQ(core::probeDatabaseEncryption(dir / "missing.db"), core::DatabaseEncryption::Undetermined);
  create(dir / "plain.db");
  EXPECT_EQ(core::probeDatabaseEncryption(dir / "plain.db"), core::DatabaseEncryption::Plain);
  std::ofstream(dir / "garbage.db") << std::string(4096, 'g');
  EXPECT_EQ(core::probeDatabaseEncryption(dir / "garbage.db"), core::DatabaseEncryption::Encrypted);
  // SQLite's header on a damaged file: plain, not keyed, so no missing key can be blamed for it.
  std::ofstream(dir / "damaged.db") << std::string("SQLite format 3\0", 16) << std::string(4080, 'g');
  EXPECT_EQ(core::probeDatabaseEncryption(dir / "damaged.db"), core::DatabaseEncryption::Undetermined);
  testsupport::FifoWatchdog fifo(dir / "fifo.db");
  ASSERT_TRUE(fifo.made());
  EXPECT_EQ(core::probeDatabaseEncryption(dir / "fifo.db"), core::DatabaseEncryption::Undetermined);
  EXPECT_FALSE(fifo.fired()) << "blocked on the FIFO";
}

TEST_F(DatabaseConversionTest, RoundTripThroughAQuotedPathDropsLeftovers) {
  const fs::path dir = fs::path(profile.root().toStdString()) / "it's here";
  fs::create_directories(dir);
  const fs::path path = dir / "orvanta.db";
  create(path);
  std::ofstream(fs::path(path) += ".migrate") << "left by an interrupted run";

  ASSERT_TRUE(core::convertDatabaseEncryption(path, true, key).has_value());
  EXPECT_EQ(core::probeDatabaseEncryption(path), core::DatabaseEncryption::Encrypted);
  EXPECT_FALSE(fs::exists(fs::path(path) += ".migrate"));
  EXPECT_EQ(readValue(path, &key), "kept");

  db::Key wrong = key;
  wrong[0] ^= 1;
  EXPECT_EQ(readValue(path, &wrong), "locked");
  auto failed = core::convertDatabaseEncryption(path, false, wrong);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error(), "cannot read source database (bad key?): file is not a database");
  EXPECT_EQ(readValue(path, &key), "kept"); // untouched by the failed attempt

  ASSERT_TRUE(core::convertDatabaseEncryption(path, false, key).has_value());
  EXPECT_EQ(core::probeDatabaseEncryption(path), core::DatabaseEncryption::Plain);
  EXPECT_EQ(readValue(path, nullptr), "kept");
  // Already in the wanted state: nothing to do.
  EXPECT_TRUE(core::convertDatabaseEncryption(path, false, key).has_value());
}

} // namespace
