/*
 * Checks how dates, zone labels, offsets and spans are turned into text by calling the formatting
 * functions directly, without parsing a query. Some results depend on a process-wide clock and
 * system zone, so tests that need them call fix() before formatting, and the fixture clears both
 * afterwards. Instants are built in UTC and the expected text is in local time, so most rows
 * involve a zone offset.
 */
#include "server/calculator/engine/date_text.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/tests/test_values.h"
#include "server/calculator/engine/zone_words.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

using namespace tallix;

using tallix::testing::utcTicks;
using tallix::testing::zone;

// The clock and the system's zone fixed for one test.
class DateTextTest : public ::testing::Test {
protected:
  // May be called again within a test; the later values replace the earlier ones.
  void fix(std::int64_t now, std::string_view systemZoneName) {
    setClockNow(now);
    setSystemZone(zone(systemZoneName));
  }
  // Clearing is harmless for tests that never called fix(), such as the one on duration text.
  ~DateTextTest() override {
    setClockNow(std::nullopt);
    setSystemZone(nullptr);
  }
};

TEST_F(DateTextTest, OmittingWhatIsRedundant) {
  fix(utcTicks(2025, 3, 1, 16), "Europe/Berlin"); // 17:00 in Berlin
  const auto *berlin = zone("Europe/Berlin");
  const DateDisplayOptions omit{true, DateStyle::Iso, std::nullopt};
  // A date equal to today's is left out, and so is a time of midnight, but never both: today's
  // midnight keeps its date, or nothing would remain. Berlin is one hour ahead in winter, so 23:00
  // UTC on February 28 is midnight of March 1; in June it is two hours ahead, so 22:00 UTC is
  // midnight.
  const struct {
    std::int64_t instant;
    const char *omitted;
    const char *full;
  } cases[] = {
      {utcTicks(2025, 3, 1, 13, 5, 9), "14:05:09", "2025-03-01 14:05:09"},      // today
      {utcTicks(2025, 2, 28, 23), "2025-03-01", "2025-03-01 00:00:00"},         // today's midnight
      {utcTicks(2025, 2, 28, 13, 5, 9), "2025-02-28 14:05:09", "2025-02-28 14:05:09"}, // yesterday
      {utcTicks(2025, 6, 9, 22), "2025-06-10", "2025-06-10 00:00:00"},          // another midnight
  };
  for (const auto &c : cases) {
    const DateTime value{c.instant, berlin, 0};
    EXPECT_EQ(formatDateTime(value, omit), c.omitted);
    EXPECT_EQ(formatDateTime(value, {}), c.full);
  }
}

