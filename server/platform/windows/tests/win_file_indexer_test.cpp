// File search through the Windows Search index: the SQL a search sends, how the provider's rows
// become results, and what each failing OLE DB step leaves behind. The index is the simulated
// desktop's, which records every command text it runs.
#include "server/platform/windows/indexer_results.h"
#include "server/platform/windows/win_file_indexer.h"

#include "win32/oledb.h"
#include "win32/service.h"
#include "win32/simulated_desktop.h"

#include "tests/support/log_capture.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

using win32sim::SearchIndexRow;
using win32sim::SearchIndexStep;
using win32sim::SimulatedDesktop;

// The expected text between the TOP count and the search's own condition. The leading space lets
// it follow the number directly, and the trailing "AND " means that some condition must come after
// it.
const QString kColumns = QStringLiteral(
    " System.ItemPathDisplay, System.MIMEType, System.FileAttributes FROM SystemIndex WHERE SCOPE='file:' AND ");

// Spells out what FileCategory::Image adds to a query. The whole SQL text is compared, so the
// order of the extensions counts as much as the set: swapping two in the table breaks the first
// case below.
QString imageCondition() {
  QStringList parts;
  for (const char *extension : {"jpg", "jpeg", "png", "gif", "webp", "avif", "bmp", "tif", "tiff", "svg", "heic", "ico"})
    parts << QStringLiteral("System.ItemType = '.%1'").arg(QLatin1StringView(extension));
  return u'(' + parts.join(u" OR ") + u')';
}

IndexerQueryParams params(std::int32_t limit, std::optional<FileCategory> category = std::nullopt) {
  return IndexerQueryParams{limit, category};
}

// The simulated desktop is one object for the whole process, so rows, recorded queries, service
// states and a forced failure would leak into the next test without the reset on both sides.
class WindowsSearchIndex : public ::testing::Test {
protected:
  void SetUp() override { SimulatedDesktop::instance().reset(); }
  void TearDown() override { SimulatedDesktop::instance().reset(); }

  static SimulatedDesktop &desktop() { return SimulatedDesktop::instance(); }

  // A row whose path, MIME type and attributes can all be read, as the status fields keep their
  // defaults. Attributes of 0 make it a plain file; the tests pass 0x10 for a folder.
  static SearchIndexRow row(std::string path, std::uint32_t attributes = 0) {
    SearchIndexRow result;
    result.path = std::move(path);
    result.mimeType = "text/plain";
    result.attributes = attributes;
    return result;
  }

  // Keeps the order of the results, so comparing the returned list checks the ranking as well as
  // the selection.
  static std::vector<std::string> paths(const std::vector<IndexerFileResult> &results) {
    std::vector<std::string> out;
    for (const IndexerFileResult &result : results)
      out.push_back(result.path.string());
    return out;
  }
};

