/*
 * Reads one token at a time: blanks are skipped, then the first byte picks the branch, tried in
 * the order quoted text, number, word, symbol. All movement goes through next(); skip repeats it,
 * while the peeking methods call it and then put `position` back. A token's kind decides which
 * alternative its payload holds, and the typed peeks rely on that.
 */
#include "server/calculator/engine/tokenizer.h"

#include "server/calculator/engine/integers.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace tallix {

namespace {

// Exponents beyond this give infinity or zero anyway; the cap keeps the sum inside an int.
constexpr std::int64_t maxExponent = 100'000;

// The cast is needed because std::isspace is undefined for a negative char other than EOF, and
// bytes of UTF-8 text can be negative.
bool isBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isAsciiAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool isLetter(char c) { return isAsciiAlpha(c) || static_cast<unsigned char>(c) >= 0x80 || c == '$'; }

bool isQuote(char c) { return c == '"' || c == '\''; }

// These bytes end a run of symbol bytes and stand alone, apart from "->". So "((" is two tokens,
// while "**" is one.
bool isSingleSymbol(char c) {
  switch (c) {
  case '%':
  case '(':
  case ')':
  case '+':
  case ',':
  case '-':
  case '/':
  case ';':
  case '^':
    return true;
  default:
    return false;
  }
}

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// Index of c in "0123456789abcdef" (either case), or 16.
int digitValue(char c) {
  // The failure value 16 is not below any radix in use, so the caller's single test `digit >=
  // radix` ends the number both for "9" in octal and for a byte that is no digit at all.
  if (isDigit(c))
    return c - '0';
  const char l = lower(c);
  if (l >= 'a' && l <= 'f')
    return l - 'a' + 10;
  return 16;
}

} // namespace

Tokenizer::Tokenizer(std::string_view input, const std::numpunct<char> &facet) : text(input), numpunct(&facet) {}

Tokenizer::Tokenizer(std::string_view input) : text(input) {}

// Without a facet only "." counts. With a comma locale both "2,5" and "2.5" read as 2.5.
bool Tokenizer::isDecimalSeparator(char c) const { return c == '.' || (numpunct && c == numpunct->decimal_point()); }

std::optional<Token> Tokenizer::next() {
  const std::size_t size = text.size();
  std::size_t pos = position;
  while (pos < size && isBlank(text[pos]))
    ++pos;
  // Stored before the end test, so at the end of the input the trailing blanks are consumed and
  // further calls keep returning nullopt.
  position = pos;
  if (pos >= size)
    return std::nullopt;

  const std::size_t begin = pos;
  const char first = text[pos];
  Token token;
  token.begin = begin;

  // Closes number, word and symbol tokens. A number sets its payload beforehand. Quoted text does
  // not come through here, because its span leaves out the quotes while `position` must pass them.
  auto finish = [&](TokenKind kind, std::size_t end) {
    token.kind = kind;
    token.end = end;
    token.text = text.substr(begin, end - begin);
    position = end;
    if (kind == TokenKind::Word || kind == TokenKind::Symbol)
      token.payload = token.text;
    return token;
  };

  if (isQuote(first)) {
    const char closing = first;
    const std::size_t contentBegin = pos + 1;
    std::string content;
    std::size_t i = contentBegin;
    while (i < size && text[i] != closing) {
      if (text[i] == '\\') {
        // The byte after a backslash is taken as it is; a trailing backslash is dropped.
        if (i + 1 < size)
          content.push_back(text[i + 1]);
        i += 2;
        continue;
      }
      content.push_back(text[i++]);
    }
    const std::size_t end = std::min(i, size);
    token.kind = TokenKind::Text;
    token.begin = contentBegin;
    token.end = end;
    token.text = text.substr(contentBegin, end - contentBegin);
    token.payload = std::move(content);
    // Steps over the closing quote if there is one; a text left open runs to the end of the input.
    // For "ab" in quotes, end is 3 and `position` becomes 4.
    position = end < size ? end + 1 : end;
    return token;
  }

  // A separator starts a number only with a digit right after it: ".5" is a number, a lone "."
  // goes on to the symbols.
  const bool startsNumber = isDigit(first) || (isDecimalSeparator(first) && pos + 1 < size && isDigit(text[pos + 1]));
  if (startsNumber) {
    int radix = 10;
    // The leading zero can be consumed without being counted, since value starts at 0. "0x1F" then
    // reads 1 and 15 in radix 16, giving 31.
    if (first == '0') {
      ++pos;
      if (pos < size) {
        const char prefix = lower(text[pos]);
        if (prefix == 'b' || prefix == 'o' || prefix == 'x') {
          radix = prefix == 'b' ? 2 : (prefix == 'o' ? 8 : 16);
          ++pos;
        }
      }
    }
    double value = 0.0;
    std::int64_t fraction = 0; // 1 after the point, then one more per fraction digit
    std::int64_t exponent = 0;
    int exponentSign = 1;
    while (pos < size) {
      const char c = text[pos];
      if (isDecimalSeparator(c)) {
        if (radix != 10)
          break;
        // A second point is skipped: "2.5.3" reads as 2.53.
        if (fraction == 0)
          fraction = 1;
        ++pos;
        continue;
      }
      if (c == '_') {
        ++pos;
        continue;
      }
      // An "e" is an exponent only if digits follow, so "2e3" is 2000 but "2em" is 2 and the word
      // "em". In radix 16 it is the digit 14.
      if ((c == 'e' || c == 'E') && radix == 10) {
        const bool digitNext = pos + 1 < size && isDigit(text[pos + 1]);
        const bool signedDigitNext =
            pos + 2 < size && (text[pos + 1] == '+' || text[pos + 1] == '-') && isDigit(text[pos + 2]);
        if (digitNext || signedDigitNext) {
          ++pos;
          if (text[pos] == '-') {
            exponentSign = -1;
            ++pos;
          } else if (text[pos] == '+') {
            ++pos;
          }
          while (pos < size && isDigit(text[pos])) {
            // Capped at each digit, not after the loop, so a very long exponent cannot overflow on
            // the way.
            exponent = std::min(exponent * 10 + (text[pos] - '0'), maxExponent);
            ++pos;
          }
          break;
        }
      }
      const int digit = digitValue(c);
      if (digit >= radix)
        break;
      value = value * radix + digit;
      if (fraction != 0)
        ++fraction;
      ++pos;
    }
    // The digits are gathered as one whole number and the point is settled here. "2.53e4" gives
    // value 253, fraction 3 and exponent 4, so power is 4 - 2 = 2 and the result 25300.
    const std::int64_t power = exponentSign * exponent - (fraction > 0 ? fraction - 1 : 0);
    // The count of fraction digits is limited only by the input's length, so the power is clamped
    // before it is narrowed to int.
    const auto clamped = int(std::clamp<std::int64_t>(power, -2 * maxExponent, 2 * maxExponent));
    token.payload = NumberLiteral{scaleByPowerOfTen(value, clamped), radix};
    return finish(TokenKind::Number, pos);
  }

  if (isLetter(first)) {
    while (pos < size) {
      const char c = text[pos];
      if (isLetter(c)) {
        ++pos;
        continue;
      }
      if (!isDigit(c))
        break;
      // Digits belong to the word only before a call: "log10(", "atan2 (x"; "km2" is km and 2.
      std::size_t runEnd = pos;
      while (runEnd < size && (isLetter(text[runEnd]) || isDigit(text[runEnd])))
        ++runEnd;
      std::size_t after = runEnd;
      while (after < size && isBlank(text[after]))
        ++after;
      // In "log10(" the run ends at the parenthesis and the word takes the digits. Otherwise pos
      // stays at the first digit, and the next call starts a number there.
      if (after < size && text[after] == '(')
        pos = runEnd;
      break;
    }
    return finish(TokenKind::Word, pos);
  }

  // Symbols.
  if (isSingleSymbol(first)) {
    const bool arrow = first == '-' && pos + 1 < size && text[pos + 1] == '>';
    return finish(TokenKind::Symbol, pos + (arrow ? 2 : 1));
  }
  ++pos;
  // The first byte was taken without a test, so a call always moves forward, even on a byte no
  // other branch knows. "*-2" stops at the minus and gives "*" first.
  while (pos < size && !isSingleSymbol(text[pos]) && !isBlank(text[pos]) && !isAsciiAlpha(text[pos]) &&
         !isDigit(text[pos]))
    ++pos;
  return finish(TokenKind::Symbol, pos);
}

