// The move of the main database's `visited_emoji` rows into "emojis.json": the database is the
// encrypted one the server opens, with its migrations, seeded through the db:: helpers.
#include "server/pickers/glyph_service.h"

#include "server/core/database.h"
#include "server/core/main_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QTemporaryDir>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

namespace fs = std::filesystem;
using testing::ElementsAre;
using testsupport::LogCapture;
using testsupport::readFile;

namespace {

// Checks how GlyphService fills its JSON file from the main database at start-up. The fixture
// opens a database in a temporary folder, the tests seed it row by row, and open() builds the
// service, whose constructor does the whole move; rows must therefore be in before open(). The
// file's exact text and the captured log then show whether the move ran. It runs when the file
// gave no records, be it missing, an empty list or one that failed to load.
constexpr std::string_view kMigrated = "Migrated 3 emoji metadata entries from database to JSON file";
// Fields that are null in a row are left out, except the count, which comes over as 0. The
// keywords that insert() puts in each row must not appear.
const std::string kThreeRows = R"([{"emoji":"😀","visitCount":4,"pinnedAt":100,"lastVisitedAt":200},)"
                               R"({"emoji":"👍","visitCount":2},)"
                               R"({"emoji":"not an emoji","visitCount":0,"lastVisitedAt":300}])";

class GlyphMigrationTest : public testing::Test {
protected:
  GlyphMigrationTest() {
    core::DatabaseKeys keys;
    // The key is optional and has to exist before it can be filled.
    keys.dbKey.emplace();
    keys.dbKey->fill(0x5a);
    // Assigned in the body because root() needs m_dir, which is declared after database and does
    // not exist yet in the initialiser list.
    database = core::openMainDatabase(root() / "orvanta.db", keys);
  }

  fs::path root() const { return fs::path(m_dir.path().toStdString()); }
  fs::path file() const { return root() / "emojis" / "emojis.json"; }

  // Returns void because ASSERT macros need it; a failure ends this helper, not the calling test.
  void exec(const std::string &sql) {
    const auto done = db::exec(database.connection(), sql);
    ASSERT_TRUE(done) << done.error();
  }

  void insert(const char *emoji, std::optional<int> count, std::optional<std::int64_t> pinned,
              std::optional<std::int64_t> visited) {
    const db::Statement statement = db::prepare(
        database.connection(), "INSERT INTO visited_emoji (emoji, visit_count, pinned_at, last_visited_at, "
                               "custom_keywords) VALUES (?1, ?2, ?3, ?4, 'never read')");
    ASSERT_TRUE(statement);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the text, and -1 lets it read up to the
    // terminator.
    sqlite3_bind_text(statement.get(), 1, emoji, -1, SQLITE_TRANSIENT);
    // An absent value is bound as NULL, which keeps it distinct from a stored 0.
    count ? sqlite3_bind_int(statement.get(), 2, *count) : sqlite3_bind_null(statement.get(), 2);
    pinned ? sqlite3_bind_int64(statement.get(), 3, *pinned) : sqlite3_bind_null(statement.get(), 3);
    visited ? sqlite3_bind_int64(statement.get(), 4, *visited) : sqlite3_bind_null(statement.get(), 4);
    ASSERT_EQ(sqlite3_step(statement.get()), SQLITE_DONE) << db::errorMessage(database.connection());
  }

  void insertThreeRows() {
    insert("😀", 4, 100, 200);
    insert("👍", 2, std::nullopt, std::nullopt); // only the text and the count come over
    insert("not an emoji", std::nullopt, std::nullopt, 300); // the column's default count
  }

  // The service is built in place in the caller; as a QObject it can be neither copied nor moved,
  // so it cannot be a named local here. The fixed clock must not show in migrated records, whose
  // times come from the rows.
  GlyphService open() { return GlyphService(file(), &database, [] { return std::uint64_t{1'700'000'000}; }); }

  core::MainDatabase database;

private:
  QTemporaryDir m_dir;
};

TEST_F(GlyphMigrationTest, RowsFillAMissingFileInTheirOrder) {
  // A plain SQLite file begins with these words, an encrypted one does not.
  ASSERT_FALSE(readFile(root() / "orvanta.db").starts_with("SQLite format 3")) << "not the encrypted database";
  insertThreeRows();
  // Started after the seeding, so that it holds only what the service logs.
  LogCapture log;
  const GlyphService service = open();
  EXPECT_EQ(readFile(file()), kThreeRows);
  EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre(kMigrated));
  EXPECT_EQ(service.findMetadata("😀").visitCount, 4u);
}

// The table is only read, so an empty list asks it again at every start; a list with a record
// never does.
TEST_F(GlyphMigrationTest, RunsWhileTheListIsEmptyAndNeverAfter) {
  {
    LogCapture log;
    open();
    EXPECT_EQ(readFile(file()), "[]");
    EXPECT_TRUE(log.lines.empty());
  }
  insertThreeRows();
  {
    LogCapture log;
    open();
    EXPECT_EQ(readFile(file()), kThreeRows);
    EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre(kMigrated));
  }
  // A further row that a second move would bring into the file.
  insert("🎉", 9, 1, 1);
  {
    LogCapture log;
    open();
    EXPECT_EQ(readFile(file()), kThreeRows);
    EXPECT_TRUE(log.lines.empty());
  }
}

// A file that did not load is kept aside before the rows replace it.
TEST_F(GlyphMigrationTest, ReplacesAFileThatFailedToLoadAndKeepsItAside) {
  insertThreeRows();
  // The key "keywords" is unknown to the reader, so the file yields no records. Its emoji is not
  // merged with the rows; it survives only in the copy.
  testsupport::writeFile(file(), R"([{"emoji":"🎉","visitCount":7,"keywords":"party"}])");
  LogCapture log;
  open();
  EXPECT_EQ(readFile(file()), kThreeRows);
  EXPECT_EQ(readFile(file().string() + ".invalid"), R"([{"emoji":"🎉","visitCount":7,"keywords":"party"}])");
  EXPECT_THAT(log.texts(QtInfoMsg), ElementsAre(kMigrated));
}

TEST_F(GlyphMigrationTest, AMissingOrUnreadableTableMigratesNothing) {
  struct Case {
    const char *name;
    const char *sql;
    std::size_t warnings;
  };
  // The order matters: the second statement creates the table anew and would fail if the first had
  // not dropped it.
  const Case cases[] = {
      {"no table", "DROP TABLE visited_emoji", 0},
      {"other columns", "CREATE TABLE visited_emoji (emoji TEXT PRIMARY KEY, uses INTEGER)", 1},
  };
  insertThreeRows();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    exec(c.sql);
    LogCapture log;
    const GlyphService service = open();
    // This also leaves an empty list for the next case, whose start therefore asks the table
    // again.
    EXPECT_EQ(readFile(file()), "[]");
    const auto warnings = log.texts(QtWarningMsg);
    // Stops here on a wrong count, before the first warning is read below.
    ASSERT_EQ(warnings.size(), c.warnings);
    if (c.warnings) {
      EXPECT_THAT(warnings[0], testing::StartsWith("db::prepare failed: no such column: visit_count (sql: SELECT emoji"));
    }
  }
}

TEST_F(GlyphMigrationTest, ADatabaseWithoutConnectionIsNone) {
  // The pointer passed on is not null, so the service has to look at the connection itself.
  const core::MainDatabase none;
  const GlyphService service(file(), &none);
  EXPECT_EQ(readFile(file()), "[]");
}

} // namespace
