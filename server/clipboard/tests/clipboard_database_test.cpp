// The clipboard database on temporary files. Entries are made by the class's own inserts; their
// age comes from the database's clock, which every test drives, or from writing updated_at.
#include "server/clipboard/clipboard_database.h"

#include "server/clipboard/fuzzy_trigram_tokenizer.h"
#include "server/core/migration_manager.h"
#include "tests/support/fifo_watchdog.h"
#include "tests/support/log_capture.h"
#include "tests/support/test_files.h"

#include <QFile>
#include <QTemporaryDir>
#include <QThreadPool>
#include <QUuid>

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The clock's first reading in each test, in seconds. Times and ages below are offsets from it, so
// no expectation depends on the real time of day.
constexpr std::int64_t kStart = 1'800'000'000;
const QString kText = QStringLiteral("text/plain;charset=utf-8");

// Byte i is seed + 7 * i, so testKey(3) begins 3, 10, 17. The same seed gives the same key when a
// file is opened again, and two different seeds give keys that differ in every byte, as the
// wrong-key case needs.
db::Key testKey(std::uint8_t seed) {
  db::Key key;
  for (std::size_t i = 0; i < key.size(); ++i)
    key[i] = std::uint8_t(seed + i * 7);
  return key;
}

// Hex digits and hyphens alone, which is why the tests may put an id between quotes in SQL text
// without escaping it.
QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

// Each test gets its own folder, database path and clock. open() may be called several times for
// further connections to the same file, while raw() and scalar() read that file without going
// through the class, to check what it really wrote.
class ClipboardDatabaseTest : public testing::Test {
protected:
  std::unique_ptr<ClipboardDatabase> open(const std::optional<db::Key> &key = std::nullopt, bool migrate = true) {
    // The clock is read through `this` at each call, so changing `now` moves time for databases
    // that are already open, and a database must not outlive the fixture. With `migrate` false the
    // schema stays as found, which lets a test lay down an older file first.
    auto database = std::make_unique<ClipboardDatabase>(path, key, [this] { return now.load(); });
    if (migrate)
      database->runMigrations();
    return database;
  }

  // Defaults describe a plain indexed text. A `preferred` type that none of the offers has makes a
  // selection the listing cannot show, and `offers` 0 makes one without any data.
  struct Entry {
    QString text;
    ClipboardOfferKind kind = ClipboardOfferKind::Text;
    std::optional<QString> hash;    // the text's MD5 when not given
    QString preferred = kText;      // the selection's preferred type; its one offer is always kText
    int offers = 1;                 // offers of type kText, kText + "1" ...
    bool indexed = true;
  };

  // Stores one selection the way the service does, in one transaction; returns its id.
  QString add(ClipboardDatabase &database, const Entry &entry) {
    const QString id = newId();
    const QByteArray bytes = entry.text.toUtf8();
    const QString hash = entry.hash.value_or(clipboard::md5Hex(bytes));
    // A false return from the callback rolls the whole entry back, so a failed insert leaves no
    // selection with half its offers behind to confuse later expectations.
    const bool stored = database.transaction([&](ClipboardDatabase &d) {
      if (!d.insertSelection({id, entry.offers, hash, entry.preferred, entry.kind, QStringLiteral("org.example.app")}))
        return false;
      for (int i = 0; i < entry.offers; ++i) {
        // Three offers get the types kText, kText + "1" and kText + "2", all with the same bytes.
        // Distinct types let a test choose which of them is the preferred one.
        const QString mime = i == 0 ? kText : kText + QString::number(i);
        if (!d.insertOffer({newId(), id, mime, clipboard::textPreview(entry.kind, bytes), clipboard::md5Hex(bytes),
                            ClipboardEncryptionType::None, entry.kind, bytes.size(),
                            clipboard::urlHost(entry.kind, bytes)}))
          return false;
      }
      // With `indexed` false the entry is stored without an index row, either to be left out of
      // searches or to get a row written by hand in an older form.
      return !entry.indexed || d.indexText(id, entry.text);
    });
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function must return
    // one. After a failure the id still comes back, though no selection has it.
    EXPECT_TRUE(stored) << entry.text.toStdString();
    return id;
  }
  QString add(ClipboardDatabase &database, const QString &text) { return add(database, Entry{text}); }

