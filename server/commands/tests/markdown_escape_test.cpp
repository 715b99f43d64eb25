// Text shown through markdown: exactly the characters markdown reads as syntax are escaped.
#include "server/commands/markdown_escape.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(MarkdownEscape, EscapesEachSyntaxCharacterAndCopiesEverythingElse) {
  const QString special = uR"(\`*_{}[]()#+-.!<>|~)"_s;
  ASSERT_EQ(special.size(), 19);
  for (const QChar c : special)
    EXPECT_EQ(escapeMarkdown(QString(c)), QString(u'\\') + c) << QString(c).toStdString();

  // Every other printable ASCII character, and text beyond it, passes unchanged.
  for (char16_t c = 0x20; c < 0x7f; ++c) {
    if (!special.contains(QChar(c))) {
      EXPECT_EQ(escapeMarkdown(QString(QChar(c))), QString(QChar(c))) << int(c);
    }
  }
  for (const QString &plain : {u""_s, u"Grüße, naïve café: 100%"_s, u"line\nbreak\ttab"_s, u"😀 = &quot;"_s})
    EXPECT_EQ(escapeMarkdown(plain), plain) << plain.toStdString();
}

TEST(MarkdownEscape, EscapesRunsAndMixedTextInPlace) {
  EXPECT_EQ(escapeMarkdown(u"# Title"_s), uR"(\# Title)"_s);
  EXPECT_EQ(escapeMarkdown(u"**bold** and `code`"_s), uR"(\*\*bold\*\* and \`code\`)"_s);
  EXPECT_EQ(escapeMarkdown(u"1. [link](http://x.y)"_s), uR"(1\. \[link\]\(http://x\.y\))"_s);
  EXPECT_EQ(escapeMarkdown(uR"(a\b)"_s), uR"(a\\b)"_s) << "a backslash escapes too, so it never joins the next";
  EXPECT_EQ(escapeMarkdown(u"<b>|~"_s), uR"(\<b\>\|\~)"_s);
}

} // namespace
