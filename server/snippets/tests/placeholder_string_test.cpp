// The placeholder syntax in both dialects, as parts, placeholders and arguments written out as
// short texts: a literal is 'text', a placeholder {name key=value ...}, an argument name=default.
#include "server/snippets/placeholder_string.h"

#include <gtest/gtest.h>

#include <string>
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
    // The arguments alone, as the manage view reads them from a text of megabytes.
    if (c.dialect == S) {
      Texts alone;
      for (const PlaceholderArgument &argument : PlaceholderString::snippetArguments(QString::fromUtf8(c.text)))
        alone.push_back(argument.name.toStdString() + "=" + argument.defaultValue.toStdString());
      EXPECT_EQ(alone, c.arguments);
    }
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