  // A second connection of our own, with the tokenizer, for looking behind the class.
  db::Connection raw(const std::optional<db::Key> &key = std::nullopt) {
    // The key has to be applied before anything is read, as a keyed file is unreadable until then.
    // The tokenizer is registered per connection; statements on the full-text index need it here
    // just as they do in the class.
    auto opened = db::open(path);
    EXPECT_TRUE(opened);
    if (key)
      EXPECT_TRUE(db::applyKey(opened->get(), *key));
    EXPECT_EQ(registerFuzzyTrigramTokenizer(opened->get()), 0);
    return std::move(*opened);
  }
  // Opens the file without a key, so it serves plain files; the keyed tests run their own
  // statements on raw(key). Values come back as text, hence counts compared with "1" or "0", and a
  // failure comes back as text too, so the expectation prints its cause.
  std::string scalar(const std::string &sql) {
    // Declared before the statement so that it is destroyed after it: a connection should not be
    // closed while one of its statements is open.
    const db::Connection connection = raw();
    const db::Statement statement = db::prepare(connection.get(), sql);
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
      return "<no row: " + db::errorMessage(connection.get()) + ">";
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    return text ? text : "NULL";
  }
  // An index row with its owner, as the class wrote them before substring rows came beside them.
  static void indexWithOwner(sqlite3 *connection, const QString &selectionId, const QString &text) {
    const db::Statement row =
        db::prepare(connection, "INSERT INTO selection_fts (selection_id, content) VALUES (?1, ?2)");
    ASSERT_TRUE(row);
    const QByteArray id = selectionId.toUtf8();
    const QByteArray content = text.toUtf8();
    sqlite3_bind_text(row.get(), 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    sqlite3_bind_text(row.get(), 2, content.constData(), int(content.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(row.get()), SQLITE_DONE);
    const db::Statement owner = db::prepare(connection, "INSERT OR REPLACE INTO selection_fts_owner (fts_rowid, "
                                                        "selection_row) VALUES (?1, (SELECT rowid FROM selection "
                                                        "WHERE id = ?2))");
    ASSERT_TRUE(owner);
    // The number of the index row just written. It has to be fetched before the owner row is
    // inserted, since that insert may change what the connection reports. If no selection has the
    // id, the subquery gives NULL and the index row ends up with an owner entry that points at
    // nothing.
    sqlite3_bind_int64(owner.get(), 1, sqlite3_last_insert_rowid(connection));
    sqlite3_bind_text(owner.get(), 2, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    ASSERT_EQ(sqlite3_step(owner.get()), SQLITE_DONE);
  }
  // Stores a selection with the class and indexes it the earlier way on `connection`.
  QString addIndexedWithOwner(ClipboardDatabase &database, sqlite3 *connection, Entry entry) {
    // `entry` is a copy, so switching indexing off does not touch the caller's. Otherwise the
    // class would add an index row of its own beside the handwritten one.
    entry.indexed = false;
    const QString id = add(database, entry);
    indexWithOwner(connection, id, entry.text);
    return id;
  }

  // Ages a selection by writing the time directly, where the class would take it from the clock.
  // The statement commits at once on its own connection, so databases already open see it in their
  // next query.
  void setUpdatedAt(const QString &id, std::int64_t time) {
    const db::Connection connection = raw();
    ASSERT_TRUE(db::exec(connection.get(), std::format("UPDATE selection SET updated_at = {} WHERE id = '{}'", time,
                                                       id.toStdString())));
  }

  // Sorted, because the order in which offers are returned is not what the callers check. A
  // selection that does not exist gives an empty list, the same as one without offers.
  static QStringList offerIds(ClipboardDatabase &database, const QString &selectionId) {
    QStringList result;
    if (const auto offers = database.selectionOffers(selectionId)) {
      for (const ClipboardOfferInfo &offer : offers->offers)
        result.append(offer.id);
    }
    result.sort();
    return result;
  }
  // Keeps the order of the page; tests that compare lists of ids check the sorting as well.
  static QStringList ids(const ClipboardHistoryPage &page) {
    QStringList result;
    for (const ClipboardHistoryEntry &entry : page.data)
      result.append(entry.id);
    return result;
  }
  static QStringList previews(const ClipboardHistoryPage &page) {
    QStringList result;
    for (const ClipboardHistoryEntry &entry : page.data)
      result.append(entry.textPreview);
    return result;
  }

  // A search against the full listing: its pages, walked `size` at a time, hold the listed
  // selections of `matching` (of `kind`, when given) in the listing's order, each counted once.
  void expectSearch(ClipboardDatabase &database, const QString &query, std::optional<ClipboardOfferKind> kind,
                    const std::set<QString> &matching) {
    SCOPED_TRACE(query.toStdString() + (kind ? " with a kind" : ""));
    QStringList expected;
    // The unfiltered listing is the reference for content and order. `matching` may therefore name
    // selections that are removed or cannot be listed: they are absent from the listing and so
    // drop out of `expected` by themselves. The 1000 is far above what any test stores.
    for (const ClipboardHistoryEntry &entry : database.listSelections(1000, 0, {}).data) {
      if (matching.contains(entry.id) && (!kind || entry.kind == *kind))
        expected.append(entry.id);
    }
    // A page of 1000 takes the result in one piece; pages of 2 put page borders between entries
    // with equal times, where an unstable order would repeat or lose some.
    for (const int size : {1000, 2}) {
      QStringList found;
      // With five expected entries and size 2 the offsets are 0, 2 and 4. The second condition
      // makes the loop run once when nothing is expected, so that a search which should find
      // nothing is still asked.
      for (int offset = 0; offset < expected.size() || offset == 0; offset += size) {
        const ClipboardHistoryPage page = database.listSelections(size, offset, {query, kind});
        found += ids(page);
        // A page with rows reports the number of all matches, not of its own rows: 5 on each page
        // of 2. A page without rows is expected to report 0.
        EXPECT_EQ(page.totalCount, page.data.isEmpty() ? 0 : expected.size()) << "page at " << offset;
      }
      EXPECT_EQ(found, expected) << "pages of " << size;
    }
  }

  // Declared before `path`, which is initialised from it, and removed with its contents when the
  // test ends.
  QTemporaryDir dir;
  fs::path path = fs::path(dir.path().toStdString()) / "clipboard.db";
  // Atomic because one test stores from a second thread, which reads the clock through the same
  // fixture.
  std::atomic<std::int64_t> now = kStart;
};

TEST_F(ClipboardDatabaseTest, PlainAndKeyedFilesReopen) {
  for (const std::optional<db::Key> &key : {std::optional<db::Key>(), std::optional(testKey(3))}) {
    SCOPED_TRACE(key ? "keyed" : "plain");
    // Clears away the file of the case before, whose databases went out of scope with the loop
    // body. Without it the keyed case would open a plain file.
    fs::remove(path);
    QString id;
    {
      // Lives only in this block, so the second open reads what was written to disk and not the
      // state of a live object.
      auto database = open(key);
      id = add(*database, QStringLiteral("kept across opening"));
    }
    auto database = open(key);
    const ClipboardHistoryPage page = database->listSelections(10, 0, {});
    ASSERT_EQ(page.data.size(), 1);
    EXPECT_EQ(page.data[0].id, id);
    EXPECT_EQ(page.data[0].textPreview, QStringLiteral("kept across opening"));
    EXPECT_EQ(page.data[0].updatedAt, kStart);
    EXPECT_EQ(page.data[0].md5sum, clipboard::md5Hex("kept across opening"));

    std::ifstream file(path, std::ios::binary);
    std::string header(16, '\0');
    file.read(header.data(), 16);
    // A plain SQLite file starts with 15 letters and a zero byte, hence the explicit length of 16:
    // without it the string would stop before the zero. A keyed file must not show that text, so
    // the comparison has to equal "no key".
    EXPECT_EQ(header == std::string("SQLite format 3\0", 16), !key);
  }
}

TEST_F(ClipboardDatabaseTest, ConnectionIsPrepared) {
  auto database = open();
  add(*database, QStringLiteral("x"));
  // Asked on a connection that did not set it: WAL mode is recorded in the file, so a second
  // connection reports it too.
  EXPECT_EQ(scalar("PRAGMA journal_mode"), "wal");
  // The inner query sorts first because group_concat joins rows in the order they arrive. A new
  // migration has to be added to this list, and the version 6 expected by the migration tests
  // changes with it.
  EXPECT_EQ(scalar("SELECT group_concat(id, ',') FROM (SELECT id FROM schema_migrations ORDER BY version)"),
            "001_init.sql,002_trigram_fts.sql,003_page_queries.sql,004_search_keys.sql,005_gram_indexes.sql,"
            "006_copy_order.sql");
}

// Every operation on a database that could not be opened or read fails, nothing crashes, and the
// file is left exactly as it was.
TEST_F(ClipboardDatabaseTest, UnusableDatabaseFailsEveryCall) {
  // The temporary database is closed at the end of this statement, leaving a migrated and keyed
  // file. Its bytes are read next and compared after all cases, two of which try to open it with
  // no key or the wrong one.
  open(testKey(5))->insertSelection({newId(), 0, "h", kText, ClipboardOfferKind::Text, std::nullopt});
  const std::string keyed = testsupport::readFile(path);
  const fs::path folder = path.parent_path();
  // A device that gives zero bytes without end, reached through a link: the check has to look at
  // what the link leads to, not at the name in the folder.
  fs::create_symlink("/dev/zero", folder / "zero.db");
  testsupport::FifoWatchdog fifo(folder / "fifo.db");
  ASSERT_TRUE(fifo.made());
  // Here the main file does not exist and only the name SQLite would use for its write-ahead log
  // is taken by a FIFO. Opening a FIFO can block, so the file beside the database needs the same
  // check as the database.
  testsupport::FifoWatchdog walFifo(folder / "wal.db-wal");
  ASSERT_TRUE(walFifo.made());
  struct Case {
    const char *name;
    fs::path path;
    std::optional<db::Key> key;
    const char *error; // the path and what is wrong with it
  };
  // A missing key and a wrong key must give the same message, as the file is equally unreadable in
  // both cases. The fragments leave out the temporary folder, whose name differs from run to run.
  const std::vector<Case> cases = {
      {"cannot open", folder / "missing" / "clipboard.db", std::nullopt, "clipboard.db: unable to open database file"},
      {"keyed file without key", path, std::nullopt, "clipboard.db: file is not a database"},
      {"wrong key", path, testKey(6), "clipboard.db: file is not a database"},
      {"fifo", folder / "fifo.db", testKey(5), "/fifo.db: not a regular file"},
      {"fifo beside it", folder / "wal.db", std::nullopt, "/wal.db-wal: not a regular file"},
      {"link to a device", folder / "zero.db", std::nullopt, "/zero.db: not a regular file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::LogCapture log;
    ClipboardDatabase database(c.path, c.key, [] { return kStart; });
    EXPECT_FALSE(database.isOpen());
    database.runMigrations();
    const QString id = newId();
    EXPECT_FALSE(database.insertSelection({id, 1, "h", kText, ClipboardOfferKind::Text, std::nullopt}));
    EXPECT_FALSE(database.insertOffer({newId(), id, kText, "p", "h", ClipboardEncryptionType::None,
                                       ClipboardOfferKind::Text, 1, std::nullopt}));
    EXPECT_FALSE(database.indexText(id, QStringLiteral("text")));
    EXPECT_FALSE(database.touchSelection(id));
    EXPECT_FALSE(database.clearSelectionContent(id));
    EXPECT_FALSE(database.updateSelectionHash(id, "h", 1));
    // Eviction has no failure value: on an unusable database it gives the same empty lists as a
    // run that found nothing old enough.
    EXPECT_EQ(database.evictSelections(0, false), RemovedSelections{});
    EXPECT_FALSE(database.oldestUpdatedAt(false));
    EXPECT_FALSE(database.preferredOffer(id));
    EXPECT_FALSE(database.selectionOffers(id));
    const ClipboardHistoryPage page = database.listSelections(10, 20, {QStringLiteral("text"), std::nullopt});
    // The page number is worked out from the arguments even without a database: offset 20 at 10
    // per page is page 2, with every count at 0. Offset 0 then gives exactly the default page, as
    // the next line checks.
    EXPECT_EQ(page, (ClipboardHistoryPage{0, 2, 0, {}}));
    EXPECT_EQ(database.listSelections(10, 0, {}), ClipboardHistoryPage{});
    EXPECT_FALSE(database.removeAllSelections(true));
    EXPECT_FALSE(database.removeAllSelections(false));
    EXPECT_FALSE(database.removeSelection(id));
    EXPECT_FALSE(database.keywords(id));
    EXPECT_FALSE(database.setKeywords(id, QStringLiteral("k")));
    EXPECT_FALSE(database.setPinned(id, true));
    EXPECT_FALSE(database.transaction([&](ClipboardDatabase &d) {
      return d.insertSelection({id, 1, "h", kText, ClipboardOfferKind::Text, std::nullopt});
    }));
    // The first critical message has to be the one from opening. Later calls may log as well, but
    // a reader of the log must meet the real cause first.
    const auto criticals = log.texts(QtCriticalMsg);
    ASSERT_FALSE(criticals.empty());
    EXPECT_TRUE(criticals[0].starts_with("Failed to open clipboard database:")) << criticals[0];
    EXPECT_TRUE(criticals[0].find(c.error) != std::string::npos) << criticals[0];
  }
  EXPECT_EQ(testsupport::readFile(path), keyed);
  // The refusal must come before SQLite gets to create the main file; otherwise an empty database
  // would be left beside the FIFO.
  EXPECT_FALSE(fs::exists(folder / "wal.db"));
  EXPECT_EQ(fs::read_symlink(folder / "zero.db"), "/dev/zero");
  EXPECT_FALSE(fifo.fired() || walFifo.fired()) << "blocked on a FIFO";
}

TEST_F(ClipboardDatabaseTest, RemovalCascadesOnAFreshConnection) {
  QString id;
  {
    auto database = open();
    id = add(*database, Entry{QStringLiteral("three offers"), ClipboardOfferKind::Text, {}, kText, 3});
  }
  // Opened without running migrations. SQLite enforces foreign keys only on connections that ask
  // for it, so this shows that opening alone is enough for the cascade, whatever the connection
  // that created the tables had set.
  auto fresh = open(std::nullopt, false);
  const auto removed = fresh->removeSelection(id);
  ASSERT_TRUE(removed);
  // The ids of the deleted offers are returned because the rows are gone afterwards, and the
  // caller could no longer find out which payload files belonged to them.
  EXPECT_EQ(removed->size(), 3);
  EXPECT_EQ(scalar("SELECT count(*) FROM data_offer"), "0");
  EXPECT_EQ(scalar("SELECT count(*) FROM selection_fts"), "0");
}

TEST_F(ClipboardDatabaseTest, VersionOneFileMigratesWithLongRowsCut) {
  QString longId;
  QString keptId;
  {
    // A file as the first version left it: only 001 applied, a porter index with a long row.
    auto database = open(std::nullopt, false);
    // The schema is built by hand on a second connection. Recording the migration matters as much
    // as running it: the manager later takes 001 as done and starts with 002.
    const db::Connection connection = raw();
    MigrationManager manager(connection.get(), QStringLiteral("clipboard"));
    const auto first = MigrationManager::parseMigrationFile(QStringLiteral(":/database/clipboard/migrations/001_init.sql"));
    ASSERT_TRUE(first);
    ASSERT_TRUE(db::exec(connection.get(), first->sql.toStdString()));
    ASSERT_TRUE(manager.recordMigration(*first));
    // Stored without index rows, which are added below in the form the first version used.
    longId = add(*database, Entry{QStringLiteral("alpha"), ClipboardOfferKind::Text, {}, kText, 1, false});
    keptId = add(*database, Entry{QStringLiteral("Crème brûlée"), ClipboardOfferKind::Text, {}, kText, 1, false});
    // Index rows as the first version wrote them: the text alone, nothing beside it.
    const std::string longText = "alpha " + std::string(70'000, 'x') + " omega";
    // The long row has 6 + 70000 + 6 = 70012 characters, with one word at each end. A cut at 65536
    // keeps "alpha" and loses "omega", so the two searches below tell which part was kept.
    ASSERT_TRUE(db::exec(connection.get(), std::format("INSERT INTO selection_fts (selection_id, content) VALUES "
                                                       "('{}', '{}'), ('{}', 'Crème brûlée')",
                                                       longId.toStdString(), longText, keptId.toStdString())));
  }
  auto database = open();
  EXPECT_EQ(scalar("SELECT max(version) FROM schema_migrations"), "6");
  EXPECT_EQ(scalar(std::format("SELECT length(content) FROM selection_fts WHERE selection_id = '{}'", longId.toStdString())),
            "65536");
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("alpha"), std::nullopt})), QStringList{longId});
  EXPECT_TRUE(database->listSelections(10, 0, {QStringLiteral("omega"), std::nullopt}).data.isEmpty());
  // The unaccented word finds the accented text, which shows that the old row was indexed again
  // with the new tokenizer.
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("creme"), std::nullopt})), QStringList{keptId});

  // Both triggers are back on the new index.
  ASSERT_TRUE(database->setKeywords(keptId, QStringLiteral("dessert")));
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("dessert"), std::nullopt})), QStringList{keptId});
  ASSERT_TRUE(database->removeSelection(longId));
  // Counts the rows in the index itself. A search would not notice a row left behind, because its
  // selection is gone.
  EXPECT_EQ(scalar(std::format("SELECT count(*) FROM selection_fts WHERE selection_id = '{}'", longId.toStdString())),
            "0");
}

