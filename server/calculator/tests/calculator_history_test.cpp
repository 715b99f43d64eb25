// The calculation history of the calculator service over a real main database in a private
// profile: the display order through adds, pins and unpins, what a later start reads back, the
// signals, refused writes that take their change back, a database that cannot open, the fuzzy
// search and the date groups.
#include "server/calculator/calculator_service.h"
#include "server/core/database.h"
#include "server/core/database_file.h"
#include "server/core/write_retry.h"
#include "tests/support/core/profile_database.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QRegularExpression>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using Result = AbstractCalculatorBackend::CalculatorResult;

Result result(const QString &question, const QString &answer, CalculatorResultType type = CalculatorResultType::Arithmetic) {
  return Result{type, question, std::nullopt, answer, std::nullopt, std::nullopt};
}

// How the write went, once it has.
core::WriteResult written(QFuture<core::WriteResult> future) {
  // Checked first so that a write which never ends is reported here; result() would only block on
  // it.
  EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
  return future.result();
}

std::vector<std::string> questions(const std::vector<CalculatorHistoryRecord> &records) {
  std::vector<std::string> texts;
  for (const auto &record : records)
    texts.push_back(record.question.toStdString());
  return texts;
}

class CalculatorHistoryTest : public ::testing::Test {
protected:
  CalculatorHistoryTest() : opened(testsupport::openProfileMainDatabase(false)) {}

  // The history needs no backend, so the factory gives none. Each call makes another service over
  // the same database, which is how the tests stand in for a new start.
  std::unique_ptr<CalculatorService> makeService() {
    return std::make_unique<CalculatorService>(&opened.database, [] {
      return std::vector<std::unique_ptr<AbstractCalculatorBackend>>{};
    });
  }

  // A row written by hand; `pinnedAt` 0 leaves it unpinned.
  void insertRow(const char *id, const char *question, std::int64_t createdAt, std::int64_t pinnedAt = 0) {
    // The values are joined into the statement unescaped, so id and question must not contain a
    // single quote. Rows are to be inserted before the service is made, because it reads the table
    // when it starts.
    const std::string sql = "INSERT INTO calculator_history (id, type_hint, question, answer, created_at, pinned_at) "
                            "VALUES ('" + std::string(id) + "', 0, '" + question + "', '?', " +
                            std::to_string(createdAt) + ", " + (pinnedAt ? std::to_string(pinnedAt) : "NULL") + ")";
    ASSERT_TRUE(db::exec(opened.database.connection(), sql));
  }

  // The whole table as one text, each row as question:type:answer:pinned. It is sorted by
  // question, so it shows what is stored and says nothing about the display order.
  std::string rows() {
    const db::Statement statement = db::prepare(
        opened.database.connection(),
        "SELECT group_concat(question || ':' || type_hint || ':' || answer || ':' || (pinned_at IS NOT NULL), ' ') "
        "FROM (SELECT * FROM calculator_history ORDER BY question)");
    // Kept apart from the empty text, so that a failed query cannot pass for an empty table.
    if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
      return "<error>";
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement.get(), 0));
    // group_concat over no rows gives NULL, which becomes the empty text the removal tests expect.
    return text ? text : "";
  }

  // Declared before the database, so the private profile is in place when the database opens and
  // is taken down only after it has closed.
  testsupport::TempProfile profile;
  testsupport::ProfileMainDatabase opened;
};