// Restores `position` even when the input runs out early, in which case the result is nullopt.
std::optional<Token> Tokenizer::peek(int n) {
  const std::size_t saved = position;
  std::optional<Token> token;
  for (int i = 0; i <= n; ++i) {
    token = next();
    if (!token)
      break;
  }
  position = saved;
  return token;
}

std::optional<Token> Tokenizer::peekKind(TokenKind kind) {
  auto token = peek(0);
  if (token && token->kind == kind)
    return token;
  return std::nullopt;
}

// Skipping past the end is harmless: next() returns nullopt and stays there.
void Tokenizer::skip(int n) {
  for (int i = 0; i < n; ++i)
    next();
}

std::optional<std::string_view> Tokenizer::peekWords(int n) {
  if (n <= 0)
    return std::nullopt;
  const std::size_t saved = position;
  std::size_t first = 0;
  std::size_t last = 0;
  bool allWords = true;
  for (int i = 0; i < n; ++i) {
    const auto token = next();
    if (!token || token->kind != TokenKind::Word) {
      allWords = false;
      break;
    }
    if (i == 0)
      first = token->begin;
    last = token->end;
  }
  // Put back before either return, so a failed match consumes nothing. A quoted text among the n
  // tokens counts as a failure.
  position = saved;
  if (!allWords)
    return std::nullopt;
  return text.substr(first, last - first);
}

std::optional<NumberLiteral> Tokenizer::peekNumber() {
  const auto token = peek(0);
  if (!token || token->kind != TokenKind::Number)
    return std::nullopt;
  return std::get<NumberLiteral>(token->payload);
}

std::optional<std::string_view> Tokenizer::peekWord() {
  const auto token = peek(0);
  if (!token || token->kind != TokenKind::Word)
    return std::nullopt;
  // The view points into the input, not into the local token, so it stays valid after the return
  // as long as the input does.
  return std::get<std::string_view>(token->payload);
}

} // namespace tallix

namespace tallix {

bool Token::textEqualsNoCase(std::string_view word) const {
  auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
  // The sizes must be compared first, because std::equal reads as many bytes of `word` as `text`
  // has.
  return text.size() == word.size() &&
         std::equal(text.begin(), text.end(), word.begin(), [&](char a, char b) { return lower(a) == lower(b); });
}

} // namespace tallix
