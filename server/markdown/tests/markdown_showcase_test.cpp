// The built-in sample really shows what it claims: every block kind and feature the renderer
// has, in order, and math next to plain prices.
#include "server/markdown/markdown_showcase.h"
#include "server/markdown/tests/markdown_test_support.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using namespace markdowntest;
using namespace Markdown;

// Goes over the sample's rows once, counting or collecting by block type, and compares the totals
// afterwards. The exact counts tie this test to the sample: adding a table, quote, image or block
// formula there means changing the number here.
TEST(MarkdownShowcaseTest, EveryBlockKindAndFeatureAppears) {
  TestedModel tested;
  tested.set(markdownShowcase());
  const std::vector<Row> rows = tested.rows();
  ASSERT_FALSE(rows.empty());

  std::vector<int> levels;
  std::set<QString> callouts;
  std::set<QString> languages;
  int untaggedCode = 0;
  int maths = 0;
  int tables = 0;
  int quotes = 0;
  int images = 0;
  int linkedImages = 0;
  int rules = 0;
  bool nestedBullets = false;
  bool ordered = false;
  // The paragraphs are gathered into one string, so an inline feature may stand in any of them.
  QString paragraphs;
  QStringList headings;
  for (const auto &[type, data] : rows) {
    switch (type) {
    case Heading:
      levels.push_back(data.value("level").toInt());
      headings << data.value("html").toString();
      break;
    case Paragraph:
      paragraphs += data.value("html").toString() + '\n';
      break;
    case CodeBlock:
      if (data.value("language").toString().isEmpty())
        ++untaggedCode;
      else
        languages.insert(data.value("language").toString());
      break;
    case BulletList:
      // Gathered with |=, so one item with children is enough and later flat lists do not clear
      // the flag.
      for (const QVariant &entry : data.value("items").toList())
        nestedBullets |= !entry.toMap().value("children").toList().isEmpty();
      break;
    case OrderedList:
      ordered = true;
      break;
    case Table:
      ++tables;
      break;
    case Image:
      ++images;
      // contains gives a bool, which adds 1 for an image with a link and 0 for one without.
      linkedImages += data.contains("link");
      break;
    case HorizontalRule:
      ++rules;
      break;
    case Blockquote:
      ++quotes;
      break;
    case Callout:
      callouts.insert(data.value("calloutType").toString());
      break;
    case Math:
      ++maths;
      break;
    case HtmlBlock:
      break;
    }
  }

  // Just the first five headings must step through the levels; later ones may have any level.
  EXPECT_EQ(std::vector<int>(levels.begin(), levels.begin() + 5), (std::vector<int>{1, 2, 3, 4, 5}));
  for (const char *section : {"Mathematics", "Code Blocks", "Lists", "Tables", "Blockquotes", "Callouts", "Images"})
    EXPECT_TRUE(headings.contains(QString::fromUtf8(section))) << section;
  // A set, so a repeated callout does no harm, but a missing or additional type fails.
  EXPECT_EQ(callouts, (std::set<QString>{"note", "tip", "important", "warning", "caution"}));
  EXPECT_GE(languages.size(), 6u);
  EXPECT_EQ(untaggedCode, 1);
  // Inline formulas are not in this count: they stay inside the paragraphs' HTML and are looked
  // for below.
  EXPECT_EQ(maths, 3) << "double dollars, brackets and the math fence";
  EXPECT_EQ(tables, 2) << "formulas and alignment";
  EXPECT_EQ(quotes, 2);
  EXPECT_EQ(images, 2);
  EXPECT_EQ(linkedImages, 1);
  EXPECT_GE(rules, 1);
  EXPECT_TRUE(nestedBullets);
  EXPECT_TRUE(ordered);
  // Tags that carry attributes are given without their end, since a style may follow, as in the
  // "<code" of inline code.
  for (const char *inline_ : {"<b>bold</b>", "<i>italic</i>", "<code", "<a href=\"https://example.com\"", "<s>", "<br"})
    EXPECT_TRUE(paragraphs.contains(QString::fromUtf8(inline_))) << inline_;
  EXPECT_TRUE(paragraphs.contains("orvanta-math:/")) << "inline formulas render";
  EXPECT_TRUE(paragraphs.contains("$5 and $10")) << "prices stay text";
}

} // namespace