TEST_F(CalculatorHistoryTest, AddsPinsAndUnpinsInDisplayOrderAndAStartReadsTheSame) {
  ASSERT_TRUE(opened.database) << opened.database.error();
  // The spies below need this one service for the whole test; the later start is a second service
  // beside it.
  auto service = makeService();
  EXPECT_TRUE(service->records().empty());
  QSignalSpy pinned(service.get(), &CalculatorService::recordPinned);
  QSignalSpy unpinned(service.get(), &CalculatorService::recordUnpinned);

  ASSERT_TRUE(written(service->addRecord(result(u"1+1"_s, u"2"_s))));
  ASSERT_TRUE(written(service->addRecord(result(u"2 km to m"_s, u"2000 m"_s, CalculatorResultType::Conversion))));
  ASSERT_TRUE(written(service->addRecord(result(u"6*7"_s, u"42"_s))));
  // Unpinned records are listed newest first, so the last one added leads.
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"6*7", "2 km to m", "1+1"}));
  const CalculatorHistoryRecord added = service->records().front();
  // An id is a lower-case UUID without braces.
  EXPECT_TRUE(QRegularExpression(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s).match(added.id).hasMatch())
      << added.id.toStdString();
  EXPECT_EQ(added.answer, u"42"_s);
  EXPECT_FALSE(added.pinnedAt);
  // The stored type is a number: 1 for a conversion, 0 for the arithmetic rows below.
  EXPECT_EQ(service->records()[1].typeHint, 1);

  const QString oldest = service->records()[2].id;
  const QString middle = service->records()[1].id;
  ASSERT_TRUE(written(service->pinRecord(oldest)));
  // Pinning lifts the oldest record over the newer ones, and the others keep their order.
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"1+1", "6*7", "2 km to m"}));
  ASSERT_TRUE(written(service->pinRecord(middle)));
  // The latest pin leads among the pinned, whatever the creation times.
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"2 km to m", "1+1", "6*7"}));
  // A new record goes right after the pinned ones.
  ASSERT_TRUE(written(service->addRecord(result(u"3^2"_s, u"9"_s))));
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"2 km to m", "1+1", "3^2", "6*7"}));
  EXPECT_EQ(pinned.size(), 2);
  // The signal carries the id of the record, and the pins arrive in the order they were made.
  EXPECT_EQ(pinned.at(0).at(0).toString(), oldest);

  // "1+1:0:2:1" reads as question 1+1, type 0, answer 2, pinned.
  EXPECT_EQ(rows(), "1+1:0:2:1 2 km to m:1:2000 m:1 3^2:0:9:0 6*7:0:42:0");
  // The next start reads the pinned rows first (pinned within one second, in either order), then
  // the others newest first, also when they were written within one second.
  {
    const std::vector<std::string> read = questions(makeService()->records());
    ASSERT_EQ(read.size(), 4u);
    // Compared as a set, because two pins of the same second leave no order between them to read
    // back.
    EXPECT_EQ(std::set<std::string>(read.begin(), read.begin() + 2), (std::set<std::string>{"1+1", "2 km to m"}));
    EXPECT_EQ(std::vector<std::string>(read.begin() + 2, read.end()), (std::vector<std::string>{"3^2", "6*7"}));
  }

  ASSERT_TRUE(written(service->unpinRecord(middle)));
  EXPECT_EQ(unpinned.size(), 1);
  // Only the last flag of the unpinned row has changed; the row itself stays.
  EXPECT_EQ(rows(), "1+1:0:2:1 2 km to m:1:2000 m:0 3^2:0:9:0 6*7:0:42:0");
  // Held in a local, because the search below returns an iterator into it.
  const std::vector<CalculatorHistoryRecord> after = service->records();
  EXPECT_EQ(questions(after).front(), "1+1");
  // Only the cleared pin is checked here. Where an unpinned record lands needs creation times that
  // are clearly apart, which the next test writes by hand.
  EXPECT_FALSE(std::ranges::find(after, middle, &CalculatorHistoryRecord::id)->pinnedAt);
}

// Unpinned, a record goes back by its creation time, before a record of the same time.
TEST_F(CalculatorHistoryTest, UnpinningPutsTheRecordBackByItsCreationTime) {
  // "b" and "c" share creation time 200 to force a tie, and "e" is the oldest row although it is
  // pinned.
  insertRow("a", "oldest", 100);
  insertRow("b", "middle", 200, 900);
  insertRow("c", "tie", 200);
  insertRow("d", "newest", 300);
  insertRow("e", "pinned", 50, 800);
  auto service = makeService();
  // The pins at 900 and 800 come first in that order, then creation times 300, 200 and 100.
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"middle", "pinned", "newest", "tie", "oldest"}));
  ASSERT_TRUE(written(service->unpinRecord("b")));
  // Created at 200, "middle" passes "newest" at 300 and stops in front of "tie", also at 200.
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"pinned", "newest", "middle", "tie", "oldest"}));
  ASSERT_TRUE(written(service->unpinRecord("e")));
  // Created at 50, "pinned" is older than every other row and goes to the end.
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"newest", "middle", "tie", "oldest", "pinned"}));
}