TEST_F(DateTextTest, TodayIsTheSystemZonesDate) {
  fix(utcTicks(2025, 3, 1, 22, 30), "Europe/London"); // 23:30 in London
  // Today is not taken from the value's own zone. If it were, the Tokyo value, which is the
  // current instant, would lose its date.
  const DateDisplayOptions omit{true, DateStyle::Iso, std::nullopt};
  // Already the next day in Tokyo: its date shows.
  EXPECT_EQ(formatDateTime(DateTime{utcTicks(2025, 3, 1, 22, 30), zone("Asia/Tokyo"), 0}, omit),
            "2025-03-02 07:30:00");
  EXPECT_EQ(formatDateTime(DateTime{utcTicks(2025, 3, 1, 22, 30), nullptr, 0}, omit), "22:30:00");
  // An extra offset moves the local time line.
  EXPECT_EQ(formatDateTime(DateTime{utcTicks(2025, 3, 1, 10), zone("Etc/UTC"), 10'800}, {}), "2025-03-01 13:00:00");
}

TEST_F(DateTextTest, LocaleStyleUsesTheLocalesForms) {
  fix(utcTicks(2025, 3, 1), "Etc/UTC");
  const DateTime value{utcTicks(2025, 3, 1, 14, 5, 9), zone("Etc/UTC"), 0};
  // The locale changes the order and separators of the date, day first with dots for German.
  const std::string german = formatDateTime(value, {false, DateStyle::Locale, "de-DE"});
  EXPECT_EQ(german, "01.03.2025 14:05:09");
  EXPECT_EQ(formatDateTime(value, {false, DateStyle(7), std::nullopt}), "2025-03-01 14:05:09"); // unknown: Iso
}

TEST_F(DateTextTest, ZoneLabels) {
  fix(0, "Europe/Paris");
  const auto *utc = zone("UTC");
  // A zone's alias is replaced by its main name. Minutes appear only when they are not zero and
  // are not padded: 18'300 seconds is 5 hours 5 minutes, written "+5:5". The minus must survive an
  // hour of zero, as in "-0:30". A null zone takes the system's name.
  const struct {
    const std::chrono::time_zone *zone;
    std::int64_t offset;
    const char *expected;
  } cases[] = {
      {zone("Asia/Calcutta"), 0, "Asia/Kolkata"}, {utc, 19'800, "Etc/UTC+5:30"}, {utc, -12'600, "Etc/UTC-3:30"},
      {utc, -1'800, "Etc/UTC-0:30"},             {utc, 10'800, "Etc/UTC+3"},    {utc, 18'300, "Etc/UTC+5:5"},
      {utc, 3'600, "Etc/UTC+1"},                 {nullptr, 0, "Europe/Paris"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(formatZoneLabel(c.zone, c.offset), c.expected);
}

TEST_F(DateTextTest, LocalOffsetAtTheCurrentInstant) {
  fix(utcTicks(2025, 7, 1), "Europe/Berlin"); // +2 in summer
  // Total offsets are compared, not zone names: Paris matches Berlin, and so does UTC plus 7'200
  // seconds. London is only one hour ahead in summer and does not.
  EXPECT_TRUE(isLocalOffset(zone("Europe/Paris"), 0));
  EXPECT_TRUE(isLocalOffset(zone("Etc/UTC"), 7'200));
  EXPECT_TRUE(isLocalOffset(nullptr, 0));
  EXPECT_FALSE(isLocalOffset(zone("Europe/London"), 0));
  // Moving only the clock reverses the answer for UTC plus 7'200, since the system zone's offset
  // is looked up at the current instant.
  fix(utcTicks(2025, 1, 1), "Europe/Berlin"); // +1 in winter
  EXPECT_FALSE(isLocalOffset(zone("Etc/UTC"), 7'200));
  EXPECT_TRUE(isLocalOffset(zone("Etc/UTC"), 3'600));
}

TEST_F(DateTextTest, IsoUtcTruncatesTowardZero) {
  const auto *tokyo = zone("Asia/Tokyo");
  // The zone and the extra offset leave the output unchanged. Before 1970 the fraction is dropped
  // toward the epoch: the second case gives 00:00:00 where rounding down would give 23:59:59.
  EXPECT_EQ(formatIsoUtc(DateTime{utcTicks(2025, 3, 1, 14, 5, 9) + 5'000'000, tokyo, 3600}), "2025-03-01T14:05:09Z");
  EXPECT_EQ(formatIsoUtc(DateTime{-5'000'000, nullptr, 0}), "1970-01-01T00:00:00Z");
  EXPECT_EQ(formatIsoUtc(DateTime{-15'000'000, nullptr, 0}), "1969-12-31T23:59:59Z");
}

TEST_F(DateTextTest, DurationText) {
  // The fields are years, months, seconds and nanoseconds. 90'061 seconds is 86'400 + 3'600 + 60 +
  // 1. Months and seconds carry separate signs, and one minus covers all the parts of its group,
  // so -90 reads "-1 min 30 sec". Empty and zero spans both give "0 sec".
  const struct {
    Duration duration;
    const char *expected;
  } cases[] = {
      {{{}, 14, 90'061, 500'000'000}, "1 yr 2 months 1 day 1 hr 1 min 1 sec 500 ms"},
      {{{}, {}, 1'209'600, {}}, "2 weeks"},
      {{{}, {}, 7'200, {}}, "2 hr"},
      {{{}, {}, -90, {}}, "-1 min 30 sec"},
      {{{}, -13, {}, {}}, "-1 yr 1 month"},
      {{{}, 12, -172'800, {}}, "1 yr -2 days"},
      {{{}, {}, {}, 1}, "1 ns"},
      {{{}, {}, 0, -1'500}, "-1 us 500 ns"},
      {{}, "0 sec"},
      {{0, 0, 0, 0}, "0 sec"},
      {{{}, 1, {}, {}}, "1 month"},
      {{2, {}, {}, {}}, "2 yrs"},
      {{{}, {}, std::numeric_limits<std::int64_t>::min(), {}}, "-15250284452471 weeks 3 days 15 hr 30 min 7 sec"},
  };
  // The row with the lowest 64-bit value guards the sign handling: its magnitude does not fit in
  // the same signed type, so plain negation would overflow.
  for (const auto &c : cases)
    EXPECT_EQ(formatDuration(c.duration), c.expected);
}

} // namespace
