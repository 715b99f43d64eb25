// The local key-value storage over a real main database: encrypted, migrated, in a private profile
// with its key in the test's keyring session. What is stored is read back both through the
// service and as the table's raw rows.
#include "server/core/local_storage_service.h"

#include "server/core/database_file.h"
#include "server/core/main_database.h"
#include "server/core/write_retry.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <ostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

using testsupport::LogCapture;

namespace {

// One table row as a test sees it. The type starts at -1, which no expected row uses: 0 is a
// number, 1 a string, 2 a boolean. GoogleTest finds PrintTo by itself and uses it when two rows
// differ.
struct StoredRow {
  std::string value;
  int type = -1;
  bool operator==(const StoredRow &) const = default;
  friend void PrintTo(const StoredRow &row, std::ostream *out) { *out << '"' << row.value << "\" type " << row.type; }
};

// Opens a migrated main database for each test and puts a service on its connection. Tests write
// through the service and look at the table with row() and rowCount(), so an error that setItem
// and getItem share cannot hide.
class LocalStorageServiceTest : public testing::Test {
protected:
  // The database is opened in the initializer list, after profile is built, because members are
  // built in the order they are declared.
  LocalStorageServiceTest() : m_opened(testsupport::openProfileMainDatabase()) {}

  // The check is here and not in the constructor because ASSERT macros return from the function,
  // which a constructor does not allow. The service is made only once the connection is known to
  // be good.
  void SetUp() override {
    ASSERT_TRUE(m_opened.database) << m_opened.database.error();
    service.emplace(connection());
  }

  sqlite3 *connection() const { return m_opened.database.connection(); }
  const testsupport::ProfileMainDatabase &opened() const { return m_opened; }

  // The row as the table holds it; none when there is no such row.
  std::optional<StoredRow> row(const char *namespaceId, const char *key) const {
    const db::Statement statement = db::prepare(
        connection(), "SELECT value, value_type FROM storage_data_item WHERE namespace_id = ?1 AND key = ?2");
    EXPECT_TRUE(statement);
    sqlite3_bind_text(statement.get(), 1, namespaceId, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 2, key, -1, SQLITE_TRANSIENT);
    // Any result but a row ends here, so an SQL error in this step also reads as "no such row".
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
      return std::nullopt;
    // The text belongs to the statement and is gone once that is finalized, so it is copied into a
    // std::string before returning.
    return StoredRow{reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0)),
                     sqlite3_column_int(statement.get(), 1)};
  }

  // Counts over every namespace, so a test must include all the rows it has written so far.
  int rowCount() const {
    const db::Statement statement = db::prepare(connection(), "SELECT count(*) FROM storage_data_item");
    EXPECT_TRUE(statement);
    EXPECT_EQ(sqlite3_step(statement.get()), SQLITE_ROW);
    return sqlite3_column_int(statement.get(), 0);
  }

  // Writes past the service, for values and type codes that setItem would not produce. It is a
  // plain INSERT, not a replacing one. A failed ASSERT leaves only this helper; the calling test
  // goes on.
  void insertRaw(const char *namespaceId, const char *key, const char *value, int type) {
    const db::Statement statement =
        db::prepare(connection(), "INSERT INTO storage_data_item (namespace_id, key, value, value_type) "
                                  "VALUES (?1, ?2, ?3, ?4)");
    ASSERT_TRUE(statement);
    sqlite3_bind_text(statement.get(), 1, namespaceId, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 2, key, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 3, value, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement.get(), 4, type);
    ASSERT_EQ(sqlite3_step(statement.get()), SQLITE_DONE) << db::errorMessage(connection());
  }

  // Must stay declared before m_opened: the database is opened inside this temporary profile, and
  // the profile has to outlive it.
  testsupport::TempProfile profile;
  // Optional because it can be built only after SetUp has checked the database.
  std::optional<LocalStorageService> service;

private:
  testsupport::ProfileMainDatabase m_opened;
};