TEST_F(CalculatorHistoryTest, UnknownIdsSucceedAndStillSignal) {
  insertRow("a", "kept", 100);
  auto service = makeService();
  QSignalSpy removed(service.get(), &CalculatorService::recordRemoved);
  QSignalSpy pinned(service.get(), &CalculatorService::recordPinned);
  // An id that matches no row is not an error: the write succeeds and the signal names the id that
  // was asked for, while the list stays as it was.
  EXPECT_TRUE(written(service->removeRecord("missing")));
  EXPECT_TRUE(written(service->pinRecord("missing")));
  EXPECT_EQ(removed.size(), 1);
  EXPECT_EQ(removed.at(0).at(0).toString(), "missing");
  EXPECT_EQ(pinned.size(), 1);
  EXPECT_EQ(questions(service->records()), std::vector<std::string>{"kept"});

  // A known id, for contrast, goes from both the list and the table.
  EXPECT_TRUE(written(service->removeRecord("a")));
  EXPECT_TRUE(service->records().empty());
  EXPECT_EQ(rows(), "");
}

TEST_F(CalculatorHistoryTest, RemovingAllEmptiesTheTableAndTheList) {
  insertRow("a", "one", 100);
  // Pinned, to show that removing everything spares no pinned record.
  insertRow("b", "two", 200, 300);
  auto service = makeService();
  QSignalSpy all(service.get(), &CalculatorService::allRecordsRemoved);
  EXPECT_TRUE(written(service->removeAllRecords()));
  EXPECT_TRUE(service->records().empty());
  EXPECT_EQ(rows(), "");
  EXPECT_EQ(all.size(), 1);
}

// A write refused for what it holds (here the table went away under the service) is logged, its
// future says why, and its change is taken back in the list, which then says it changed.
TEST_F(CalculatorHistoryTest, ARefusedWriteTakesItsChangeBack) {
  {
    SCOPED_TRACE("no main database");
    // Without a database the write has nowhere to go, so the record must not stay in the list
    // either.
    CalculatorService service(nullptr, [] { return std::vector<std::unique_ptr<AbstractCalculatorBackend>>{}; });
    testsupport::LogCapture log;
    EXPECT_FALSE(written(service.addRecord(result(u"1+1"_s, u"2"_s))));
    EXPECT_TRUE(service.records().empty());
    EXPECT_EQ(log.texts(QtCriticalMsg), std::vector<std::string>{"Failed to add calculator record no main database"});
  }
  {
    SCOPED_TRACE("a table that went away");
    insertRow("a", "kept", 100);
    insertRow("b", "pinned", 50, 200);
    // Made before the table is dropped, so the service has both rows in its list and only the
    // later writes meet the missing table.
    auto service = makeService();
    ASSERT_TRUE(db::exec(opened.database.connection(), "DROP TABLE calculator_history"));
    QSignalSpy changed(service.get(), &CalculatorService::recordsChanged);
    testsupport::LogCapture log;
    const auto refused = written(service->addRecord(result(u"1+1"_s, u"2"_s)));
    ASSERT_FALSE(refused);
    // keeps() tells the two kinds of failure apart: a change that is held for a later write, and
    // one that is refused for good, as here.
    EXPECT_FALSE(core::DatabaseFile::keeps(refused.error()));
    EXPECT_FALSE(written(service->pinRecord("a")));
    EXPECT_FALSE(written(service->unpinRecord("b")));
    EXPECT_FALSE(written(service->removeRecord("a")));
    // Had the unpin stayed, "pinned", created at 50, would now stand behind "kept", created at
    // 100. The unchanged order shows that add, pin, unpin and remove were all taken back.
    EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"pinned", "kept"}));
    EXPECT_FALSE(written(service->removeAllRecords()));
    // Clearing the list is taken back too, with the order and the pin as before.
    EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"pinned", "kept"}));
    // One signal for each refused write: add, pin, unpin, remove and remove all.
    EXPECT_EQ(changed.size(), 5);
    // The unsaved mark belongs to changes that wait to be stored, so a refused one leaves none.
    EXPECT_FALSE(service->unsavedReason("a")) << "refused, not kept";
    const std::vector<std::string> critical = log.texts(QtCriticalMsg);
    ASSERT_EQ(critical.size(), 5u);
    EXPECT_TRUE(critical[0].starts_with("Failed to add calculator record")) << critical[0];
    EXPECT_TRUE(critical[1].starts_with("Failed to pin record")) << critical[1];
    EXPECT_TRUE(critical[2].starts_with("Failed to unpin record")) << critical[2];
    EXPECT_TRUE(critical[3].starts_with("Failed to remove record")) << critical[3];
    EXPECT_TRUE(critical[4].starts_with("Failed to remove all calculator records")) << critical[4];
    // The log names the cause given by the database as well as the action that failed.
    EXPECT_TRUE(critical[0].contains("no such table: calculator_history")) << critical[0];
    // The table being gone, the next start holds an empty history.
    EXPECT_TRUE(makeService()->records().empty());
  }
}