// A file the second version wrote (001 and 002 applied, index rows with nothing beside them)
// migrates with every row kept, and its pages come out as before: listed, counted, searched and
// filtered, with the selection that lacks its preferred offer still counted only on the first page.
TEST_F(ClipboardDatabaseTest, VersionTwoFileMigratesWithRowsIntact) {
  // Filled with prepend, so it runs from newest to oldest: [0] is the second invoice draft, [1]
  // the meeting notes, [2] the link and [3] the quarterly invoice. The expectations below use
  // these positions.
  QStringList shown;
  QString unlisted;
  QString tagged;
  {
    auto database = open(std::nullopt, false);
    const db::Connection connection = raw();
    MigrationManager manager(connection.get(), QStringLiteral("clipboard"));
    for (const char *file : {"001_init.sql", "002_trigram_fts.sql"}) {
      const auto migration =
          MigrationManager::parseMigrationFile(QStringLiteral(":/database/clipboard/migrations/") + file);
      ASSERT_TRUE(migration);
      ASSERT_TRUE(db::exec(connection.get(), migration->sql.toStdString()));
      ASSERT_TRUE(manager.recordMigration(*migration));
    }
    const QStringList texts = {QStringLiteral("quarterly invoice"), QStringLiteral("https://example.com/invoice"),
                               QStringLiteral("meeting notes"), QStringLiteral("second invoice draft")};
    for (const QString &text : texts) {
      const ClipboardOfferKind kind = text.startsWith(u'h') ? ClipboardOfferKind::Link : ClipboardOfferKind::Text;
      shown.prepend(add(*database, Entry{text, kind, {}, kText, 1, false}));
      ASSERT_TRUE(db::exec(connection.get(), std::format("INSERT INTO selection_fts (selection_id, content) VALUES "
                                                         "('{}', '{}')",
                                                         shown.first().toStdString(), text.toStdString())));
      // A second for each entry gives a strict order by time, so the expected order does not rest
      // on how ties are broken.
      ++now;
    }
    // Prefers image/png while its single offer is text, so no offer stands for it. It has a
    // matching index row all the same, to show that a search leaves it out for the lack of the
    // offer and not of the text.
    unlisted = add(*database, Entry{QStringLiteral("invoice image"), ClipboardOfferKind::Text, {},
                                    QStringLiteral("image/png"), 1, false});
    ASSERT_TRUE(db::exec(connection.get(), std::format("INSERT INTO selection_fts (selection_id, content) VALUES "
                                                       "('{}', 'invoice image')",
                                                       unlisted.toStdString())));
    // Keywords as the second version's trigger indexed them.
    tagged = shown[1];
    ASSERT_TRUE(database->setKeywords(tagged, QStringLiteral("receipt")));
    ASSERT_TRUE(database->setPinned(shown[3], true));
    ++now;
  }
  // pinned_at goes through ifnull because joining with NULL gives NULL, and group_concat skips
  // NULL values: without it the unpinned rows would vanish from the comparison unnoticed.
  const std::string selections = scalar("SELECT group_concat(id || hash_md5 || updated_at || ifnull(pinned_at, '') || "
                                        "keywords, ',') FROM (SELECT * FROM selection ORDER BY id)");
  const std::string offers = scalar("SELECT group_concat(id || selection_id || text_preview, ',') FROM "
                                    "(SELECT * FROM data_offer ORDER BY id)");
  const std::string indexRows = scalar("SELECT count(*) FROM selection_fts");

  auto database = open();
  EXPECT_EQ(scalar("SELECT max(version) FROM schema_migrations"), "6");
  EXPECT_EQ(scalar("SELECT group_concat(id || hash_md5 || updated_at || ifnull(pinned_at, '') || keywords, ',') FROM "
                   "(SELECT * FROM selection ORDER BY id)"),
            selections);
  EXPECT_EQ(scalar("SELECT group_concat(id || selection_id || text_preview, ',') FROM "
                   "(SELECT * FROM data_offer ORDER BY id)"),
            offers);
  EXPECT_EQ(scalar("SELECT count(*) FROM selection_fts"), indexRows);

  // The quarterly invoice is the oldest entry and leads because it is pinned; the others follow
  // from newest to oldest.
  const QStringList pinnedFirst = {shown[3], shown[0], shown[1], shown[2]};
  const ClipboardHistoryPage all = database->listSelections(10, 0, {});
  EXPECT_EQ(ids(all), pinnedFirst);
  // Four entries are shown but five counted: the unfiltered total includes the selection that has
  // no preferred offer.
  EXPECT_EQ(all.totalCount, 5);
  const ClipboardHistoryPage invoices = database->listSelections(10, 0, {QStringLiteral("invoice"), std::nullopt});
  EXPECT_EQ(ids(invoices), (QStringList{shown[3], shown[0], shown[2]}));
  // Four texts contain "invoice", but "invoice image" belongs to the unlisted selection. Unlike
  // the unfiltered total, a search counts what it can show.
  EXPECT_EQ(invoices.totalCount, 3);
  EXPECT_EQ(ids(database->listSelections(10, 0, {QString(), ClipboardOfferKind::Link})), QStringList{shown[2]});
  // Quarterly invoice, meeting notes and second draft. The unlisted selection is of this kind too
  // and is not counted.
  EXPECT_EQ(database->listSelections(10, 0, {QString(), ClipboardOfferKind::Text}).totalCount, 3);
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("receipt"), std::nullopt})), QStringList{tagged});

  // The migrated rows keep working: keywords replace their row, a removal takes every index row.
  ASSERT_TRUE(database->setKeywords(tagged, QStringLiteral("voucher")));
  // The earlier keyword must stop matching, which fails if the new index row is added beside the
  // migrated one instead of replacing it.
  EXPECT_TRUE(database->listSelections(10, 0, {QStringLiteral("receipt"), std::nullopt}).data.isEmpty());
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("voucher"), std::nullopt})), QStringList{tagged});
  ASSERT_TRUE(database->removeSelection(shown[0]));
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("invoice"), std::nullopt})),
            (QStringList{shown[3], shown[2]}));
  EXPECT_EQ(scalar(std::format("SELECT count(*) FROM selection_fts WHERE selection_id = '{}'", shown[0].toStdString())),
            "0");
}

// A file written before the search kept its keys beside the index rows (001 to 003 applied,
// keyed) migrates with every row kept, stays keyed, and its searches list what its listing holds.
TEST_F(ClipboardDatabaseTest, VersionThreeFileMigratesWithRowsIntact) {
  const db::Key key = testKey(3);
  // A set ordered by random ids, so begin() and the one after it are arbitrary members, different
  // in each run. They may even be the link or the unlisted selection, and the expectations have to
  // hold for any of them.
  std::set<QString> apples;
  QString unlisted;
  QString link;
  {
    // Opened first, with the key and without migrations, so that the file is keyed before the
    // second connection builds the old schema in it.
    auto database = open(key, false);
    const db::Connection connection = raw(key);
    MigrationManager manager(connection.get(), QStringLiteral("clipboard"));
    for (const char *file : {"001_init.sql", "002_trigram_fts.sql", "003_page_queries.sql"}) {
      const auto migration =
          MigrationManager::parseMigrationFile(QStringLiteral(":/database/clipboard/migrations/") + file);
      ASSERT_TRUE(migration);
      ASSERT_TRUE(db::exec(connection.get(), migration->sql.toStdString()));
      ASSERT_TRUE(manager.recordMigration(*migration));
    }
    for (int i = 0; i < 4; ++i) // one second: ids break the ties
      apples.insert(addIndexedWithOwner(*database, connection.get(), Entry{QStringLiteral("apple %1").arg(i)}));
    ++now;
    link = addIndexedWithOwner(*database, connection.get(),
                               Entry{QStringLiteral("https://apple.example/pie"), ClipboardOfferKind::Link});
    apples.insert(link);
    unlisted = addIndexedWithOwner(
        *database, connection.get(),
        Entry{QStringLiteral("apple image"), ClipboardOfferKind::Text, {}, QStringLiteral("image/png")});
    // Counted among the matches although the listing cannot show it; expectSearch compares with
    // the listing, which leaves it out until its offer arrives at the end of the test.
    apples.insert(unlisted);
    addIndexedWithOwner(*database, connection.get(), Entry{QStringLiteral("banana")});
    ++now;
    const QString tagged = *apples.begin();
    ASSERT_TRUE(database->setKeywords(tagged, QStringLiteral("apple crumble")));
    ASSERT_TRUE(database->setPinned(*std::next(apples.begin()), true));
    // No selection has this id, so its owner entry holds NULL. The row matches "apple" in the
    // index, and searches must neither list it nor count it.
    indexWithOwner(connection.get(), newId(), QStringLiteral("apple of no selection"));
  }
  // One text with every row of the four tables, row numbers of the index included. Comparing it
  // before and after catches a migration that loses, changes or renumbers rows.
  const auto rows = [&] {
    const db::Connection connection = raw(key);
    std::string all;
    for (const char *sql : {"SELECT group_concat(id || hash_md5 || updated_at || ifnull(pinned_at, '') || keywords || "
                            "kind || preferred_offer_count, ',') FROM (SELECT * FROM selection ORDER BY id)",
                            "SELECT group_concat(id || selection_id || text_preview, ',') FROM "
                            "(SELECT * FROM data_offer ORDER BY id)",
                            "SELECT group_concat(rowid || selection_id || content, ',') FROM "
                            "(SELECT rowid, * FROM selection_fts ORDER BY rowid)",
                            "SELECT group_concat(fts_rowid || ':' || ifnull(selection_row, ''), ',') FROM "
                            "(SELECT * FROM selection_fts_owner ORDER BY fts_rowid)"}) {
      const db::Statement statement = db::prepare(connection.get(), sql);
      EXPECT_TRUE(statement && sqlite3_step(statement.get()) == SQLITE_ROW);
      const auto *text = statement ? reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0)) : nullptr;
      all += std::string(text ? text : "NULL") + "\n";
    }
    return all;
  };
  const std::string before = rows();

  auto database = open(key);
  ASSERT_TRUE(database->isOpen());
  EXPECT_EQ(rows(), before);
  // Opening with no key has to fail. A migration that rebuilt the file in the clear would pass the
  // row comparison above and be caught here and by the header check.
  EXPECT_FALSE(open()->isOpen()) << "the file is no longer keyed";
  {
    std::ifstream file(path, std::ios::binary);
    std::string header(16, '\0');
    file.read(header.data(), 16);
    EXPECT_NE(header, std::string("SQLite format 3\0", 16));
  }
  // The version is read by a statement of its own, because scalar() opens the file without a key.
  const db::Connection connection = raw(key);
  const db::Statement version = db::prepare(connection.get(), "SELECT max(version) FROM schema_migrations");
  ASSERT_TRUE(version && sqlite3_step(version.get()) == SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version.get(), 0), 6);

  expectSearch(*database, QStringLiteral("apple"), std::nullopt, apples);
  // Two letters are too few for a trigram, so this takes the path for short terms, which has to
  // agree with the indexed one.
  expectSearch(*database, QStringLiteral("pp"), std::nullopt, apples);
  expectSearch(*database, QStringLiteral("apple"), ClipboardOfferKind::Link, apples);
  expectSearch(*database, QStringLiteral("crumble"), std::nullopt, {*apples.begin()});

  // The migrated owners follow their selections from now on.
  now += 10;
  // Moves the link to a later second, and the next line takes a pin away. The search must show
  // both changes, which fails if it still sorts by the values copied at migration.
  ASSERT_TRUE(database->touchSelection(link));
  ASSERT_TRUE(database->setPinned(*std::next(apples.begin()), false));
  expectSearch(*database, QStringLiteral("apple"), std::nullopt, apples);
  ASSERT_TRUE(database->insertOffer({newId(), unlisted, QStringLiteral("image/png"), QString(), QStringLiteral("x"),
                                     ClipboardEncryptionType::None, ClipboardOfferKind::Text, 1, std::nullopt}));
  // The offer just inserted has the type this selection prefers, so it becomes listable now, and
  // its old index row has to find it without being written again.
  expectSearch(*database, QStringLiteral("image"), std::nullopt, {unlisted});
}