// Numbers come back as the same double, from the shortest text that reads back equal. QJsonValue
// holds a whole double as an integer, so -0 reaches the service as 0 already.
TEST_F(LocalStorageServiceTest, NumbersComeBackEqualFromTheirShortestText) {
  struct Case {
    double number;
    const char *stored;
  };
  // Shortest means fewest characters: 1700000000000 needs 13 digits but "1.7e+12" only 7, while
  // 1700000000123 is shorter written out than with an exponent.
  const std::vector<Case> cases = {
      {3.14159265, "3.14159265"},
      {1700000000000, "1.7e+12"},
      {1700000000123, "1700000000123"}, // six digits would read back as 1.7e+12
      {0.1, "0.1"},
      {-0.0, "0"},
      {1e-300, "1e-300"},
      {1e300, "1e+300"},
      {-42, "-42"},
      {9007199254740992.0, "9007199254740992"},
  };
  for (const Case &c : cases) {
    // The expected text doubles as the key, which gives each case its own row in the one
    // namespace.
    const QString key = QString::fromLatin1(c.stored);
    ASSERT_TRUE(service->setItem("numbers", key, c.number)) << c.stored;
    const QJsonValue back = service->getItem("numbers", key);
    ASSERT_TRUE(back.isDouble()) << c.stored;
    EXPECT_EQ(back.toDouble(), c.number) << c.stored;
    // The parentheses around StoredRow keep the preprocessor from taking the comma inside the
    // braces as another macro argument.
    EXPECT_EQ(row("numbers", c.stored), (StoredRow{c.stored, 0}));
  }
}

TEST_F(LocalStorageServiceTest, OtherValuesKeepTheirTypeOrBecomeTheEmptyString) {
  // Only booleans and strings keep their content here. Objects, arrays and null are all stored as
  // an empty string of type 1, so setItem succeeds but what they held is lost.
  const std::vector<std::pair<QJsonValue, StoredRow>> cases = {
      {true, {"1", 2}},
      {false, {"0", 2}},
      {QStringLiteral("text with ünïcode"), {"text with ünïcode", 1}},
      {QString(), {"", 1}},
      {QJsonObject{{"a", 1}}, {"", 1}},
      {QJsonArray{1, 2}, {"", 1}},
      {QJsonValue(QJsonValue::Null), {"", 1}},
  };
  for (std::size_t index = 0; index < cases.size(); ++index) {
    const auto &[value, stored] = cases[index];
    const QString key = QString::number(index);
    ASSERT_TRUE(service->setItem("values", key, value)) << index;
    EXPECT_EQ(row("values", key.toLatin1().constData()), stored) << index;
    // A stored null therefore reads back as "" and not as null.
    const QJsonValue expected = value.isBool() || value.isString() ? value : QJsonValue(QString());
    EXPECT_EQ(service->getItem("values", key), expected) << index;
  }
}

TEST_F(LocalStorageServiceTest, KeysAreExactAndAKeyStoredTwiceIsOneRow) {
  // A key that was never stored reads as JSON null, which setting a null does not give.
  EXPECT_EQ(service->getItem("ns", "never"), QJsonValue(QJsonValue::Null));
  ASSERT_TRUE(service->setItem("ns", "key", 1));
  // The second write changes the type as well as the value: the row goes from a number to a
  // string, and the count stays 1.
  ASSERT_TRUE(service->setItem("ns", "key", QStringLiteral("second")));
  EXPECT_EQ(rowCount(), 1);
  EXPECT_EQ(row("ns", "key"), (StoredRow{"second", 1}));
  EXPECT_EQ(service->getItem("ns", "key"), QJsonValue(QStringLiteral("second")));

  // Case matters in both the key and the namespace. These three rows and "key" from above make the
  // four counted at the end.
  ASSERT_TRUE(service->setItem("ns", "a", 1));
  ASSERT_TRUE(service->setItem("ns", "A", 2));
  ASSERT_TRUE(service->setItem("NS", "a", 3));
  EXPECT_EQ(service->getItem("ns", "a"), QJsonValue(1));
  EXPECT_EQ(service->getItem("ns", "A"), QJsonValue(2));
  EXPECT_EQ(service->getItem("NS", "a"), QJsonValue(3));
  EXPECT_EQ(rowCount(), 4);
}

// Rows written before numbers kept their full precision, and codes no writer uses.
TEST_F(LocalStorageServiceTest, RowsWrittenEarlierReadAsBefore) {
  // Numbers with only six digits stay as they were written: 3.14159 is not completed to a longer
  // value.
  insertRaw("old", "pi", "3.14159", 0);
  insertRaw("old", "stamp", "1.7e+12", 0);
  // A number row whose text does not parse, or is empty, reads as 0 and not as null.
  insertRaw("old", "nan", "not a number", 0);
  insertRaw("old", "empty", "", 0);
  insertRaw("old", "yes", "1", 2);
  // For type 2 only the text "1" is shown to mean true; the word "true" reads as false.
  insertRaw("old", "word", "true", 2);
  // The type code decides, not the look of the text: "3" stored with type 1 stays a string.
  insertRaw("old", "text", "3", 1);
  insertRaw("old", "odd", "x", 7);
  const QJsonObject expected{{"pi", 3.14159},  {"stamp", 1.7e12}, {"nan", 0},    {"empty", 0},
                             {"yes", true},    {"word", false},   {"text", "3"}, {"odd", QJsonValue::Null}};
  // The listing keeps a row with an unknown code, as a null under its key, and must agree with
  // what getItem returns for each key.
  EXPECT_EQ(service->listNamespaceItems("old"), expected);
  for (auto it = expected.begin(); it != expected.end(); ++it)
    EXPECT_EQ(service->getItem("old", it.key()), it.value()) << it.key().toStdString();
}

