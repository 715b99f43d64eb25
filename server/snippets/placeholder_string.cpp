#include "server/snippets/placeholder_string.h"

#include <algorithm>
#include <cstring>
#include <utility>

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

namespace {

// The text as the parse reads it: characters at positions, the slices between them, and a skip
// over plain text to the next character that may open something.
class Utf16Text {
public:
  explicit Utf16Text(const QString &text) : m_text(text) {}
  qsizetype size() const { return m_text.size(); }
  char32_t at(qsizetype i) const { return m_text.at(i).unicode(); }
  qsizetype next(qsizetype i) const { return i + 1; }
  QString slice(qsizetype from, qsizetype to) const { return m_text.mid(from, to - from); }
  qsizetype skipText(qsizetype i) const {
    const QChar *data = m_text.constData();
    while (i < m_text.size() && data[i] != u'{' && data[i] != u'\\')
      ++i;
    return i;
  }

private:
  const QString &m_text;
};

// UTF-8 read as its decoding would be: a character beyond the BMP, whose two UTF-16 halves are
// neither letters nor blanks, and a byte that starts no valid sequence (a replacement character)
// are both read as U+FFFD. "{" and "\" are single bytes that no sequence holds, so plain text is
// skipped with memchr.
class Utf8Text {
public:
  explicit Utf8Text(std::string_view text) : m_text(text) {}
  qsizetype size() const { return qsizetype(m_text.size()); }
  char32_t at(qsizetype i) const { return decode(i).first; }
  qsizetype next(qsizetype i) const { return i + decode(i).second; }
  QString slice(qsizetype from, qsizetype to) const { return QString::fromUtf8(m_text.data() + from, to - from); }
  qsizetype skipText(qsizetype i) const {
    const char *begin = m_text.data();
    const std::size_t rest = m_text.size() - std::size_t(i);
    const void *brace = std::memchr(begin + i, '{', rest);
    const std::size_t braceAt = brace ? std::size_t(static_cast<const char *>(brace) - begin) : m_text.size();
    const void *escape = std::memchr(begin + i, '\\', braceAt - std::size_t(i));
    return qsizetype(escape ? std::size_t(static_cast<const char *>(escape) - begin) : braceAt);
  }

private:
  // The character at `i` and its length in bytes.
  std::pair<char32_t, qsizetype> decode(qsizetype i) const {
    constexpr std::pair<char32_t, qsizetype> kOther{0xFFFD, 1};
    const auto byte = [&](qsizetype k) {
      return std::size_t(i + k) < m_text.size() ? static_cast<unsigned char>(m_text[std::size_t(i + k)]) : 0u;
    };
    const unsigned lead = byte(0);
    const auto continues = [&](qsizetype k) { return (byte(k) & 0xC0) == 0x80; };
    if (lead < 0x80)
      return {lead, 1};
    if (lead >= 0xC2 && lead <= 0xDF && continues(1))
      return {char32_t((lead & 0x1F) << 6 | (byte(1) & 0x3F)), 2};
    if (lead >= 0xE0 && lead <= 0xEF && continues(1) && continues(2)) {
      const char32_t c = (lead & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
      // Overlong forms and surrogates are no characters.
      if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))
        return kOther;
      return {c, 3};
    }
    if (lead >= 0xF0 && lead <= 0xF4 && continues(1) && continues(2) && continues(3)) {
      const char32_t c = (lead & 0x07) << 18 | (byte(1) & 0x3F) << 12 | (byte(2) & 0x3F) << 6 | (byte(3) & 0x3F);
      if (c < 0x10000 || c > 0x10FFFF)
        return kOther;
      return {0xFFFD, 4};
    }
    return kOther;
  }

  std::string_view m_text;
};

} // namespace

QList<PlaceholderArgument> PlaceholderString::snippetArguments(std::string_view utf8) {
  PlaceholderString parsed;
  parsed.run(Utf8Text(utf8), snippetPlaceholderNames(), Dialect::Snippet, false);
  return parsed.m_arguments;
}

void PlaceholderString::parse(const QString &text, const QStringList &knownNames) {
  m_text = text;
  run(Utf16Text(text), knownNames, Dialect::Snippet);
}

void PlaceholderString::parseLink(const QString &text, const QStringList &knownNames) {
  m_text = text;
  run(Utf16Text(text), knownNames, Dialect::Link);
}

// One pass over the characters. `start` is where the pending slice begins; a step that does not
// advance `i` looks at the same character again in its new state.
// Without `keepText`, the text between placeholders is not kept in the parts.
template <typename Text>
void PlaceholderString::run(const Text &text, const QStringList &knownNames, Dialect dialect, bool keepText) {
  m_parts.clear();
  m_placeholders.clear();
  m_arguments.clear();

  State state = State::Text;
  qsizetype start = 0;
  Placeholder current;
  QString key;
  QString value;
  const auto slice = [&](qsizetype i) { return text.slice(start, i); };

  qsizetype i = 0;
  while (i < text.size()) {
    const char32_t c = text.at(i);
    switch (state) {
    case State::Text:
      if (c == u'\\' && dialect == Dialect::Snippet) {
        if (keepText)
          m_parts.append(slice(i));
        state = State::Escape;
        i = text.next(i);
      } else if (c == u'{') {
        if (keepText)
          m_parts.append(slice(i));
        state = State::Name;
        start = i = text.next(i);
      } else {
        // Up to the next character that may open something, in one tight loop: a text of
        // megabytes is mostly this.
        i = text.skipText(text.next(i));
      }
      break;
    case State::Escape:
      if (c == u'\\') {
        m_parts.append(QStringLiteral("\\"));
        start = i = text.next(i);
      } else {
        // The backslash goes; the character stays as text, so an escaped brace opens nothing.
        start = i;
        i = text.next(i);
      }
      state = State::Text;
      break;
    case State::Name:
      if (QChar::isLetterOrNumber(c)) {
        i = text.next(i);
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
        start = i = text.next(i);
      } else if (QChar::isSpace(c)) {
        i = text.next(i);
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
      i = text.next(i);
      break;
    case State::BeforeValue:
      if (QChar::isSpace(c)) {
        i = text.next(i);
      } else {
        start = i;
        state = State::Value;
      }
      break;
    case State::Value:
      if (c == u'"') {
        value += slice(i);
        state = State::Quoted;
        start = i = text.next(i);
      } else if (QChar::isLetterOrNumber(c)) {
        i = text.next(i);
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
        start = i = text.next(i);
      } else {
        i = text.next(i);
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
