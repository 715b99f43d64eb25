// Texts that are hard on a document view, each just past the bound it meets: raw HTML nested or
// long past what goes to the rich-text parser, blocks heavier than a piece (headings, CJK text,
// emphasis, links, lists, list items, code, tables, table cells, quotes, callouts) and lists nested
// past the deepest level. Every block comes in pieces of a bounded weight that join up, and
// copying the whole document gives the text as written; a long text is parsed off the calling
// thread.
#include "server/markdown/document_controller.h"
#include "server/markdown/markdown_inline.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/tests/markdown_test_support.h"

#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace {

using namespace markdowntest;
using namespace Markdown;

// What copying everything gives: the document controller's copy of a select-all.
QString copiedAll(MarkdownModel &model) {
  DocumentController controller;
  controller.setModel(&model);
  controller.selectAll();
  // The clipboard outlives a case, so without this marker a copy that writes nothing would hand
  // back older text, which could pass for the right result.
  QGuiApplication::clipboard()->setText(QStringLiteral("nothing copied"));
  controller.copy();
  return QGuiApplication::clipboard()->text();
}

// The weight of every text a block's data holds.
qsizetype textWeight(const QVariant &value) {
  // Walks the data recursively. Rich text counts by htmlWeight, maps and lists are descended into,
  // and any other value, such as the plain code or the language, adds nothing; code is therefore
  // counted once, through its highlighted form.
  qsizetype weight = 0;
  if (value.metaType().id() == QMetaType::QVariantMap) {
    // Held by name because both iterators of the loop must belong to one living map, and toMap
    // returns a new object on each call.
    const QVariantMap map = value.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
      if (it.key() == u"html" || it.key() == u"highlightedHtml")
        weight += htmlWeight(it.value().toString());
      else if (it.key() == u"paragraphs")
        for (const QVariant &paragraph : it.value().toList())
          weight += htmlWeight(paragraph.toString());
      else
        weight += textWeight(it.value());
    }
  } else if (value.metaType().id() == QMetaType::QVariantList) {
    for (const QVariant &entry : value.toList())
      weight += textWeight(entry);
  }
  return weight;
}

// Levels of nested lists in a list block's items.
int listDepth(const QVariantList &items) {
  // Follows items to children to items again. A list of plain items gives 1, one with a list
  // inside an item gives 2, and an empty list gives 0, so a child without items adds no level.
  int deepest = 0;
  for (const QVariant &item : items)
    for (const QVariant &child : item.toMap().value("children").toList())
      deepest = std::max(deepest, listDepth(child.toMap().value("items").toList()));
  return items.isEmpty() ? 0 : deepest + 1;
}

// Calls line with 0 to count - 1 and puts the separator between the results, not after the last
// one. The cases build both the markdown and the expected copy this way, with different
// separators.
QString lines(int count, const std::function<QString(int)> &line, const QString &separator) {
  QStringList result;
  for (int i = 0; i < count; ++i)
    result.append(line(i));
  return result.join(separator);
}

