// Find in document over a small document model: matches, the current match through edits of the
// rows, stale results, revealing, and the highlighter's rectangles. The 60 ms timer is brought
// forward instead of waited for.
#include "server/markdown/document_search.h"
#include "server/markdown/markdown_inline.h"
#include "server/markdown/tests/markdown_test_support.h"
#include "tests/support/wait_until.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFontMetricsF>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTextDocument>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <limits>
#include <map>

namespace {

using namespace Qt::StringLiterals;
using Match = DocumentSearch::Match;
using End = DocumentSearch::End;
using Stretch = DocumentSearch::Stretch;
constexpr int kToTheEnd = std::numeric_limits<int>::max();

// Rows of plain parts; a part written "[...]" is atomic, and a U+200B in a part is an invisible
// break that stands for nothing when the text is extracted. A row listed in `joins` goes on from
// the row above, after the separator given for it.
class PartsModel : public DocumentModel {
public:
  explicit PartsModel(std::vector<std::vector<QString>> rows, std::map<int, QString> joins = {})
      : m_joins(std::move(joins)) {
    for (const auto &row : rows)
      m_rows.push_back(toParts(row));
  }
  int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
  QVariant data(const QModelIndex &, int) const override { return {}; }
  std::span<const DocumentPart> parts(int row) const override { return m_rows[std::size_t(row)]; }
  bool joinsPrevious(int row) const override { return m_joins.contains(row); }
  QString joinSeparator(int row) const override { return m_joins.contains(row) ? m_joins.at(row) : QString(); }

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
      DocumentPart part{atomic ? text.mid(1, text.size() - 2) : text, atomic, {}};
      for (qsizetype k = part.text.indexOf(QChar(0x200B)); k >= 0; k = part.text.indexOf(QChar(0x200B), k + 1))
        part.substitutions.append({int(k), QString()});
      parts.push_back(std::move(part));
    }
    return parts;
  }
  std::vector<std::vector<DocumentPart>> m_rows;
  std::map<int, QString> m_joins;
};