// Building the SQL needs no index, so this test goes without the fixture.
TEST(WindowsSearchSql, BuildsTheQueryOfEachSearch) {
  const QString twoWords = u"System.FileName LIKE '%foo%' AND System.FileName LIKE '%bar%'"_s;
  struct Case {
    const char *name;
    std::string query;
    IndexerQueryParams params;
    // Empty when there is nothing to ask, which is different from an empty query text.
    std::optional<QString> sql;
  };
  // With words, TOP is twenty times the limit but at least 250, which leaves rows for the later
  // ranking to discard: 20 gives 400, 30 gives 600, and 5 would give 100 and is raised to 250.
  // Without words the index's own order is final, so TOP is the limit itself and the newest come
  // first. In a LIKE pattern %, _ and [ stand for themselves only inside brackets, and a quote is
  // doubled to stay within the SQL string.
  const std::vector<Case> cases = {
      {"two words with an image category", "foo bar", params(20, FileCategory::Image),
       u"SELECT TOP 400"_s + kColumns + u'(' + twoWords + u") AND "_s + imageCondition()},
      {"few results still fetch 250", "foo", params(5), u"SELECT TOP 250"_s + kColumns + u"System.FileName LIKE '%foo%'"_s},
      {"thirty results fetch 600", "foo", params(30), u"SELECT TOP 600"_s + kColumns + u"System.FileName LIKE '%foo%'"_s},
      {"wildcards are literal", "50%_off", params(1),
       u"SELECT TOP 250"_s + kColumns + u"System.FileName LIKE '%50[%][_]off%'"_s},
      {"quotes and brackets are escaped", "it's [x]", params(1),
       u"SELECT TOP 250"_s + kColumns + u"System.FileName LIKE '%it''s%' AND System.FileName LIKE '%[[]x]%'"_s},
      {"two spaces give two conditions", "foo  bar", params(20), u"SELECT TOP 400"_s + kColumns + twoWords},
      {"directories without words browse", "", params(7, FileCategory::Directory),
       u"SELECT TOP 7"_s + kColumns + u"System.ItemType = 'Directory' ORDER BY System.DateModified DESC"_s},
      {"blanks alone browse too", "   ", params(3, FileCategory::Directory),
       u"SELECT TOP 3"_s + kColumns + u"System.ItemType = 'Directory' ORDER BY System.DateModified DESC"_s},
      {"a category outside the table adds nothing", "foo", params(1, FileCategory(9)),
       u"SELECT TOP 250"_s + kColumns + u"System.FileName LIKE '%foo%'"_s},
      {"no words and no category ask nothing", "  ", params(10), std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(windowsSearchSql(c.query, c.params), c.sql) << c.name;

  // Other is defined by exclusion: no folder, and none of the extensions the table lists. Only
  // both ends of the long text are compared, so .jpg has to stay the first listed extension and
  // .dmg the last.
  const std::optional<QString> other = windowsSearchSql("", params(4, FileCategory::Other));
  ASSERT_TRUE(other);
  EXPECT_TRUE(other->startsWith(u"SELECT TOP 4"_s + kColumns + u"(System.ItemType <> 'Directory' AND NOT ("_s
                                "System.ItemType = '.jpg' OR "));
  EXPECT_TRUE(other->endsWith(u"System.ItemType = '.dmg')) ORDER BY System.DateModified DESC"));
}

// A search with words raises its TOP to at least 250, so a limit of 0 has to be caught before the
// SQL is sent. The recorded queries show that it is, with words and when browsing.
TEST_F(WindowsSearchIndex, ZeroLimitAsksNothing) {
  EXPECT_TRUE(WinFileIndexer::search("foo", params(0)).empty());
  EXPECT_TRUE(WinFileIndexer::search("", params(0, FileCategory::Directory)).empty());
  EXPECT_TRUE(desktop().searchIndexQueries().empty());
}

TEST_F(WindowsSearchIndex, BrowsingKeepsTheIndexOrderAndReadsEachColumnWithItsStatus) {
  SearchIndexRow badPath = row("/data/skipped", 0x10);
  badPath.pathStatus = DBSTATUS_S_TRUNCATED;
  SearchIndexRow noMime = row("/data/b", 0x10);
  noMime.mimeType.clear();
  SearchIndexRow nullMime = row("/data/c", 0x10);
  nullMime.mimeStatus = DBSTATUS_S_ISNULL;
  // The attributes still hold 0x10 here; the status alone makes them count as absent.
  SearchIndexRow nullAttributes = row("/data/d", 0x10);
  nullAttributes.attributesStatus = DBSTATUS_S_ISNULL;
  desktop().setSearchIndexRows({row("/data/a", 0x10), badPath, noMime, nullMime, nullAttributes});

  const auto results = WinFileIndexer::search("", params(10, FileCategory::Directory));
  ASSERT_EQ(desktop().searchIndexQueries().size(), 1u);
  // The row without attributes is no folder, so the directory filter drops it.
  ASSERT_EQ(paths(results), (std::vector<std::string>{"/data/a", "/data/b", "/data/c"}));
  // Four rows came back with a path: the first scores 4, each next one less.
  EXPECT_EQ(results[0].score, 4);
  // Scores are given before the category filter runs. /data/d takes the 1 and is then dropped,
  // which is why /data/a has 4 and not 3; the row with the truncated path takes no score at all.
  EXPECT_EQ(results[1].score, 3);
  EXPECT_EQ(results[2].score, 2);
  EXPECT_EQ(results[0].mimeType, "text/plain");
  EXPECT_EQ(results[1].mimeType, std::nullopt);
  EXPECT_EQ(results[2].mimeType, std::nullopt);
  EXPECT_EQ(results[0].category, FileCategory::Directory);
}

// No status is set by hand here: the lengths alone cause the loss. A row is worthless without its
// path and goes entirely, while one without a MIME type is still a good result.
TEST_F(WindowsSearchIndex, LongPathsAreSkippedAndLongMimeTypesDropped) {
  SearchIndexRow longMime = row("/data/report.pdf");
  longMime.mimeType = std::string(300, 'm');
  desktop().setSearchIndexRows({row("/data/" + std::string(2100, 'r') + ".pdf"), longMime});
  const auto results = WinFileIndexer::search("report", params(5));
  ASSERT_EQ(paths(results), std::vector<std::string>{"/data/report.pdf"});
  EXPECT_EQ(results[0].mimeType, std::nullopt);
}

TEST_F(WindowsSearchIndex, RankingKeepsGoodMatchesBestFirstThenByPathAndCutsAtTheLimit) {
  desktop().setSearchIndexRows({row("/z/report.txt"), row("/a/unrelated.txt"), row("/b/report.txt"),
                                row("/c/my-old-report-2019.txt"), row("/a/report.txt"), row("/d/report.txt")});
  // Four rows are named report.txt and tie, so the path decides: /a, /b, /d, /z. The cut comes
  // after the sorting, and /z/report.txt drops out although the index returned it first.
  const auto results = WinFileIndexer::search("report", params(3));
  ASSERT_EQ(paths(results), (std::vector<std::string>{"/a/report.txt", "/b/report.txt", "/d/report.txt"}));
  for (const IndexerFileResult &result : results)
    EXPECT_EQ(result.score, results[0].score);

  // With room for all, the weaker match comes last, although its path would sort before /d and /z:
  // the score goes before the path.
  const auto all = WinFileIndexer::search("report", params(10));
  EXPECT_EQ(all.size(), 5u) << "the unrelated name stays out";
  EXPECT_EQ(all.back().path, "/c/my-old-report-2019.txt");
  EXPECT_LT(all.back().score, all.front().score);
}

// The SQL gets no condition for such a category, so the query is sent and both rows come back. It
// is the filter on the results that then matches neither the file nor the folder.
TEST_F(WindowsSearchIndex, ACategoryOutsideTheTableDropsEveryRow) {
  desktop().setSearchIndexRows({row("/a/foo.txt"), row("/a/foo", 0x10)});
  EXPECT_TRUE(WinFileIndexer::search("foo", params(5, FileCategory(9))).empty());
  EXPECT_EQ(desktop().searchIndexQueries().size(), 1u);
}

TEST_F(WindowsSearchIndex, EachFailingStepLogsItsWarningAndGivesNothing) {
  desktop().setSearchIndexRows({row("/a/foo.txt")});
  struct Case {
    SearchIndexStep step;
    // Empty for a step whose failure gives no results and no warning either.
    std::optional<std::string> warning;
  };
  // The codes are printed as signed hex numbers, and a failing HRESULT is negative, hence the
  // minus sign.
  const std::vector<Case> cases = {
      {SearchIndexStep::CreateInitializer, "WinFileIndexer: failed to create OLE DB initializer -7ffbfeac"},
      {SearchIndexStep::GetDataSource, "WinFileIndexer: failed to connect to the Windows Search catalog"},
      {SearchIndexStep::Initialize, "WinFileIndexer: failed to connect to the Windows Search catalog"},
      {SearchIndexStep::CreateSession, "WinFileIndexer: failed to prepare Windows Search query"},
      {SearchIndexStep::CreateCommand, "WinFileIndexer: failed to prepare Windows Search query"},
      {SearchIndexStep::SetCommandText, "WinFileIndexer: failed to prepare Windows Search query"},
      {SearchIndexStep::Execute, "WinFileIndexer: query execution failed -7ffbf1ec"},
      {SearchIndexStep::QueryAccessor, std::nullopt},
      {SearchIndexStep::CreateAccessor, "WinFileIndexer: failed to create row accessor"},
  };
  for (const Case &c : cases) {
    // The failure stays set until the next call replaces it, while the log capture is new in each
    // round and so holds the warnings of one step only.
    desktop().setSearchIndexFailure(c.step);
    testsupport::LogCapture log;
    EXPECT_TRUE(WinFileIndexer::search("foo", params(5)).empty()) << int(c.step);
    const auto warnings = log.texts(QtWarningMsg);
    if (c.warning)
      EXPECT_EQ(warnings, std::vector<std::string>{*c.warning}) << int(c.step);
    else
      EXPECT_TRUE(warnings.empty()) << int(c.step);
  }
  // The same search finds its row once the failure is lifted, so the empty lists above came from
  // the failing steps and none of them left anything behind that blocks a later search.
  desktop().setSearchIndexFailure(std::nullopt);
  EXPECT_EQ(WinFileIndexer::search("foo", params(5)).size(), 1u);
}

// One indexer gives all three answers, so the state has to be asked for on each call and not kept
// from construction. A service that is missing counts like one that is stopped.
TEST_F(WindowsSearchIndex, IsAvailableExactlyWhileTheServiceRuns) {
  WinFileIndexer indexer;
  EXPECT_FALSE(indexer.isAvailable()) << "not installed";
  desktop().setServiceState("WSearch", SERVICE_STOPPED);
  EXPECT_FALSE(indexer.isAvailable());
  desktop().setServiceState("WSearch", SERVICE_RUNNING);
  EXPECT_TRUE(indexer.isAvailable());
  EXPECT_EQ(indexer.debounceInterval(), std::chrono::milliseconds(100));
}

TEST_F(WindowsSearchIndex, QueryAsyncRunsTheSearchOnThePool) {
  desktop().setSearchIndexRows({row("/a/foo.txt")});
  WinFileIndexer indexer;
  auto future = indexer.queryAsync("foo", params(5));
  future.waitForFinished();
  // One result means one list, however many files are in it.
  ASSERT_EQ(future.resultCount(), 1);
  EXPECT_EQ(paths(future.result()), std::vector<std::string>{"/a/foo.txt"});
}

// In plain character order '-' comes before the backslash, and C:\a-b would land ahead of what is
// inside C:\a. Two spellings that differ only in doubled separators are equivalent, so neither is
// less than the other. Case counts: 'B' has a lower code than 'a'.
TEST(WindowsPathOrder, SeparatorsSortFirstAndRunsCountOnce) {
  EXPECT_TRUE(windowsPathLess(u"C:\\a\\b", u"C:\\a-b"));
  EXPECT_FALSE(windowsPathLess(u"C:\\a\\\\b", u"C:\\a\\b"));
  EXPECT_FALSE(windowsPathLess(u"C:\\a\\b", u"C:\\a\\\\b"));
  EXPECT_TRUE(windowsPathLess(u"C:\\a", u"C:\\a\\b"));
  EXPECT_TRUE(windowsPathLess(u"C:\\B", u"C:\\a"));
}

} // namespace
