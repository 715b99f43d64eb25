/*
 * Splits script output into tokens with a four-state machine that reads one character at a time.
 * Position and state live in the tokenizer, so each call to next() resumes where the last one
 * returned, while the token and the SGR parameters are local to a call. Several branches therefore
 * return without consuming the current character, leaving it to the next call.
 */
#include "server/scripts/ansi_output_tokenizer.h"

#include "server/themes/theme_service.h"

#include <memory>

namespace {

constexpr char16_t kEscape = 27;

// The holder belongs to the caller and keeps the shared theme alive for as long as the returned
// reference is used. Without a current theme, a dark one is built once and reused.
const ThemeFile &currentTheme(std::shared_ptr<const ThemeFile> &holder) {
  holder = ThemeService::currentTheme();
  if (!holder) {
    static const ThemeFile fallback = makeDarkTheme();
    return fallback;
  }
  return *holder;
}

bool startsLink(QStringView rest) {
  return rest.startsWith(u"http://") || rest.startsWith(u"https://");
}

// A link runs over printable, non-blank characters; quotes and parentheses end it, so that a link
// written "(https://x.org)" leaves its ")" to the text.
bool continuesLink(QChar c) {
  return c.isPrint() && !c.isSpace() && c != u'"' && c != u'\'' && c != u'(' && c != u')';
}

} // namespace

ColorLike ansiColor(int code) {
  switch (code) {
  case 30:
    return QColor(Qt::black);
  case 31:
    return ThemeColorRole::AccentRed;
  case 32:
    return ThemeColorRole::AccentGreen;
  case 33:
    return ThemeColorRole::AccentYellow;
  case 34:
    return ThemeColorRole::AccentBlue;
  case 35:
    return ThemeColorRole::AccentMagenta;
  case 36:
    return ThemeColorRole::AccentCyan;
  default:
    return ThemeColorRole::TextDefault;
  }
}

AnsiStyle AnsiStyle::fromSgrParameters(const std::vector<std::uint8_t> &parameters) {
  std::shared_ptr<const ThemeFile> holder;
  const ThemeFile &theme = currentTheme(holder);
  AnsiStyle style;
  for (const int p : parameters) {
    // Backgrounds and bright colours are shifted onto 30-37 before the lookup: 41 - 10 and 91 - 60
    // both give 31, the red accent.
    if (p >= 30 && p <= 37)
      style.foreground = theme.colorValue(ansiColor(p));
    else if (p >= 40 && p <= 47)
      style.background = theme.colorValue(ansiColor(p - 10));
    else if (p == 0)
      style.reset = true;
    else if (p >= 90 && p <= 97)
      style.foreground = theme.colorValue(ansiColor(p - 60));
  }
  return style;
}

std::optional<AnsiToken> AnsiOutputTokenizer::next() {
  if (m_position >= m_text.size())
    return std::nullopt;
  AnsiToken token;
  std::vector<std::uint8_t> parameters;
  while (m_position < m_text.size()) {
    const QChar c = m_text[m_position];
    switch (m_state) {
    case State::Text:
      if (c == kEscape) {
        // A styled run ends where the next sequence begins.
        if (token.style)
          return token;
        m_state = State::Escape;
        ++m_position;
      } else if (c == u'h' && startsLink(m_text.sliced(m_position))) {
        // The "h" is not consumed: the next call starts in the Link state and reads the address
        // whole.
        m_state = State::Link;
        return token;
      } else {
        token.text.append(c);
        ++m_position;
      }
      break;
    case State::Escape:
      if (c == u'[') {
        // The text read before the sequence goes first, unstyled; the next call reads the sequence.
        if (!token.text.isEmpty())
          return token;
        // Starting with one zero keeps back() valid and makes a bare ESC "[m" a reset. "1;31"
        // grows the list to {1, 31}.
        parameters.assign(1, 0);
        m_state = State::Parameters;
      }
      ++m_position;
      break;
    case State::Parameters:
      if (c.isNumber()) {
        // Parameters are bytes: 286 wraps to 30.
        parameters.back() = std::uint8_t(parameters.back() * 10 + (c.toLatin1() - 48));
      } else if (c == u';') {
        parameters.push_back(0);
      } else if (c == u'm') {
        token.style = AnsiStyle::fromSgrParameters(parameters);
        m_state = State::Text;
      }
      ++m_position;
      break;
    case State::Link:
      // An escape character is not printable, so it ends a link too. The ending character stays
      // unread for the Text state.
      if (!continuesLink(c)) {
        m_state = State::Text;
        token.isUrl = true;
        return token;
      }
      token.text.append(c);
      ++m_position;
      break;
    }
  }
  // Output that ends inside a link has no ending character to trigger the branch above, so the
  // token is marked here.
  if (m_state == State::Link) {
    token.isUrl = true;
    m_state = State::Text;
  }
  return token;
}
