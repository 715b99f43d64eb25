/*
 * Tests the arithmetic beneath date queries: day numbers, calendar steps, resolving a literal to
 * an instant, and building, comparing and scaling spans. Inputs are built as structures, so no
 * parsing is involved, and results are compared as UTC text or as Duration fields. Out-of-range
 * dates and local times that do not name exactly one instant are reported by exceptions, which
 * errorOf turns into text. A quantity that cannot become a Duration gives nullopt instead.
 */
#include "server/calculator/engine/date_text.h"
#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/tests/test_values.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/zone_words.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using namespace tallix;

using tallix::testing::utcTicks;
using tallix::testing::zone;

std::string iso(std::int64_t ticks) { return formatIsoUtc(DateTime{ticks, nullptr, 0}); }

// Only std::runtime_error is turned into text; another exception type escapes and fails the test.
// A call that succeeds gives "no error", so a missing exception appears as a readable mismatch.
std::string errorOf(auto &&call) {
  try {
    call();
  } catch (const std::runtime_error &error) {
    return error.what();
  }
  return "no error";
}

TEST(DateValuesTest, CivilDaysRoundTrip) {
  // The days include both sides of the epoch, March 1, 1970 (59), the leap day of 2000 (11'016)
  // and one far beyond the range of instants, since day numbers have a wider range than ticks.
  for (std::int64_t day : {-719'468LL, -1LL, 0LL, 59LL, 11'016LL, 106'751LL, 3'000'000LL}) {
    const CivilDate date = civilFromDays(day);
    EXPECT_EQ(daysFromCivil(date.year, date.month, date.day), day) << day;
  }
  EXPECT_EQ(civilFromDays(0), (CivilDate{1970, 1, 1}));
  EXPECT_EQ(civilFromDays(-1), (CivilDate{1969, 12, 31}));
  EXPECT_EQ(daysFromCivil(2025, 2, 30), daysFromCivil(2025, 3, 2)); // runs on into March
  // One tick before the epoch belongs to the previous day, as its last tick. Division that
  // truncates toward zero would give day 0 and a negative time of day.
  EXPECT_EQ(dayNumber(-1), -1);
  EXPECT_EQ(timeOfDayTicks(-1), ticksPerDay - 1);
}

TEST(DateValuesTest, YearAndMonthStepsClampAtMonthEnd) {
  // The day is clamped to the length of the target month and the time of day is kept. A leap day
  // plus one year becomes February 28, but plus four years it stays the 29th. Thirteen months back
  // from January 2025 crosses two year boundaries, to December 2023.
  const struct {
    std::int64_t from;
    std::int64_t years;
    std::int64_t months;
    const char *expected;
  } cases[] = {
      {utcTicks(2024, 2, 29, 10), 1, 0, "2025-02-28T10:00:00Z"},
      {utcTicks(2024, 2, 29, 10), 4, 0, "2028-02-29T10:00:00Z"},
      {utcTicks(2025, 1, 31), 0, 1, "2025-02-28T00:00:00Z"},
      {utcTicks(2024, 1, 31), 0, 1, "2024-02-29T00:00:00Z"},
      {utcTicks(2025, 3, 31), 0, -1, "2025-02-28T00:00:00Z"},
      {utcTicks(2025, 1, 15), 0, -13, "2023-12-15T00:00:00Z"},
      {utcTicks(1969, 12, 31, 23, 59, 59), 0, 2, "1970-02-28T23:59:59Z"},
      // The ends of the range: the last and the first whole UTC day.
      {utcTicks(2262, 3, 10, 23, 59), 0, 1, "2262-04-10T23:59:00Z"},
      {utcTicks(1677, 10, 23), 0, -1, "1677-09-23T00:00:00Z"},
  };
  for (const auto &c : cases) {
    // A row tests one kind of step: when years is not zero, months is ignored.
    const std::int64_t result = c.years ? addYears(c.from, c.years) : addMonths(c.from, c.months);
    EXPECT_EQ(iso(result), c.expected) << iso(c.from) << " " << c.years << "y " << c.months << "m";
  }
  EXPECT_EQ(addMonths(123, 0), 123);
  EXPECT_EQ(addYears(123, 0), 123);

  // The unary plus turns each lambda into a function pointer, giving the list a single element
  // type. The first two steps land one day beyond the last and first whole days. The huge counts
  // check that the step itself cannot wrap around into a valid date.
  for (auto step : {+[] { return addMonths(utcTicks(2262, 3, 11), 1); },
                    +[] { return addMonths(utcTicks(1677, 10, 22), -1); },
                    +[] { return addYears(utcTicks(2000, 1, 1), 263); },
                    +[] { return addYears(utcTicks(2000, 1, 1), 2'147'483'647); },
                    +[] { return addMonths(utcTicks(2000, 1, 1), -9'000'000'000'000'000'000LL); }})
    EXPECT_EQ(errorOf(step), "Date is out of the representable range");
}

TEST(DateValuesTest, LiteralsResolveInTheirZone) {
  const auto *utc = zone("Etc/UTC");
  const auto *plusTwo = zone("Etc/GMT-2"); // two hours ahead of UTC
  const std::int64_t halfPastMidnight = utcTicks(2024, 12, 31, 22, 30); // 00:30 on January 1 there
  auto at = [](std::optional<int> hour, std::optional<int> minute = std::nullopt) {
    return TimeOfDay{hour, minute, std::nullopt};
  };
  // Parts not given stay empty, which is what makes evaluateDateLiteral fill them in from now.
  auto absolute = [](std::optional<int> year, std::optional<int> month, std::optional<int> day,
                     std::optional<TimeOfDay> time = std::nullopt, std::optional<ZoneTarget> zoneTarget = {}) {
    CalendarDate date;
    if (year)
      date.year = std::int16_t(*year);
    if (month)
      date.month = std::uint8_t(*month);
    if (day)
      date.day = CalendarDate::Day{*day, false};
    return DateTimeLiteral{AbsoluteDate{date, time}, zoneTarget};
  };
  // The offset is a magnitude, and forward gives its direction. Granularity decides whether the
  // time of day of now is kept.
  auto relative = [](Duration offset, bool forward, DateGranularity granularity,
                     std::optional<TimeOfDay> time = std::nullopt) {
    return DateTimeLiteral{RelativeDate{offset, forward, granularity, time}, std::nullopt};
  };
  const Duration none{};
  const Duration oneDay{std::nullopt, std::nullopt, 86'400, std::nullopt};
  const Duration twoDays{std::nullopt, std::nullopt, 2 * 86'400, std::nullopt};

  // Missing parts of an absolute date and relative days start from different dates. At 00:30 on
  // January 1 local time, "5pm" still means December 31, 17:00 - 2 = 15:00 UTC, while "today" is
  // January 1, whose midnight is 22:00 UTC on December 31. "2 days ago" keeps 15:45 unless a time
  // is written.
  const struct {
    const char *name;
    DateTimeLiteral literal;
    const std::chrono::time_zone *zone;
    std::int64_t now;
    const char *expected;
  } cases[] = {
      // Defaults come from the UTC date of now, the day before the local one here.
      {"march 5 at 00:30 local", absolute({}, 3, 5), plusTwo, halfPastMidnight, "2024-03-04T22:00:00Z"},
      {"5pm at 00:30 local", absolute({}, {}, {}, at(17)), plusTwo, halfPastMidnight, "2024-12-31T15:00:00Z"},
      {"today at 00:30 local", relative(none, false, DateGranularity::Day), plusTwo, halfPastMidnight,
       "2024-12-31T22:00:00Z"},
      {"tomorrow at 23:30 local", relative(oneDay, true, DateGranularity::Day), plusTwo,
       utcTicks(2024, 12, 31, 21, 30), "2024-12-31T22:00:00Z"},
      {"9am utc+3", absolute({}, {}, {}, at(9), ZoneTarget{"utc", 10'800}), utc, utcTicks(2024, 5, 1, 23),
       "2024-05-01T06:00:00Z"},
      {"2024-03-01T10:00:00+05:30", absolute(2024, 3, 1, at(10, 0), ZoneTarget{"UTC", 19'800}), plusTwo, 0,
       "2024-03-01T04:30:00Z"},
      {"2 days ago", relative(twoDays, false, DateGranularity::Instant), plusTwo, utcTicks(2024, 5, 3, 15, 45),
       "2024-05-01T15:45:00Z"},
      {"2 days ago at 9:00", relative(twoDays, false, DateGranularity::Instant, at(9, 0)), plusTwo,
       utcTicks(2024, 5, 3, 15, 45), "2024-05-01T07:00:00Z"},
      {"2025-02-30", absolute(2025, 2, 30), utc, 0, "2025-03-02T00:00:00Z"},
  };
  for (const auto &c : cases) {
    const DateTime value = evaluateDateLiteral(c.literal, c.zone, c.now);
    EXPECT_EQ(iso(value.instant), c.expected) << c.name;
  }
  // Index 4 is the "9am utc+3" row, so inserting a row above it would change what is checked here.
  const DateTime shifted = evaluateDateLiteral(cases[4].literal, utc, cases[4].now);
  EXPECT_EQ(shifted.extraOffset, 10'800);
  EXPECT_EQ(formatDateTime(shifted, {}), "2024-05-01 09:00:00"); // shown at the written time

  // The year 1600 lies before the first representable date, and 32767 is the largest year its
  // 16-bit field can hold.
  EXPECT_EQ(errorOf([&] { evaluateDateLiteral(absolute(1600, 1, 1), utc, 0); }),
            "Date is out of the representable range");
  EXPECT_EQ(errorOf([&] { evaluateDateLiteral(absolute(32767, 12, 31), utc, 0); }),
            "Date is out of the representable range");
}

TEST(DateValuesTest, GapsAndOverlapsNameBothSides) {
  const auto *newYork = zone("America/New_York");
  // Every time is at half past the hour, in the middle of the skipped or repeated hour.
  auto literal = [](int month, int day, int hour) {
    CalendarDate date{CalendarDate::Day{day, false}, std::uint8_t(month), std::int16_t(2026)};
    return DateTimeLiteral{AbsoluteDate{date, TimeOfDay{hour, 30, std::nullopt}}, std::nullopt};
  };
  // Clocks jump from 02:00 EST to 03:00 EDT, so 02:30 never occurs. Both edges are the same
  // instant, 07:00 UTC.
  EXPECT_EQ(errorOf([&] { evaluateDateLiteral(literal(3, 8, 2), newYork, 0); }),
            "2026-03-08 02:30:00 is in a gap between\n"
            "2026-03-08 02:00:00 EST and\n"
            "2026-03-08 03:00:00 EDT which are both equivalent to\n"
            "2026-03-08 07:00:00 UTC");
  // 01:30 occurs twice, first at four and then at five hours behind UTC, giving 05:30 and 06:30
  // UTC. Neither is chosen silently.
  EXPECT_EQ(errorOf([&] { evaluateDateLiteral(literal(11, 1, 1), newYork, 0); }),
            "2026-11-01 01:30:00 is ambiguous.  It could be\n"
            "2026-11-01 01:30:00 EDT == 2026-11-01 05:30:00 UTC or\n"
            "2026-11-01 01:30:00 EST == 2026-11-01 06:30:00 UTC");
  EXPECT_EQ(iso(evaluateDateLiteral(literal(3, 8, 3), newYork, 0).instant), "2026-03-08T07:30:00Z");

  // A zone whose clocks jump at midnight has no midnight that day: "today" fails there.
  const auto *santiago = zone("America/Santiago");
  // Day granularity without a time asks for local midnight, which falls inside the gap on the date
  // used below.
  const DateTimeLiteral today{RelativeDate{Duration{}, false, DateGranularity::Day, std::nullopt}, std::nullopt};
  EXPECT_NE(errorOf([&] { evaluateDateLiteral(today, santiago, utcTicks(2024, 9, 8, 12)); })
                .find("is in a gap between"),
            std::string::npos);
}

TEST(DateValuesTest, DurationsFromQuantities) {
  UnitDatabase units;
  // The lookup result is dereferenced unchecked, so each word must be one the database knows, even
  // "meter", which is refused only afterwards.
  auto from = [&](double amount, std::string_view word) { return durationFromQuantity(amount, *units.findUnit(word)); };
  // Fixed-length units become seconds and nanoseconds, calendar units months. Part of a month uses
  // the mean month of 2'629'746 seconds, half of which is 1'314'873. 1e10 seconds would be 1e19
  // nanoseconds, above the limit of about 9.22e18.
  EXPECT_EQ(from(1.5, "hours"), (Duration{{}, {}, 5'400, 0}));
  EXPECT_EQ(from(1.5, "years"), (Duration{{}, 18, {}, {}}));
  EXPECT_EQ(from(0.5, "month"), (Duration{{}, 0, 1'314'873, {}}));
  EXPECT_EQ(from(-1.5, "s"), (Duration{{}, {}, -1, -500'000'000}));
  EXPECT_EQ(from(2.5, "ns"), std::nullopt);             // not a whole number of nanoseconds
  EXPECT_EQ(from(1e10, "seconds"), std::nullopt);       // beyond 2^63 nanoseconds
  EXPECT_EQ(from(3e9, "months"), std::nullopt);         // beyond 32 bits
  EXPECT_EQ(from(1, "meter"), std::nullopt);            // not time
}

TEST(DateValuesTest, CalendarDifferenceCountsWholeMonthsFirst) {
  // January 31 to February 29 is no whole month, because the 31st is not reached, so it counts as
  // 29 days. From January 31 at 10:00 to March 1 at 09:00, one month leads to February 28 at
  // 10:00, leaving 23 hours or 82'800 seconds.
  const struct {
    std::int64_t start;
    std::int64_t end;
    Duration expected;
  } cases[] = {
      {utcTicks(2024, 1, 31), utcTicks(2024, 2, 29), {0, 0, 29 * 86'400, {}}},
      {utcTicks(2024, 1, 29), utcTicks(2024, 2, 29), {0, 1, 0, {}}},
      {utcTicks(2025, 1, 31, 10), utcTicks(2025, 3, 1, 9), {0, 1, 82'800, {}}},
      {utcTicks(2020, 5, 1), utcTicks(2024, 6, 1, 0, 0, 1), {4, 1, 1, {}}},
      {utcTicks(2024, 5, 1) + 5, utcTicks(2024, 5, 1, 0, 0, 1), {0, 0, 0, {}}}, // sub-second rest dropped
  };
  for (const auto &c : cases)
    EXPECT_EQ(calendarDifference(c.start, c.end), c.expected) << iso(c.start) << " to " << iso(c.end);
}

TEST(DateValuesTest, NormalisingAndScaling) {
  // Nanoseconds are brought below one second and to the sign of the total: 2 s less half a second
  // is 1 s and 500'000'000 ns.
  EXPECT_EQ(normalizeDuration({{}, {}, 2, -500'000'000}), (Duration{{}, {}, 1, 500'000'000}));
  EXPECT_EQ(normalizeDuration({{}, {}, -1, 1'500'000'000}), (Duration{{}, {}, 0, 500'000'000}));
  EXPECT_EQ(normalizeDuration({1, {}, {}, {}}), (Duration{1, {}, 0, 0}));
  EXPECT_EQ(normalizeDuration({{}, {}, -3, 0}), (Duration{{}, {}, -3, 0}));

  // Scaling folds years into months, (12 + 1) * 2 = 26, and turns a leftover part of a month into
  // seconds. 1.5 s * -3 is -4.5 s, stored as -4 and -500'000'000 with matching signs.
  EXPECT_EQ(scaleDuration({{}, 1, {}, {}}, 0.5), (Duration{{}, 0, 1'314'873, 0}));
  EXPECT_EQ(scaleDuration({1, 1, {}, {}}, 2), (Duration{{}, 26, 0, 0}));
  EXPECT_EQ(scaleDuration({{}, {}, 1, 500'000'000}, -3), (Duration{{}, 0, -4, -500'000'000}));

  const Duration big{{}, 2'000'000'000, {}, {}};
  EXPECT_EQ(errorOf([&] { addDurations(big, big, +1); }), "Date is out of the representable range");
  // The same operands that overflow when added are fine when subtracted, so the limit applies to
  // the result.
  EXPECT_EQ(addDurations(big, big, -1), (Duration{0, 0, 0, 0}));
  EXPECT_EQ(errorOf([&] { scaleDuration(big, 2); }), "Date is out of the representable range");
  EXPECT_EQ(errorOf([&] { scaleDuration({178'956'971, {}, {}, {}}, 1); }), // 12 * years leaves 32 bits
            "Date is out of the representable range");
  // 1e19 seconds exceeds a signed 64-bit count, so it must be refused before the conversion to an
  // integer.
  EXPECT_EQ(errorOf([&] { scaleDuration({{}, {}, 1, {}}, 1e19); }), "Date is out of the representable range");
}

} // namespace
