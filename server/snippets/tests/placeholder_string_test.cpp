// The placeholder syntax in both dialects, as parts, placeholders and arguments written out as
// short texts: a literal is 'text', a placeholder {name key=value ...}, an argument name=default.
#include "server/snippets/placeholder_string.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

using Texts = std::vector<std::string>;

std::string placeholderText(const Placeholder &placeholder) {
  std::string text = "{" + placeholder.name.toStdString();
  for (const auto &[key, value] : placeholder.params)
    text += " " + key.toStdString() + "=" + value.toStdString();
  return text + "}";
}

Texts partTexts(const PlaceholderString &parsed) {
  Texts texts;
  for (const PlaceholderPart &part : parsed.parts()) {
    if (const auto *literal = std::get_if<QString>(&part))
      texts.push_back("'" + literal->toStdString() + "'");
    else
      texts.push_back(placeholderText(std::get<Placeholder>(part)));
  }
  return texts;
}

Texts placeholderTexts(const PlaceholderString &parsed) {
  Texts texts;
  for (const Placeholder &placeholder : parsed.placeholders())
    texts.push_back(placeholderText(placeholder));
  return texts;
}

Texts argumentTexts(const PlaceholderString &parsed) {
  Texts texts;
  for (const PlaceholderArgument &argument : parsed.arguments())
    texts.push_back(argument.name.toStdString() + "=" + argument.defaultValue.toStdString());
  return texts;
}

Texts utf8ArgumentTexts(std::string_view utf8) {
  Texts texts;
  for (const PlaceholderArgument &argument : PlaceholderString::snippetArguments(utf8))
    texts.push_back(argument.name.toStdString() + "=" + argument.defaultValue.toStdString());
  return texts;
}

// The names a saved link knows.
const QStringList kLinkNames = {"clipboard", "selection", "selected", "uuid", "date"};

enum class Dialect { Snippet, Link };

struct Case {
  Dialect dialect;
  const char *text;
  Texts parts;
  Texts placeholders;
  Texts arguments;
};

PlaceholderString parsed(const Case &c) {
  if (c.dialect == Dialect::Snippet)
    return PlaceholderString::forSnippet(QString::fromUtf8(c.text));
  PlaceholderString link;
  link.parseLink(QString::fromUtf8(c.text), kLinkNames);
  return link;
}

constexpr Dialect S = Dialect::Snippet;
constexpr Dialect L = Dialect::Link;