// A keyed file written before the gram indexes (001 to 004 applied) migrates with every row and
// row number kept; every index row gets its substring row, and every query form lists what the
// listing holds, also after the rows change.
TEST_F(ClipboardDatabaseTest, VersionFourFileMigratesWithRowsIntact) {
  // Five selections that match "apple pie" in different ways: plainly, with a hyphen, through
  // keywords, inside a link, and in a selection without its preferred offer. Each query form below
  // has to treat them alike.
  const db::Key key = testKey(4);
  QString pie;
  QString crust;
  QString tart;
  QString link;
  QString unlisted;
  {
    auto database = open(key, false);
    const db::Connection connection = raw(key);
    MigrationManager manager(connection.get(), QStringLiteral("clipboard"));
    for (const char *file : {"001_init.sql", "002_trigram_fts.sql", "003_page_queries.sql", "004_search_keys.sql"}) {
      const auto migration =
          MigrationManager::parseMigrationFile(QStringLiteral(":/database/clipboard/migrations/") + file);
      ASSERT_TRUE(migration);
      ASSERT_TRUE(db::exec(connection.get(), migration->sql.toStdString()));
      ASSERT_TRUE(manager.recordMigration(*migration));
    }
    pie = addIndexedWithOwner(*database, connection.get(), Entry{QStringLiteral("apple pie")});
    crust = addIndexedWithOwner(*database, connection.get(), Entry{QStringLiteral("Apple-Pie crust")});
    ++now;
    tart = addIndexedWithOwner(*database, connection.get(), Entry{QStringLiteral("pear tart")});
    link = addIndexedWithOwner(*database, connection.get(),
                               Entry{QStringLiteral("https://apple.example/pie"), ClipboardOfferKind::Link});
    unlisted = addIndexedWithOwner(
        *database, connection.get(),
        Entry{QStringLiteral("apple pie image"), ClipboardOfferKind::Text, {}, QStringLiteral("image/png")});
    ++now;
    // The text "pear tart" contains neither word, so this selection is found through the index row
    // of its keywords alone.
    ASSERT_TRUE(database->setKeywords(tart, QStringLiteral("apple pie")));
    ASSERT_TRUE(database->setPinned(crust, true));
    indexWithOwner(connection.get(), newId(), QStringLiteral("apple pie of no selection"));
  }
  // Beyond the rows themselves this includes the sorting and filtering columns kept beside each
  // index row, so a migration that resets the pin, time, kind or listed mark of one of them shows
  // up.
  const auto rows = [&] {
    const db::Connection connection = raw(key);
    std::string all;
    for (const char *sql : {"SELECT group_concat(id || hash_md5 || updated_at || ifnull(pinned_at, '') || keywords || "
                            "kind || preferred_offer_count, ',') FROM (SELECT * FROM selection ORDER BY id)",
                            "SELECT group_concat(id || selection_id || text_preview, ',') FROM "
                            "(SELECT * FROM data_offer ORDER BY id)",
                            "SELECT group_concat(rowid || selection_id || content, ',') FROM "
                            "(SELECT rowid, * FROM selection_fts ORDER BY rowid)",
                            "SELECT group_concat(fts_rowid || ':' || ifnull(selection_row, '') || ':' || "
                            "ifnull(pinned_at, '') || ':' || updated_at || ':' || kind || ':' || listed, ',') FROM "
                            "(SELECT * FROM selection_fts_owner ORDER BY fts_rowid)"}) {
      const db::Statement statement = db::prepare(connection.get(), sql);
      EXPECT_TRUE(statement && sqlite3_step(statement.get()) == SQLITE_ROW);
      const auto *text = statement ? reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0)) : nullptr;
      all += std::string(text ? text : "NULL") + "\n";
    }
    return all;
  };
  const std::string before = rows();

  auto database = open(key);
  ASSERT_TRUE(database->isOpen());
  EXPECT_EQ(rows(), before);
  // The table name is put into the SQL with format because a name cannot be bound as a parameter;
  // both callers pass literals.
  const auto rowNumbers = [&](const char *table) {
    const db::Connection connection = raw(key);
    const db::Statement statement =
        db::prepare(connection.get(), std::format("SELECT group_concat(rowid, ',') FROM (SELECT rowid FROM {} "
                                                  "ORDER BY rowid)",
                                                  table));
    EXPECT_TRUE(statement && sqlite3_step(statement.get()) == SQLITE_ROW);
    const auto *text = statement ? reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0)) : nullptr;
    return std::string(text ? text : "NULL");
  };
  // Each index row needs a substring row under the same number, the row of no selection included.
  // If the numbers drift apart, a short term and a long one in the same query can no longer meet
  // in one row.
  EXPECT_EQ(rowNumbers("selection_substring"), rowNumbers("selection_fts"));
  {
    const db::Connection connection = raw(key);
    const db::Statement version = db::prepare(connection.get(), "SELECT max(version) FROM schema_migrations");
    ASSERT_TRUE(version && sqlite3_step(version.get()) == SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(version.get(), 0), 6);
  }

  // Runs the query forms against a set in which every member contains both words: one term, two
  // terms in the other order, a short one, a short one with a long one, and a kind.
  const auto expectForms = [&](const std::set<QString> &pies) {
    std::set<QString> apples = pies;
    expectSearch(*database, QStringLiteral("apple"), std::nullopt, apples);
    expectSearch(*database, QStringLiteral("pie apple"), std::nullopt, apples);
    expectSearch(*database, QStringLiteral("pp"), std::nullopt, apples);
    expectSearch(*database, QStringLiteral("PP apple"), std::nullopt, apples);
    expectSearch(*database, QStringLiteral("pie"), ClipboardOfferKind::Link, apples);
    // Only "Apple-Pie crust" has the hyphen between the letters; the others have a space or a
    // slash there. Punctuation therefore counts in a short term, whereas "apple" finds them all.
    std::set<QString> dashed;
    if (apples.contains(crust))
      dashed.insert(crust);
    expectSearch(*database, QStringLiteral("e-p"), std::nullopt, dashed);
    expectSearch(*database, QStringLiteral("e-p crust"), std::nullopt, dashed);
  };
  expectForms({pie, crust, tart, link, unlisted});

  // The substring rows follow the index rows from now on.
  ASSERT_TRUE(database->setKeywords(tart, QStringLiteral("dessert")));
  // Together with the keyword change before and the cleared content after it, this covers three
  // ways an index row goes: replaced, removed with its selection, and cleared while the selection
  // stays.
  ASSERT_TRUE(database->removeSelection(pie).has_value());
  ASSERT_TRUE(database->transaction([&](ClipboardDatabase &d) { return d.clearSelectionContent(link).has_value(); }));
  EXPECT_EQ(rowNumbers("selection_substring"), rowNumbers("selection_fts"));
  // The tart lost its matching keywords, the pie is gone and the link has no content. The form
  // with the link kind now expects nothing, which expectSearch still asks once.
  expectForms({crust, unlisted});
  // "ss" occurs only in "dessert", so a row written after the migration must have its substring
  // row too.
  expectSearch(*database, QStringLiteral("ss"), std::nullopt, {tart});
}

