/*
 * Exercises the small token-level helpers from which date phrases are read, with a Tokenizer over
 * a short text or with hand-made tokens. The peeking helpers take an offset counted in tokens and
 * leave the position alone, while the accepting ones move it. Many checks therefore look at where
 * the tokenizer stands afterwards as well as at the result.
 */
#include "server/calculator/engine/date_tokens.h"

#include <gtest/gtest.h>

namespace {

using namespace tallix;

// Reads the hour the way a clock time does, then the suffix.
std::optional<int> hourAfterMeridiem(std::string_view text, std::size_t *position = nullptr) {
  // Consumes the number first, because applyMeridiem expects the tokenizer to stand just behind
  // the clock time. A text that does not begin with a number gives nullopt and leaves *position
  // untouched.
  Tokenizer tokens(text);
  const auto hour = tokens.next();
  if (!hour || hour->kind != TokenKind::Number)
    return std::nullopt;
  TimeOfDay time;
  time.hour = int(std::get<NumberLiteral>(hour->payload).value);
  // The last argument is the position where the clock time began, to which the tokenizer returns
  // when the suffix does not fit the hour.
  const auto result = applyMeridiem(tokens, time, 0);
  if (position)
    *position = tokens.position;
  return result ? result->hour : std::nullopt;
}

TEST(DateTokensTest, MeridiemAdjustsTheHour) {
  // Twelve is the special hour: 12 am is 0 and 12 pm stays 12, while other pm hours gain twelve, 5
  // to 17. When no suffix follows, the position stays right behind the number, so the next reader
  // sees the word or sign that was not a suffix.
  const struct {
    std::string_view text;
    std::optional<int> hour;
    std::size_t position; // where the tokenizer stands afterwards
  } cases[] = {
      {"12 am", 0, 5},  {"12 pm", 12, 5}, {"0 pm", 12, 4}, {"0 am", 0, 4},   {"11 pm", 23, 5},
      {"5 PM", 17, 4},  {"5 pm", 17, 4},  {"5 Am", 5, 4},  {"5pm", 17, 3},
      {"13 pm", std::nullopt, 0}, // the whole clock time is rejected, back to its start
      {"13", 13, 2},              // without a suffix the hour stands
      {"13 apples", 13, 2},       // other words are left alone
      {"5 pmx", 5, 1},
      {"5 + pm", 5, 1},
  };
  for (const auto &c : cases) {
    // No row expects 99, so a position that was never written shows up as a failure.
    std::size_t position = 99;
    EXPECT_EQ(hourAfterMeridiem(c.text, &position), c.hour) << c.text;
    EXPECT_EQ(position, c.position) << c.text;
  }
}

TEST(DateTokensTest, IsoDateTimeShape) {
  Tokenizer tokens("x 2024-05-01T10:30:00Z");
  EXPECT_FALSE(peekIsoDateTimeShape(tokens, 0));
  // Offset 1 skips the "x". The entries run in reading order, with numbers at the even indexes and
  // separators at the odd ones, from the year at 0 to the seconds at 10; the closing "Z" is not
  // among them.
  const auto values = peekIsoDateTimeShape(tokens, 1);
  ASSERT_TRUE(values);
  EXPECT_EQ(std::get<NumberLiteral>((*values)[0]).value, 2024);
  EXPECT_EQ(std::get<std::string_view>((*values)[1]), "-");
  EXPECT_EQ(std::get<NumberLiteral>((*values)[4]).value, 1);
  EXPECT_EQ(std::get<std::string_view>((*values)[5]), "T");
  EXPECT_EQ(std::get<std::string_view>((*values)[7]), ":");
  EXPECT_EQ(std::get<NumberLiteral>((*values)[10]).value, 0);
  EXPECT_EQ(tokens.position, 0u); // peeking consumes nothing

  // Each text breaks the shape in one way: no "T", no seconds, a word in place of the seconds, and
  // nothing at all.
  for (std::string_view text : {"2024-05-01 10:30:00", "2024-05-01T10:30", "2024-05-01T10:30:x", ""}) {
    Tokenizer other(text);
    EXPECT_FALSE(peekIsoDateTimeShape(other)) << text;
  }
}

TEST(DateTokensTest, NumberThenWord) {
  Tokenizer tokens("1 hour 30 min");
  const auto first = peekNumberWord(tokens);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->number.value, 1);
  EXPECT_EQ(first->word, "hour");
  // Offset 2 skips "1" and "hour" and lands on the second pair.
  const auto second = peekNumberWord(tokens, 2);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->number.value, 30);
  EXPECT_EQ(second->word, "min");
  EXPECT_FALSE(peekNumberWord(tokens, 1)); // "hour 30"
  EXPECT_FALSE(peekNumberWord(tokens, 4)); // past the end
  Tokenizer symbol("3 + days");
  EXPECT_FALSE(peekNumberWord(symbol));
}

TEST(DateTokensTest, NumericDateConsumesItsFiveTokens) {
  // The five tokens are three numbers and two slashes. The date passed in comes back as it was, so
  // the caller must have worked it out before accepting.
  Tokenizer tokens("01/02/2024 + 1");
  CalendarDate date;
  date.month = 2;
  const CalendarDate accepted = acceptNumericDate(tokens, date);
  EXPECT_EQ(accepted.month, 2);
  const auto next = tokens.peek();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->text, "+");
}

TEST(DateTokensTest, PlainDecimalTokens) {
  // Sets the kind by hand, so odd texts such as an empty one reach the check without depending on
  // what the tokenizer would make of them.
  auto number = [](std::string_view text) {
    Token token;
    token.text = text;
    token.kind = TokenKind::Number;
    return std::optional(token);
  };
  EXPECT_TRUE(isPlainDecimalToken(number("12.5"), '.'));
  EXPECT_TRUE(isPlainDecimalToken(number("12,5"), ','));
  EXPECT_FALSE(isPlainDecimalToken(number("12,5"), '.'));
  EXPECT_FALSE(isPlainDecimalToken(number("1e5"), '.'));
  EXPECT_FALSE(isPlainDecimalToken(number("0x1F"), '.'));
  EXPECT_FALSE(isPlainDecimalToken(number(""), '.'));
  EXPECT_FALSE(isPlainDecimalToken(std::nullopt, '.'));
  // The text alone would pass; the kind is what rejects it.
  auto word = number("12");
  word->kind = TokenKind::Word;
  EXPECT_FALSE(isPlainDecimalToken(word, '.'));
}

TEST(DateTokensTest, WordsIgnoringCase) {
  // The whole word has to match one entry, so neither a shorter "s" nor a longer "sts" counts.
  EXPECT_TRUE(equalsAnyNoCase("ST", {"st", "nd", "rd", "th"}));
  EXPECT_TRUE(equalsAnyNoCase("Th", {"st", "nd", "rd", "th"}));
  EXPECT_FALSE(equalsAnyNoCase("s", {"st", "nd", "rd", "th"}));
  EXPECT_FALSE(equalsAnyNoCase("sts", {"st"}));

  Token token;
  token.text = "PM";
  EXPECT_TRUE(token.textEqualsNoCase("pm"));
  EXPECT_FALSE(token.textEqualsNoCase("p"));
  EXPECT_FALSE(token.textEqualsNoCase("pmx"));

  // Only the family decides, and one time unit anywhere in the list is enough.
  Unit metre, hour;
  metre.family = "length";
  hour.family = "duration";
  EXPECT_FALSE(containsDurationUnit(std::vector{metre}));
  EXPECT_TRUE(containsDurationUnit(std::vector{metre, hour}));
  EXPECT_FALSE(containsDurationUnit({}));
}

} // namespace
