/*
 * Checks how a locale name leads to a currency through its region part, and that the table of
 * regions is well formed. The lookup is tested by its results alone. The table test walks the rows
 * themselves.
 */
#include "server/calculator/engine/region_currency.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

namespace {

using tallix::currencyForLocale;
using tallix::regionCurrencies;

// The first part is not taken as a region: "AC-ZW" gives ZWG, although "x-AC" shows that AC has a
// currency of its own. Empty and one-letter parts are passed over, as in "en--US" and "en-a-US".
TEST(RegionCurrencyTest, RegionOfTheLocaleName) {
  const struct {
    std::string_view name;
    std::optional<std::string_view> currency;
  } cases[] = {
      {"en-US", "USD"},   {"en_GB.UTF-8", "GBP"}, {"de-AT", "EUR"},   {"de_CH", "CHF"},
      {"zh-Hant-TW", "TWD"}, {"sr-Latn-RS", "RSD"}, {"en-us", "USD"},   {"fr-fr", "EUR"},
      {"de_DE@euro", "EUR"}, {"sr_RS@latin", "RSD"}, {"bg-BG", "EUR"},   {"nl-CW", "XCG"},
      {"nl-SX", "XCG"},   {"sq-XK", "EUR"},       {"es-EA", "EUR"},   {"es-IC", "EUR"},
      {"AC-ZW", "ZWG"},   {"x-AC", "SHP"},        {"en--US", "USD"},  {"en-a-US", "USD"},
      {"en", {}},         {"fr", {}},             {"es-419", {}},     {"", {}},
      {"en-ZZ", {}},      {"en-AQ", {}},          {"en.US", {}},      {"en-U1", {}},
      {"en-Ü", {}},       {"-", {}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(currencyForLocale(c.name), c.currency) << c.name;
}

TEST(RegionCurrencyTest, TableIsSortedAndUnique) {
  ASSERT_EQ(regionCurrencies.size(), 255u);
  // Searching for a neighbour with >= finds a pair out of order as well as a duplicate, so
  // reaching the end proves both sortedness and uniqueness.
  EXPECT_TRUE(std::adjacent_find(regionCurrencies.begin(), regionCurrencies.end(), [](const auto &a, const auto &b) {
                return a.region >= b.region;
              }) == regionCurrencies.end());
  for (const auto &row : regionCurrencies) {
    // The sizes need their own check, because all_of is true for an empty string.
    EXPECT_EQ(row.region.size(), 2u);
    EXPECT_EQ(row.currency.size(), 3u);
    EXPECT_TRUE(std::all_of(row.region.begin(), row.region.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
    EXPECT_TRUE(std::all_of(row.currency.begin(), row.currency.end(), [](char c) { return c >= 'A' && c <= 'Z'; }));
  }
}

} // namespace