// Every change a selection goes through reaches the search: after each step its pages hold what
// the listing of everything holds, in the same order and counted once, with and without a kind.
TEST_F(ClipboardDatabaseTest, SearchFollowsEveryChange) {
  // The steps build on each other and are not independent cases. Indices 0 to 2 are plain apples
  // of one second, 3 is a link, and 4 has two offers; each step changes one of them and the state
  // carries over.
  auto database = open();
  QStringList apples;
  for (int i = 0; i < 3; ++i)
    apples.append(add(*database, QStringLiteral("apple %1").arg(i)));
  ++now;
  apples.append(add(*database, Entry{QStringLiteral("https://apple.example/%1").arg(1), ClipboardOfferKind::Link}));
  apples.append(add(*database, Entry{QStringLiteral("apple and pear"), ClipboardOfferKind::Text, {}, kText, 2}));
  add(*database, QStringLiteral("banana"));
  ++now;

  // A change written to the file by another hand; `{}` is the selection's id.
  const auto write = [&](const std::string &sql, const QString &id) {
    // Uses a connection outside the class, so whatever keeps the search keys up to date has to
    // work from the database itself and not only from the class's own calls.
    const db::Connection connection = raw();
    // A named variable, since make_format_args takes references to lvalues and will not accept a
    // temporary in newer standards.
    const std::string quoted = id.toStdString();
    return db::exec(connection.get(), std::vformat(sql, std::make_format_args(quoted))).has_value();
  };
  struct Step {
    const char *name;
    std::function<bool()> change;
  };
  // From "content cleared" to "preferred offer back" entry 4 goes through every state between: no
  // index row and no offer, an index row without an offer, and both again. In the middle state the
  // text matches but the entry must stay out of the results.
  const std::vector<Step> steps = {
      {"as stored", [] { return true; }},
      {"pinned", [&] { return database->setPinned(apples[0], true); }},
      {"pinned later", [&] { ++now; return database->setPinned(apples[2], true); }},
      {"unpinned", [&] { return database->setPinned(apples[2], false); }},
      {"recorded again", [&] { now += 5; return database->touchSelection(apples[1]); }},
      {"recorded again by hash", [&] { ++now; return database->touchSelection(clipboard::md5Hex("apple 2")); }},
      {"keywords that match too", [&] { return database->setKeywords(apples[0], QStringLiteral("apple pie")); }},
      {"keywords changed", [&] { return database->setKeywords(apples[0], QStringLiteral("apple tart")); }},
      {"another matching row", [&] { return database->indexText(apples[4], QStringLiteral("more apple")); }},
      {"kind changed", [&] { return write("UPDATE selection SET kind = 2 WHERE id = '{}'", apples[2]); }},
      {"content cleared",
       [&] {
         return database->transaction(
             [&](ClipboardDatabase &d) { return d.clearSelectionContent(apples[4]).has_value(); });
       }},
      {"indexed again", [&] { return database->indexText(apples[4], QStringLiteral("apple again")); }},
      {"preferred offer back",
       [&] {
         return database->insertOffer({newId(), apples[4], kText, QStringLiteral("apple again"), QStringLiteral("x"),
                                       ClipboardEncryptionType::None, ClipboardOfferKind::Text, 11, std::nullopt});
       }},
      {"preferred type without an offer",
       [&] { return write("UPDATE selection SET preferred_mime_type = 'image/png' WHERE id = '{}'", apples[1]); }},
      {"preferred type with an offer",
       [&] {
         return write("UPDATE selection SET preferred_mime_type = 'text/plain;charset=utf-8' WHERE id = '{}'",
                      apples[1]);
       }},
      {"offer deleted", [&] { return write("DELETE FROM data_offer WHERE selection_id = '{}'", apples[3]); }},
      {"updated in the file", [&] { return write("UPDATE selection SET updated_at = 1 WHERE id = '{}'", apples[4]); }},
      {"removed", [&] { return database->removeSelection(apples[2]).has_value(); }},
      {"new in the same second", [&] { apples.append(add(*database, QStringLiteral("apple 5"))); return true; }},
  };
  for (const Step &step : steps) {
    SCOPED_TRACE(step.name);
    // An assertion that ends the test, because the steps after a failed change would be compared
    // against a state they were not written for.
    ASSERT_TRUE(step.change());
    // Built anew at each step, as the last one appends an entry. Removed or unlistable ids may
    // stay in the set, since expectSearch takes the listing as its reference.
    const std::set<QString> matching(apples.begin(), apples.end());
    expectSearch(*database, QStringLiteral("apple"), std::nullopt, matching);
    expectSearch(*database, QStringLiteral("pp"), std::nullopt, matching);
    expectSearch(*database, QStringLiteral("apple"), ClipboardOfferKind::Link, matching);
    expectSearch(*database, QStringLiteral("apple"), ClipboardOfferKind::Text, matching);
  }
  // The earlier keywords "apple pie" were replaced and the text is "apple 0", so the word can come
  // from nowhere but the current keywords.
  EXPECT_EQ(ids(database->listSelections(50, 0, {QStringLiteral("tart"), std::nullopt})), QStringList{apples[0]})
      << "found by its keywords alone";
}

// Index row numbers come back after their rows are deleted; the search must then find the
// selection that owns the row now, never the one that owned the number before.
TEST_F(ClipboardDatabaseTest, ReusedIndexRowsFindTheirNewSelection) {
  // SQLite hands out the highest row number plus one, so numbers at the end of the table come back
  // once their rows are deleted. Owner data left behind for such a number would send a search to
  // the wrong selection.
  auto database = open();
  const QString first = add(*database, QStringLiteral("alpha"));
  const QString second = add(*database, QStringLiteral("beta"));
  const auto clear = [&](const QString &id) {
    return database->transaction([&](ClipboardDatabase &d) { return d.clearSelectionContent(id).has_value(); });
  };
  struct Case {
    const char *name;
    std::function<bool()> reindex; // adds one index row to `first`
    const char *term;
  };
  const std::vector<Case> cases = {
      {"indexed text", [&] { return database->indexText(first, QStringLiteral("zebra")); }, "zebra"},
      {"keywords", [&] { return database->setKeywords(first, QStringLiteral("walrus")); }, "walrus"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Gives the second selection an index row at the end of the table in both rounds, as the round
    // before has cleared its earlier ones. If its rows are 2 and 3, clearing them leaves 1 as the
    // highest, and the first selection's new row gets 2.
    ASSERT_TRUE(database->indexText(second, QStringLiteral("beta again")));
    const std::string freed =
        scalar(std::format("SELECT min(rowid) FROM selection_fts WHERE selection_id = '{}'", second.toStdString()));
    ASSERT_TRUE(clear(second));
    ASSERT_TRUE(c.reindex());
    // Checks the test's own premise: if the number were not reused, the search below would pass
    // without having tried anything.
    ASSERT_EQ(scalar("SELECT max(rowid) FROM selection_fts"), freed) << "the row number was not reused";
    const ClipboardHistoryPage page = database->listSelections(10, 0, {QString::fromUtf8(c.term), std::nullopt});
    EXPECT_EQ(ids(page), QStringList{first});
    // The count is checked apart from the list, since a stale owner entry could be counted even
    // where it is not shown.
    EXPECT_EQ(page.totalCount, 1);
  }
}

// A selection is listed by the filters while an offer of its preferred type exists, whichever way
// offers come and go.
TEST_F(ClipboardDatabaseTest, FiltersFollowThePreferredOffer) {
  auto database = open();
  const QString id = add(*database, Entry{QStringLiteral("kept text"), ClipboardOfferKind::Text, {}, kText, 2});
  // Asks by kind alone and by term, two different queries, and expects the same answer from both
  // before reporting it. Each use below therefore checks the two forms at once.
  const auto listed = [&] {
    const ClipboardHistoryPage byKind = database->listSelections(10, 0, {QString(), ClipboardOfferKind::Text});
    const ClipboardHistoryPage byTerm = database->listSelections(10, 0, {QStringLiteral("kept"), std::nullopt});
    EXPECT_EQ(byKind.totalCount, byKind.data.size());
    EXPECT_EQ(ids(byKind), ids(byTerm));
    return ids(byTerm) == QStringList{id};
  };
  const auto offer = [&](const QString &mime) {
    return database->insertOffer({newId(), id, mime, QStringLiteral("kept text"), clipboard::md5Hex("kept text"),
                                  ClipboardEncryptionType::None, ClipboardOfferKind::Text, 9, std::nullopt});
  };
  EXPECT_TRUE(listed());
  // Clearing takes the index row along with the offers. The text is indexed again right after, so
  // that from here on the offer is the only thing the selection lacks.
  ASSERT_TRUE(database->transaction([&](ClipboardDatabase &d) { return d.clearSelectionContent(id).has_value(); }));
  ASSERT_TRUE(database->indexText(id, QStringLiteral("kept text")));
  EXPECT_FALSE(listed());
  ASSERT_TRUE(offer(QStringLiteral("text/html")));
  EXPECT_FALSE(listed()) << "an offer of another type";
  ASSERT_TRUE(offer(kText));
  EXPECT_TRUE(listed());

  // The preferred type changes in the file: the other offer now stands for the selection.
  const auto setPreferred = [&](const QString &mime) {
    const db::Connection connection = raw();
    return db::exec(connection.get(), std::format("UPDATE selection SET preferred_mime_type = '{}' WHERE id = '{}'",
                                                  mime.toStdString(), id.toStdString()))
        .has_value();
  };
  ASSERT_TRUE(setPreferred(QStringLiteral("image/png")));
  // Offers of type text/html and kText exist, but none of type image/png: having some offer is not
  // enough.
  EXPECT_FALSE(listed());
  ASSERT_TRUE(setPreferred(QStringLiteral("text/html")));
  EXPECT_TRUE(listed());
  const db::Connection connection = raw();
  // The kText offer is still there after this. The selection must drop out nevertheless, because
  // it now prefers the type just deleted.
  ASSERT_TRUE(db::exec(connection.get(), std::format("DELETE FROM data_offer WHERE selection_id = '{}' AND mime_type = "
                                                     "'text/html'",
                                                     id.toStdString())));
  EXPECT_FALSE(listed());
}

TEST_F(ClipboardDatabaseTest, SearchTerms) {
  auto database = open();
  // Chosen so that the same letters appear with different characters between them: "abc" runs
  // through "ABC*def", "a-b-c notes" and "say ab\"cde", which separates terms matched literally
  // from terms matched by their letters.
  const QStringList texts = {
      QStringLiteral("The quick brown fox"),  QStringLiteral("hello world"), QStringLiteral("Crème Brûlée recipe"),
      QStringLiteral("東京都庁"),             QStringLiteral("a-b-c notes"), QStringLiteral("ABC*def"),
      QStringLiteral("content: abc"),          QStringLiteral("near x"),      QStringLiteral("room 12b"),
      QStringLiteral("say ab\"cde"),
  };
  for (const QString &text : texts) {
    add(*database, text);
    ++now;
  }
  // One selection whose two rows each hold one word, and one with two rows that both match.
  const QString split = add(*database, Entry{QStringLiteral("alpha"), ClipboardOfferKind::Text});
  ASSERT_TRUE(database->indexText(split, QStringLiteral("beta")));
  const QString twice = add(*database, Entry{QStringLiteral("report one")});
  // Both rows of this selection contain "report". The search must still give it once and count it
  // once, shown with the preview of its offer, "report one".
  ASSERT_TRUE(database->indexText(twice, QStringLiteral("report two")));
  const QString tagged = add(*database, QStringLiteral("unrelated"));
  ASSERT_TRUE(database->setKeywords(tagged, QStringLiteral("invoice")));

  struct Case {
    const char *query;
    QStringList matches;
  };
  // "ab" misses "a-b-c notes" because a short term is matched as it stands, hyphens included.
  // "abc*" finds that text, as only its letters count. "ab\"cde" becomes "abcde", which also lies
  // inside "ABC*def". "room 12" mixes both kinds of term.
  const std::vector<Case> cases = {
      // Substring terms: two word characters at most in a row.
      {"ab", {"ABC*def", "content: abc", "say ab\"cde"}},
      {"12", {"room 12b"}},
      {"a-b-c", {"a-b-c notes"}},
      {"京都", {"東京都庁"}},
      // Index terms: across spaces and punctuation, case and diacritics folded.
      {"lowo", {"hello world"}},
      {"QUICKBROWN", {"The quick brown fox"}},
      {"creme brulee", {"Crème Brûlée recipe"}},
      {"東京都", {"東京都庁"}},
      {"room 12", {"room 12b"}},
      // Query syntax is taken literally: these are phrases of their letters, never a prefix query,
      // a NEAR group or a column filter.
      {"abc*", {"ABC*def", "content: abc", "a-b-c notes", "say ab\"cde"}},
      {"NEAR(x", {"near x"}},
      {"content:abc", {"content: abc"}},
      {"ab\"cde", {"say ab\"cde", "ABC*def"}},
      {"\"", {"say ab\"cde"}},
      // Keywords are found like content.
      {"invoice", {"unrelated"}},
      // All terms must meet in one row; a selection is listed once.
      {"alpha beta", {}},
      {"alpha", {"alpha"}},
      {"report", {"report one"}},
      {"nothing like it", {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    const ClipboardHistoryPage page = database->listSelections(50, 0, {QString::fromUtf8(c.query), std::nullopt});
    QStringList found = previews(page);
    // Found and expected are both sorted: this test is about which entries match, and the order of
    // pages is covered by other tests.
    found.sort();
    QStringList expected = c.matches;
    expected.sort();
    EXPECT_EQ(found, expected);
    EXPECT_EQ(page.totalCount, expected.size());
  }
}

// Short terms are matched as instr(lower(text), lower(term)) > 0 would: ASCII letters in either
// case, everything else exactly, the whole text however it is made. That expression, asked of the
// index rows directly, is the reference here.
TEST_F(ClipboardDatabaseTest, ShortTermsMatchLikeLoweredInstr) {
  // SQLite's own lower() changes ASCII letters and nothing else, so "é" finds "équipe" and "été"
  // but not "ÉTÉ". Longer terms fold accents through the index; short ones must not.
  auto database = open();
  // "qu" has to find "Quick", "aQUa", "équipe" and the text with the zero character, but neither
  // "q-u" nor "tail q". In the last text the matches come after a zero character, where code that
  // treats it as the end of the string would stop looking.
  const QStringList texts = {
      QStringLiteral("Quick"),  QStringLiteral("aQUa"),     QStringLiteral("équipe"), QStringLiteral("ÉTÉ"),
      QStringLiteral("été"),    QStringLiteral("tail q"),   QStringLiteral("QQ"),     QStringLiteral("12-3"),
      QStringLiteral("a%b_c"),  QStringLiteral("İstanbul"), QStringLiteral("q-u"),    QStringLiteral("ends in Q"),
      QStringLiteral("zero") + QChar(0) + QStringLiteral(" then qu and 12"),
  };
  for (const QString &text : texts)
    add(*database, text);
  const db::Connection connection = raw();
  for (const char *term : {"qu", "QU", "uA", "q", "Q", "é", "É", "12", "2-3", "%b", "_c", "i", "İ", "-", "q-u", "en"}) {
    SCOPED_TRACE(term);
    // Goes to the index table directly, without the class's query, so that a mistake in the class
    // cannot appear on both sides of the comparison.
    const db::Statement reference = db::prepare(
        connection.get(), "SELECT selection_id FROM selection_fts WHERE instr(lower(content), lower(?1)) > 0");
    ASSERT_TRUE(reference);
    sqlite3_bind_text(reference.get(), 1, term, -1, SQLITE_TRANSIENT);
    std::set<QString> expected;
    while (sqlite3_step(reference.get()) == SQLITE_ROW)
      expected.insert(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(reference.get(), 0))));
    ASSERT_FALSE(expected.empty()) << "a term that finds nothing tells nothing";
    const QStringList found = ids(database->listSelections(50, 0, {QString::fromUtf8(term), std::nullopt}));
    // Compared as sets, because the reference query states no order.
    EXPECT_EQ(std::set<QString>(found.begin(), found.end()), expected);
  }
}

TEST_F(ClipboardDatabaseTest, SplitSearchTerms) {
  // Runs of spaces, tabs and line breaks separate terms, and those at either end give no empty
  // term. Text made of whitespace alone gives no terms at all, and the listing treats such a query
  // as no search.
  EXPECT_EQ(splitSearchTerms(QStringLiteral("  foo \t bar\n\nbaz ")), (QStringList{"foo", "bar", "baz"}));
  EXPECT_EQ(splitSearchTerms(QStringLiteral(" \t ")), QStringList{});
}

TEST_F(ClipboardDatabaseTest, FirstPageAndFilteredForms) {
  // Four entries, one second apart: a text, a link, a text that is not indexed and an image
  // without its preferred offer. Each form of the listing leaves out a different part of them.
  auto database = open();
  const QString text = add(*database, QStringLiteral("some text"));
  ++now;
  const QString link = add(*database, Entry{QStringLiteral("https://example.com/"), ClipboardOfferKind::Link});
  ++now;
  // Never indexed: only the index join could hide it.
  const QString unindexed = add(*database, Entry{QStringLiteral("not indexed"), ClipboardOfferKind::Text, {}, kText, 1, false});
  ++now;
  // Its preferred offer was never stored.
  add(*database, Entry{QStringLiteral("image"), ClipboardOfferKind::Image, {}, QStringLiteral("image/png")});

  // Blank text: the first page of everything, counting the entry that cannot be shown.
  for (const char *blank : {"", "  \t "}) {
    // The entry that was not indexed is listed too, so a blank query must not go through the
    // index.
    const ClipboardHistoryPage page = database->listSelections(10, 0, {QString::fromUtf8(blank), std::nullopt});
    EXPECT_EQ(ids(page), (QStringList{unindexed, link, text}));
    EXPECT_EQ(page.totalCount, 4);
    EXPECT_EQ(page.totalPages, 1);
  }
  // Cut before joining: the first page of two holds one entry.
  const ClipboardHistoryPage shortPage = database->listSelections(2, 0, {});
  // The two newest entries are the image and the unindexed text. Both take a place on the page and
  // the image then drops out, so a page may hold fewer entries than asked for without being the
  // last one.
  EXPECT_EQ(ids(shortPage), QStringList{unindexed});
  // Four counted entries at two a page. The entry that cannot be shown has its part in this
  // number.
  EXPECT_EQ(shortPage.totalPages, 2);

  // A kind alone filters without the index.
  const ClipboardHistoryPage texts = database->listSelections(10, 0, {QString(), ClipboardOfferKind::Text});
  // The unindexed text is found by its kind, and the count of 2 agrees with what is listed, unlike
  // in the unfiltered form.
  EXPECT_EQ(ids(texts), (QStringList{unindexed, text}));
  EXPECT_EQ(texts.totalCount, 2);
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("exam"), ClipboardOfferKind::Link})),
            QStringList{link});
  EXPECT_TRUE(database->listSelections(10, 0, {QStringLiteral("exam"), ClipboardOfferKind::Text}).data.isEmpty());
  const ClipboardHistoryPage links = database->listSelections(10, 0, {QString(), ClipboardOfferKind::Link});
  ASSERT_EQ(links.data.size(), 1);
  EXPECT_EQ(links.data[0].urlHost, QStringLiteral("example.com"));
  EXPECT_EQ(links.data[0].kind, ClipboardOfferKind::Link);
  EXPECT_FALSE(texts.data[0].urlHost);

  // Page arithmetic.
  const ClipboardHistoryPage far = database->listSelections(1000, 2500, {});
  // 2500 / 1000 = 2.5 comes out as page 3, and an offset beyond the end gives an empty page and
  // not an error.
  EXPECT_EQ(far.currentPage, 3);
  EXPECT_TRUE(far.data.isEmpty());
  EXPECT_EQ(database->listSelections(2, 2, {}).currentPage, 1);
  // "e" is in all four texts, but one is not indexed and one has no preferred offer. Two matches
  // at three a page make one page.
  EXPECT_EQ(database->listSelections(3, 0, {QStringLiteral("e"), std::nullopt}).totalPages, 1);
}