// A regular file where the profile's data folder should be: the history reads nothing, what is
// calculated meanwhile is listed, marked and kept, never refused; the folder back, the history
// opens by itself, stores it, and lists the rows stored before beside it, without a restart.
TEST_F(CalculatorHistoryTest, AHistoryThatCannotOpenKeepsTheCalculationsAndStoresThemOnceItOpens) {
  // Written while the database is still open; the next line replaces it with one that is not.
  insertRow("a", "stored before", 100);
  opened.database = core::MainDatabase::unavailable("closed for the test");
  // Gives the closed database the path and key it needs to open by itself later on.
  opened.database.setFile(opened.path, opened.keys.dbKey);
  // Blocked before the service is made, so that its first read already fails.
  testsupport::BlockedFolder blocked(opened.path.parent_path());
  auto service = makeService();
  EXPECT_TRUE(service->records().empty());
  QSignalSpy changed(service.get(), &CalculatorService::recordsChanged);

  const auto kept = written(service->addRecord(result(u"6*7"_s, u"42"_s)));
  // The future reports a failure although the record is kept, so a caller has to ask keeps()
  // before treating the record as lost.
  ASSERT_FALSE(kept);
  EXPECT_TRUE(core::DatabaseFile::keeps(kept.error()));
  const QString id = service->records().front().id;
  // A regular file stands where a folder is expected on the path, which is the reason the system
  // gives.
  EXPECT_EQ(service->unsavedReason(id), u"Not a directory"_s);
  // The pin meets the same obstacle, at the step that opens the store, and is kept in the same
  // way.
  ASSERT_TRUE(written(service->pinRecord(id)).error_or({}).step == core::WriteFailure::Step::OpenStore);
  EXPECT_EQ(questions(service->records()), std::vector<std::string>{"6*7"});

  blocked.unblock();
  // Both conditions are needed: the mark is gone once the record is stored, and the second record
  // shows that the earlier row has been read. The long limit leaves time for the service to try
  // again by itself.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !service->unsavedReason(id) && service->records().size() == 2; },
                                     std::chrono::seconds(30)));
  // The new record leads because it was pinned while the history was closed; that pin has to reach
  // the database along with it.
  EXPECT_EQ(questions(service->records()), (std::vector<std::string>{"6*7", "stored before"}));
  EXPECT_TRUE(service->records().front().pinnedAt) << "its newest state";
  EXPECT_GE(changed.size(), 1);
  // Another service reads the same list, so both records and the pin are in the database and not
  // only in memory.
  EXPECT_EQ(questions(makeService()->records()), (std::vector<std::string>{"6*7", "stored before"}));
}

TEST_F(CalculatorHistoryTest, SearchKeepsFuzzyMatchesInListOrder) {
  insertRow("a", "10 km to mi", 300);
  insertRow("b", "6*7", 200);
  insertRow("c", "1 mile in kilometres", 100);
  // insertRow gives each row the answer "?", so this one gets a searchable answer, again before
  // the service reads the table.
  ASSERT_TRUE(db::exec(opened.database.connection(), "UPDATE calculator_history SET answer = '42' WHERE id = 'b'"));
  auto service = makeService();
  struct Case {
    const char *query;
    std::vector<std::string> kept;
  };
  // Each word of the query has to match: "10 km to mi" has "km" but nothing for "mile". Letters
  // may lie apart, so "km" also finds "kilometres". An empty query keeps everything while one of
  // blanks keeps nothing, and matches stay newest first instead of being ranked.
  for (const Case &c : std::vector<Case>{
           {"", {"10 km to mi", "6*7", "1 mile in kilometres"}},
           {"km", {"10 km to mi", "1 mile in kilometres"}},
           {"mile km", {"1 mile in kilometres"}},
           {"42", {"6*7"}}, // the answer counts too
           {"   ", {}},
           {"zebra", {}},
       }) {
    SCOPED_TRACE(c.query);
    EXPECT_EQ(questions(service->searchRecords(QString::fromUtf8(c.query))), c.kept);
  }
}

