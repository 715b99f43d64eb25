// Find in document over a small document model: matches, the current match through edits of the
// rows, stale results, revealing, and the highlighter's rectangles. The 60 ms timer is brought
// forward instead of waited for.
#include "server/markdown/document_search.h"
#include "tests/support/wait_until.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTextDocument>
#include <QThreadPool>

#include <gtest/gtest.h>

namespace {

using Match = DocumentSearch::Match;

// Rows of plain parts; a part written "[...]" is atomic.
class PartsModel : public DocumentModel {
public:
  explicit PartsModel(std::vector<std::vector<QString>> rows) {
    for (const auto &row : rows)
      m_rows.push_back(toParts(row));
  }
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
  QVariant data(const QModelIndex &, int) const override { return {}; }
  std::span<const DocumentPart> parts(int row) const override { return m_rows[std::size_t(row)]; }

  void change(int row, std::vector<QString> parts) {
    m_rows[std::size_t(row)] = toParts(parts);
    emit dataChanged(index(row), index(row));
  }
  void insert(int at, std::vector<std::vector<QString>> rows) {
    beginInsertRows({}, at, at + int(rows.size()) - 1);
    for (std::size_t i = 0; i < rows.size(); ++i)
      m_rows.insert(m_rows.begin() + at + std::ptrdiff_t(i), toParts(rows[i]));
    endInsertRows();
  }
  void remove(int at, int count) {
    beginRemoveRows({}, at, at + count - 1);
    m_rows.erase(m_rows.begin() + at, m_rows.begin() + at + count);
    endRemoveRows();
  }

private:
  static std::vector<DocumentPart> toParts(const std::vector<QString> &texts) {
    std::vector<DocumentPart> parts;
    for (const QString &text : texts) {
      const bool atomic = text.startsWith(u'[');
      parts.push_back({atomic ? text.mid(1, text.size() - 2) : text, atomic, {}});
    }
    return parts;
  }
  std::vector<std::vector<DocumentPart>> m_rows;
};

struct TestedSearch {
  explicit TestedSearch(std::vector<std::vector<QString>> rows) : model(std::move(rows)) { search.setModel(&model); }

  // Brings the timer's expiry forward and waits for the result to be shown.
  void settle() {
    EXPECT_EQ(search.timer().interval(), 60);
    search.expireTimerForTesting();
    EXPECT_TRUE(testsupport::waitUntil([&] { return !search.busy(); }));
  }
  void find(const QString &query) {
    search.setQuery(query);
    settle();
  }
  std::vector<Match> all() const {
    std::vector<Match> result;
    for (int row = 0; row < model.rowCount(); ++row)
      for (int part = 0; part < 4; ++part)
        for (const Match &match : search.matchesFor(row, part))
          result.push_back(match);
    return result;
  }

