/*
 * Checks the month and weekday names built from a locale and the matching of radix words. The name
 * tests go through makeCalendarNames and search its lists, while the radix tests run
 * matchRadixName on a Tokenizer and then map words to a Radix.
 */
#include "server/calculator/engine/calendar_words.h"

#include "server/calculator/engine/unit_database.h"

#include <gtest/gtest.h>

namespace {

using namespace tallix;

// Returns the first match, so names of the locale win over the English ones listed after them.
std::optional<int> monthNumber(const CalendarNames &names, std::string_view word) {
  for (const CalendarName &entry : names.months)
    if (equalsIgnoreCase(entry.name, word))
      return entry.number;
  return std::nullopt;
}

TEST(CalendarWordsTest, EnglishNamesInEitherCase) {
  const CalendarNames names = makeCalendarNames(std::locale::classic());
  // Twelve months and seven weekdays, each with a full and a short name.
  ASSERT_EQ(names.months.size(), 24u);
  ASSERT_EQ(names.weekdays.size(), 14u);
  for (const char *word : {"March", "MARCH", "mar"})
    EXPECT_EQ(monthNumber(names, word), 3) << word;
  EXPECT_EQ(monthNumber(names, "Dec"), 12);
  EXPECT_EQ(monthNumber(names, "marc"), std::nullopt);
  const char *weekdays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
  for (int n = 0; n < 7; ++n) {
    // Full weekday names stand at even indexes, with Sunday as 0.
    EXPECT_EQ(names.weekdays[std::size_t(2 * n)].name, weekdays[n]);
    EXPECT_EQ(names.weekdays[std::size_t(2 * n)].number, n);
    EXPECT_TRUE(isCalendarName(names, std::string(weekdays[n]).substr(0, 3)));
  }
  EXPECT_FALSE(isCalendarName(names, "km"));

  // Another locale's own names come first, the English ones after them.
  const CalendarNames german = makeCalendarNames(std::locale("de_DE.UTF-8"));
  // 24 German names plus 24 English ones; nothing is merged, even where both languages share a
  // spelling. Constructing the std::locale throws if the system lacks de_DE.UTF-8.
  ASSERT_EQ(german.months.size(), 48u);
  EXPECT_EQ(german.months.front().name, "Januar");
  EXPECT_EQ(monthNumber(german, "march"), 3);
  EXPECT_EQ(monthNumber(german, "März"), 3);
}

TEST(CalendarWordsTest, RadixWordsAreMatchedExactly) {
  const struct {
    const char *text;
    std::optional<std::string_view> word;
  } cases[] = {
      {"hex", "hex"},         {"hexadecimal", "hexadecimal"}, {"bin", "bin"}, {"binary", "binary"},
      {"octal", "octal"},     {"dec", "dec"},                 {"decimal", "decimal"},
      {"oct", std::nullopt},  {"HEX", std::nullopt},          {"Hex", std::nullopt},
      {"hex + 1", "hex"},     {"5", std::nullopt},            {"", std::nullopt},
  };
  for (const auto &c : cases) {
    Tokenizer tokens(c.text);
    std::size_t furthest = 0;
    EXPECT_EQ(matchRadixName(tokens, furthest), c.word) << c.text;
    EXPECT_EQ(tokens.position, 0u); // the reading leaves the position where it was
    // A match reports how far it read, so "hex + 1" gives 3; a failed match leaves furthest at 0.
    EXPECT_EQ(furthest, c.word ? c.word->size() : 0u) << c.text;
  }
  EXPECT_EQ(radixForWord("hexadecimal"), Radix::Hexadecimal);
  EXPECT_EQ(radixForWord("bin"), Radix::Binary);
  EXPECT_EQ(radixForWord("octal"), Radix::Octal);
  EXPECT_EQ(radixForWord("dec"), Radix::Decimal);
  EXPECT_EQ(radixForWord("oct"), std::nullopt);
}

} // namespace
