// Placeholders in braces inside snippet texts and saved links: "{clipboard}", "{date
// format="dd.MM.yyyy"}", "{argument name="query" default="news"}". PlaceholderString parses such a
// text into literal parts and placeholders and lists the arguments the text asks the user for; it
// expands nothing. Those who expand it (the snippet expander, the saved-link actions) give each
// known name its meaning.
//
// Two dialects share one grammar. The snippet dialect has backslash escapes ("\{" is a literal
// brace, "\\" a backslash) and lists each argument name once. The link dialect has no escapes and
// lists every unknown placeholder as an argument of its own, since a link fills them by position.
//
// A placeholder is "{", a name of letters and digits, then key=value parameters separated by
// blanks, then "}". An unquoted value is a run of letters and digits; a quoted one runs to the next
// double quote (there is no escape for one inside), and the two can mix: a"b c"d is "ab cd". A key
// is everything up to its "=", blanks included. The first occurrence of a key wins. A placeholder
// still open at the end of the text is dropped with everything after its brace. Parsing never
// fails: every text gives a result.
//
// A plain value type; any thread.
#pragma once

#include "server/commands/abstract_cmd.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <map>
#include <string_view>
#include <variant>
#include <vector>

struct Placeholder {
  QString name; // may be empty
  std::map<QString, QString> params; // case-sensitive keys in string order

  // The parameter's value, or an empty text.
  QString param(const QString &key) const;
  bool operator==(const Placeholder &) const = default;
};

struct PlaceholderArgument {
  QString name; // may be empty
  QString defaultValue; // empty when none was given
  bool operator==(const PlaceholderArgument &) const = default;
};

// Literal text (possibly empty: the text before every brace and escape is emitted) or a
// placeholder.
using PlaceholderPart = std::variant<QString, Placeholder>;

// The argument completer's fields for these arguments, in order: text fields named and labelled
// by the argument, required unless it has a default.
std::vector<CommandArgument> completerArguments(const QList<PlaceholderArgument> &arguments);

class PlaceholderString {
public:
  PlaceholderString() = default;

  // The snippet dialect with the names snippets know.
  static PlaceholderString forSnippet(const QString &text);
  // The names snippets know, in this order.
  static const QStringList &snippetPlaceholderNames();
  // forSnippet(text).arguments() for the UTF-8 of a text, neither decoding it nor copying it into
  // parts: what a text of megabytes asks for is read in one pass over its bytes, and only the
  // placeholders are decoded.
  static QList<PlaceholderArgument> snippetArguments(std::string_view utf8);

  // Replace everything held with the parse of `text` in the snippet dialect.
  void parse(const QString &text, const QStringList &knownNames);
  // The same in the link dialect.
  void parseLink(const QString &text, const QStringList &knownNames);

  // The input as given.
  const QString &text() const { return m_text; }
  const QList<PlaceholderPart> &parts() const { return m_parts; }
  // Every complete placeholder in order, unknown ones and "argument" included.
  const QList<Placeholder> &placeholders() const { return m_placeholders; }
  // In order of first appearance.
  const QList<PlaceholderArgument> &arguments() const { return m_arguments; }

private:
  enum class Dialect { Snippet, Link };
  template <typename Text>
  void run(const Text &text, const QStringList &knownNames, Dialect dialect, bool keepText = true);
  void registerPlaceholder(const Placeholder &placeholder, const QStringList &knownNames, Dialect dialect);

  QString m_text;
  QList<PlaceholderPart> m_parts;
  QList<Placeholder> m_placeholders;
  QList<PlaceholderArgument> m_arguments;
};