struct TestedSearch {
  explicit TestedSearch(std::vector<std::vector<QString>> rows, std::map<int, QString> joins = {})
      : model(std::move(rows), std::move(joins)) {
    search.setModel(&model);
  }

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

// Pieces that go on from the row above without a separator read as one text: a match may start
// in one and end in a later one, and it counts once, where it starts; occurrences still never
// overlap, across the cut as inside a piece. Pieces joined with a separator, atomic parts and
// rows that join nothing stay texts of their own.
TEST(DocumentSearchTest, PiecesThatGoOnFromEachOtherReadAsOneText) {
  const std::map<int, QString> chain{{1, {}}, {2, {}}};
  const struct {
    const char *name;
    std::vector<std::vector<QString>> rows;
    std::map<int, QString> joins;
    QString query;
    std::vector<Match> matches;
  } cases[] = {
      {"across one cut", {{"one tw"}, {"o thr"}, {"ee"}}, chain, "two", {{0, 0, 4, 3, End{1, 0, 1}}}},
      {"across the next cut", {{"one tw"}, {"o thr"}, {"ee"}}, chain, "THREE", {{1, 0, 2, 5, End{2, 0, 2}}}},
      {"across a whole piece", {{"ab"}, {"c"}, {"de"}}, chain, "abcde", {{0, 0, 0, 5, End{2, 0, 2}}}},
      {"no overlap across a cut", {{"a"}, {"aaa"}}, {{1, {}}}, "aa", {{0, 0, 0, 2, End{1, 0, 1}}, {1, 0, 1, 2}}},
      {"a match up to a cut stays in its piece", {{"aa"}, {"aa"}}, {{1, {}}}, "aa", {{0, 0, 0, 2}, {1, 0, 0, 2}}},
      {"a separator between the pieces", {{"tw"}, {"o"}}, {{1, QStringLiteral("\n\n")}}, "two", {}},
      {"rows that do not join", {{"tw"}, {"o"}}, {}, "two", {}},
      {"the last text of a row into the next row's first", {{"x", "tw", ""}, {"", "o", "tw"}, {"o"}}, chain, "two",
       {{0, 1, 0, 3, End{1, 1, 1}}, {1, 2, 0, 3, End{2, 0, 1}}}},
      {"an atomic end joins nothing", {{"tw", "[image]"}, {"o"}}, {{1, {}}}, "two", {}},
      {"over an invisible break", {{u"a cj\u200Bqx"_s}}, {}, "cjqx", {{0, 0, 2, 4, End{0, 0, 7}}}},
      {"over an invisible break at a cut", {{u"cj\u200B"_s}, {"qx"}}, {{1, {}}}, "cjqx", {{0, 0, 0, 4, End{1, 0, 2}}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TestedSearch tested(c.rows, c.joins);
    tested.find(c.query);
    EXPECT_EQ(tested.all(), c.matches);
    EXPECT_EQ(tested.search.count(), int(c.matches.size()));
  }
}

// Each piece a straddling match runs through highlights its own stretch of it: the first from the
// match's start to its end, the last from its start to where the match stops, and one between
// them whole; each of them current while the match is.
TEST(DocumentSearchTest, AStraddlingMatchIsHighlightedInEachPieceItCovers) {
  TestedSearch tested({{"xx ab"}, {"c"}, {"de ab"}, {"cde"}}, {{1, {}}, {2, {}}, {3, {}}});
  QSignalSpy reveals(&tested.search, &DocumentSearch::revealRequested);
  tested.find(QStringLiteral("abcde"));
  ASSERT_EQ(tested.search.count(), 2);
  EXPECT_EQ(tested.search.currentIndex(), 0);
  ASSERT_EQ(reveals.count(), 1);
  EXPECT_EQ(reveals.at(0), (QVariantList{0, 0, 3, 2})) << "what lies of it in the piece where it starts";
  EXPECT_EQ(tested.search.stretchesIn(0, 0), (std::vector<Stretch>{{3, kToTheEnd, true}}));
  EXPECT_EQ(tested.search.stretchesIn(1, 0), (std::vector<Stretch>{{0, kToTheEnd, true}}));
  EXPECT_EQ(tested.search.stretchesIn(2, 0), (std::vector<Stretch>{{0, 2, true}, {3, kToTheEnd, false}}));
  EXPECT_EQ(tested.search.stretchesIn(3, 0), (std::vector<Stretch>{{0, 3, false}}));

  // The highlighter draws both pieces' stretches of one match, the first to its text's end.
  QTextDocument first(QStringLiteral("xx ab"));
  QTextDocument last(QStringLiteral("de ab"));
  const QFontMetricsF metrics(first.defaultFont());
  DocumentSearchHighlighter highlighters[2];
  QTextDocument *documents[] = {&first, &last};
  const int rows[] = {0, 2};
  for (int i = 0; i < 2; ++i) {
    highlighters[i].setSearch(&tested.search);
    highlighters[i].watchDocument(documents[i]);
    highlighters[i].setRow(rows[i]);
  }
  ASSERT_TRUE(testsupport::waitUntil(
      [&] { return highlighters[0].rects().size() == 1 && highlighters[1].rects().size() == 2; }));
  const QRectF head = highlighters[0].rects().at(0).toMap().value("rect").toRectF();
  const QRectF tail = highlighters[1].rects().at(0).toMap().value("rect").toRectF();
  const qreal margin = first.documentMargin();
  EXPECT_NEAR(head.left() - margin, metrics.horizontalAdvance(QStringLiteral("xx ")), 1);
  EXPECT_NEAR(head.width(), metrics.horizontalAdvance(QStringLiteral("ab")), 1);
  EXPECT_NEAR(tail.left() - margin, 0, 1);
  EXPECT_NEAR(tail.width(), metrics.horizontalAdvance(QStringLiteral("de")), 1);
  EXPECT_TRUE(highlighters[0].rects().at(0).toMap().value("current").toBool());
  EXPECT_TRUE(highlighters[1].rects().at(0).toMap().value("current").toBool());
}

// Editing or removing a piece of a chain searches the chain again: a match that ran across the
// edited piece's cut goes, though its own row did not change, and one that ran into a removed
// piece goes at once.
TEST(DocumentSearchTest, EditingAPieceSearchesItsChainAgain) {
  TestedSearch tested({{"one tw"}, {"o thr"}, {"ee"}}, {{1, {}}, {2, {}}});
  tested.find(QStringLiteral("two"));
  ASSERT_EQ(tested.all(), (std::vector<Match>{{0, 0, 4, 3, End{1, 0, 1}}}));

  tested.model.change(1, {"x thr"});
  tested.settle();
  EXPECT_EQ(tested.search.count(), 0) << "the row where it started is unchanged, the piece after it is not";
  tested.model.change(1, {"o thr"});
  tested.settle();
  EXPECT_EQ(tested.search.count(), 1);

  tested.find(QStringLiteral("three"));
  ASSERT_EQ(tested.search.count(), 1);
  tested.model.remove(2, 1);
  EXPECT_EQ(tested.search.count(), 0) << "gone with the piece it ran into, before the search runs again";
  tested.settle();
  EXPECT_EQ(tested.search.count(), 0);

  // A piece inserted inside the chain, which goes on from both sides.
  tested.model.insert(1, {{"o and tw"}});
  tested.find(QStringLiteral("two"));
  EXPECT_EQ(tested.all(), (std::vector<Match>{{0, 0, 4, 3, End{1, 0, 1}}, {1, 0, 6, 3, End{2, 0, 1}}}));
}

// Occurrences of `term` in `text` as find counts them: case-insensitive, none overlapping.
int plainCount(const QString &text, const QString &term) {
  int count = 0;
  for (qsizetype p = text.indexOf(term, 0, Qt::CaseInsensitive); p >= 0;
       p = text.indexOf(term, p + term.size(), Qt::CaseInsensitive))
    ++count;
  return count;
}

// A paragraph of the markdown model too long to lay out at once comes as pieces, one row each, cut
// where a line may break (between words, between ideographs, anywhere in a run without either).
// Find counts each term as a plain count over the whole paragraph does, those that straddle a
// cut too, and a straddling match's text in its two pieces is the term.
TEST(DocumentSearchTest, FindCountsEveryOccurrenceInAParagraphCutInPieces) {
  const struct {
    const char *name;
    QString unit;
    QString term;
  } cases[] = {
      {"Latin words and a space", QStringLiteral("dolor lorem ipsum "), QStringLiteral("dolor lorem")},
      {"CJK", QStringLiteral("千字文"), QStringLiteral("字文")},
      {"a run without a break", QStringLiteral("abcjqxy"), QStringLiteral("cjqx")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const QString text = c.unit.repeated(30 * Markdown::kParagraphPieceLength / c.unit.size()).trimmed();
    markdowntest::TestedModel markdown;
    markdown.set(text);
    MarkdownModel &model = markdown.model;
    ASSERT_GE(model.rowCount(), 10) << "in pieces";
    DocumentSearch search;
    search.setModel(&model);
    search.setQuery(c.term);
    search.expireTimerForTesting();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !search.busy(); }));
    EXPECT_EQ(search.count(), plainCount(text, c.term)) << model.rowCount() << " pieces";

    // What each match covers of the text, as copying extracts it, is the term: across a cut,
    // and across the invisible breaks of a long run.
    int straddling = 0;
    for (int i = 0; i < search.count(); ++i) {
      search.next();
      const Match match = *search.currentMatch();
      if (!match.end)
        continue;
      const bool across = match.end->row != match.row;
      straddling += across;
      const int headEnd = across ? model.partLength(match.row, match.part) : match.end->position;
      QString found = model.partText(match.row, match.part, match.position, headEnd);
      if (across) {
        ASSERT_EQ(match.end->row, match.row + 1);
        found += model.partText(match.end->row, match.end->part, 0, match.end->position);
      }
      EXPECT_EQ(found.compare(c.term, Qt::CaseInsensitive), 0) << found.toStdString();
      if (!across)
        continue;
      // Each piece highlights its own stretch of it, both as the current match.
      const std::vector<Stretch> head = search.stretchesIn(match.row, match.part);
      const std::vector<Stretch> tail = search.stretchesIn(match.end->row, match.end->part);
      ASSERT_FALSE(head.empty());
      ASSERT_FALSE(tail.empty());
      EXPECT_EQ(head.back(), (Stretch{match.position, kToTheEnd, true}));
      EXPECT_EQ(tail.front(), (Stretch{0, match.end->position, true}));
    }
    EXPECT_GE(straddling, 1) << "a cut falls inside a term";
  }
}

} // namespace