// The inputs are sized from the renderer's own constants, so they stay just past each bound when a
// constant changes. The loop then checks what holds for any split block, and a case's own check
// adds what is special to its kind.
TEST(MarkdownPiecesTest, HardTextsComeInBoundedPiecesThatCopyAsWritten) {
  // The tags are never closed, so each one adds a level: this is one level more than the bound
  // allows.
  const QString divs = QStringLiteral("<div>").repeated(kMaxRawHtmlNesting + 1) + "x";
  // A word with its space is five characters, so the words alone stay within the bound and the
  // opening tag adds three more.
  const QString longHtml = "<p>" + QStringLiteral("word ").repeated(kMaxRawHtmlLength / 5);
  // Past a piece's weight by one word, a break opportunity after the weight is reached.
  const QString words = QStringLiteral("word ").repeated(kParagraphPieceLength / 5 + 2).trimmed();
  // There are no spaces to break at here. Dividing by one character's weight and adding 1 gives
  // the smallest count whose weight is above that of a piece.
  const QString cjk(kParagraphPieceLength / layoutWeight(U'漢') + 1, u'漢');
  // Each "*a* " is reckoned as one element plus two characters, the letter and the space; the
  // links below use the styled element's weight in the same way.
  const int emphasised = int(kParagraphPieceLength / (kElementWeight + 2)) + 2;
  const int links = int(kParagraphPieceLength / (kStyledElementWeight + 2)) + 2;
  const int nested = kMaxListDepth + 2;
  const int items = int(kParagraphPieceLength / kItemWeight) + 1;
  // "x = 1;" is six characters, and each line adds a weight of its own on top.
  const int codeLines = int(kParagraphPieceLength / (6 + kLineWeight)) + 1;
  const QString longLine(kParagraphPieceLength + 1, u'x');
  // A row has two cells of one character each, hence 2 * (kCellWeight + 1); one more row than fits
  // forces a second piece.
  const int tableRows = int(kTablePieceWeight / (2 * (kCellWeight + 1))) + 1;
  struct Case {
    const char *name;
    QString markdown;
    BlockType type;
    int rows; // at least
    // The text a select-all copy should give; without a value the copy is not compared.
    std::optional<QString> copied;
    // The default does nothing, so the loop can call check for each case; calling an empty
    // std::function would throw.
    std::function<void(const std::vector<Row> &)> check = [](const std::vector<Row> &) {};
  };
  const Case cases[] = {
      {"HTML nested past the bound, shown as its source", divs, HtmlBlock, 1, divs,
       [](const std::vector<Row> &rows) {
         // Shown as source, the tags are escaped in the rich text, so no literal "<div>" is left,
         // while the copy still gives the tags as typed.
         EXPECT_FALSE(rows[0].second.value("html").toString().contains("<div>"));
       }},
      {"HTML nested to the bound, kept",
       QStringLiteral("<div>").repeated(kMaxRawHtmlNesting) + "x", HtmlBlock, 1, std::nullopt,
       [](const std::vector<Row> &rows) {
         EXPECT_EQ(rawHtmlNesting(rows[0].second.value("html").toString()), kMaxRawHtmlNesting);
       }},
      {"HTML longer than the bound, shown as its source", longHtml, HtmlBlock, 2, longHtml.trimmed()},
      {"raw inline HTML nested past the bound", "a " + QStringLiteral("<b>").repeated(kMaxRawHtmlNesting + 1) + "b",
       Paragraph, 1, "a <b>b",
       [](const std::vector<Row> &rows) {
         // Only the tag past the bound turns into text: the first kMaxRawHtmlNesting stay markup
         // and vanish from the copy, which leaves the single "<b>" in "a <b>b".
         EXPECT_EQ(rawHtmlNesting(rows[0].second.value("html").toString()), kMaxRawHtmlNesting);
       }},
      {"a heading", "## " + words, Heading, 2, words,
       [](const std::vector<Row> &rows) {
         for (const auto &[type, data] : rows)
           EXPECT_EQ(data.value("level"), 2);
       }},
      {"CJK text", cjk, Paragraph, 2, cjk},
      {"emphasis", QStringLiteral("*a* ").repeated(emphasised), Paragraph, 2,
       QStringLiteral("a ").repeated(emphasised).trimmed()},
      {"links", QStringLiteral("[a](https://example.com/) ").repeated(links), Paragraph, 2,
       QStringLiteral("a ").repeated(links).trimmed()},
      {"lists nested past the deepest level",
       lines(nested, [](int i) { return QString(2 * i, u' ') + QStringLiteral("- item %1").arg(i); }, "\n"), BulletList,
       1, lines(nested, [](int i) { return QStringLiteral("item %1").arg(i); }, "\n\n"),
       [](const std::vector<Row> &rows) {
         int deepest = 0;
         for (const auto &[type, data] : rows)
           deepest = std::max(deepest, listDepth(data.value("items").toList()));
         // Items below the deepest level are kept without a further level of their own: the depth
         // stops exactly at the limit, yet the expected copy names each item.
         EXPECT_EQ(deepest, kMaxListDepth);
       }},
      {"an ordered list", lines(items, [](int i) { return QStringLiteral("%1. item %1").arg(i + 3); }, "\n"),
       OrderedList, 2, lines(items, [](int i) { return QStringLiteral("item %1").arg(i + 3); }, "\n\n"),
       [](const std::vector<Row> &rows) {
         // The numbers go on from piece to piece.
         int next = 3;
         for (const auto &[type, data] : rows) {
           // If the first piece held 10 items, numbers 3 to 12, the second would have to start at
           // 13.
           EXPECT_EQ(data.value("startNumber"), next);
           next += int(data.value("items").toList().size());
         }
       }},
      {"a list item", "- " + words + "\n- next", BulletList, 2, words + "\n\nnext",
       [](const std::vector<Row> &rows) {
         // Reading rows[1] relies on the loop, which skips check when a case has fewer rows than
         // it asks for.
         const QVariantMap rest = rows[1].second.value("items").toList().at(0).toMap();
         EXPECT_TRUE(rest.value("continuation").toBool()) << "the rest of the item has no marker";
       }},
      {"code", "```\n" + lines(codeLines, [](int) { return QStringLiteral("x = 1;"); }, "\n") + "\n```",
       CodeBlock, 2, lines(codeLines, [](int) { return QStringLiteral("x = 1;"); }, "\n")},
      {"a line of code", "```\n" + longLine + "\n```", CodeBlock, 2, longLine},
      {"a table",
       "| h | i |\n|---|---|\n" + lines(tableRows, [](int) { return QStringLiteral("| a | b |"); }, "\n"), Table, 2,
       "h\n\ni\n\n" + lines(tableRows, [](int) { return QStringLiteral("a\n\nb"); }, "\n\n"),
       [](const std::vector<Row> &rows) {
         EXPECT_EQ(rows[0].second.value("headers").toList().size(), 2);
         EXPECT_TRUE(rows[1].second.value("headers").toList().isEmpty()) << "the header on the first piece only";
       }},
      {"a table cell", "| h |\n|---|\n| " + words + " |", Table, 2, "h\n\n" + words},
      {"a quote", "> " + words, Blockquote, 2, words},
      {"a callout", "> [!TIP]\n> " + words, Callout, 2, words,
       [](const std::vector<Row> &rows) {
         for (const auto &[type, data] : rows)
           EXPECT_EQ(data.value("calloutType"), "tip");
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    TestedModel tested;
    tested.set(c.markdown);
    const std::vector<Row> rows = tested.rows();
    EXPECT_GE(int(rows.size()), c.rows);
    // The expectation above records the failure but goes on, so this leaves the case before check
    // indexes rows that are not there. The remaining cases still run.
    if (int(rows.size()) < c.rows)
      continue;
    for (std::size_t row = 0; row < rows.size(); ++row) {
      SCOPED_TRACE(row);
      EXPECT_EQ(rows[row].first, c.type);
      // Each text here is a single block, so the first row joins nothing and each later row joins
      // the one before; continued mirrors this from the other side and is false on the last row
      // alone.
      EXPECT_EQ(tested.model.joinsPrevious(int(row)), row > 0);
      EXPECT_EQ(rows[row].second.value("continued").toBool(), row + 1 < rows.size());
      // Text may run past the piece weight to the next place it can break, so it is allowed twice
      // that weight; a table has to keep to its own.
      const qsizetype bound = c.type == Table ? kTablePieceWeight : 2 * kParagraphPieceLength;
      EXPECT_LE(textWeight(rows[row].second), bound);
    }
    c.check(rows);
    if (!c.copied)
      continue;
    const QString copied = copiedAll(tested.model);
    // Compared as a plain condition because EXPECT_EQ would print both texts in full, and they are
    // long; the message gives the sizes and the first 120 characters.
    EXPECT_TRUE(copied == *c.copied) << copied.size() << " characters copied of " << c.copied->size() << ": "
                                     << copied.left(120).toStdString();
  }
}

// A code block's copy action gives the whole code from any of its pieces.
TEST(MarkdownPiecesTest, EachPieceOfACodeBlockCopiesTheWholeCode) {
  // Twice the lines that fill one piece. The remainder by 10 keeps the number to one digit, so
  // each line stays at the six characters reckoned with.
  const QString code = lines(int(kParagraphPieceLength / (6 + kLineWeight)) * 2, [](int i) {
    return QStringLiteral("x = %1;").arg(i % 10);
  }, "\n");
  TestedModel tested;
  tested.set("```\n" + code + "\n```\n\nafter");
  const int rows = tested.model.rowCount();
  // At least two pieces of code and the paragraph after them; with fewer, the loop below would not
  // show that a later piece also gives the whole code.
  ASSERT_GE(rows, 3);
  for (int row = 0; row < rows - 1; ++row)
    EXPECT_EQ(tested.model.copyCodeBlock(row), code) << row;
  // The last row is the paragraph "after", and a row that is no code block gives an empty string.
  EXPECT_EQ(tested.model.copyCodeBlock(rows - 1), "");
}

// Past kSyncParseLength a text without math is parsed on the worker too, with `loading` set
// meanwhile; up to it, at once.
TEST(MarkdownPiecesTest, ALongTextIsParsedOffTheCallingThread) {
  const QString within = QStringLiteral("w").repeated(kSyncParseLength);
  // The first text is exactly at the limit and the second one character past it, which pins the
  // comparison to "greater than".
  for (const QString &text : {within, within + "x"}) {
    SCOPED_TRACE(text.size());
    MarkdownModel model;
    model.setMarkdown(text);
    // Read before any event loop runs, so a worker's result cannot have arrived yet and the flag
    // shows which path was taken.
    EXPECT_EQ(model.isLoading(), text.size() > kSyncParseLength);
    EXPECT_EQ(model.property("loading").toBool(), model.isLoading());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !model.isLoading(); }));
    EXPECT_GT(model.rowCount(), 0);
  }
}

} // namespace
