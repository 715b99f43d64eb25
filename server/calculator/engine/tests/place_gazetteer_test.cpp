#include "server/calculator/engine/place_gazetteer.h"

#include "server/calculator/engine/place_names.h"
#include "server/calculator/engine/zone_words.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace tallix;

TEST(PlaceGazetteerTest, FindsThePlaceUsersMean) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> zone;
  } cases[] = {
      {"paris", "Europe/Paris"}, // the larger Paris
      {"paris texas", "America/Chicago"},
      {"paris tx", "America/Chicago"},
      {"Paris, France", "Europe/Paris"},
      {"portland", "America/Los_Angeles"},
      {"portland maine", "America/New_York"},
      {"london", "Europe/London"},
      {"london ontario", "America/Toronto"},
      {"london ca", "America/Toronto"}, // "ca" is Canada as well as California
      {"Tōkyō", "Asia/Tokyo"},
      {"TOKYO", "Asia/Tokyo"},
      {"tokyo!", "Asia/Tokyo"},
      {"sao paulo", "America/Sao_Paulo"},
      {"São Paulo Brazil", "America/Sao_Paulo"},
      {"new york city usa", "America/New_York"}, // a head of three words, then the qualifier
      {"san jose", "America/Los_Angeles"},
      {"san jose costa rica", "America/Costa_Rica"}, // a qualifier of two words
      {"springfield illinois", "America/Chicago"},
      {"united states", std::nullopt}, // a qualifier is no place
      {"москва", "Europe/Moscow"},
      {"paris nowhere", std::nullopt}, // no shorter split helps either
      {"nowhere paris", std::nullopt}, // the qualifier always follows
      {"", std::nullopt},
      {" ?! ", std::nullopt},
  };
  for (const auto &c : cases)
    EXPECT_EQ(findCityTimeZone(c.text), c.zone) << c.text;
}

// The tables come from a generator; the lookup trusts their order and their indexes.
TEST(PlaceGazetteerTest, TablesAreSortedFoldedAndInRange) {
  const GazetteerInfo info = gazetteerInfo();
  std::cout << "places " << info.places << ", qualifiers " << info.qualifiers << ", regions " << info.regions
            << ", zones " << info.zones << ", name pool " << info.nameBytes << " bytes\n";
  ASSERT_GT(info.places, 20000u);
  ASSERT_GT(info.qualifiers, 1000u);

  std::string_view previous;
  for (std::size_t i = 0; i < info.places; ++i) {
    const auto row = detail::placeRow(i);
    ASSERT_FALSE(row.name.empty()) << i;
    ASSERT_LE(previous, row.name) << i;
    ASSERT_EQ(foldPlaceName(row.name), row.name) << i;
    ASSERT_LT(row.region, info.regions) << row.name;
    ASSERT_FALSE(row.zone.empty()) << row.name;
    previous = row.name;
  }
  previous = {};
  for (std::size_t i = 0; i < info.qualifiers; ++i) {
    const auto row = detail::qualifierRow(i);
    ASSERT_FALSE(row.name.empty()) << i;
    ASSERT_LE(previous, row.name) << i;
    ASSERT_LE(row.kind, 1) << row.name;
    if (row.kind == 0) {
      ASSERT_LT(row.code, info.regions) << row.name;
    }
    previous = row.name;
  }
}

// Zones named by the gazetteer are those of the tzdata it was made with; the library's database
// must know every one, or a place would resolve to nothing.
TEST(PlaceGazetteerTest, EveryZoneIsInTheLibrarysDatabase) {
  const GazetteerInfo info = gazetteerInfo();
  for (std::size_t i = 0; i < info.zones; ++i)
    EXPECT_NE(locateZoneOrNull(detail::zoneName(i)), nullptr) << detail::zoneName(i);
}

} // namespace
