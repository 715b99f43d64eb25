// Cuts a calculator line into tokens on demand. There is no token list: the parser asks for the
// next token or peeks ahead, and every peek scans again from `position`, the only state. Tokens
// keep views into the input and their byte offsets, because the grammar asks whether two tokens
// touch ("5h30", "10%+5", "2024-01-15").
//
// Bytes are classed one at a time in ASCII terms: every byte of a non-ASCII UTF-8 character, and
// "$", counts as a letter, so "€", "°C" and "US$" are words.
#pragma once

#include <locale>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tallix {

enum class TokenKind { Word = 0, Text = 1, Number = 2, Symbol = 3 };

struct NumberLiteral {
  double value = 0.0;
  int radix = 10; // 2, 8, 10 or 16

  bool operator==(const NumberLiteral &) const = default;
};

struct Token {
  std::string_view text{}; // the span; for a quoted text, the raw content between the quotes
  TokenKind kind = TokenKind::Symbol;
  // Word: the word; Text: the content with escapes resolved; Number: the literal; Symbol: the symbol.
  std::variant<std::string_view, std::string, NumberLiteral> payload{};
  std::size_t begin = 0; // after skipped blanks; for a quoted text, just after the opening quote
  std::size_t end = 0;   // just after the token; for a quoted text, the closing quote's offset

  // The whole text equals `word`, ASCII letters ignoring case.
  bool textEqualsNoCase(std::string_view word) const;
};

class Tokenizer {
public:
  // Only the facet's decimal point is used; it is accepted besides ".". The facet must outlive
  // the tokenizer (the parser holds its locale).
  Tokenizer(std::string_view text, const std::numpunct<char> &numpunct);
  // "." is the only decimal point.
  explicit Tokenizer(std::string_view text);

  std::optional<Token> next();
  // The token n places ahead (0: the next one), consuming nothing.
  std::optional<Token> peek(int n = 0);
  std::optional<Token> peekKind(TokenKind kind);
  void skip(int n = 1);
  // The input from the first to the n-th word, blanks included, when the next n tokens are words.
  std::optional<std::string_view> peekWords(int n);
  std::optional<NumberLiteral> peekNumber();
  std::optional<std::string_view> peekWord();

  std::string_view text{};
  const std::numpunct<char> *numpunct = nullptr;
  std::size_t position = 0;

private:
  bool isDecimalSeparator(char c) const;
};

} // namespace tallix
