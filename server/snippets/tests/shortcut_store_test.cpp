// The saved links' store and service over a file of a private folder: what a first start writes,
// the file's rules both ways, the limit, visits, what an unreadable file and a failed save leave
// behind, and the one-time move of the main database's old `shortcut` table (a real encrypted
// database seeded here).
#include "server/snippets/shortcut_service.h"

#include "server/core/database.h"
#include "server/core/main_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QSignalSpy>
#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <format>
#include <regex>

namespace fs = std::filesystem;
using namespace Qt::StringLiterals;
using testing::ElementsAre;
using testsupport::LogCapture;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Each test has a temporary directory of its own, and the service file lies in a subfolder that
// the fixture does not make. No service is built here, because tests first seed or break the file
// that the constructor reads.
class ShortcutStoreTest : public testing::Test {
protected:
  fs::path root() const { return fs::path(m_dir.path().toStdString()); }
  fs::path folder() const { return root() / "shortcuts"; }
  fs::path file() const { return folder() / "shortcuts.json"; }
  fs::path invalidCopy() const { return folder() / "shortcuts.json.invalid"; }

  // Every later save fails: the folder may not be written, and since root writes anyway, a folder
  // stands where the temporary file goes.
  void breakSaves() {
    // This also makes the shortcuts folder itself when no service has run yet.
    fs::create_directories(folder() / "shortcuts.json.tmp");
    writeFile(folder() / "shortcuts.json.tmp" / "keep", "so that the failed save cannot remove it");
    // The write bit goes last, since the two lines above need it. Read and execute stay, so a test
    // can still look up names in the folder and read shortcuts.json.
    fs::permissions(folder(), fs::perms::owner_read | fs::perms::owner_exec);
  }
  // Gives the folder its permissions back before m_dir is destroyed with the fixture, so that the
  // directory can be removed. The error code overload keeps a test that never made the folder from
  // ending in an exception.
  void TearDown() override {
    std::error_code ignored;
    fs::permissions(folder(), fs::perms::owner_all, ignored);
  }

  // Reads the service's objects, not the store's records, and keeps their order.
  std::vector<std::string> names(const ShortcutService &service) const {
    std::vector<std::string> result;
    for (const ShortcutPtr &shortcut : service.shortcuts())
      result.push_back(shortcut->name().toStdString());
    return result;
  }

  QTemporaryDir m_dir;
};