TEST_F(LocalStorageServiceTest, NamespacesListClearAndRemoveWithoutLogging) {
  LogCapture log;
  // removeItem tells whether a row was there to remove, while clearNamespace is also true for a
  // namespace with no rows.
  EXPECT_FALSE(service->removeItem("ns", "missing"));
  EXPECT_TRUE(service->clearNamespace("nothing here"));
  EXPECT_TRUE(service->listNamespaces().isEmpty());
  EXPECT_TRUE(service->listNamespaceItems("ns").isEmpty());

  ASSERT_TRUE(service->setItem("ns", "one", 1));
  ASSERT_TRUE(service->setItem("ns", "two", QStringLiteral("2")));
  ASSERT_TRUE(service->setItem("other", "one", true));
  EXPECT_EQ(service->listNamespaceItems("ns"), (QJsonObject{{"one", 1}, {"two", "2"}}));
  // Sorted so that this check does not depend on the order in which the service returns the names.
  QStringList namespaces = service->listNamespaces();
  namespaces.sort();
  EXPECT_EQ(namespaces, (QStringList{"ns", "other"}));

  EXPECT_TRUE(service->removeItem("ns", "two"));
  EXPECT_FALSE(service->removeItem("ns", "two"));
  EXPECT_EQ(service->listNamespaceItems("ns"), (QJsonObject{{"one", 1}}));

  // A namespace exists only through its rows: once "ns" is cleared it is no longer listed, and
  // "other" is untouched.
  EXPECT_TRUE(service->clearNamespace("ns"));
  EXPECT_EQ(service->listNamespaces(), QStringList{"other"});
  EXPECT_EQ(service->getItem("other", "one"), QJsonValue(true));
  // The message after << is evaluated only when the check fails, so front() is not called on an
  // empty list.
  EXPECT_TRUE(log.lines.empty()) << log.lines.front().text;
}

TEST_F(LocalStorageServiceTest, ScopesReadAndWriteTheirNamespace) {
  // A scope is a view of one namespace and keeps no values itself: what either side writes, the
  // other reads.
  const LocalStorageScope scope = service->scope("ext");
  ASSERT_TRUE(scope.setItem("k", 5));
  EXPECT_EQ(service->getItem("ext", "k"), QJsonValue(5));
  ASSERT_TRUE(service->setItem("ext", "j", QStringLiteral("v")));
  EXPECT_EQ(scope.getItem("j"), QJsonValue(QStringLiteral("v")));
  // Without a service nothing is kept.
  const LocalStorageScope unbound;
  EXPECT_FALSE(unbound.setItem("k", 1));
  EXPECT_EQ(unbound.getItem("k"), QJsonValue(QJsonValue::Null));
}

// A read-only connection to the same file: every write fails with its line, which carries the
// connection's error and never the value; reads go on.
TEST_F(LocalStorageServiceTest, WritesFailingOnAReadOnlyFileSayWhichAndReturnFalse) {
  // Written through the writable service first, so the read-only one has a row to read and to fail
  // at removing.
  ASSERT_TRUE(service->setItem("ns", "kept", QStringLiteral("before")));
  sqlite3 *raw = nullptr;
  ASSERT_EQ(sqlite3_open_v2(opened().path.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_FULLMUTEX, nullptr),
            SQLITE_OK);
  // Takes ownership at once, so the handle is also closed when an assertion below ends the test
  // early.
  const db::Connection readOnly(raw);
  // The file is encrypted, so this connection needs the same key before its first statement. The
  // service already prepares statements in its constructor, hence the key comes before it.
  const auto unlocked = db::applyKey(readOnly.get(), *opened().keys.dbKey);
  ASSERT_TRUE(unlocked) << unlocked.error();
  LocalStorageService reader(readOnly.get());

  LogCapture log;
  EXPECT_FALSE(reader.setItem("ns", "password", QStringLiteral("hunter2-secret")));
  EXPECT_FALSE(reader.removeItem("ns", "kept"));
  EXPECT_FALSE(reader.clearNamespace("ns"));
  const std::string error = " attempt to write a readonly database";
  // Compares the whole list: one line for each failed write, in call order, and no other critical
  // line.
  EXPECT_EQ(log.texts(QtCriticalMsg), (std::vector<std::string>{
                                          "LocalStorageService::setItem: failed to execute query" + error,
                                          "LocalStorageService::removeItem: failed to execute query" + error,
                                          "LocalStorageService::clearNamespace: failed to execute query" + error,
                                      }));
  // Looks through the lines of every level, not only the critical ones.
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;

  // Also shows that neither the failed removal nor the failed clearing touched the row.
  EXPECT_EQ(reader.getItem("ns", "kept"), QJsonValue(QStringLiteral("before")));
  EXPECT_EQ(reader.listNamespaces(), QStringList{"ns"});
  // The failed statements were reset: the writer goes on as before.
  EXPECT_TRUE(service->setItem("ns", "after", 1));
}