TEST(CalculatorHistoryGroups, EachRecordGoesToTheFirstGroupItPasses) {
  // A Wednesday; its week began on Monday the 14th.
  const QDateTime now(QDate(2026, 12, 16), QTime(12, 0));
  const auto at = [](QDate date, QTime time = QTime(10, 0)) { return QDateTime(date, time); };
  const auto record = [](const char *question, QDateTime created, std::optional<QDateTime> pinned = std::nullopt) {
    return CalculatorHistoryRecord{QString::fromUtf8(question), QString::fromUtf8(question), u"?"_s, 0, created, pinned};
  };
  // Several records sit on the first instant of their day, month or year, and the last one a
  // minute before the year began, to show that each limit includes its own midnight.
  const std::vector<CalculatorHistoryRecord> records{
      record("pinned long ago", at(QDate(2020, 1, 1)), at(QDate(2026, 12, 1))),
      // Written while the clock was ahead: neither it nor the records after it are mislaid.
      record("next year", at(QDate(2027, 2, 1))),
      record("today", at(QDate(2026, 12, 16), QTime(0, 0))),
      record("monday", at(QDate(2026, 12, 14), QTime(0, 0))),
      record("sunday", at(QDate(2026, 12, 13))),
      record("first of the month", at(QDate(2026, 12, 1), QTime(0, 0))),
      record("november", at(QDate(2026, 11, 30))),
      record("new year", at(QDate(2026, 1, 1), QTime(0, 0))),
      record("last year", at(QDate(2025, 12, 31), QTime(23, 59))),
  };
  const std::vector<CalculatorHistoryGroup> groups = CalculatorService::groupRecordsByDate(records, now);
  ASSERT_EQ(groups.size(), 6u);
  std::vector<std::pair<std::string, std::vector<std::string>>> seen;
  for (const auto &group : groups)
    seen.emplace_back(group.title.toStdString(), questions(group.records));
  // A pin decides before any date, so a record from 2020 is under "Pinned". Sunday the 13th is
  // before this week's Monday and falls to the month, and November falls to the year. A date in
  // the next year passes none of the earlier tests and ends in the last group.
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, std::vector<std::string>>>{
                      {"Pinned", {"pinned long ago"}},
                      {"Today", {"today"}},
                      {"This week", {"monday"}},
                      {"This month", {"sunday", "first of the month"}},
                      {"This year", {"november", "new year"}},
                      {"A few years ago", {"next year", "last year"}},
                  }));

  // On a Monday the week holds only that day: Sunday is earlier in the month.
  const auto onMonday = CalculatorService::groupRecordsByDate(
      {record("sunday", at(QDate(2026, 12, 13))), record("monday", at(QDate(2026, 12, 14), QTime(8, 0)))},
      QDateTime(QDate(2026, 12, 14), QTime(9, 0)));
  // Index 1 is "Today", which comes before the week and so takes Monday's record, leaving "This
  // week" at index 2 empty.
  EXPECT_EQ(questions(onMonday[1].records), std::vector<std::string>{"monday"});
  EXPECT_TRUE(onMonday[2].records.empty());
  EXPECT_EQ(questions(onMonday[3].records), std::vector<std::string>{"sunday"});

  // Empty groups are kept.
  const auto none = CalculatorService::groupRecordsByDate({}, now);
  // All six groups are there even without records, so a caller may rely on their positions, as the
  // checks above do.
  ASSERT_EQ(none.size(), 6u);
  EXPECT_TRUE(std::ranges::all_of(none, [](const auto &group) { return group.records.empty(); }));
}

} // namespace