  PartsModel model;
  DocumentSearch search;
};

TEST(DocumentSearchTest, MatchesAreCaseInsensitiveNonOverlappingAndSkipAtomicParts) {
  TestedSearch tested({{"Hello world", "[hello image]"}, {"HELLO hello"}, {"aaaa"}});
  tested.find(QStringLiteral("hello"));
  EXPECT_EQ(tested.all(), (std::vector<Match>{{0, 0, 0, 5}, {1, 0, 0, 5}, {1, 0, 6, 5}}));
  EXPECT_EQ(tested.search.resultQuery(), "hello");
  EXPECT_EQ(tested.search.currentIndex(), 0);

  tested.find(QStringLiteral("aa"));
  EXPECT_EQ(tested.all(), (std::vector<Match>{{2, 0, 0, 2}, {2, 0, 2, 2}}));

  tested.find(QStringLiteral("HELLO"));
  EXPECT_EQ(tested.search.count(), 3) << "another case searches again and finds the same";

  QSignalSpy busy(&tested.search, &DocumentSearch::busyChanged);
  tested.search.setQuery({});
  EXPECT_EQ(tested.search.count(), 0);
  EXPECT_EQ(tested.search.resultQuery(), "");
  EXPECT_EQ(tested.search.currentIndex(), -1);
  EXPECT_FALSE(tested.search.busy());
  EXPECT_FALSE(tested.search.timer().isActive());
}

TEST(DocumentSearchTest, ANewQueryKeepsTheOldResultUntilItsOwnArrives) {
  TestedSearch tested({{"one two"}, {"two one"}, {"one"}});
  tested.find(QStringLiteral("one"));
  tested.search.next(); // at row 1
  ASSERT_EQ(tested.search.currentIndex(), 1);

  tested.search.setQuery(QStringLiteral("on"));
  EXPECT_TRUE(tested.search.busy());
  EXPECT_EQ(tested.search.resultQuery(), "one");
  EXPECT_EQ(tested.search.count(), 3);
  EXPECT_EQ(tested.search.currentIndex(), 1);
  tested.search.next();
  EXPECT_EQ(tested.search.currentIndex(), 1) << "stepping waits while busy";

  tested.settle();
  EXPECT_EQ(tested.search.resultQuery(), "on");
  EXPECT_EQ(tested.search.currentMatch(), (Match{1, 0, 4, 2})) << "the first match at or after the old current one";
}

TEST(DocumentSearchTest, SteppingWrapsBothWaysAndRevealsEachTime) {
  TestedSearch tested({{"x x"}, {"x"}});
  QSignalSpy reveals(&tested.search, &DocumentSearch::revealRequested);
  tested.find(QStringLiteral("x"));
  ASSERT_EQ(reveals.count(), 1);
  tested.search.previous();
  EXPECT_EQ(tested.search.currentIndex(), 2);
  tested.search.next();
  EXPECT_EQ(tested.search.currentIndex(), 0);
  ASSERT_EQ(reveals.count(), 3);
  EXPECT_EQ(reveals.at(1), (QVariantList{1, 0, 0, 1}));
  EXPECT_EQ(reveals.at(2), (QVariantList{0, 0, 0, 1}));
}

TEST(DocumentSearchTest, AQueryRevealsOnceWithItsFirstMatch) {
  TestedSearch tested({{"nothing here"}, {"still nothing"}});
  QSignalSpy reveals(&tested.search, &DocumentSearch::revealRequested);
  tested.find(QStringLiteral("word"));
  EXPECT_EQ(reveals.count(), 0);

  tested.model.change(1, {"a word"});
  tested.settle();
  ASSERT_EQ(reveals.count(), 1) << "the first match a later edit brings";
  EXPECT_EQ(reveals.at(0), (QVariantList{1, 0, 2, 4}));

  tested.model.change(0, {"word first"});
  tested.settle();
  EXPECT_EQ(tested.search.count(), 2);
  EXPECT_EQ(reveals.count(), 1) << "results after edits do not scroll again";
}

TEST(DocumentSearchTest, RowEditsSpliceTheMatchesAndKeepTheCurrentOne) {
  TestedSearch tested({{"k"}, {"k k"}, {"k"}, {"k"}});
  tested.find(QStringLiteral("k"));
  tested.search.next();
  tested.search.next();
  tested.search.next(); // the match of row 2
  ASSERT_EQ(tested.search.currentMatch(), (Match{2, 0, 0, 1}));

  tested.model.remove(1, 1);
  EXPECT_EQ(tested.search.currentIndex(), 1) << "two matches before it went";
  EXPECT_EQ(tested.search.currentMatch(), (Match{1, 0, 0, 1}));
  tested.settle();

  tested.model.insert(0, {{"k"}, {"none"}});
  EXPECT_EQ(tested.search.currentMatch(), (Match{3, 0, 0, 1})) << "the same match, moved down";
  tested.settle();
  EXPECT_EQ(tested.search.count(), 4);
  EXPECT_EQ(tested.search.currentMatch(), (Match{3, 0, 0, 1}));

  tested.model.remove(0, tested.model.rowCount());
  EXPECT_EQ(tested.search.currentIndex(), -1);
  EXPECT_EQ(tested.search.count(), 0);
}

TEST(DocumentSearchTest, AResultMadeStaleWhileItsJobRanIsDropped) {
  TestedSearch tested({{"old match"}});
  tested.search.setQuery(QStringLiteral("match"));
  QSignalSpy results(&tested.search, &DocumentSearch::resultsChanged);
  // Every pool thread held, so the job waits in the queue until the change has come.
  QThreadPool *pool = QThreadPool::globalInstance();
  QSemaphore gate;
  const int threads = pool->maxThreadCount();
  for (int i = 0; i < threads; ++i)
    pool->start([&gate] { gate.acquire(); });
  tested.search.expireTimerForTesting();
  tested.model.change(0, {"no longer"});
  gate.release(threads);
  pool->waitForDone();
  // Only the job's answer, never the restarted timer: timers are left to the next settle.
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(results.count(), 0) << "the stale result was not shown";
  EXPECT_TRUE(tested.search.busy());
  tested.settle();
  EXPECT_EQ(tested.search.count(), 0);
  EXPECT_EQ(tested.search.resultQuery(), "match");
}

TEST(DocumentSearchTest, TheHighlighterGivesOneRectanglePerLineOfAMatch) {
  TestedSearch tested({{"alpha beta gamma"}, {"beta"}});
  QTextDocument document(QStringLiteral("alpha beta gamma"));
  document.setTextWidth(QFontMetricsF(document.defaultFont()).horizontalAdvance(QStringLiteral("alpha beta")) + 8);
  DocumentSearchHighlighter highlighter;
  highlighter.setSearch(&tested.search);
  highlighter.watchDocument(&document);
  highlighter.setRow(0);
  QSignalSpy rects(&highlighter, &DocumentSearchHighlighter::rectsChanged);

  tested.find(QStringLiteral("beta gam"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return highlighter.rects().size() == 2; }));
  const QRectF first = highlighter.rects().at(0).toMap().value("rect").toRectF();
  const QRectF second = highlighter.rects().at(1).toMap().value("rect").toRectF();
  EXPECT_LT(first.top(), second.top()) << "the match wraps onto the second line";
  EXPECT_GT(first.width(), 0);
  EXPECT_GT(second.width(), 0);
  EXPECT_TRUE(highlighter.rects().at(0).toMap().value("current").toBool());

  const qsizetype published = rects.count();
  document.markContentsDirty(0, document.characterCount());
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(rects.count(), published) << "the same rectangles again are not published";

  highlighter.setRow(-1);
  ASSERT_TRUE(testsupport::waitUntil([&] { return highlighter.rects().isEmpty(); }));
}

TEST(DocumentSearchTest, OnlyTheCurrentMatchIsFlaggedCurrent) {
  TestedSearch tested({{"ab ab"}});
  QTextDocument document(QStringLiteral("ab ab"));
  DocumentSearchHighlighter highlighter;
  highlighter.setSearch(&tested.search);
  highlighter.watchDocument(&document);
  highlighter.setRow(0);
  tested.find(QStringLiteral("ab"));
  tested.search.next();
  ASSERT_TRUE(testsupport::waitUntil([&] {
    return highlighter.rects().size() == 2 && highlighter.rects().at(1).toMap().value("current").toBool();
  }));
  EXPECT_FALSE(highlighter.rects().at(0).toMap().value("current").toBool());
}

} // namespace