// A database without the table: each statement's preparation is logged once; the operations then
// fail without crashing.
TEST(LocalStorageServiceWithoutTable, StatementsThatFailToPrepareLeaveEveryOperationFailing) {
  testsupport::TempProfile profile;
  // A new file opened without running the migrations, so storage_data_item does not exist.
  auto connection = db::open(std::filesystem::path(profile.root().toStdString()) / "empty.db");
  ASSERT_TRUE(connection) << connection.error();
  LogCapture log;
  LocalStorageService service(connection->get());
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  // The constructor prepares five statements and each one warns. This is an ASSERT because the
  // lines below index into the list.
  ASSERT_EQ(warnings.size(), 5u);
  // The positions 0 and 3 follow the order in which the constructor prepares its statements;
  // reordering those changes this test.
  EXPECT_EQ(warnings[0], "db::prepare failed: no such table: storage_data_item (sql: DELETE FROM storage_data_item "
                         "WHERE namespace_id = :namespace_id)");
  // A find() result of 0 means the warning starts with this text; the rest of the statement is
  // left open.
  EXPECT_EQ(warnings[3].find("db::prepare failed: no such table: storage_data_item (sql: \n    INSERT INTO "), 0u)
      << warnings[3];

  EXPECT_FALSE(service.setItem("ns", "k", 1));
  EXPECT_FALSE(service.removeItem("ns", "k"));
  EXPECT_FALSE(service.clearNamespace("ns"));
  EXPECT_EQ(service.getItem("ns", "k"), QJsonValue(QJsonValue::Null));
  EXPECT_TRUE(service.listNamespaceItems("ns").isEmpty());
  EXPECT_TRUE(service.listNamespaces().isEmpty());
  // The six failing calls together leave three critical lines, since log has been capturing from
  // before the service was built.
  EXPECT_EQ(log.texts(QtCriticalMsg).size(), 3u);
  // Five from the constructor and one from the listNamespaces call above.
  EXPECT_EQ(log.texts(QtWarningMsg).size(), 6u) << "listNamespaces prepares anew";
}

// The store of the passwords typed without a main database: it keeps values like the file's store
// for as long as it lives, and tells its observer of every value it took, not of removals.
TEST(LocalStorageServiceInMemory, KeepsValuesForItsLifeAndTellsOfEveryValueTaken) {
  std::unique_ptr<LocalStorageService> service = LocalStorageService::inMemory();
  ASSERT_TRUE(service);
  std::vector<QString> told;
  // The observer holds told by reference, so told has to stay alive for as long as values are
  // being set.
  service->setWriteObserver([&told](const QString &namespaceId) { told.push_back(namespaceId); });
  EXPECT_TRUE(service->setItem("ext:preferences", "token", QStringLiteral("typed")));
  EXPECT_TRUE(service->setItem("ai:openai", "apiKey", QStringLiteral("key")));
  EXPECT_EQ(service->getItem("ext:preferences", "token"), QJsonValue(QStringLiteral("typed")));
  EXPECT_EQ(service->listNamespaces(), (QStringList{"ai:openai", "ext:preferences"}));
  EXPECT_TRUE(service->removeItem("ai:openai", "apiKey"));
  EXPECT_TRUE(service->clearNamespace("ext:preferences"));
  // One entry for each setItem, in call order and with the namespace only. The removal and the
  // clearing add none.
  EXPECT_EQ(told, (std::vector<QString>{"ext:preferences", "ai:openai"}));
  EXPECT_TRUE(service->listNamespaces().isEmpty());

  // Each store has a database of its own.
  std::unique_ptr<LocalStorageService> other = LocalStorageService::inMemory();
  ASSERT_TRUE(other);
  ASSERT_TRUE(service->setItem("ns", "k", 1));
  EXPECT_EQ(other->getItem("ns", "k"), QJsonValue(QJsonValue::Null));
}