TEST_F(ClipboardDatabaseTest, PinnedFirstThenNewest) {
  auto database = open();
  QStringList added;
  for (int i = 0; i < 4; ++i) {
    added.append(add(*database, QStringLiteral("entry %1").arg(i)));
    ++now;
  }
  // The four entries took the seconds 0 to 3, so this pin is set at second 4 and the next at
  // second 5, which is the time expected below.
  ASSERT_TRUE(database->setPinned(added[0], true));
  ++now;
  ASSERT_TRUE(database->setPinned(added[2], true));
  // Among pinned entries the latest pin leads, whatever their own age; entry 2 was pinned after
  // entry 0. The unpinned ones follow from newest to oldest.
  const QStringList expected = {added[2], added[0], added[3], added[1]};
  EXPECT_EQ(ids(database->listSelections(10, 0, {})), expected);
  EXPECT_EQ(ids(database->listSelections(10, 0, {QStringLiteral("entry"), std::nullopt})), expected);
  const ClipboardHistoryPage page = database->listSelections(10, 0, {});
  EXPECT_EQ(page.data[0].pinnedAt, kStart + 5);
  // An entry that is not pinned reports 0 as its time of pinning.
  EXPECT_EQ(page.data[2].pinnedAt, 0);

  ASSERT_TRUE(database->setPinned(added[2], false));
  // Entry 2 falls back between 3 and 1: neither pinning nor unpinning has changed its own time.
  EXPECT_EQ(ids(database->listSelections(10, 0, {})), (QStringList{added[0], added[3], added[2], added[1]}));
}

// Entries of the same second keep their places from page to page, in both forms.
TEST_F(ClipboardDatabaseTest, PagesOfOneSecondDoNotOverlap) {
  auto database = open();
  std::set<QString> all;
  for (int i = 0; i < 9; ++i)
    all.insert(add(*database, QStringLiteral("same second %1").arg(i)));
  for (const QString &query : {QString(), QStringLiteral("second")}) {
    SCOPED_TRACE(query.toStdString());
    std::set<QString> seen;
    // Offsets 0, 2, 4, 6 and 8, the last page holding a single entry. The insert below catches an
    // entry shown twice, and the comparison after the loop one that was skipped.
    for (int offset = 0; offset < 9; offset += 2) {
      for (const QString &id : ids(database->listSelections(2, offset, {query, std::nullopt})))
        EXPECT_TRUE(seen.insert(id).second) << "listed twice: " << id.toStdString();
    }
    EXPECT_EQ(seen, all);
  }
}

