#include "server/snippets/placeholder_string.h"

#include <algorithm>

namespace {

enum class State { Text, Escape, Name, Between, Key, BeforeValue, Value, Quoted };

const QString kArgument = QStringLiteral("argument");

} // namespace

QString Placeholder::param(const QString &key) const {
  const auto found = params.find(key);
  return found == params.end() ? QString() : found->second;
}

const QStringList &PlaceholderString::snippetPlaceholderNames() {
  static const QStringList names = {QStringLiteral("uuid"), QStringLiteral("clipboard"), QStringLiteral("date"),
                                    QStringLiteral("cursor"), QStringLiteral("shell")};
  return names;
}

PlaceholderString PlaceholderString::forSnippet(const QString &text) {
  PlaceholderString parsed;
  parsed.parse(text, snippetPlaceholderNames());
  return parsed;
}

QList<PlaceholderArgument> PlaceholderString::snippetArguments(const QString &text) {
  PlaceholderString parsed;
  parsed.run(text, snippetPlaceholderNames(), Dialect::Snippet, false);
  return parsed.m_arguments;
}

void PlaceholderString::parse(const QString &text, const QStringList &knownNames) {
  run(text, knownNames, Dialect::Snippet);
}

void PlaceholderString::parseLink(const QString &text, const QStringList &knownNames) {
  run(text, knownNames, Dialect::Link);
}

// One pass over the UTF-16 units. `start` is where the pending slice begins; a step that does not
// advance `i` looks at the same character again in its new state.
// Without `keepText`, the text between placeholders is not kept in the parts.
void PlaceholderString::run(const QString &text, const QStringList &knownNames, Dialect dialect, bool keepText) {
  m_text = text;
  m_parts.clear();
  m_placeholders.clear();
  m_arguments.clear();

  State state = State::Text;
  qsizetype start = 0;
  Placeholder current;
  QString key;
  QString value;
  const auto slice = [&](qsizetype i) { return text.mid(start, i - start); };

  qsizetype i = 0;
  while (i < text.size()) {
    const QChar c = text.at(i);
    switch (state) {
    case State::Text:
      if (c == u'\\' && dialect == Dialect::Snippet) {
        if (keepText)
          m_parts.append(slice(i));
        state = State::Escape;
        ++i;
      } else if (c == u'{') {
        if (keepText)
          m_parts.append(slice(i));
        state = State::Name;
        start = ++i;
      } else {
        // Up to the next character that may open something, in one tight loop: a text of
        // megabytes is mostly this.
        const QChar *data = text.constData();
        const qsizetype size = text.size();
        ++i;
        while (i < size && data[i] != u'{' && data[i] != u'\\')
          ++i;
      }
      break;
    case State::Escape:
      if (c == u'\\') {
        m_parts.append(QStringLiteral("\\"));
        start = ++i;
      } else {
        // The backslash goes; the character stays as text, so an escaped brace opens nothing.
        start = i++;
      }
      state = State::Text;
      break;
    case State::Name:
      if (c.isLetterOrNumber()) {
        ++i;
      } else {
        current.name = slice(i);
        state = State::Between;
        start = i;
      }
      break;
    case State::Between:
      if (c == u'}') {
        m_parts.append(current);
        registerPlaceholder(current, knownNames, dialect);
        current = Placeholder();
        state = State::Text;
        start = ++i;
      } else if (c.isSpace()) {
        ++i;
      } else {
        key.clear();
        value.clear();
        start = i;
        state = State::Key;
      }
      break;
    case State::Key:
      if (c == u'=') {
        key = slice(i);
        state = State::BeforeValue;
      }
      ++i;
      break;
    case State::BeforeValue:
      if (c.isSpace()) {
        ++i;
      } else {
        start = i;
        state = State::Value;
      }
      break;
    case State::Value:
      if (c == u'"') {
        value += slice(i);
        state = State::Quoted;
        start = ++i;
      } else if (c.isLetterOrNumber()) {
        ++i;
      } else {
        value += slice(i);
        current.params.try_emplace(key, value); // the first occurrence of a key wins
        state = State::Between;
      }
      break;
    case State::Quoted:
      if (c == u'"') {
        value += slice(i);
        state = State::Value;
        start = ++i;
      } else {
        ++i;
      }
      break;
    }
  }

  // An unfinished placeholder goes with everything after its brace.
  if (state == State::Text && start < text.size() && keepText)
    m_parts.append(slice(text.size()));
  else if (state == State::Escape)
    m_parts.append(QStringLiteral("\\"));
}

void PlaceholderString::registerPlaceholder(const Placeholder &placeholder, const QStringList &knownNames,
                                            Dialect dialect) {
  const bool isArgument = placeholder.name == kArgument;
  if (!isArgument && knownNames.contains(placeholder.name)) {
    m_placeholders.append(placeholder);
    return;
  }

  PlaceholderArgument argument;
  if (dialect == Dialect::Snippet) {
    // Another unknown name asks for an argument of its own name; its parameters say nothing.
    if (isArgument) {
      argument.name = placeholder.param(QStringLiteral("name"));
      argument.defaultValue = placeholder.param(QStringLiteral("default"));
    } else {
      argument.name = placeholder.name;
    }
    const bool listed = std::ranges::any_of(
        m_arguments, [&](const PlaceholderArgument &known) { return known.name == argument.name; });
    if (!listed)
      m_arguments.append(argument);
  } else {
    // Every occurrence is an argument of its own: a link fills them by position.
    if (!(isArgument && knownNames.contains(kArgument)))
      argument.name = placeholder.name;
    if (const auto name = placeholder.params.find(QStringLiteral("name")); name != placeholder.params.end())
      argument.name = name->second;
    if (const auto fallback = placeholder.params.find(QStringLiteral("default")); fallback != placeholder.params.end())
      argument.defaultValue = fallback->second;
    m_arguments.append(argument);
  }
  m_placeholders.append(placeholder);
}

std::vector<CommandArgument> completerArguments(const QList<PlaceholderArgument> &arguments) {
  std::vector<CommandArgument> fields;
  fields.reserve(arguments.size());
  for (const PlaceholderArgument &argument : arguments)
    fields.push_back({.name = argument.name,
                      .type = CommandArgument::Type::Text,
                      .placeholder = argument.name,
                      .required = argument.defaultValue.isEmpty(),
                      .data = std::nullopt});
  return fields;
}
