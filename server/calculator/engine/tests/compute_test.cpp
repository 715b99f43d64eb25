/*
 * Runs whole expressions through Engine::compute and compares the answer's text or error message.
 * Most tests are tables of query and expected string handed to expectAll, which calls shown for
 * each row. They cover operator binding, implied products, percentages, digit grouping, radix
 * conversion, errors and the nesting limit. The options fix the locale and the instant, so results
 * do not vary with the time of the run.
 */
#include "server/calculator/engine/engine.h"
#include "server/calculator/engine/tests/test_values.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace tallix;

// Nothing here depends on the instant, but the evaluation never reads the clock.
using tallix::testing::noon;

// Strict by default, so an unknown word is an error; only the lenient test passes false.
EvaluationOptions optionsFor(const char *locale = "en-US", bool strict = true) {
  EvaluationOptions options;
  options.localeName = locale;
  options.nowTicks = noon;
  options.strict = strict;
  return options;
}

// The answer's text, or "error: " and the message.
std::string shown(const std::string &query, const EvaluationOptions &options = optionsFor()) {
  // Built once on first use and shared by these tests. It is const, and the locale and mode travel
  // in the options, so one query cannot change the next.
  static const Engine engine;
  const auto answer = engine.compute(query, options);
  if (!answer)
    return "error: " + answer.error();
  if (const auto *number = std::get_if<NumberAnswer>(&answer->value))
    return number->percent ? number->text + "%" : number->text;
  if (const auto *truth = std::get_if<bool>(&answer->value))
    return *truth ? "true" : "false";
  if (const auto *text = std::get_if<std::string>(&answer->value))
    return "'" + *text + "'";
  return "?";
}

struct Case {
  const char *query;
  const char *expected;
};

void expectAll(std::initializer_list<Case> cases, const EvaluationOptions &options = optionsFor()) {
  for (const Case &c : cases)
    EXPECT_EQ(shown(c.query, options), c.expected) << c.query;
}

// Powers group from the right, 2^(3^2) = 2^9 = 512, while subtraction and division group from the
// left. A leading minus binds looser than a power, giving -(2^2) = -4. Shifts bind looser than
// sums, so 1 << 4 + 1 is 1 << 5 = 32, and & goes before |: 2 | 8 = 10. Digits separated by a space
// join into one number, and a stray closing parenthesis at the end is accepted.
TEST(ComputeTest, Precedence) {
  expectAll({
      {"2^3^2", "512"},
      {"2*3+4", "10"},
      {"2+3*4", "14"},
      {"2 ** 10", "1,024"},
      {"2 pow 3 power 2", "512"},
      {"7 mod 4", "3"},
      {"7 modulo 4", "3"},
      {"-2^2", "-4"},
      {"--5", "5"},
      {"- - -5", "-5"},
      {"+5", "5"},
      {"10 - 4 - 3", "3"},
      {"100 / 10 / 5", "2"},
      {"1 plus 2 minus 4", "-1"},
      {"6 div 4 mul 2", "3"},
      {"3 == 3", "true"},
      {"3 != 3", "false"},
      {"(1 < 2) == (2 > 1)", "true"},
      {"1 + 1 == 2", "true"},
      {"2 >= 3", "false"},
      {"2 <= 2", "true"},
      {"1 << 4 + 1", "32"},
      {"6 & 3 | 8", "10"},
      {"'a' == 'a'", "true"},
      {"1 == 'a'", "false"},
      {"2+3)", "5"},
      {"1 2", "12"},
  });
}

// Values standing side by side are multiplied, but a word operator is tried first: "(2+3) mod 4"
// is 1. Constant names ignore case, unlike function names and radix words. In hexadecimal pi shows
// only its whole part.
TEST(ComputeTest, ImpliedProducts) {
  expectAll({
      {"2 pi", "6.283185"},
      {"pi 2", "6.283185"},
      {"PI", "3.141593"},
      {"Phi", "1.618034"},
      {"e", "2.718282"},
      {"3(2)", "6"},
      {"(2+3) 4", "20"},
      {"(1+2)(3)", "9"},
      {"2(3)(4)", "24"},
      {"(2+3) mod 4", "1"},
      {"pi to hex", "0x3"},
  });
}

