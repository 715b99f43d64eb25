// The math markup: the backslash forms rewritten to dollars outside code, HTML, links and images,
// and the dollar forms read by the "math" parser extension.
#include "server/markdown/markdown_math.h"

#include <cmark-gfm-extension_api.h>
#include <cmark-gfm.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

TEST(MathDelimitersTest, BackslashFormsBecomeDollarsOutsideProtectedText) {
  struct Case {
    const char *text;
    const char *expected;
  };
  const Case cases[] = {
      {R"m(see \(a\) here)m", "see $a$ here"},
      {"see \\(a\nb\\) here", "see \\(a\nb\\) here"}, // inline math never crosses a line feed
      {"\\[a\nb\\]", "$$a\nb$$"},                     // display math does
      {R"m(\[x^2\] and \(y\))m", "$$x^2$$ and $y$"},
      {R"m(`\(a\)` and \(b\))m", R"m(`\(a\)` and $b$)m"}, // code span
      {"```\n\\(a\\)\n```\n\\(b\\)", "```\n\\(a\\)\n```\n$b$"}, // fenced code
      {R"m(<span title="\(a\)">x</span> \(b\))m", R"m(<span title="\(a\)">x</span> $b$)m"}, // inline HTML
      {R"m([\(a\)](https://x) \(b\))m", R"m([\(a\)](https://x) $b$)m"},                  // link
      {R"m(![\(a\)](a.png) \(b\))m", R"m(![\(a\)](a.png) $b$)m"},                        // image
      {R"m(\\(a\) stays)m", R"m(\\(a\) stays)m"},         // an escaped backslash opens nothing
      {R"m(\(unclosed)m", R"m(\(unclosed)m"},
      {R"m(\(a `\)` b)m", R"m(\(a `\)` b)m"},             // the closer lies inside code
      {"no math at all", "no math at all"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(math::normalizeDelimiters(QByteArray(c.text)).toStdString(), std::string(c.expected)) << c.text;
}

// The inline nodes of the text's first paragraph: "[math:<content>]" or "[display:<content>]" for
// a math node, the literal of a text node, "\n" for a soft break, "<type>" for anything else.
std::string inlineNodes(const char *text) {
  cmark_parser *parser = cmark_parser_new(CMARK_OPT_DEFAULT);
  cmark_parser_attach_syntax_extension(parser, math::syntaxExtension());
  cmark_parser_feed(parser, text, std::strlen(text));
  cmark_node *document = cmark_parser_finish(parser);
  cmark_parser_free(parser);
  std::string result;
  cmark_node *paragraph = cmark_node_first_child(document);
  for (cmark_node *node = paragraph ? cmark_node_first_child(paragraph) : nullptr; node; node = cmark_node_next(node)) {
    if (math::isMathNode(node))
      result += std::string(math::isDisplayNode(node) ? "[display:" : "[math:") + cmark_node_get_string_content(node) + "]";
    else if (cmark_node_get_type(node) == CMARK_NODE_TEXT)
      result += cmark_node_get_literal(node);
    else if (cmark_node_get_type(node) == CMARK_NODE_SOFTBREAK)
      result += '\n';
    else
      result += std::string("<") + cmark_node_get_type_string(node) + ">";
  }
  cmark_node_free(document);
  return result;
}

TEST(MathExtensionTest, DollarsBecomeMathOnlyWhenTheyEncloseAFormula) {
  struct Case {
    const char *text;
    const char *nodes;
  };
  const Case cases[] = {
      {"a $x^2$ b", "a [math:$x^2$] b"},
      {"$$x^2$$", "[display:$$x^2$$]"},
      {"a $$x\ny$$ b", "a [display:$$x\ny$$] b"}, // display math crosses a line feed
      {"costs $5 and $6", "costs $5 and $6"},      // the would-be closer follows a space
      {"$x$2", "$x$2"},                            // the closer is followed by a digit
      {"$ x$", "$ x$"},
      {"$x $", "$x $"},
      {"$x\ny$", "$x\ny$"},                        // inline math never crosses a line feed
      {"$$x", "$$x"},                              // an unclosed double dollar stays text
      {"$$$$", "$$$$"},
      {"$$$$ $x$", "$$$$ [math:$x$]"},             // each "$$" is passed over, not read again
      {R"m($a\$b$)m", R"m([math:$a\$b$])m"},             // an escaped dollar does not close
      {"`$x$`", "<code>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(inlineNodes(c.text), c.nodes) << c.text;
}

TEST(MathExtensionTest, AFormulaLongerThanTheScanLimitStaysText) {
  const std::string longFormula = "$" + std::string(9000, 'x') + "$";
  EXPECT_EQ(inlineNodes(longFormula.c_str()), longFormula);
  const std::string shortFormula = "$" + std::string(8000, 'x') + "$";
  EXPECT_EQ(inlineNodes(shortFormula.c_str()), "[math:" + shortFormula + "]");
}

} // namespace