// The server's store over a main database that cannot be used from the start (a regular file where
// the profile's data folder should be): what extensions set and remove counts at once for every
// read, is kept and said to be unsaved, and once the folder is back the store opens by itself,
// stores it and reads the rows stored before, without a restart.
TEST(LocalStorageServiceOverTheMainDatabase, WhatIsSetWhileItCannotOpenCountsAtOnceAndIsStoredOnceItOpens) {
  testsupport::TempProfile profile;
  // Opened normally first, so that the file, its tables and its key exist before the folder is
  // blocked.
  testsupport::ProfileMainDatabase opened = testsupport::openProfileMainDatabase();
  ASSERT_TRUE(opened.database) << opened.database.error();
  {
    // In a block of its own so that this service is gone before its connection is closed below.
    LocalStorageService before(opened.database.connection());
    ASSERT_TRUE(before.setItem("ext", "stored", QStringLiteral("before")));
    ASSERT_TRUE(before.setItem("ext", "gone", 1));
  }
  // Starts out unusable, yet is told the path and key, which the service needs to open the file
  // later by itself.
  core::MainDatabase closed = core::MainDatabase::unavailable("closed for the test");
  closed.setFile(opened.path, opened.keys.dbKey);
  // Assigning an empty database drops the open one, before its folder is blocked.
  opened.database = core::MainDatabase();
  testsupport::BlockedFolder blocked(opened.path.parent_path());
  LocalStorageService service(closed);
  std::vector<QString> told;
  service.setWriteObserver([&told](const QString &namespaceId) { told.push_back(namespaceId); });

  // True means accepted, not yet stored: the value counts for reads from now on and waits to be
  // written.
  EXPECT_TRUE(service.setItem("ext", "token", QStringLiteral("typed")));
  EXPECT_TRUE(service.setItem("ext", "count", 3));
  // False because no such row can be seen, yet the removal is kept. It is the third unsaved change
  // counted below, and it takes effect once the file opens.
  EXPECT_FALSE(service.removeItem("ext", "gone")) << "nothing of it can be read yet";
  EXPECT_EQ(service.getItem("ext", "token"), QJsonValue(QStringLiteral("typed")));
  // "stored" is missing here because rows of the file cannot be read until it opens.
  EXPECT_EQ(service.listNamespaceItems("ext"), (QJsonObject{{"token", "typed"}, {"count", 3}}));
  EXPECT_EQ(service.listNamespaces(), QStringList{"ext"});
  // Two values set, two calls; the removal in between does not reach the observer.
  EXPECT_EQ(told, (std::vector<QString>{"ext", "ext"}));
  core::DatabaseFile &database = *service.database();
  // The attempt to open does not finish inside setItem, so the reason is asked for only once the
  // database is idle.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.busy(); }));
  // The system's own error text for a path that has a regular file where a folder is needed.
  EXPECT_EQ(service.unsavedReason("ext", "token"), QStringLiteral("Not a directory"));
  // Forces another attempt while the folder is still blocked: it must fail again without losing
  // any of the three changes.
  core::WriteRetry::tryWaitingNow();
  ASSERT_TRUE(testsupport::waitUntil([&] { return !database.busy(); }));
  EXPECT_EQ(database.unsavedCount(), 3u);

  blocked.unblock();
  // No retry is forced this time, so the store must open by itself, hence the longer limit. Both
  // conditions are needed: nothing left unsaved, and no work still running.
  ASSERT_TRUE(testsupport::waitUntil([&] { return database.unsavedCount() == 0 && !database.busy(); },
                                     std::chrono::seconds(30)));
  EXPECT_FALSE(service.unsavedReason("ext", "token"));
  // The waiting changes are laid over the rows of the file: "stored" appears, and "gone" is absent
  // because its removal was applied.
  EXPECT_EQ(service.listNamespaceItems("ext"),
            (QJsonObject{{"token", "typed"}, {"count", 3}, {"stored", "before"}}));
  // A store of the next run reads the same.
  const testsupport::ProfileMainDatabase next = testsupport::openProfileMainDatabase();
  // Reads over a fresh connection, which shows that the values are in the file and not just in the
  // first service's memory.
  LocalStorageService reread(next.database.connection());
  EXPECT_EQ(reread.listNamespaceItems("ext"), (QJsonObject{{"token", "typed"}, {"count", 3}, {"stored", "before"}}));
}

} // namespace