// Within one second the entry copied last comes first, whether it was new or copied again, in
// every form of the page: everything, a kind alone, a search, and a search with a kind.
TEST_F(ClipboardDatabaseTest, EntriesOfOneSecondFollowTheirCopyOrder) {
  auto database = open();
  QStringList copied; // in copy order
  for (int i = 0; i < 8; ++i)
    copied.append(add(*database, QStringLiteral("same second %1").arg(i)));
  // Copied again within the same second: to the top, ahead of the later ones.
  ASSERT_TRUE(database->touchSelection(copied[2]));
  // Keeps the list in step with the database: the entry just copied again becomes the latest.
  // After both touches the order is 1, 3, 4, 5, 6, 7, 2, 0.
  copied.move(2, copied.size() - 1);
  ASSERT_TRUE(database->touchSelection(copied[0]));
  copied.move(0, copied.size() - 1);
  // Newest first, so the listing is expected to read 0, 2, 7, 6, 5, 4, 3, 1.
  QStringList expected(copied.rbegin(), copied.rend());

  for (const ClipboardListSettings &settings :
       {ClipboardListSettings{}, ClipboardListSettings{QString(), ClipboardOfferKind::Text},
        ClipboardListSettings{QStringLiteral("second"), std::nullopt},
        ClipboardListSettings{QStringLiteral("se"), std::nullopt},
        ClipboardListSettings{QStringLiteral("same"), ClipboardOfferKind::Text}}) {
    SCOPED_TRACE(settings.query.toStdString() + (settings.kind ? " with a kind" : ""));
    EXPECT_EQ(ids(database->listSelections(100, 0, settings)), expected);
    QStringList paged;
    for (int offset = 0; offset < expected.size(); offset += 3)
      paged += ids(database->listSelections(3, offset, settings));
    // Pages start at 0, 3 and 6. Joined together they must equal the list taken at once, which
    // fails if ties are broken differently from one query to the next.
    EXPECT_EQ(paged, expected);
  }

  // A later second still wins over the copy order, and a pin over both.
  ++now;
  const QString later = add(*database, QStringLiteral("a second later"));
  ASSERT_TRUE(database->setPinned(copied[0], true));
  // copied[0] is entry 1, the last in copy order, and leads by its pin alone. Next comes the entry
  // of the later second, then the top one of the earlier second.
  const QStringList page = ids(database->listSelections(3, 0, {}));
  EXPECT_EQ(page, (QStringList{copied[0], later, expected[0]}));
}

// A file written before the copy order existed numbers its rows by their time, ties in the order
// they were stored, and goes on from there.
TEST_F(ClipboardDatabaseTest, AnOlderFileNumbersItsEntriesByTimeThenStorage) {
  QStringList stored;
  {
    const db::Connection connection = raw();
    MigrationManager manager(connection.get(), QStringLiteral("clipboard"));
    for (const char *file : {"001_init.sql", "002_trigram_fts.sql", "003_page_queries.sql", "004_search_keys.sql",
                             "005_gram_indexes.sql"}) {
      const auto migration =
          MigrationManager::parseMigrationFile(QStringLiteral(":/database/clipboard/migrations/") + file);
      ASSERT_TRUE(migration);
      ASSERT_TRUE(db::exec(connection.get(), migration->sql.toStdString()));
      ASSERT_TRUE(manager.recordMigration(*migration));
    }
    for (int i = 0; i < 6; ++i) {
      const QString id = newId();
      // The first row gets an update time one second after the others, so order by time and order
      // of storage disagree for it; the other five have equal times.
      const std::string sql = std::format(
          "INSERT INTO selection (id, hash_md5, preferred_mime_type, created_at, updated_at, kind) VALUES ('{}', "
          "'h{}', 'text/plain;charset=utf-8', {}, {}, 1); INSERT INTO data_offer (id, selection_id, mime_type, "
          "text_preview, content_hash_md5, size, encryption_type, kind) VALUES ('{}', '{}', "
          "'text/plain;charset=utf-8', 'old {}', 'h{}', 5, 0, 1)",
          id.toStdString(), i, kStart, kStart + (i == 0 ? 1 : 0), newId().toStdString(), id.toStdString(), i, i);
      ASSERT_TRUE(db::exec(connection.get(), sql));
      stored.append(id);
    }
  }
  // Here the last migration runs and numbers the six rows. The five equal ones get rising numbers
  // as they were stored, so entry 5 comes before entry 4 in the listing.
  auto database = open();
  ASSERT_TRUE(database->isOpen());
  // The first was updated a second later; the others tie and keep the order they were stored in.
  EXPECT_EQ(ids(database->listSelections(10, 0, {})),
            (QStringList{stored[0], stored[5], stored[4], stored[3], stored[2], stored[1]}));
  ++now;
  const QString added = add(*database, QStringLiteral("new"));
  ASSERT_TRUE(database->touchSelection(stored[1]));
  // Both entries now carry the same second as stored[0], which had led until here. They come ahead
  // of it only if new numbers start above those the migration gave out, and the touched one leads
  // because it came last.
  EXPECT_EQ(ids(database->listSelections(2, 0, {})), (QStringList{stored[1], added}));
}

TEST_F(ClipboardDatabaseTest, EvictionByAge) {
  auto database = open();
  const QString onTheLimit = add(*database, QStringLiteral("exactly 100 seconds"));
  const QString pastTheLimit = add(*database, Entry{QStringLiteral("101 seconds"), ClipboardOfferKind::Text, {}, kText, 3});
  const QString fresh = add(*database, QStringLiteral("fresh"));
  const QString pinned = add(*database, QStringLiteral("pinned"));
  const QString keyworded = add(*database, QStringLiteral("keyworded"));
  ASSERT_TRUE(database->setPinned(pinned, true));
  ASSERT_TRUE(database->setKeywords(keyworded, QStringLiteral("keep")));
  // The ages are then set by hand: 100 seconds on the limit, 101 past it, 0 for the fresh one, and
  // 500 for the two that are pinned or have keywords.
  now = kStart + 1000;
  setUpdatedAt(onTheLimit, now - 100);
  setUpdatedAt(pastTheLimit, now - 101);
  setUpdatedAt(fresh, now);
  setUpdatedAt(pinned, now - 500);
  setUpdatedAt(keyworded, now - 500);
  const auto offersOf = [&](const QString &id) { return offerIds(*database, id); };
  const QStringList pastOffers = offersOf(pastTheLimit);
  ASSERT_EQ(pastOffers.size(), 3);
  const QStringList limitOffers = offersOf(onTheLimit);

  // With preserving, the two entries of 500 seconds are passed over and the one of 101 is the
  // oldest; without it they count.
  EXPECT_EQ(database->oldestUpdatedAt(true), now - 101);
  EXPECT_EQ(database->oldestUpdatedAt(false), now - 500);

  // Equal age stays; one second more goes, listed once with all its offers.
  RemovedSelections removed = database->evictSelections(100, true);
  removed.offerIds.sort();
  // Three offers were deleted but the selection is named once. Both lists of offers are sorted,
  // since the order of deletion is not fixed.
  EXPECT_EQ(removed, (RemovedSelections{{pastTheLimit}, pastOffers}));
  EXPECT_FALSE(database->selectionOffers(pastTheLimit));
  EXPECT_EQ(scalar(std::format("SELECT count(*) FROM selection_fts WHERE selection_id = '{}'", pastTheLimit.toStdString())),
            "0");

  // Threshold 0 keeps what was recorded this second; tagged entries are spared whatever their age.
  EXPECT_EQ(database->evictSelections(0, true), (RemovedSelections{{onTheLimit}, limitOffers}));
  // Its age is 0, which is not more than the threshold of 0: the comparison is strict, so what has
  // just been copied survives even the shortest limit.
  EXPECT_TRUE(database->selectionOffers(fresh));
  EXPECT_TRUE(database->selectionOffers(pinned));
  EXPECT_TRUE(database->selectionOffers(keyworded));

  // Without preserving, age alone decides.
  removed = database->evictSelections(0, false);
  // Both entries have the same age, so either may be named first.
  std::ranges::sort(removed.selectionIds);
  QStringList tagged = {pinned, keyworded};
  std::ranges::sort(tagged);
  EXPECT_EQ(removed.selectionIds, tagged);
  EXPECT_TRUE(database->selectionOffers(fresh));
}

// A clock that moves on with every reading: the listing and the deletion must still agree.
TEST_F(ClipboardDatabaseTest, EvictionDeletesOnlyWhatItLists) {
  QString onTheLimit;
  QString pastTheLimit;
  QStringList pastOffers;
  {
    // A scope of its own closes this database before the ticking one is opened, so the entries are
    // stored under the steady clock.
    auto database = open();
    onTheLimit = add(*database, QStringLiteral("exactly 100 seconds"));
    pastTheLimit = add(*database, QStringLiteral("101 seconds"));
    pastOffers = offerIds(*database, pastTheLimit);
  }
  setUpdatedAt(onTheLimit, kStart + 900);
  setUpdatedAt(pastTheLimit, kStart + 899);
  // With the first reading at 1000 the limit lies at 900: the entry of 900 stays and the one of
  // 899 goes. A second reading would move the limit to 901 and delete the entry of 900 without
  // having listed it, and its payload file would stay behind.
  std::int64_t ticking = kStart + 1000;
  ClipboardDatabase database(path, std::nullopt, [&] { return ticking++; });
  EXPECT_EQ(database.evictSelections(100, false), (RemovedSelections{{pastTheLimit}, pastOffers}));
  EXPECT_TRUE(database.selectionOffers(onTheLimit));
}

TEST_F(ClipboardDatabaseTest, EvictionWithoutOldOffersDeletesNothing) {
  auto database = open();
  // Has no offers at all, so eviction finds no payload to report for it.
  const QString empty = add(*database, Entry{QStringLiteral("no offers"), ClipboardOfferKind::Text, {}, kText, 0});
  add(*database, QStringLiteral("young"));
  setUpdatedAt(empty, kStart - 1000);
  // The empty selection is 1000 seconds old against a limit of 10 and stays all the same, because
  // eviction starts from offers that are too old. The other entry has an age of 0.
  EXPECT_EQ(database->evictSelections(10, false), RemovedSelections{});
  const auto offers = database->selectionOffers(empty);
  ASSERT_TRUE(offers);
  // The selection is still there: an existing one without offers gives an empty list with its
  // source, not none.
  EXPECT_EQ(*offers, (ClipboardSelectionOffers{QStringLiteral("org.example.app"), {}}));
}

TEST_F(ClipboardDatabaseTest, RemoveAllSelections) {
  auto database = open();
  // Two offers, so that the lists differ in length: one selection is named and two offers are.
  const QString plain = add(*database, Entry{QStringLiteral("plain"), ClipboardOfferKind::Text, {}, kText, 2});
  const QString pinned = add(*database, QStringLiteral("pinned"));
  const QString keyworded = add(*database, QStringLiteral("keyworded"));
  ASSERT_TRUE(database->setPinned(pinned, true));
  ASSERT_TRUE(database->setKeywords(keyworded, QStringLiteral("kept")));
  const QStringList plainOffers = offerIds(*database, plain);

  auto removed = database->removeAllSelections(true);
  ASSERT_TRUE(removed);
  EXPECT_EQ(removed->selectionIds, QStringList{plain});
  removed->offerIds.sort();
  EXPECT_EQ(removed->offerIds, plainOffers);
  // The pinned one and the one with keywords are left; either mark is enough to be preserved.
  EXPECT_EQ(database->listSelections(10, 0, {}).totalCount, 2);

  // Everything goes, and the lists stay empty: the caller removes every payload file.
  EXPECT_EQ(database->removeAllSelections(false), RemovedSelections{});
  EXPECT_EQ(database->listSelections(10, 0, {}).totalCount, 0);
  // A sum of two counts, which is 0 only if both tables are empty: neither offers nor index rows
  // may outlive the selections.
  EXPECT_EQ(scalar("SELECT (SELECT count(*) FROM selection_fts) + (SELECT count(*) FROM data_offer)"), "0");
}