// What follows "%" decides its meaning. An operand makes it a modulo, even a negative one, so "10
// % -3" is 1; a plus sign makes it a percentage, so "10%+5" is 0.1 + 5. The remainder takes the
// sign of the left side. Adding a percentage scales the left value, 200 + 10% = 220, but as the
// left operand it is just its fraction: 0.1 + 200.
TEST(ComputeTest, PercentOrModulo) {
  expectAll({
      {"50%", "0.5%"},
      {"50% of 200", "100"},
      {"200 + 10%", "220"},
      {"200 - 10%", "180"},
      {"10% + 200", "200.1"},
      {"50% * 10", "5"},
      {"10 % 3", "1"},
      {"10%3", "1"},
      {"10%+5", "5.1"},
      {"10 % -3", "1"},
      {"-10 % 3", "-1"},
      {"10 % pi", "0.575222"},
      {"10 % (1+2)", "1"},
      {"1 + 20% of 50", "10.5"}, // "of" takes the whole percentage before it
  });
}

// In en-US a comma is a group mark wherever it stands, so "1,5" is 15, while in de-DE it is the
// decimal point. Spaces, no-break spaces and underscores also group digits.
TEST(ComputeTest, SuffixAndDigitGroups) {
  expectAll({
      {"5k", "5,000"},
      {"5 K", "5,000"},
      {"(2+3)k", "5,000"},
      {"2.5K", "2,500"},
      {"1,000", "1,000"},
      {"1,000,000 + 1", "1,000,001"},
      {"1 000 000", "1,000,000"},
      {"1\u00A0000", "1,000"},
      {"1,5", "15"},
      {"0x10 + 1", "17"},
      {"1_000 * 2", "2,000"},
  });
  expectAll({{"10 000,50", "10.000,5"}, {"1,5 + 1", "2,5"}, {"2.5.3", "2,53"}}, optionsFor("de-DE"));
}

// A conversion applies to the whole expression before it: "1 + 2 to hex" converts 3. A number
// typed in hexadecimal does not pass its radix on, so 0xff + 1 is 256, but a converted value does:
// (255 to hex) + 1 is 0x100. Negative numbers keep a minus sign and are not shown in two's
// complement.
TEST(ComputeTest, Radix) {
  expectAll({
      {"255 to hex", "0xff"},
      {"255 to hexadecimal", "0xff"},
      {"255 in hexadecimal", "error: Unknown token: hexadecimal"}, // "255 in" is inches
      {"255 to binary", "0b11111111"},
      {"255 to bin", "0b11111111"},
      {"8 to octal", "0o10"},
      {"0xff to dec", "255"},
      {"0xff to decimal", "255"},
      {"1 + 2 to hex", "0x3"},
      {"255 -> hex", "0xff"},
      {"-1 to hex", "-0x1"},
      {"0xff + 1", "256"},
      {"255 to hex to binary", "0b11111111"},
      {"(255 to hex) + 1", "0x100"},
      {"1 + (255 to hex)", "256"}, // the left operand's radix wins
      {"255 to oct", "error: Unknown unit \"oct\""},
      {"255 to HEX", "error: Unknown unit \"HEX\""},
  });
}

