/*
 * Checks how a written word becomes a time zone, by calling resolveTimeZone, locateZoneOrNull,
 * findZoneLink and canonicalZoneName and comparing the outcome with the standard library's tz
 * database. The fixture installs a fixed zone as the system's before a test body runs and takes it
 * away afterwards, so local words give the same answer on any machine. The last test walks the
 * link table itself and looks up both ends of its links.
 */
#include "server/calculator/engine/zone_words.h"

#include <gtest/gtest.h>

#include <iostream>

namespace {

using namespace tallix;

// A failed lookup becomes the text "(null)", so it can sit in a table beside real names. The name
// is the zone's own, so a link shows as its target: "Asia/Calcutta" gives "Asia/Kolkata".
std::string_view nameOf(const std::chrono::time_zone *zone) { return zone ? zone->name() : "(null)"; }

class ZoneWordsTest : public ::testing::Test {
protected:
  void SetUp() override {
    seamZone = locateZoneOrNull("Pacific/Chatham");
    // A fatal failure here keeps the test body from running. With a null seam the local words
    // would follow the machine's own zone.
    ASSERT_NE(seamZone, nullptr);
    setSystemZone(seamZone);
  }
  // The seam is set through a free function and outlives the fixture object, so it must be cleared
  // or it would reach the next test.
  void TearDown() override { setSystemZone(nullptr); }

  const std::chrono::time_zone *seamZone = nullptr;
};

TEST_F(ZoneWordsTest, DatabaseVersion) {
  const auto &db = std::chrono::get_tzdb();
  std::cout << "tzdb " << db.version << ": " << db.zones.size() << " zones, " << db.links.size() << " links\n";
  RecordProperty("tzdb_version", db.version);
  EXPECT_FALSE(db.version.empty());
}

TEST_F(ZoneWordsTest, ResolvesZoneWords) {
  const struct {
    std::string_view text;
    std::string_view zone;
  } cases[] = {
      {"Local Time", "Pacific/Chatham"}, // the seam's zone
      {"LOCAL", "Pacific/Chatham"},
      {"here", "Pacific/Chatham"},
      {"my timezone", "Pacific/Chatham"},
      {"local  time", "(null)"}, // not a local word; nothing later knows it either
      {"pst", "America/Los_Angeles"},
      {"Pst", "America/Los_Angeles"},
      {"PST", "America/Los_Angeles"},
      {"ist", "Asia/Kolkata"},       // never Israel or Ireland
      {"cet", "Europe/Paris"},       // the nickname, before the database's CET
      {"nyc", "America/New_York"},
      {"europe/berlin", "Europe/Berlin"},
      {"Europe/Berlin", "Europe/Berlin"},
      {"america/new york", "America/New_York"},
      {"us/pacific", "America/Los_Angeles"}, // a link, found after the gazetteer
      {"asia/calcutta", "Asia/Kolkata"},
      {"tokyo", "Asia/Tokyo"},               // a city
      {"portland maine", "America/New_York"},
      {"qwertyuiop", "(null)"},
      {"", "(null)"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(nameOf(resolveTimeZone(c.text)), c.zone) << c.text;
}

TEST_F(ZoneWordsTest, WithoutTheSeamTheSystemsZone) {
  // Undoes what SetUp installed; otherwise the comparison would be with Chatham.
  setSystemZone(nullptr);
  const std::chrono::time_zone *system = nullptr;
  // current_zone throws when the system's zone cannot be determined. `system` then stays null, and
  // "local" is expected to resolve to null too.
  try {
    system = std::chrono::current_zone();
  } catch (const std::exception &) {
  }
  EXPECT_EQ(resolveTimeZone("local"), system);
}

TEST_F(ZoneWordsTest, LocatesAndFindsLinksWithoutThrowing) {
  EXPECT_EQ(nameOf(locateZoneOrNull("Europe/Paris")), "Europe/Paris");
  EXPECT_EQ(nameOf(locateZoneOrNull("Asia/Calcutta")), "Asia/Kolkata");
  EXPECT_EQ(locateZoneOrNull("Nowhere/Land"), nullptr);
  EXPECT_EQ(locateZoneOrNull(""), nullptr);
  EXPECT_EQ(locateZoneOrNull("europe/paris"), nullptr); // exact names only

  EXPECT_EQ(findZoneLink("us/pacific"), "America/Los_Angeles");
  EXPECT_EQ(findZoneLink("US/Pacific"), "America/Los_Angeles");
  EXPECT_EQ(findZoneLink("Europe/Paris"), std::nullopt); // a zone, not a link
  EXPECT_EQ(findZoneLink("us/pacifi"), std::nullopt);
}

TEST_F(ZoneWordsTest, CanonicalNames) {
  const struct {
    std::string_view name;
    std::string_view canonical;
  } cases[] = {
      {"US/Pacific", "America/Los_Angeles"}, {"UTC", "Etc/UTC"},           {"Asia/Calcutta", "Asia/Kolkata"},
      {"Europe/Kiev", "Europe/Kyiv"},        {"CET", "Europe/Brussels"},   {"EST", "America/Panama"},
      {"WET", "Europe/Lisbon"},              {"Europe/Paris", "Europe/Paris"}, {"us/pacific", "us/pacific"},
      {"", ""},
  };
  // A name that is neither an exact link nor a zone comes back unchanged, as "us/pacific" and the
  // empty string do.
  for (const auto &c : cases)
    EXPECT_EQ(canonicalZoneName(c.name), c.canonical) << c.name;
}

// The link table is generated from tzdata; the library's database must agree with it.
TEST_F(ZoneWordsTest, LinkTableIsSortedAndKnownToTheDatabase) {
  const auto &links = detail::zoneLinks;
  std::cout << links.size() << " links in the table\n";
  ASSERT_FALSE(links.empty());
  for (std::size_t i = 0; i < links.size(); ++i) {
    if (i > 0) {
      // Strictly less, so a duplicate name fails as well as a misplaced one.
      EXPECT_LT(links[i - 1].name, links[i].name);
    }
    const auto *zone = locateZoneOrNull(links[i].target);
    // Must come before the next comparison: if target and link were both unknown, null would equal
    // null and the row would pass.
    ASSERT_NE(zone, nullptr) << links[i].target;
    EXPECT_EQ(locateZoneOrNull(links[i].name), zone) << links[i].name;
  }
}

} // namespace