TEST_F(ClipboardDatabaseTest, RemoveSelection) {
  auto database = open();
  const QString id = add(*database, Entry{QStringLiteral("two offers"), ClipboardOfferKind::Text, {}, kText, 2});
  const QString other = add(*database, QStringLiteral("other"));
  const QStringList offers = offerIds(*database, id);
  auto removed = database->removeSelection(id);
  ASSERT_TRUE(removed);
  removed->sort();
  EXPECT_EQ(*removed, offers);
  EXPECT_EQ(ids(database->listSelections(10, 0, {})), QStringList{other});
  // Removing an id that does not exist succeeds with nothing deleted. The empty list is a value
  // and differs from the none of a database that cannot be used.
  EXPECT_EQ(database->removeSelection(newId()), QStringList{});
}

TEST_F(ClipboardDatabaseTest, TouchMovesEveryMatchToTheTop) {
  auto database = open();
  // Two selections are given the same hash by hand, so one touch by hash has to move both.
  const QString first = add(*database, Entry{QStringLiteral("copy one"), ClipboardOfferKind::Text, QStringLiteral("shared")});
  const QString second = add(*database, Entry{QStringLiteral("copy two"), ClipboardOfferKind::Text, QStringLiteral("shared")});
  now += 10;
  const QString newest = add(*database, QStringLiteral("newest"));
  now += 10;
  EXPECT_TRUE(database->touchSelection(QStringLiteral("shared")));
  const ClipboardHistoryPage page = database->listSelections(10, 0, {});
  ASSERT_EQ(page.data.size(), 3);
  EXPECT_EQ(page.data[2].id, newest);
  EXPECT_EQ(page.data[0].updatedAt, kStart + 20);
  EXPECT_EQ(page.data[1].updatedAt, kStart + 20);
  // Both were touched by the same call, so which of them comes first is left open and they are
  // compared as a set.
  EXPECT_EQ((std::set<QString>{page.data[0].id, page.data[1].id}), (std::set<QString>{first, second}));

  now += 10;
  // The same method takes an id as well as a hash; without a match it returns false, which is how
  // a caller learns that the content is new.
  EXPECT_TRUE(database->touchSelection(newest));
  EXPECT_EQ(database->listSelections(1, 0, {}).data[0].id, newest);
  EXPECT_FALSE(database->touchSelection(QStringLiteral("no such hash")));

  ASSERT_TRUE(database->updateSelectionHash(newest, QStringLiteral("changed"), 2));
  now += 10;
  // The new hash finds the selection, so a later copy of the changed content counts as a repeat of
  // it.
  EXPECT_TRUE(database->touchSelection(QStringLiteral("changed")));
}

TEST_F(ClipboardDatabaseTest, KeywordsReplaceTheirIndexRow) {
  auto database = open();
  const QString id = add(*database, QStringLiteral("quarterly figures"));
  // No keywords on an existing selection is an empty string; an unknown id on the next line gives
  // none. Callers can tell the two apart.
  EXPECT_EQ(database->keywords(id), QString());
  EXPECT_FALSE(database->keywords(newId()));
  ASSERT_TRUE(database->setKeywords(id, QStringLiteral("invoice")));
  // Set twice so that there is an earlier row to replace; with a single call a leftover row would
  // not show.
  ASSERT_TRUE(database->setKeywords(id, QStringLiteral("bill")));
  EXPECT_EQ(database->keywords(id), QStringLiteral("bill"));
  EXPECT_TRUE(database->listSelections(10, 0, {QStringLiteral("invoice"), std::nullopt}).data.isEmpty());
  EXPECT_EQ(database->listSelections(10, 0, {QStringLiteral("bill"), std::nullopt}).data.size(), 1);
  EXPECT_EQ(database->listSelections(10, 0, {}).data[0].keywords, QStringLiteral("bill"));

  ASSERT_TRUE(database->setKeywords(id, QString()));
  // quote() makes an empty row visible as ''. Emptied keywords keep their index row, with empty
  // content, beside the row of the text.
  EXPECT_EQ(scalar(std::format("SELECT group_concat(quote(content), ',') FROM selection_fts WHERE selection_id = '{}'",
                               id.toStdString())),
            "'quarterly figures',''");
}

TEST_F(ClipboardDatabaseTest, ClearSelectionContentKeepsKeywords) {
  auto database = open();
  const QString id = add(*database, Entry{QStringLiteral("old content"), ClipboardOfferKind::Text, {}, kText, 2});
  // Makes a second content row, so clearing has to take several rows and still leave the one with
  // the keywords.
  ASSERT_TRUE(database->indexText(id, QStringLiteral("more old content")));
  ASSERT_TRUE(database->setKeywords(id, QStringLiteral("tag")));
  const QStringList offers = offerIds(*database, id);
  ASSERT_EQ(offers.size(), 2);

  std::optional<QStringList> cleared;
  ASSERT_TRUE(database->transaction([&](ClipboardDatabase &d) {
    // Handed out through the captured variable, because the transaction itself reports no more
    // than success. Returning has_value() rolls everything back if clearing failed.
    cleared = d.clearSelectionContent(id);
    return cleared.has_value();
  }));
  cleared->sort();
  EXPECT_EQ(*cleared, offers);
  EXPECT_EQ(scalar(std::format("SELECT group_concat(content, ',') FROM selection_fts WHERE selection_id = '{}'",
                               id.toStdString())),
            "tag");
  const auto remaining = database->selectionOffers(id);
  // The selection outlives its content, so new offers can be stored under the same id with its
  // keywords kept.
  ASSERT_TRUE(remaining);
  EXPECT_TRUE(remaining->offers.isEmpty());
  EXPECT_EQ(database->keywords(id), QStringLiteral("tag"));
}

TEST_F(ClipboardDatabaseTest, OffersOfASelection) {
  auto database = open();
  // The preferred type is that of the second offer, so taking simply the first one stored would
  // fail here.
  const QString id = add(*database, Entry{QStringLiteral("x"), ClipboardOfferKind::Text, {}, kText + "1", 2});
  const auto preferred = database->preferredOffer(id);
  ASSERT_TRUE(preferred);
  EXPECT_EQ(preferred->mimeType, kText + "1");
  EXPECT_EQ(preferred->encryption, ClipboardEncryptionType::None);
  const auto offers = database->selectionOffers(id);
  ASSERT_TRUE(offers);
  EXPECT_EQ(offers->source, QStringLiteral("org.example.app"));
  ASSERT_EQ(offers->offers.size(), 2);
  EXPECT_TRUE(offers->offers.contains(*preferred));

  testsupport::LogCapture log;
  const QString missing = add(*database, Entry{QStringLiteral("y"), ClipboardOfferKind::Text, {}, QStringLiteral("image/png")});
  EXPECT_FALSE(database->preferredOffer(missing));
  // Exactly one critical message: the class logs a preferred type without an offer, and nothing
  // else in these calls may log at that level.
  EXPECT_EQ(log.texts(QtCriticalMsg), std::vector<std::string>{"No match for default mime type"});
  // An unknown selection gives none, where one that exists without offers gives an empty list.
  EXPECT_FALSE(database->selectionOffers(newId()));
}

TEST_F(ClipboardDatabaseTest, TransactionCommitsOrRollsBack) {
  auto database = open();
  const QString rolledBack = newId();
  // The insert itself succeeds, so the rollback comes from the callback's false alone and not from
  // a failed statement.
  EXPECT_FALSE(database->transaction([&](ClipboardDatabase &d) {
    EXPECT_TRUE(d.insertSelection({rolledBack, 0, "h", kText, ClipboardOfferKind::Text, std::nullopt}));
    return false;
  }));
  // keywords() serves as a test of existence: it gives a value for any stored selection, an empty
  // one included, and none when there is no such row.
  EXPECT_FALSE(database->keywords(rolledBack));
  const QString committed = newId();
  EXPECT_TRUE(database->transaction([&](ClipboardDatabase &d) {
    return d.insertSelection({committed, 0, "h", kText, ClipboardOfferKind::Text, std::nullopt});
  }));
  EXPECT_TRUE(database->keywords(committed));
}

// Page queries share one connection across pool threads while another connection stores.
TEST_F(ClipboardDatabaseTest, PoolThreadsPageWhileAnotherConnectionWrites) {
  const db::Key key = testKey(9);
  {
    auto database = open(key);
    // Sixty entries fill the three pages the readers ask for, at offsets 0, 20 and 40, so each
    // page must be full from the first round on.
    for (int i = 0; i < 60; ++i)
      add(*database, QStringLiteral("seeded entry %1").arg(i));
  }
  const auto shared = std::shared_ptr<ClipboardDatabase>(open(key));
  std::atomic<int> failures = 0;
  std::atomic<int> pages = 0;
  std::atomic<bool> writing = true;
  std::thread writer([&] {
    // A connection of its own, without migrations, since the file is already up to date and the
    // readers are about to use it.
    auto database = open(key, false);
    for (int i = 0; i < 100; ++i) {
      if (add(*database, QStringLiteral("written entry %1").arg(i)).isEmpty())
        ++failures;
    }
    writing = false;
  });
  QThreadPool pool;
  pool.setMaxThreadCount(4);
  for (int task = 0; task < 4; ++task) {
    // `task` is captured by value because the loop moves on before the task runs; the counters are
    // shared by reference and therefore atomic.
    pool.start([&, task] {
      // Each reader makes at least 40 rounds and goes on while the writer works, so reads and
      // writes overlap however fast either side is.
      for (int round = 0; round < 40 || writing; ++round) {
        const ClipboardListSettings settings{task % 2 ? QStringLiteral("entry") : QString(), std::nullopt};
        const ClipboardHistoryPage page = shared->listSelections(20, (round % 3) * 20, settings);
        // Entries are added and none removed, so 60 is a lower bound for the count while the exact
        // number changes under the readers.
        if (page.data.size() != 20 || page.totalCount < 60)
          ++failures;
        ++pages;
      }
    });
  }
  // Joined first, since the readers go on until the writer has cleared its flag.
  writer.join();
  pool.waitForDone();
  EXPECT_EQ(failures, 0);
  // Four readers with at least 40 rounds each.
  EXPECT_GE(pages, 160);
  // The same number by another route: 60 seeded and 100 written entries, all visible to the
  // connection that was open throughout.
  EXPECT_EQ(shared->listSelections(1, 0, {}).totalCount, 160);
}

} // namespace