// 1e400 overflows to infinity, and infinity minus infinity or times zero is NaN, reported as
// undefined. An unknown word is quoted in the message when it opens the expression, and unquoted
// when it follows a value.
TEST(ComputeTest, Errors) {
  expectAll({
      {"", "error: Expected EOF, looks like there is nothing we can parse!"},
      {"   ", "error: Expected EOF, looks like there is nothing we can parse!"},
      {"1 +", "error: Expected EOF, looks like there is nothing we can parse!"},
      {"(1+2", "error: Expected ) to close the group"},
      {"sqrt(", "error: Expected ) to close the argument list"},
      {"max(1,", "error: Expected ) to close the argument list"},
      {"3 apples", "error: Unknown token: apples"},
      {"apples", "error: Unknown token: \"apples\""},
      {"1 plus 2 times 3", "error: Unknown token: times"},
      {"5 in cm", "error: Unknown token: cm"}, // five inches, then a stray word
      {"5/0", "error: Division by zero"},
      {"0/0", "error: Division by zero"},
      {"5 % 0", "error: Modulo by zero"},
      {"1 << 64", "error: Shift count out of range"},
      {"1 << -1", "error: Shift count out of range"},
      {"1e400 - 1e400", "error: Result is undefined"},
      {"0 * 1e400", "error: Result is undefined"},
      {"1 + (1 == 1)", "error: Cannot add Boolean to Number"},
      {"'a' + 1", "error: Cannot add Number to Text"},
      {"(1 == 1) * 2", "error: Invalid operands: Boolean and Number"},
      {"1 - 'a'", "error: Invalid operands: Number and Text"},
      {"'a' to hex", "error: Cannot convert a Text to hex"},
      {"(1 == 1) to km", "error: Cannot convert a Boolean to km"},
      {"(1 == 1) to", "error: Cannot convert a Boolean to that"},
  });
}

// Outside strict mode unknown tokens are skipped on either side of a value and between an operator
// and its operand. If nothing remains, the error is the same as for empty input.
TEST(ComputeTest, TextsAndNonStrictMode) {
  EXPECT_EQ(shown("'it\\'s'"), "'it's'");
  const auto lenient = optionsFor("en-US", false);
  expectAll(
      {
          {"3 apples", "3"},
          {"apples 3", "3"},
          {"1 + ? 2", "3"},
          {"?", "error: Expected EOF, looks like there is nothing we can parse!"},
      },
      lenient);
}

// Each input in the first half nests once per repetition and must end in an error, not exhaust the
// stack. The parentheses are never closed and "f" is no known function, yet the depth error is the
// one expected, so the limit has to act before those checks. Chained conversions and repeated
// percent signs count as nesting too.
TEST(ComputeTest, NestingIsLimitedButLeftChainsAreNot) {
  const std::string parentheses(100'000, '(');
  EXPECT_EQ(shown(parentheses + "1"), "error: Expression is too deeply nested");
  std::string powers;
  for (int i = 0; i < 100'000; ++i)
    powers += "2^";
  EXPECT_EQ(shown(powers + "1"), "error: Expression is too deeply nested");
  std::string signs;
  for (int i = 0; i < 100'000; ++i)
    signs += "-(";
  EXPECT_EQ(shown(signs + "1"), "error: Expression is too deeply nested");
  std::string calls;
  for (int i = 0; i < 100'000; ++i)
    calls += "f(";
  EXPECT_EQ(shown(calls + "1"), "error: Expression is too deeply nested");
  std::string conversions = "1";
  for (int i = 0; i < 100'000; ++i)
    conversions += " to hex + 1";
  EXPECT_EQ(shown(conversions), "error: Expression is too deeply nested");
  std::string percents = "1";
  for (int i = 0; i < 100'000; ++i)
    percents += "%";
  EXPECT_EQ(shown(percents), "error: Expression is too deeply nested");

  // A hundred levels is well inside the limit.
  EXPECT_EQ(shown(std::string(100, '(') + "1" + std::string(100, ')')), "1");

  // Long sums and implied products must not count as nesting. The loop starts at 1, so 99,999
  // additions to the first 1 make 100,000.
  std::string sum = "1";
  for (int i = 1; i < 100'000; ++i)
    sum += "+1";
  EXPECT_EQ(shown(sum), "100,000");
  std::string product = "1";
  for (int i = 1; i < 100'000; ++i)
    product += "(1)";
  EXPECT_EQ(shown(product), "1");
}

} // namespace