TEST_F(ShortcutStoreTest, AFirstStartWritesAnEmptyListAndCreatedLinksFollowTheFileRules) {
  ShortcutService service(file());
  EXPECT_TRUE(service.shortcuts().empty());
  // Building the service is enough to write the file; no change is needed first.
  EXPECT_EQ(readFile(file()), "[]");

  QSignalSpy saved(&service, &ShortcutService::shortcutSaved);
  ASSERT_TRUE(service.createShortcut(u"Search"_s, u"icon://link"_s, u"https://x.test/?q={q}"_s, u"default"_s));
  ASSERT_EQ(saved.count(), 1);
  // The signal carries a pointer to the service's own object, so the later visits and the update
  // show through it without another lookup.
  const ShortcutPtr created = saved.at(0).at(0).value<ShortcutPtr>();
  ASSERT_TRUE(created);
  // regex_match has to cover the whole id: the prefix and exactly twelve lowercase hex digits.
  EXPECT_TRUE(std::regex_match(created->id().toStdString(), std::regex("sct-[0-9a-f]{12}"))) << created->id().toStdString();
  EXPECT_EQ(created->openCount(), 0);
  EXPECT_EQ(created->createdAt(), created->updatedAt());
  EXPECT_FALSE(created->lastUsedAt());
  EXPECT_EQ(service.findById(created->id()), created.get());

  const ShortcutRecord &record = service.store().records().at(0);
  // The id and the time are made at run time, so the expected text is built from the record.
  // Doubled braces are how std::format writes single ones: {{q}} gives {q}. The creation time
  // fills both time fields, and there is no lastUsedAt key until the first visit.
  EXPECT_EQ(readFile(file()), std::format(R"([{{"id":"{}","name":"Search","icon":"icon://link",)"
                                          R"("url":"https://x.test/?q={{q}}","app":"default","openCount":0,)"
                                          R"("createdAt":{},"updatedAt":{}}}])",
                                          record.id, record.createdAt, record.createdAt));

  // Two opens: the count and the time of the last one reach the file.
  QSignalSpy visited(&service, &ShortcutService::shortcutVisited);
  EXPECT_TRUE(service.registerVisit(created->id()));
  EXPECT_TRUE(service.registerVisit(created->id()));
  EXPECT_EQ(visited.count(), 2);
  EXPECT_EQ(created->openCount(), 2);
  ASSERT_TRUE(created->lastUsedAt());
  EXPECT_THAT(readFile(file()), testing::HasSubstr(R"("openCount":2,)"));
  EXPECT_THAT(readFile(file()), testing::HasSubstr(R"("lastUsedAt":)"));

  // A new placeholder is a new argument at once.
  QSignalSpy updated(&service, &ShortcutService::shortcutUpdated);
  // The old address had the single placeholder {q}; the new one has {a} and {b}, so the same
  // object goes from one argument to two.
  EXPECT_TRUE(service.updateShortcut(created->id(), u"Search"_s, u"icon://link"_s, u"https://x.test/{a}/{b}"_s,
                                     u"default"_s));
  EXPECT_EQ(updated.count(), 1);
  EXPECT_EQ(created->arguments().size(), 2);
  EXPECT_EQ(created->openCount(), 2) << "an update keeps the counts";

  // Unknown ids fail, each under its operation.
  LogCapture log;
  EXPECT_FALSE(service.updateShortcut(u"sct-none"_s, {}, {}, {}, {}));
  EXPECT_FALSE(service.registerVisit(u"sct-none"_s));
  EXPECT_FALSE(service.removeShortcut(u"sct-none"_s));
  // An unknown id is a critical message for an update or a removal, but only a warning for a
  // visit. The texts are picked by level, so the order between the two levels is not checked.
  EXPECT_THAT(log.texts(QtCriticalMsg), ElementsAre("Failed to update shortcut: No shortcut with that ID",
                                                    "Failed to remove shortcut: No such shortcut"));
  EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre("Failed to register shortcut visit: No shortcut with that ID"));
}

TEST_F(ShortcutStoreTest, ReadsKeysInAnyOrderWithDefaultsAndNullAsAbsent) {
  // The first record lacks icon, app, openCount and updatedAt, and its keys stand in an unusual
  // order. Missing texts read as empty and missing numbers as 0. The list keeps the order of the
  // file, so "b" comes before "a".
  writeFile(file(), R"( [ {"url":"u","name":"b","id":"sct-2","lastUsedAt":null,"createdAt":5},
                           {"id":"sct-1","name":"a","icon":"i","url":"{x} {x}","app":"code","openCount":3,
                            "createdAt":1,"updatedAt":2,"lastUsedAt":18446744073709551615} ] )");
  ShortcutService service(file());
  EXPECT_THAT(names(service), ElementsAre("b", "a"));
  const auto &records = service.store().records();
  EXPECT_EQ(records[0], (ShortcutRecord{.id = "sct-2", .name = "b", .icon = "", .url = "u", .app = "", .openCount = 0,
                                        .createdAt = 5, .updatedAt = 0, .lastUsedAt = std::nullopt}));
  // 18446744073709551615 is 2^64 - 1, the largest value of the type; reading it through a signed
  // or floating point number would change it.
  EXPECT_EQ(records[1].lastUsedAt, std::numeric_limits<std::uint64_t>::max());
  // The same name twice is two arguments, filled by position.
  EXPECT_EQ(service.shortcuts()[1]->arguments().size(), 2);

  // The next save writes the null as no key at all.
  ASSERT_TRUE(service.registerVisit(u"sct-1"_s));
  // A visit to sct-1 rewrites the whole list, so the untouched sct-2 now has its defaults spelled
  // out. The brace right after updatedAt shows that lastUsedAt was left out.
  EXPECT_THAT(readFile(file()), testing::StartsWith(R"([{"id":"sct-2","name":"b","icon":"","url":"u","app":"",)"
                                                    R"("openCount":0,"createdAt":5,"updatedAt":0},)"));
}

