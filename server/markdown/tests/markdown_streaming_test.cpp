// Texts that grow while they stream in: rows merged in place, worker parses in order, one parse
// at a time, and a theme switch re-rendering only what changed.
#include "server/markdown/markdown_model.h"
#include "server/markdown/tests/markdown_test_support.h"
#include "server/themes/theme_service.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace markdowntest;
using namespace Markdown;

// Every change the model announces, in order: "reset", "appended", "changed r {roles}",
// "removed a-b", "inserted a-b".
class ChangeLog {
public:
  explicit ChangeLog(MarkdownModel &model) {
    QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context, [this] { entries.push_back("reset"); });
    QObject::connect(&model, &MarkdownModel::blocksAppended, &m_context, [this] { entries.push_back("appended"); });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                     [this](const QModelIndex &from, const QModelIndex &to, const QList<int> &roles) {
                       std::string entry = "changed " + std::to_string(from.row());
                       if (to.row() != from.row())
                         entry += "-" + std::to_string(to.row());
                       for (int role : roles)
                         entry += " " + std::to_string(role);
                       entries.push_back(entry);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context, [this](const QModelIndex &, int a, int b) {
      entries.push_back("removed " + std::to_string(a) + "-" + std::to_string(b));
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context, [this](const QModelIndex &, int a, int b) {
      entries.push_back("inserted " + std::to_string(a) + "-" + std::to_string(b));
    });
  }

  std::vector<std::string> take() { return std::exchange(entries, {}); }

  std::vector<std::string> entries;

private:
  QObject m_context;
};

using Log = std::vector<std::string>;

TEST(MarkdownStreamingTest, ExtendingTheTextChangesRowsInPlace) {
  TestedModel tested;
  ChangeLog log(tested.model);
  tested.set(QStringLiteral("one\n\ntwo"));
  EXPECT_EQ(log.take(), (Log{"reset"}));

  tested.set(QStringLiteral("one\n\ntwo"));
  EXPECT_EQ(log.take(), (Log{"appended"})) << "the same text: nothing changes";

  tested.set(QStringLiteral("one\n\ntwo and\n\nthree"));
  EXPECT_EQ(log.take(), (Log{"appended", "changed 1 258", "inserted 2-2"}));

  tested.set(QStringLiteral("one\n\ntwo and\n\nthree\n\n- four"));
  EXPECT_EQ(log.take(), (Log{"appended", "inserted 3-3"}));

  tested.set(QStringLiteral("other"));
  EXPECT_EQ(log.take(), (Log{"reset"})) << "not an extension of the shown text";
  EXPECT_EQ(tested.rows(), (std::vector<Row>{{Paragraph, map({{"html", "other"}})}}));

  tested.set(QString());
  EXPECT_EQ(log.take(), (Log{"reset"}));
  EXPECT_EQ(tested.model.rowCount(), 0);
}

TEST(MarkdownStreamingTest, AMathFenceTurnsIntoMathWhenItCloses) {
  TestedModel tested;
  ChangeLog log(tested.model);
  tested.set(QStringLiteral("intro\n\n```math\nx^2\n"));
  EXPECT_EQ(tested.rows().at(1).first, CodeBlock);
  EXPECT_EQ(tested.rows().at(1).second.value("language"), "math");
  log.take();

  tested.set(QStringLiteral("intro\n\n```math\nx^2\n```\n\nafter"));
  EXPECT_EQ(log.take(), (Log{"appended", "removed 1-1", "inserted 1-2"}))
      << "the type changed: that row and every later one go and come again";
  EXPECT_EQ(tested.rows(), (std::vector<Row>{{Paragraph, map({{"html", "intro"}})},
                                             {Math, map({{"html", mathImage("x^2", "$$\nx^2\n$$", true)}})},
                                             {Paragraph, map({{"html", "after"}})}}));
}

TEST(MarkdownStreamingTest, TextThatMayHoldMathIsParsedOnTheWorker) {
  TestedModel tested;
  QSignalSpy loading(&tested.model, &MarkdownModel::loadingChanged);
  tested.model.setMarkdown(QStringLiteral("\\(no closer, but it looks like math"));
  EXPECT_TRUE(tested.model.isLoading());
  EXPECT_EQ(tested.model.rowCount(), 0) << "nothing yet: the parse runs on the pool";
  ASSERT_TRUE(testsupport::waitUntil([&] { return !tested.model.isLoading(); }));
  EXPECT_EQ(loading.count(), 2);
  EXPECT_EQ(tested.model.rowCount(), 1);

  // A synchronous set while a parse runs drops that parse's result.
  tested.model.setMarkdown(QStringLiteral("$x$ pending"));
  tested.model.setMarkdown(QStringLiteral("plain"));
  EXPECT_FALSE(tested.model.isLoading());
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_EQ(tested.rows(), (std::vector<Row>{{Paragraph, map({{"html", "plain"}})}}));
}

