/*
 * Runs short expressions through the tokenizer and compares the resulting tokens with expected
 * texts. Most tests drain a tokenizer through tokens(), which turns each token into a string by
 * way of describe(), so a case is one line of input and a list. The offset and look-ahead tests
 * call next(), peek() and skip() directly, because the strings carry neither positions nor reading
 * state.
 */
#include "server/calculator/engine/tokenizer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <format>
#include <locale>
#include <string>
#include <vector>

namespace {

using tallix::NumberLiteral;
using tallix::Token;
using tallix::TokenKind;
using tallix::Tokenizer;

// A decimal comma, as a German locale has it, without depending on installed locales.
struct CommaPoint : std::numpunct<char> {
  // The 1 is the facet's reference count argument: it keeps a std::locale from deleting the
  // object, so a test can hold it on the stack.
  CommaPoint() : std::numpunct<char>(1) {}
  char do_decimal_point() const override { return ','; }
};

// Each token as "W:word", "T:text", "N:value/radix" or "S:symbol".
std::string describe(const Token &token) {
  // The kind decides which payload alternative is read. If the two disagree, std::get throws and
  // the test fails.
  switch (token.kind) {
  case TokenKind::Word:
    return "W:" + std::string(std::get<std::string_view>(token.payload));
  case TokenKind::Text:
    return "T:" + std::get<std::string>(token.payload);
  case TokenKind::Number: {
    const auto literal = std::get<NumberLiteral>(token.payload);
    // For a double, "{}" prints the shortest text that reads back as the same value, so "N:0.1/10"
    // stands for exactly the double 0.1 and a result one bit off would show up.
    return std::format("N:{}/{}", literal.value, literal.radix);
  }
  case TokenKind::Symbol:
    return "S:" + std::string(std::get<std::string_view>(token.payload));
  }
  return "?";
}

// Taken by value, so the loop uses up its own tokenizer. It ends at the first empty result of
// next().
std::vector<std::string> tokens(Tokenizer tokenizer) {
  std::vector<std::string> out;
  while (const auto token = tokenizer.next())
    out.push_back(describe(*token));
  return out;
}

std::vector<std::string> tokens(std::string_view text) { return tokens(Tokenizer(text)); }

using Tokens = std::vector<std::string>;

// A second decimal point is dropped and its digits carry on the fraction, so "3.14.15" is 3.1415.
// An exponent counts only if digits follow: "1e-" falls apart into 1, the word e and a minus.
// Literals with a radix prefix take no fraction, so in "0x1.8" the ".8" begins a new decimal
// number.
TEST(TokenizerTest, Numbers) {
  const struct {
    std::string_view text;
    Tokens expected;
  } cases[] = {
      {"0x1F", {"N:31/16"}},
      {"0b101", {"N:5/2"}},
      {"0o17", {"N:15/8"}},
      {"0B11 0X1f 0O7", {"N:3/2", "N:31/16", "N:7/8"}},
      // A digit the radix lacks starts a new number.
      {"0b102", {"N:2/2", "N:2/10"}},
      {"1e3", {"N:1000/10"}},
      {"1e-3", {"N:0.001/10"}},
      {"1E+2", {"N:100/10"}},
      {"1e", {"N:1/10", "W:e"}},
      {"1e-", {"N:1/10", "W:e", "S:-"}},
      // In hexadecimal "e" is a digit.
      {"0x1e3", {"N:483/16"}},
      {"1_000.5", {"N:1000.5/10"}},
      {"0xFF_FF", {"N:65535/16"}},
      {"3.14.15", {"N:3.1415/10"}},
      {"2.5.3", {"N:2.53/10"}},
      {".5", {"N:0.5/10"}},
      {"0.1", {"N:0.1/10"}},
      {"0x1.8", {"N:1/16", "N:0.8/10"}},
      {"1,5", {"N:1/10", "S:,", "N:5/10"}},
      {"007", {"N:7/10"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tokens(c.text), c.expected) << c.text;
  // Built as 1 / 10: exactly the double nearest 0.1.
  EXPECT_EQ(std::get<NumberLiteral>(Tokenizer("0.1").next()->payload).value, 0.1);
  // Exponents beyond the range of double give infinity or zero, not an error. The fourteen digits
  // of the next case would also overflow a 32-bit integer, and the result must still be 0.
  EXPECT_EQ(std::get<NumberLiteral>(Tokenizer("1e400").next()->payload).value, INFINITY);
  EXPECT_EQ(std::get<NumberLiteral>(Tokenizer("1e-99999999999999").next()->payload).value, 0.0);
}

TEST(TokenizerTest, LocaleDecimalPointIsAcceptedBesidesThePoint) {
  const CommaPoint comma;
  // Without the facet the same text gives three tokens: 1, the comma and 5.
  EXPECT_EQ(tokens(Tokenizer("1,5", comma)), (Tokens{"N:1.5/10"}));
  EXPECT_EQ(tokens(Tokenizer("1.5", comma)), (Tokens{"N:1.5/10"}));
  EXPECT_EQ(tokens(Tokenizer(",5", comma)), (Tokens{"N:0.5/10"}));
  // A decimal point ends no number, so the comma after "1" belongs to it.
  EXPECT_EQ(tokens(Tokenizer("max(1, 2)", comma)), (Tokens{"W:max", "S:(", "N:1/10", "N:2/10", "S:)"}));
  // With a decimal comma, the semicolon is what still reaches the caller as a separator between
  // arguments.
  EXPECT_EQ(tokens(Tokenizer("max(1; 2)", comma)), (Tokens{"W:max", "S:(", "N:1/10", "S:;", "N:2/10", "S:)"}));
}

// Digits after letters split off, as in "km2", unless an opening parenthesis follows, with or
// without a space before it. Symbols match the longest form, so "**" is one token while "*-" is
// two. A backslash keeps a quote inside the text, and one at the very end of the input is dropped.
// An underscore groups digits within a number but is a symbol between letters.
TEST(TokenizerTest, WordsSymbolsAndTexts) {
  const struct {
    std::string_view text;
    Tokens expected;
  } cases[] = {
      {"°C", {"W:°C"}},
      {"µs", {"W:µs"}},
      {"€", {"W:€"}},
      {"US$", {"W:US$"}},
      {"km2", {"W:km", "N:2/10"}},
      {"x2 m2", {"W:x", "N:2/10", "W:m", "N:2/10"}},
      // Digits stay in a word only before a call.
      {"log2(8)", {"W:log2", "S:(", "N:8/10", "S:)"}},
      {"log10(", {"W:log10", "S:("}},
      {"atan2 (x", {"W:atan2", "S:(", "W:x"}},
      {"'it\\'s'", {"T:it's"}},
      {"\"say \\\"hi\\\"\"", {"T:say \"hi\""}},
      {"\"abc", {"T:abc"}},
      {"'abc\\", {"T:abc"}},
      {"'a\"b' + 1", {"T:a\"b", "S:+", "N:1/10"}},
      {"5%-3", {"N:5/10", "S:%", "S:-", "N:3/10"}},
      {"2**3", {"N:2/10", "S:**", "N:3/10"}},
      {"2*-3", {"N:2/10", "S:*", "S:-", "N:3/10"}},
      {"a->b", {"W:a", "S:->", "W:b"}},
      {"1 <= 2 == 3 != 4 >> 5", {"N:1/10", "S:<=", "N:2/10", "S:==", "N:3/10", "S:!=", "N:4/10", "S:>>", "N:5/10"}},
      {"(-)", {"S:(", "S:-", "S:)"}},
      {"a_b", {"W:a", "S:_", "W:b"}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(tokens(c.text), c.expected) << c.text;
}

TEST(TokenizerTest, OffsetsTellWhetherTokensTouch) {
  // begin and end are offsets into the input, with end one past the token. Two tokens touch when
  // the end of one equals the begin of the next: "5" and "h" meet at 1, while "30" ends at 4 and
  // "10" begins at 5.
  Tokenizer tokenizer("5h30 10%+5");
  const struct {
    std::string_view text;
    std::size_t begin;
    std::size_t end;
  } expected[] = {{"5", 0, 1}, {"h", 1, 2}, {"30", 2, 4}, {"10", 5, 7}, {"%", 7, 8}, {"+", 8, 9}, {"5", 9, 10}};
  for (const auto &e : expected) {
    const auto token = tokenizer.next();
    ASSERT_TRUE(token);
    EXPECT_EQ(token->text, e.text);
    EXPECT_EQ(token->begin, e.begin) << e.text;
    EXPECT_EQ(token->end, e.end) << e.text;
  }
  EXPECT_FALSE(tokenizer.next());

  // A quoted text spans its content; the quotes are outside begin and end.
  Tokenizer quoted("  'ab' x");
  // The opening quote is at offset 2, so the content runs from 3 to 5. The closing quote is at 5
  // and the blank at 6, which puts x at 7.
  const auto text = quoted.next();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->text, "ab");
  EXPECT_EQ(text->begin, 3u);
  EXPECT_EQ(text->end, 5u);
  EXPECT_EQ(quoted.next()->begin, 7u);
  // Unterminated: the span ends with the input.
  const auto open = Tokenizer("'ab").next();
  EXPECT_EQ(open->text, "ab");
  EXPECT_EQ(open->end, 3u);
}

TEST(TokenizerTest, BlankInputAndLookAhead) {
  EXPECT_TRUE(tokens("").empty());
  EXPECT_TRUE(tokens(" \t\n ").empty());

  Tokenizer tokenizer("new york city 5");
  // Index 0 is the next token, so the four tokens are 0 to 3 and index 4 is past the end. Asking
  // for it first checks that running into the end while looking ahead loses none of the tokens on
  // the way.
  EXPECT_FALSE(tokenizer.peek(4));
  EXPECT_EQ(tokenizer.peek(3)->text, "5");
  EXPECT_EQ(tokenizer.peekWords(3), "new york city");
  EXPECT_EQ(tokenizer.peekWords(1), "new");
  // The fourth token is a number, so there are no four words in a row and the result is empty, not
  // a shorter phrase.
  EXPECT_FALSE(tokenizer.peekWords(4));
  EXPECT_EQ(tokenizer.peekWord(), "new");
  EXPECT_FALSE(tokenizer.peekNumber());
  EXPECT_FALSE(tokenizer.peekKind(TokenKind::Number));
  EXPECT_EQ(tokenizer.peekKind(TokenKind::Word)->text, "new");
  EXPECT_EQ(tokenizer.position, 0u); // peeking consumes nothing
  tokenizer.skip(3);
  EXPECT_EQ(tokenizer.peekNumber(), (NumberLiteral{5, 10}));
  EXPECT_FALSE(tokenizer.peekWord());
  tokenizer.skip(5); // past the end is harmless
  EXPECT_FALSE(tokenizer.peek(0));

  Tokenizer two("1 2");
  // Two misses in a row, the second nearer than the first, must leave index 1 readable.
  EXPECT_FALSE(two.peek(3));
  EXPECT_FALSE(two.peek(2));
  EXPECT_EQ(two.peek(1)->text, "2");
}

} // namespace