// The user's links must never be lost: what cannot be read stays, and the next save keeps it beside
// the file, byte for byte, before replacing it; an empty file holds nothing to keep.
TEST_F(ShortcutStoreTest, AnUnreadableFileIsCopiedAsItIsAndTheServiceStartsEmpty) {
  struct Case {
    const char *name;
    std::string content;
    std::string error; // how the log line ends
  };
  // All but the empty one are well-formed JSON that breaks the expected shape or number type, so
  // the strictness of the record reader is tested and not just the syntax check.
  const Case cases[] = {
      {"zero bytes", "", "no_read_input"},
      {"a foreign key", R"([{"id":"sct-1","name":"a","tags":[]}])", "unknown_key"},
      {"a negative time", R"([{"id":"sct-1","createdAt":-1}])", "parse_number_failure"},
      {"a fractional count", R"([{"id":"sct-1","openCount":1.5}])", "parse_number_failure"},
      {"an object for the list", "{}", "expected_bracket"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Also clears the copy that the case before left, which would fail the check below that none
    // exists yet.
    fs::remove_all(root());
    writeFile(file(), c.content);
    LogCapture log;
    ShortcutService service(file());

    EXPECT_TRUE(service.shortcuts().empty());
    // A file that is there but cannot be read does not count as one created by this start.
    EXPECT_FALSE(service.store().createdFile());
    EXPECT_EQ(readFile(file()), c.content) << "the file stays until the next save";
    EXPECT_FALSE(fs::exists(invalidCopy()));
    const auto critical = log.texts(QtCriticalMsg);
    // An ASSERT, because the next check indexes the list.
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_THAT(critical[0],
                testing::StartsWith("Could not read shortcuts from " + file().string() + ": " + c.error));

    // The first save after the failed load is what sets the old content aside.
    ASSERT_TRUE(service.createShortcut(u"n"_s, {}, u"u"_s, u"default"_s));
    EXPECT_THAT(readFile(file()), testing::StartsWith(R"([{"id":"sct-)"));
    if (c.content.empty()) {
      EXPECT_FALSE(fs::exists(invalidCopy()));
    } else {
      EXPECT_EQ(readFile(invalidCopy()), c.content);
      EXPECT_EQ(fs::file_size(invalidCopy()), c.content.size());
    }
  }
}

TEST_F(ShortcutStoreTest, TheTenThousandthLinkIsTheLast) {
  std::string content = "[";
  // Only the first record goes without a leading comma: i = 2 appends ,{"id":"sct-2","name":"n2",
  // and so on.
  for (int i = 0; i < 10000; ++i)
    content += std::format(R"({}{{"id":"sct-{}","name":"n{}","url":"u","app":"default"}})", i ? "," : "", i, i);
  content += "]";
  writeFile(file(), content);
  ShortcutService service(file());
  ASSERT_EQ(service.shortcuts().size(), 10000u);

  LogCapture log;
  EXPECT_FALSE(service.createShortcut(u"one more"_s, {}, u"u"_s, u"default"_s));
  EXPECT_THAT(log.texts(QtWarningMsg), ElementsAre("Failed to save shortcut: Shortcut limit reached (10000)"));
  // A refused link causes no save at all: the seeded text lacks keys such as openCount, which any
  // save would have added.
  EXPECT_EQ(readFile(file()), content);
  EXPECT_EQ(service.shortcuts().size(), 10000u);

  // Removing one leaves 9999, so the next link fits again.
  ASSERT_TRUE(service.removeShortcut(u"sct-0"_s));
  EXPECT_TRUE(service.createShortcut(u"one more"_s, {}, u"u"_s, u"default"_s));
}

// A change the user was told failed is not in memory, and does not reach the file later.
TEST_F(ShortcutStoreTest, AFailedSaveTakesTheChangeBackAndKeepsObjectAndRecordTogether) {
  writeFile(file(), R"([{"id":"sct-1","name":"a","url":"u","app":"default"}])");
  ShortcutService service(file());
  const std::string before = readFile(file());
  QSignalSpy removed(&service, &ShortcutService::shortcutRemoved);
  QSignalSpy saved(&service, &ShortcutService::shortcutSaved);
  breakSaves();

  LogCapture log;
  EXPECT_FALSE(service.createShortcut(u"b"_s, {}, u"u"_s, u"default"_s));
  EXPECT_FALSE(service.updateShortcut(u"sct-1"_s, u"renamed"_s, {}, u"u"_s, u"default"_s));
  EXPECT_FALSE(service.removeShortcut(u"sct-1"_s));
  // A failed change sends no signal, so nothing that listens hears of a link that was not stored
  // or not removed.
  EXPECT_EQ(saved.count(), 0);
  EXPECT_EQ(removed.count(), 0);
  EXPECT_THAT(names(service), ElementsAre("a"));
  // The service's objects and the store's records hold the same data twice. Both are checked,
  // since a rollback of only one would let them drift apart.
  ASSERT_EQ(service.store().records().size(), 1u);
  EXPECT_EQ(service.store().records()[0].name, "a");
  EXPECT_EQ(readFile(file()), before);
  const auto failures = log.texts(QtCriticalMsg);
  // Three changes failed but two critical lines are expected: the failed creation adds none at
  // this level, so the update comes first.
  ASSERT_EQ(failures.size(), 2u);
  EXPECT_THAT(failures[0], testing::StartsWith("Failed to update shortcut: Failed to save shortcuts on disk: "));
  EXPECT_THAT(failures[1], testing::StartsWith("Failed to remove shortcut: Failed to save shortcuts on disk: "));

  // Once the disk takes writes again, the file holds what the user was told.
  TearDown();
  // Has to follow the return of the permissions, because deleting an entry needs write access to
  // its folder.
  fs::remove_all(folder() / "shortcuts.json.tmp");
  // The visit saves the whole list, so a refused rename still held in memory would reach the file
  // here.
  ASSERT_TRUE(service.registerVisit(u"sct-1"_s));
  EXPECT_THAT(readFile(file()), testing::StartsWith(R"([{"id":"sct-1","name":"a",)"));
}

TEST_F(ShortcutStoreTest, AFolderThatCannotBeWrittenGivesAnEmptyServiceThatSavesNothing) {
  // Runs before the service exists, so the folder is there without a shortcuts.json and the very
  // first write fails.
  breakSaves();
  LogCapture log;
  ShortcutService service(file());
  EXPECT_TRUE(service.shortcuts().empty());
  const auto critical = log.texts(QtCriticalMsg);
  ASSERT_FALSE(critical.empty());
  EXPECT_THAT(critical[0], testing::StartsWith("Unable to create default shortcuts file at " + file().string()));
  EXPECT_FALSE(service.createShortcut(u"a"_s, {}, u"u"_s, u"default"_s));
  EXPECT_TRUE(service.shortcuts().empty());
  // The lookup works because breakSaves leaves the execute bit on the folder.
  EXPECT_FALSE(fs::exists(file()));
}

// --- the old table ---

class ShortcutMigrationTest : public ShortcutStoreTest {
protected:
  // The database lies beside the shortcuts folder, not in it, so removing that folder leaves the
  // table alone. An ASSERT cannot be used in a constructor, so whether the database opened is
  // checked in a test.
  ShortcutMigrationTest() {
    core::DatabaseKeys keys;
    keys.dbKey.emplace();
    keys.dbKey->fill(0x5a);
    database = core::openMainDatabase(root() / "orvanta.db", keys);
  }

  // Seeds one row. ?4 is bound once and used twice, so created_at and updated_at are equal, and an
  // empty `used` becomes NULL. A failed ASSERT in here leaves only this helper, not the calling
  // test.
  void insert(const char *id, const char *name, int count, std::int64_t created, std::optional<std::int64_t> used) {
    const db::Statement statement = db::prepare(
        database.connection(), "INSERT INTO shortcut (id, name, icon, url, app, open_count, created_at, updated_at, "
                               "last_used_at) VALUES (?1, ?2, 'icon://link', 'https://x.test/{q}', 'default', ?3, "
                               "?4, ?4, ?5)");
    ASSERT_TRUE(statement);
    // A length of -1 reads up to the terminating zero, and SQLITE_TRANSIENT makes SQLite take its
    // own copy of the text.
    sqlite3_bind_text(statement.get(), 1, id, -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(statement.get(), 2, name, -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(statement.get(), 3, count);
    sqlite3_bind_int64(statement.get(), 4, created);
    used ? sqlite3_bind_int64(statement.get(), 5, *used) : sqlite3_bind_null(statement.get(), 5);
    ASSERT_EQ(sqlite3_step(statement.get()), SQLITE_DONE) << db::errorMessage(database.connection());
  }

  // A member of the derived class goes before those of its base, so the database is closed before
  // m_dir removes the files. The services get a pointer to it and must not outlive it.
  core::MainDatabase database;
};

TEST_F(ShortcutMigrationTest, TheTableFillsAMissingFileOnceWithIdsCountsAndTimes) {
  ASSERT_TRUE(database);
  // An unencrypted SQLite file begins with this text, so its absence shows that the key took
  // effect.
  ASSERT_FALSE(readFile(root() / "orvanta.db").starts_with("SQLite format 3")) << "not the encrypted database";
  insert("old-1", "Docs", 4, 100, 200);
  insert("old-2", "Mail", 0, 300, std::nullopt);

  LogCapture log;
  {
    // The block ends this service before the next one opens the same file.
    ShortcutService service(file(), &database);
    EXPECT_THAT(names(service), ElementsAre("Docs", "Mail"));
    EXPECT_EQ(service.shortcuts()[0]->id(), u"old-1"_s);
    EXPECT_EQ(service.shortcuts()[0]->openCount(), 4);
    EXPECT_EQ(service.shortcuts()[0]->lastUsedAt(), QDateTime::fromSecsSinceEpoch(200));
    EXPECT_FALSE(service.shortcuts()[1]->lastUsedAt());
  }
  EXPECT_THAT(log.texts(QtInfoMsg), testing::Contains("Migrated 2 shortcuts from database to JSON file"));
  EXPECT_EQ(readFile(file()),
            R"([{"id":"old-1","name":"Docs","icon":"icon://link","url":"https://x.test/{q}","app":"default",)"
            R"("openCount":4,"createdAt":100,"updatedAt":100,"lastUsedAt":200},)"
            R"({"id":"old-2","name":"Mail","icon":"icon://link","url":"https://x.test/{q}","app":"default",)"
            R"("openCount":0,"createdAt":300,"updatedAt":300}])");

  // A user who removed every link keeps them removed.
  {
    // The file exists by now, so this start reads its two links from there.
    ShortcutService service(file(), &database);
    ASSERT_TRUE(service.removeShortcut(u"old-1"_s));
    ASSERT_TRUE(service.removeShortcut(u"old-2"_s));
  }
  EXPECT_EQ(readFile(file()), "[]");
  LogCapture again;
  // The file is present and holds an empty list. That is not a missing file, so the table is not
  // asked again.
  const ShortcutService service(file(), &database);
  EXPECT_TRUE(service.shortcuts().empty());
  EXPECT_EQ(readFile(file()), "[]");
  EXPECT_TRUE(again.texts(QtInfoMsg).empty());
}

TEST_F(ShortcutMigrationTest, AnUnreadableFileIsNotMigratedOver) {
  insert("old-1", "Docs", 4, 100, 200);
  // A list cut off in the middle: unreadable, but present, and so no reason to fall back on the
  // row seeded above.
  writeFile(file(), "[{");
  const ShortcutService service(file(), &database);
  EXPECT_TRUE(service.shortcuts().empty());
  EXPECT_EQ(readFile(file()), "[{");
  EXPECT_FALSE(fs::exists(invalidCopy())) << "nothing was saved over it";
}

TEST_F(ShortcutMigrationTest, AnEmptyOrMissingTableMigratesNothing) {
  // The rounds share one database: first the table is there without rows, then it is gone. Both
  // end like a first start without a database.
  for (const char *sql : {"DELETE FROM shortcut", "DROP TABLE shortcut_tag_shortcut; DROP TABLE shortcut"}) {
    SCOPED_TRACE(sql);
    // Makes the file missing again. Otherwise the second round would find the list written by the
    // first and would not test the missing table.
    fs::remove_all(folder());
    ASSERT_TRUE(db::exec(database.connection(), sql));
    LogCapture log;
    const ShortcutService service(file(), &database);
    EXPECT_TRUE(service.shortcuts().empty());
    EXPECT_EQ(readFile(file()), "[]");
    EXPECT_TRUE(log.texts(QtInfoMsg).empty());
  }
}

} // namespace