TEST(MarkdownStreamingTest, GrowingTextsDuringAParseStartOneMoreParseForTheLast) {
  TestedModel tested;
  ChangeLog log(tested.model);
  QSignalSpy loading(&tested.model, &MarkdownModel::loadingChanged);
  // No event loop runs between the four sets, so the first parse cannot land in between.
  tested.model.setMarkdownAsync(QStringLiteral("a $x$"));
  tested.model.setMarkdownAsync(QStringLiteral("a $x$\n\nb"));
  tested.model.setMarkdownAsync(QStringLiteral("a $x$\n\nb\n\nc"));
  tested.model.setMarkdownAsync(QStringLiteral("a $x$\n\nb\n\nc\n\nd"));
  ASSERT_TRUE(testsupport::waitUntil([&] { return !tested.model.isLoading(); }));
  testsupport::settle(std::chrono::milliseconds(100));
  // The first parse is shown (its text is a prefix of the last), then the last one's: two parses.
  EXPECT_EQ(log.take(), (Log{"reset", "appended", "inserted 1-3"}));
  EXPECT_EQ(loading.count(), 2) << "set once, cleared once";
  EXPECT_EQ(tested.model.rowCount(), 4);
}

// A text handed on in small pieces, as a streamed answer is, ends in the rows a parse of the whole
// text gives, whatever block a piece ends in (a list, a fence, a table, a heading's underline, a
// reference defined after its use, line ends of either kind).
TEST(MarkdownStreamingTest, AppendedPiecesEndInTheRowsOfTheWholeText) {
  const QString texts[] = {
      QStringLiteral("# Title\n\nFirst paragraph with *stress*.\n\n- one\n- two\n\n  still two\n- three\n\n"
                     "```cpp\nint x = 1;\n\nint y = 2;\n```\n\n| a | b |\n|---|---|\n| 1 | 2 |\n\n"
                     "Setext\n======\n\n> quoted\nlazy line\n\n1. first\n2. second\n\nThe end."),
      QStringLiteral("A [link][ref] before its definition.\n\nMore words.\n\n[ref]: https://example.com\n"),
      QStringLiteral("Windows line ends\r\n\r\nand more\r\n\r\n- a\r\n- b"),
  };
  for (const QString &text : texts) {
    SCOPED_TRACE(text.toStdString());
    TestedModel whole;
    whole.set(text);
    for (const qsizetype piece : {qsizetype(1), qsizetype(7), qsizetype(64)}) {
      TestedModel streamed;
      for (qsizetype at = 0; at < text.size(); at += piece) {
        streamed.model.appendMarkdown(QStringView(text).sliced(at, std::min(piece, text.size() - at)));
        ASSERT_TRUE(testsupport::waitUntil([&] { return !streamed.model.isLoading(); }));
      }
      EXPECT_EQ(streamed.rows(), whole.rows()) << "pieces of " << piece;
    }
  }
}

TEST(MarkdownStreamingTest, AThemeSwitchReRendersOnlyTheRowsWithColours) {
  ThemeService *themes = ThemeService::instance();
  ASSERT_TRUE(themes->setTheme(kDarkThemeId));
  struct RestoreTheme {
    ~RestoreTheme() { ThemeService::instance()->setTheme(kDarkThemeId); }
  } restore;
  TestedModel tested;
  tested.set(QStringLiteral("plain words\n\n```python\ndef f(): return 1\n```\n\nsee [a link](https://x)\n\n`code`"));
  const std::vector<Row> before = tested.rows();
  ChangeLog log(tested.model);
  ASSERT_TRUE(themes->setTheme(kLightThemeId));
  EXPECT_EQ(log.take(), (Log{"appended", "changed 1 258", "changed 2 258", "changed 3 258"}));
  const std::vector<Row> after = tested.rows();
  EXPECT_EQ(after[0], before[0]);
  EXPECT_NE(after[1].second.value("highlightedHtml"), before[1].second.value("highlightedHtml"));
}

} // namespace
