#include "server/calculator/engine/place_names.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

namespace {

using namespace tallix;

TEST(PlaceNamesTest, FoldsAsUsersType) {
  const struct {
    std::string_view text;
    std::string_view key;
  } cases[] = {
      {"São Paulo", "sao paulo"},
      {"ZÜRICH", "zurich"},
      {"Kraków", "krakow"},
      {"Đà Nẵng", "da nang"},
      {"Straße Øresund Łódź", "strasse oresund lodz"},
      {"МОСКВА", "москва"},
      {"москва", "москва"},
      {"Αθήνα", "αθήνα"},
      {"new-york", "new york"},
      {"new  york", "new york"},
      {"  x  ", "x"},
      {"st. john's", "st johns"},
      {"St John\u2019s", "st johns"},     // the right single quote is dropped like "'"
      {"Tōkyō!", "tokyo"},
      {"Ĉu", "Ĉu"},                        // not in the table: passes through, capital and all
      {"a\u00A0b", "a b"},                 // no-break space
      {"\u2013dash\u2013", "dash"},        // a dash at either end leaves no space
      {"hindi \u0928\u0917\u0930", "hindi \u0928\u0917\u0930"},
      {"\u0928\u093E\u0917", "\u0928 \u0917"}, // a vowel sign splits like a space
      {"", ""},
  };
  for (const auto &c : cases)
    EXPECT_EQ(foldPlaceName(c.text), c.key) << c.text;
}

TEST(PlaceNamesTest, DropsWhatIsNoCompleteCharacter) {
  const struct {
    std::string text;
    std::string key;
  } cases[] = {
      {"Sa\xC3", "sa"},            // a two-byte sequence cut by the end
      {"zu\xE2\x80", "zu"},        // a three-byte sequence cut: the lead goes, then its stray tail
      {"a\x80" "b", "ab"},         // a stray continuation byte
      {"a\xFF" "b", "ab"},         // no lead byte at all
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"}, // a whole four-byte character is kept
  };
  for (const auto &c : cases)
    EXPECT_EQ(foldPlaceName(c.text), c.key);
}

// The generator folds every name with its own port of the folding; these are some of its keys.
TEST(PlaceNamesTest, AgreesWithTheGeneratorsFolding) {
  std::ifstream file(ORVANTA_PLACE_FOLD_SAMPLES);
  ASSERT_TRUE(file) << ORVANTA_PLACE_FOLD_SAMPLES;
  std::string line;
  int lines = 0;
  while (std::getline(file, line)) {
    const auto tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    EXPECT_EQ(foldPlaceName(line.substr(0, tab)), line.substr(tab + 1)) << line;
    ++lines;
  }
  EXPECT_GT(lines, 500);
}

TEST(PlaceNamesTest, TableIsSortedAndHoldsItsFourClasses) {
  const auto &rows = detail::placeFoldRows;
  int ascii = 0, lower = 0, space = 0, removed = 0;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (i > 0) {
      EXPECT_LT(rows[i - 1].codePoint, rows[i].codePoint);
    }
    const std::string_view r = rows[i].replacement;
    if (r.empty())
      ++removed;
    else if (r == " ")
      ++space;
    else if (r.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == std::string_view::npos)
      ++ascii;
    else
      ++lower;
  }
  EXPECT_EQ(ascii, 285);
  EXPECT_EQ(lower, 171);
  EXPECT_EQ(space, 205);
  EXPECT_EQ(removed, 65);
}

} // namespace
