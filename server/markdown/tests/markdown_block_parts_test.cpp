// The selectable text of markdown blocks: the parts of each block type, their numbering, inline
// images as substitutions, and snapshots that keep the text of their moment.
#include "server/markdown/markdown_block_parts.h"
#include "server/markdown/markdown_inline.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/tests/markdown_test_support.h"

#include <QtConcurrent>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace markdowntest;
using namespace Markdown;

std::vector<QString> texts(std::span<const DocumentPart> parts) {
  std::vector<QString> result;
  for (const DocumentPart &part : parts)
    result.push_back(part.text);
  return result;
}

TEST(MarkdownPartsTest, EachBlockGivesThePartsItsComponentsShow) {
  struct Case {
    const char *name;
    const char *text;
    std::vector<QString> parts;
    bool atomic = false;
  };
  const Case cases[] = {
      {"paragraph", "Hello **world**", {"Hello world"}},
      {"heading", "# Title", {"Title"}},
      {"code", "```\nx < 1\n```", {"x < 1"}},
      {"list in document order", "- A\n  - B\n  - C\n- D", {"A", "B", "C", "D"}},
      {"table, headers first", "| h1 | h2 |\n|---|---|\n| a | b |\n| c | d |", {"h1", "h2", "a", "b", "c", "d"}},
      {"quote paragraphs", "> one\n>\n> two", {"one", "two"}},
      {"image", "![the alt](a.png)", {"the alt"}, true},
      {"rule", "***", {"---"}, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestedModel tested;
    tested.set(QString::fromUtf8(c.text));
    ASSERT_EQ(tested.model.rowCount(), 1);
    const std::span<const DocumentPart> parts = tested.model.parts(0);
    EXPECT_EQ(texts(parts), c.parts);
    for (const DocumentPart &part : parts)
      EXPECT_EQ(part.atomic, c.atomic);
  }
}

TEST(MarkdownPartsTest, TableCellsOfTheSecondRowAreParts4And5) {
  TestedModel tested;
  tested.set(QStringLiteral("| h1 | h2 |\n|---|---|\n| a | b |\n| c | d |"));
  EXPECT_EQ(tested.model.partText(0, 4, 0, 1), "c");
  EXPECT_EQ(tested.model.partText(0, 5, 0, 1), "d");
}

TEST(MarkdownPartsTest, ListItemsCarryTheIndexOfTheirPart) {
  TestedModel tested;
  tested.set(QStringLiteral("- A\n  - B\n  - C\n- D"));
  const QVariantList items = tested.rows().at(0).second.value("items").toList();
  const QVariantList nested = items[0].toMap().value("children").toList()[0].toMap().value("items").toList();
  EXPECT_EQ(items[0].toMap().value("selectionPart"), 0);
  EXPECT_EQ(nested[0].toMap().value("selectionPart"), 1);
  EXPECT_EQ(nested[1].toMap().value("selectionPart"), 2);
  EXPECT_EQ(items[1].toMap().value("selectionPart"), 3);
  const std::span<const DocumentPart> parts = tested.model.parts(0);
  ASSERT_EQ(parts.size(), 4u);
  EXPECT_EQ(parts[2].text, "C");
}

TEST(MarkdownPartsTest, AnInlineImageIsOneCharacterStandingForItsAlternativeText) {
  std::vector<DocumentPart> parts;
  appendHtmlPart(parts, QStringLiteral("a<img src=\"x.png\" alt=\"pic\"/>b"));
  ASSERT_EQ(parts.size(), 1u);
  EXPECT_EQ(parts[0].text, QStringLiteral("a") + QChar(0xFFFC) + QStringLiteral("b"));
  EXPECT_EQ(parts[0].substitutions, (QList<TextSubstitution>{{1, QStringLiteral("pic")}}));

  // Through the model: an image inside a list item copies as its alternative text.
  TestedModel tested;
  tested.set(QStringLiteral("- see ![pic](x.png) here"));
  EXPECT_EQ(tested.model.partLength(0, 0), 10);
  EXPECT_EQ(tested.model.partText(0, 0, 0, 10), "see pic here");
}

// The longest run of the text without a break opportunity (white space or U+200B).
qsizetype longestUnbrokenRun(const QString &text) {
  qsizetype longest = 0;
  qsizetype run = 0;
  for (const QChar c : text) {
    run = c.isSpace() || c == kInsertedBreak ? 0 : run + 1;
    longest = std::max(longest, run);
  }
  return longest;
}

// A word far longer than a line is shown with invisible break opportunities, so wrapping it costs
// time in proportion to its length rather than to its square; copying gives the word as written.
TEST(MarkdownPartsTest, AHugeWordIsShownWithBreakOpportunitiesAndCopiedWhole) {
  const QString word(300'000, QChar(u'w'));
  QString emoji;
  for (int i = 0; i < 2000; ++i)
    emoji += QString::fromUtf8("\xF0\x9F\x9A\x80"); // a rocket, two UTF-16 units
  struct Case {
    const char *name;
    QString markdown;
    QString copied; // what copying the first text gives
  };
  const Case cases[] = {
      {"one word", word, word},
      {"a word across emphasis", word.first(200) + "**" + word.first(200) + "**" + word.first(200),
       word.first(600)},
      {"in a code span", "`" + word.first(5000) + "`", word.first(5000)},
      {"in a list item", "- " + word.first(5000), word.first(5000)},
      {"surrogate pairs", emoji, emoji},
      {"a long word, no more", "short " + word.first(256) + " words", "short " + word.first(256) + " words"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestedModel tested;
    tested.set(c.markdown);
    // A text past a paragraph piece comes in rows that join up.
    ASSERT_GE(tested.model.rowCount(), 1);
    QString copied;
    for (int row = 0; row < tested.model.rowCount(); ++row) {
      EXPECT_EQ(tested.model.joinsPrevious(row), row > 0);
      const std::span<const DocumentPart> parts = tested.model.parts(row);
      ASSERT_FALSE(parts.empty());
      EXPECT_LE(longestUnbrokenRun(parts[0].text), kMaxUnbrokenRun);
      copied += tested.model.partText(row, 0, 0, tested.model.partLength(row, 0));
      // No break splits a character.
      for (qsizetype i = parts[0].text.indexOf(kInsertedBreak); i >= 0; i = parts[0].text.indexOf(kInsertedBreak, i + 1))
        EXPECT_FALSE(i > 0 && parts[0].text.at(i - 1).isHighSurrogate());
    }
    EXPECT_TRUE(copied == c.copied) << copied.size() << " characters copied";
  }
}

// The text of paragraph HTML as shown, tags dropped.
QString shownText(QString html) {
  static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
  return html.remove(tags);
}

// A paragraph longer than a piece is cut after break opportunities, or where it must at twice the
// length; every piece closes what it opened and opens again what the one before left open, and
// together they hold the text.
TEST(MarkdownPartsTest, ALongParagraphsHtmlGoesInWellFormedPieces) {
  const QString words = QStringLiteral("plain words ").repeated(100);
  const QString brokenWord = (QString(256, u'w') + kInsertedBreak).repeated(20);
  struct Case {
    const char *name;
    QString html;
    qsizetype pieces;
    qsizetype longest = 500 + 257; // cut at the first break past the length
  };
  const Case cases[] = {
      {"within the length", QStringLiteral("<b>short</b> text"), 1},
      {"words", words, 3},
      {"a word with inserted breaks", brokenWord, 10},
      {"emphasis across the cuts", "<i>" + words + "<b>" + words + "</b></i> end", 5},
      {"a link and a line break", "<a href=\"x\" style=\"color:red;\">" + words + "</a><br/>" + words, 5},
      {"no break opportunity, cut at twice the length", QString(5000, u'x'), 5, 1000},
      {"elements without text, cut after a tag", QStringLiteral("<b></b>").repeated(200), 2, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const QStringList pieces = splitParagraphHtml(c.html, 500);
    EXPECT_EQ(pieces.size(), c.pieces);
    QString joined;
    for (const QString &piece : pieces) {
      joined += shownText(piece);
      if (c.pieces > 1) {
        EXPECT_LE(shownText(piece).size(), c.longest);
      }
      for (const char *element : {"i", "b", "a"})
        EXPECT_EQ(piece.count(QStringLiteral("<%1>").arg(QLatin1StringView(element))) +
                      piece.count(QStringLiteral("<%1 ").arg(QLatin1StringView(element))),
                  piece.count(QStringLiteral("</%1>").arg(QLatin1StringView(element))))
            << element << " in " << piece.left(80).toStdString();
      EXPECT_EQ(piece.count(QStringLiteral("<br/>")) + piece.count(QStringLiteral("</br>")),
                piece.count(QStringLiteral("<br/>")));
    }
    EXPECT_EQ(joined, shownText(c.html));
  }
}

// A paragraph of one word of a megabyte becomes blocks of a bounded length, each after the first
// joining the one above; their text is the word, and the next paragraph stands apart.
TEST(MarkdownPartsTest, AHugeParagraphIsBlocksThatJoinUp) {
  const QString word(1 << 20, u'w');
  TestedModel tested;
  tested.set(word + QStringLiteral("\n\nafter"));
  const int rows = tested.model.rowCount();
  ASSERT_GT(rows, 100);
  QString text;
  for (int row = 0; row < rows - 1; ++row) {
    SCOPED_TRACE(row);
    const QModelIndex index = tested.model.index(row);
    EXPECT_EQ(tested.model.data(index, MarkdownModel::BlockTypeRole).toInt(), int(Paragraph));
    EXPECT_LE(tested.model.data(index, MarkdownModel::BlockDataRole).toMap().value("html").toString().size(),
              kParagraphPieceLength + 2 * kMaxUnbrokenRun);
    EXPECT_EQ(tested.model.joinsPrevious(row), row > 0);
    EXPECT_EQ(tested.model.data(index, MarkdownModel::JoinsPreviousRole).toBool(), row > 0);
    text += tested.model.partText(row, 0, 0, tested.model.partLength(row, 0));
  }
  EXPECT_TRUE(text == word) << "the pieces copy as the word, " << text.size() << " characters";
  EXPECT_FALSE(tested.model.joinsPrevious(rows - 1));
  EXPECT_EQ(texts(tested.model.parts(rows - 1)), std::vector<QString>{"after"});
}

TEST(MarkdownPartsTest, MissingKeysGiveEmptyParts) {
  EXPECT_EQ(texts(blockParts(Paragraph, {})), std::vector<QString>{QString()});
  EXPECT_TRUE(blockParts(BulletList, {}).empty());
  EXPECT_TRUE(blockParts(Table, {}).empty());
}

TEST(MarkdownPartsTest, ASnapshotRunLaterElsewhereGivesThePartsOfItsMoment) {
  TestedModel tested;
  tested.set(QStringLiteral("first text\n\nsecond"));
  // Row 0 has never been asked for its parts; row 1 has, so its snapshot copies them.
  const DocumentModel::TextSnapshot built = tested.model.textSnapshot(0);
  EXPECT_EQ(texts(tested.model.parts(1)), std::vector<QString>{"second"});
  const DocumentModel::TextSnapshot copied = tested.model.textSnapshot(1);
  tested.set(QStringLiteral("first text changed\n\nsecond changed"));
  EXPECT_EQ(texts(tested.model.parts(0)), std::vector<QString>{"first text changed"});
  EXPECT_EQ(texts(QtConcurrent::run(built).result()), std::vector<QString>{"first text"});
  EXPECT_EQ(texts(QtConcurrent::run(copied).result()), std::vector<QString>{"second"});
}

} // namespace