TEST(PlaceholderString, ParsesTheGrammarOfBothDialects) {
  const Case cases[] = {
      {S, "", {}, {}, {}},
      {L, "", {}, {}, {}},
      {S, "{clipboard}", {"''", "{clipboard}"}, {"{clipboard}"}, {}},
      {S, "Hello {name", {"'Hello '"}, {}, {}},
      {S, "Hello {cursor}world", {"'Hello '", "{cursor}", "'world'"}, {"{cursor}"}, {}},
      // Escapes belong to snippets: the escaped brace is text, two backslashes give one.
      {S, "a\\{b}", {"'a'", "'{b}'"}, {}, {}},
      {S, "x\\\\{uuid}", {"'x'", "'\\'", "''", "{uuid}"}, {"{uuid}"}, {}},
      {S, "end\\", {"'end'", "'\\'"}, {}, {}},
      {S, "\\n", {"''", "'n'"}, {}, {}},
      {L, "a\\{b}", {"'a\\'", "{b}"}, {"{b}"}, {"b="}},
      {S, "{argument name=\"query\" default=\"cats\"}", {"''", "{argument default=cats name=query}"},
       {"{argument default=cats name=query}"}, {"query=cats"}},
      {L, "{argument name=\"query\" default=\"cats\"}", {"''", "{argument default=cats name=query}"},
       {"{argument default=cats name=query}"}, {"query=cats"}},
      // A snippet asks once per name, a link once per occurrence.
      {S, "{x}{x}", {"''", "{x}", "''", "{x}"}, {"{x}", "{x}"}, {"x="}},
      {L, "{x}{x}", {"''", "{x}", "''", "{x}"}, {"{x}", "{x}"}, {"x=", "x="}},
      {S, "{argument}{argument}", {"''", "{argument}", "''", "{argument}"}, {"{argument}", "{argument}"}, {"="}},
      {L, "{argument}", {"''", "{argument}"}, {"{argument}"}, {"argument="}},
      {S, "{query name=q}", {"''", "{query name=q}"}, {"{query name=q}"}, {"query="}},
      {L, "{query name=q}", {"''", "{query name=q}"}, {"{query name=q}"}, {"q="}},
      {S, "{}", {"''", "{}"}, {"{}"}, {"="}},
      // The name ends at the blank; "clipboard}" is then a key still waiting for its "=".
      {S, "{ clipboard}", {"''"}, {}, {}},
      {S, "a{my_name}", {"'a'"}, {}, {}},
      {S, "{date format = \"x\"}", {"''", "{date format =x}"}, {"{date format =x}"}, {}},
      {S, "{date format=\"a\" format=\"b\"}", {"''", "{date format=a}"}, {"{date format=a}"}, {}},
      // An unquoted value stops at the first character that is neither letter nor digit.
      {S, "{date format=yyyy-MM-dd}", {"''"}, {}, {}},
      {S, "{date format=yyyy x=1}", {"''", "{date format=yyyy x=1}"}, {"{date format=yyyy x=1}"}, {}},
      {S, "{v k=a\"b c\"d}", {"''", "{v k=ab cd}"}, {"{v k=ab cd}"}, {"v="}},
      {S, "{名前}", {"''", "{名前}"}, {"{名前}"}, {"名前="}},
      {S, "{shell code=\"echo {x}\" exec=bash}", {"''", "{shell code=echo {x} exec=bash}"},
       {"{shell code=echo {x} exec=bash}"}, {}},
      {L, "https://x.test/?q={query}&d={date}", {"'https://x.test/?q='", "{query}", "'&d='", "{date}"},
       {"{query}", "{date}"}, {"query="}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.dialect == S ? "snippet: " : "link: ") + c.text);
    const PlaceholderString result = parsed(c);
    EXPECT_EQ(result.text(), QString::fromUtf8(c.text));
    EXPECT_EQ(partTexts(result), c.parts);
    EXPECT_EQ(placeholderTexts(result), c.placeholders);
    EXPECT_EQ(argumentTexts(result), c.arguments);
    // The arguments alone, as the manage view reads them from the UTF-8 of a text of megabytes.
    if (c.dialect == S) {
      EXPECT_EQ(utf8ArgumentTexts(c.text), c.arguments);
    }
  }
}

// What the UTF-8 of a text asks for is what its decoding asks for, where letters, blanks and the
// bytes a decoder replaces lie outside ASCII.
TEST(PlaceholderString, ReadsTheArgumentsOfUtf8AsOfItsDecoding) {
  const std::string texts[] = {
      "{caf\xC3\xA9 x=\xC3\xA9t\xC3\xA9}",                 // a letter of two bytes, in a name and a value
      "{argument\xC2\xA0name=\"a\"}{b\xE2\x80\x83" "c=d}", // no-break and em spaces between parameters
      "{\xF0\x9D\x90\x80}",                                 // a letter beyond the BMP
      "{x\xF0\x9F\x98\x80=1}",                              // an emoji ends the name
      "{a\xFF}", "{b\xC3}", "{c\xE2\x82}", "{e\xED\xA0\x80}", // invalid, cut, a surrogate
      "{d\xC1\xBBx} {y}",                                   // an overlong brace opens nothing
      "{argument name=\"\xFF\xE2\x82 q\" default=\xC3\xA9}",
      "\xE2\x82\\{x}\xF0{y}\\\xC3\xA9{z}",                  // escapes beside broken sequences
      "{v k=\"\xF0\x9F\x98\x80",                            // still open at the end
  };
  for (const std::string &text : texts) {
    SCOPED_TRACE(text);
    EXPECT_EQ(utf8ArgumentTexts(text), argumentTexts(PlaceholderString::forSnippet(QString::fromStdString(text))));
  }
}

TEST(PlaceholderString, AKnownArgumentNameInALinkLeavesTheNameToItsParameter) {
  PlaceholderString link;
  link.parseLink("{argument}{argument name=n}", {"argument"});
  EXPECT_EQ(argumentTexts(link), (Texts{"=", "n="}));
}

TEST(PlaceholderString, ParsingAgainReplacesEverything) {
  PlaceholderString text = PlaceholderString::forSnippet("{a} {b}");
  text.parseLink("plain", kLinkNames);
  EXPECT_EQ(text.text(), "plain");
  EXPECT_EQ(partTexts(text), (Texts{"'plain'"}));
  EXPECT_TRUE(text.placeholders().isEmpty());
  EXPECT_TRUE(text.arguments().isEmpty());
}

} // namespace
