// Markdown text to block rows: each block kind with its data, under Qt's model tester.
#include "server/images/image_url.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/tests/markdown_test_support.h"
#include "server/themes/theme_service.h"

#include <QFontDatabase>

#include <gtest/gtest.h>

namespace {

using namespace markdowntest;
using namespace Markdown;

// Builds the expected source of an image named without a scheme; the cases stay free of the URL's
// exact form, which is left to ImageURL.
QString localImage(const char *name) { return ImageURL::local(QString::fromUtf8(name)).toString(); }

// An expected list item. selectionPart numbers the texts of one list block in reading order,
// straight through nested lists: in the nested case A2 is 0, its children B and C are 1 and 2, and
// D is 3. An item without nested lists carries an empty children list, not a missing key.
QVariantMap item(const char *html, int selectionPart, QVariantList children = {}) {
  return map({{"html", QString::fromUtf8(html)}, {"children", children}, {"selectionPart", selectionPart}});
}

QVariantMap cell(const char *html) { return map({{"html", QString::fromUtf8(html)}}); }

// One entry of the table below. rows is the full result in order, so an additional block fails a
// case as surely as a wrong one, and an empty list means that the text gives no rows.
struct BlockCase {
  const char *name;
  const char *text;
  std::vector<Row> rows;
};

// Some cases fix what is dropped or split. In the nested list A2 takes the place of A, and the
// code under that item is left out, as it is in a quote. An image or display formula inside a
// paragraph ends that row, stands alone and lets the text go on in a new one, with the spaces
// beside it kept: "text ", image, " more".
TEST(MarkdownModelTest, TextBecomesTypedBlocks) {
  // In the table case the alignments 0, 1 and 2 stand for the unmarked, the centred and the
  // right-aligned column, and the row "| 1 |" keeps its single cell: short rows are not padded to
  // the column count.
  const BlockCase cases[] = {
      {"callout", "> [!TIP] words", {{Callout, map({{"paragraphs", QVariantList{"words"}}, {"calloutType", "tip"}})}}},
      {"lower-case marker", "> [!tip] words", {{Blockquote, map({{"paragraphs", QVariantList{"[!tip] words"}}})}}},
      {"quote keeps paragraphs only",
       "> one\n>\n> ```\n> code\n> ```\n>\n> two",
       {{Blockquote, map({{"paragraphs", QVariantList{"one", "two"}}})}}},
      {"image inside text",
       "text ![i](a.png) more",
       {{Paragraph, map({{"html", "text "}})},
        {Image, map({{"src", localImage("a.png")}, {"alt", "i"}})},
        {Paragraph, map({{"html", " more"}})}}},
      {"image alone", "![i](a.png)", {{Image, map({{"src", localImage("a.png")}, {"alt", "i"}})}}},
      {"linked image",
       "[![i](a.png)](https://x)",
       {{Image, map({{"src", localImage("a.png")}, {"alt", "i"}, {"link", "https://x"}})}}},
      {"nested list",
       "- A\n\n  A2\n\n  - B\n  - C\n\n  ```\n  code\n  ```\n- D",
       {{BulletList,
         map({{"items",
               QVariantList{item("A2", 0,
                                 {map({{"ordered", false},
                                       {"startNumber", 0},
                                       {"items", QVariantList{item("B", 1), item("C", 2)}}})}),
                            item("D", 3)}}})}}},
      {"ordered list", "3. a\n4. b",
       {{OrderedList, map({{"items", QVariantList{item("a", 0), item("b", 1)}}, {"startNumber", 3}})}}},
      {"table",
       "| a | b | c |\n|---|:-:|--:|\n| 1 |\n| 4 | 5 | 6 |",
       {{Table, map({{"columnCount", 3},
                     {"alignments", QVariantList{0, 1, 2}},
                     {"headers", QVariantList{cell("a"), cell("b"), cell("c")}},
                     {"rows", QVariantList{QVariantList{cell("1")}, QVariantList{cell("4"), cell("5"), cell("6")}}}})}}},
      {"HTML block with an image",
       "<img src=\"a.png\"/>\nhi",
       {{Image, map({{"src", localImage("a.png")}, {"alt", ""}})}, {HtmlBlock, map({{"html", "hi"}})}}},
      {"HTML block that is no XML", "<img src=a>", {{HtmlBlock, map({{"html", "<img src=a>\n"}})}}},
      {"prices", "costs $5 and $6", {{Paragraph, map({{"html", "costs $5 and $6"}})}}},
      {"closer before a digit", "$x$2", {{Paragraph, map({{"html", "$x$2"}})}}},
      {"unclosed double dollar", "$$x", {{Paragraph, map({{"html", "$$x"}})}}},
      {"inline math", "a $x<y$ b", {{Paragraph, map({{"html", "a " + mathImage("x<y", "$x<y$", false) + " b"}})}}},
      {"display math splits its paragraph",
       "before $$x$$ after",
       {{Paragraph, map({{"html", "before "}})},
        {Math, map({{"html", mathImage("x", "$$x$$", true)}})},
        {Paragraph, map({{"html", " after"}})}}},
      {"closed math fence", "```math\nx^2\n```", {{Math, map({{"html", mathImage("x^2", "$$\nx^2\n$$", true)}})}}},
      {"LaTeX brackets", "\\[x\\]", {{Math, map({{"html", mathImage("x", "$$x$$", true)}})}}},
      {"math that does not parse", "a $\\frac{$ b", {{Paragraph, map({{"html", "a $\\frac{$ b"}})}}},
      {"heading", "## Title *x*", {{Heading, map({{"level", 2}, {"html", "Title <i>x</i>"}})}}},
      {"rule", "---", {{HorizontalRule, {}}}},
      {"strikethrough and a hard break", "~~gone~~  \nnext", {{Paragraph, map({{"html", "<s>gone</s><br/>next"}})}}},
      {"raw inline HTML stays as written", "a <b>bold</b> b", {{Paragraph, map({{"html", "a <b>bold</b> b"}})}}},
      {"empty", "", {}},
  };
  for (const BlockCase &c : cases) {
    SCOPED_TRACE(c.name);
    // A model of its own for each case: on a shared one, a text that extends the one shown would
    // be merged into the existing rows instead of building them afresh.
    TestedModel tested;
    tested.set(QString::fromUtf8(c.text));
    // Texts with math are parsed on a worker, so set must have waited for the result before the
    // rows are read here.
    EXPECT_EQ(tested.rows(), c.rows);
  }
}

// A table wider than the widest shown keeps its first columns and joins the rest of each row into
// the last one; a short row and one that reaches just into the joined column keep their own cells.
TEST(MarkdownModelTest, AVeryWideTableJoinsItsLastColumns) {
  // With 36 columns past the limit, the last shown column takes in 37 source columns: its own and
  // the 36 beyond it.
  const int total = kMaxTableColumns + 36;
  // full has a cell for each source column; reaching stops at exactly kMaxTableColumns cells, so
  // its last cell lands in the joined column with nothing to be joined to it.
  QString header = "|", rule = "|", full = "|", reaching = "|";
  QString joinedHeader, joinedRow;
  for (int i = 0; i < total; ++i) {
    header += QStringLiteral(" h%1 |").arg(i);
    rule += "---|";
    full += QStringLiteral(" %1 |").arg(i);
    if (i < kMaxTableColumns)
      reaching += QStringLiteral(" r%1 |").arg(i);
    // Joining starts at the last shown column, index kMaxTableColumns - 1, and the separator goes
    // before each joined cell but the first. With a limit of 4 the header would read "h3 | h4 | …
    // | h39".
    if (i >= kMaxTableColumns - 1) {
      joinedHeader += (i > kMaxTableColumns - 1 ? " | " : "") + QStringLiteral("h%1").arg(i);
      joinedRow += (i > kMaxTableColumns - 1 ? " | " : "") + QString::number(i);
    }
  }
  TestedModel tested;
  tested.set(header + "\n" + rule + "\n" + full + "\n| short |\n" + reaching + "\n");
  // So many cells come in pieces of a few rows.
  const std::vector<Row> rows = tested.rows();
  ASSERT_FALSE(rows.empty());
  // The body rows of all pieces are put together again, so the checks below hold wherever the
  // table was cut.
  QVariantList body;
  for (const auto &[type, table] : rows) {
    ASSERT_EQ(type, Table);
    // Column count and alignments are repeated on each piece, unlike the headers, which are read
    // from the first piece.
    EXPECT_EQ(table.value("columnCount"), kMaxTableColumns);
    EXPECT_EQ(table.value("alignments").toList().size(), kMaxTableColumns);
    body += table.value("rows").toList();
  }
  const QVariantList headers = rows[0].second.value("headers").toList();
  ASSERT_EQ(headers.size(), kMaxTableColumns);
  EXPECT_EQ(headers[0].toMap().value("html"), "h0");
  EXPECT_EQ(headers.back().toMap().value("html"), joinedHeader);
  // Three rows went in, so a row lost or repeated at a cut shows here; the indices below depend on
  // it too.
  ASSERT_EQ(body.size(), 3);
  EXPECT_EQ(body[0].toList().size(), kMaxTableColumns);
  EXPECT_EQ(body[0].toList().back().toMap().value("html"), joinedRow);
  EXPECT_EQ(body[1].toList(), QVariantList{cell("short")});
  ASSERT_EQ(body[2].toList().size(), kMaxTableColumns);
  EXPECT_EQ(body[2].toList().back().toMap().value("html"), QStringLiteral("r%1").arg(kMaxTableColumns - 1));
}

TEST(MarkdownModelTest, CodeBlocksKeepTheirCodeAndFenceInfo) {
  TestedModel tested;
  // Three code blocks in one text: a fence with an info string, a block indented by four spaces,
  // and a math fence left open at the end of the text.
  tested.set(QStringLiteral("```python {.x}\nx = 1   \n\n```\n\n    indented\n\n```math\nx"));
  const std::vector<Row> rows = tested.rows();
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(rows[0].first, CodeBlock);
  EXPECT_EQ(rows[0].second.value("code"), "x = 1") << "trailing white space removed";
  EXPECT_EQ(rows[0].second.value("language"), "python {.x}") << "the whole info string";
  // The compared start ends just before the font's name, which varies between systems.
  EXPECT_TRUE(rows[0].second.value("highlightedHtml").toString().startsWith("<pre style=\"font-family:'"));
  EXPECT_EQ(rows[1].second.value("code"), "indented");
  EXPECT_EQ(rows[1].second.value("language"), "");
  // An unclosed math fence is still being written: a code block until its closing fence comes.
  EXPECT_EQ(rows[2].first, CodeBlock);
  EXPECT_EQ(rows[2].second.value("language"), "math");
}

TEST(MarkdownModelTest, InlineContentIsRichTextInThemeColours) {
  const std::shared_ptr<const ThemeFile> theme = ThemeService::instance()->theme();
  // The expected colours are read from the theme in use, so no particular theme has to be set: the
  // core foreground goes to inline code, the link colour to the anchor.
  const QString text = theme->color(ThemeColorRole::CoreForeground).name();
  const QString link = theme->color(ThemeColorRole::TextLinksDefault).name();
  TestedModel tested;
  tested.set(QStringLiteral("a\nb [`x` & *y*](https://e.org/?a=1&b=\"2\") ![alt **bold**](i.png \"T\") **c**"));
  const std::vector<Row> rows = tested.rows();
  ASSERT_EQ(rows.size(), 3u) << "the image at the paragraph's level is lifted out";
  const QString code = QStringLiteral("<code style=\"color:%1;font-family:'%2',monospace;font-size:small;\">x</code>")
                           .arg(text, QFontDatabase::systemFont(QFontDatabase::FixedFont).family());
  // The ampersand and the quotes in the link's address are escaped, since a bare quote would end
  // the href attribute early. The space before the lifted image stays at the end of this row.
  EXPECT_EQ(rows[0].second.value("html").toString(),
            QStringLiteral("a b <a href=\"https://e.org/?a=1&amp;b=&quot;2&quot;\" style=\"color:%1;\">").arg(link) + code +
                QStringLiteral(" &amp; <i>y</i></a> "))
      << "a soft break is one space; code inside a link";
  EXPECT_EQ(rows[1].second.value("alt"), "alt ") << "only the image's direct text";

  // Images inside headings stay inline, as written.
  tested.set(QStringLiteral("# ![a *b*](x.png?raycast-width=5 \"t\")"));
  // Unlike a lifted image, this one keeps its source with the size query, and its alt text again
  // leaves out the emphasised part.
  EXPECT_EQ(tested.rows().at(0).second.value("html"),
            "<img src=\"x.png?raycast-width=5\" alt=\"a \" title=\"t\"/>");
}

// A chain of emoji joined to a megabyte is one grapheme cluster that no line wraps: the paragraph
// shows its start and "…", and the words around it as they are.
TEST(MarkdownModelTest, AnOverlongJoinedChainShowsItsStart) {
  // The emoji lies outside the basic plane and takes two UTF-16 units. With the joiner in front,
  // each repeated link is three units, or seven bytes in UTF-8, so 150,000 links make about a
  // megabyte.
  const QString woman = QString::fromUcs4(U"\U0001F469");
  const QString link = QChar(0x200D) + woman;
  TestedModel tested;
  tested.set("Hi " + woman + link.repeated(150'000) + " *there*");
  const std::vector<Row> rows = tested.rows();
  ASSERT_EQ(rows.size(), 1u);
  // Kept are 2 + 21 × 3 = 65 UTF-16 units. The cut falls after a whole emoji, so neither half a
  // surrogate pair nor a loose joiner stands before the ellipsis.
  EXPECT_EQ(rows[0].second.value("html").toString(), "Hi " + woman + link.repeated(21) + QChar(0x2026) + " <i>there</i>");
}

TEST(MarkdownModelTest, ImageSizeHintsComeFromTheQuery) {
  struct Case {
    const char *destination;
    QVariant width, height; // invalid: absent
  };
  // Both prefixes name the same hint and may be mixed in one query. Zero, negative and non-numeric
  // values count as no hint.
  const Case cases[] = {
      {"a.png?raycast-width=50&zephrane-height=20", 50, 20},
      {"a.png?zephrane-width=30&raycast-height=40", 30, 40},
      {"a.png?raycast-width=&zephrane-width=7", 7, {}}, // an empty hint gives way to the other
      {"a.png?raycast-width=0", {}, {}},
      {"a.png?raycast-width=-3", {}, {}},
      {"a.png?raycast-width=x", {}, {}},
  };
  for (const Case &c : cases) {
    TestedModel tested;
    tested.set(QStringLiteral("![i](%1)").arg(QString::fromUtf8(c.destination)));
    const QVariantMap data = tested.rows().at(0).second;
    // A missing key reads as an invalid QVariant, which is what {} in the table stands for; a
    // stored 0 would not match it.
    EXPECT_EQ(data.value("width"), c.width) << c.destination;
    EXPECT_EQ(data.value("height"), c.height) << c.destination;
  }
}

} // namespace
