// Dates, times and spans of time as values: date literals of the tree turned into instants,
// calendar steps by years and months with month-end clamping, the calendar distance between two
// instants, and durations built from time quantities, normalised and scaled.
//
// Instants are 100-nanosecond ticks on the proleptic Gregorian calendar (value_records.h). Every
// calendar result stays within instantLimitSeconds of the epoch, so ticks never leave 64 bits;
// whatever would leave that range fails with rangeErrorMessage. Zones come from the standard
// library's database; a null zone reads as UTC here (callers pass the system's zone when they
// mean it).
#pragma once

#include "server/calculator/engine/parser.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/value_records.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace tallix {

inline constexpr const char *rangeErrorMessage = "Date is out of the representable range";

// A signed 64-bit count of nanoseconds (9,223,372,036 s) less one day.
inline constexpr std::int64_t instantLimitSeconds = 9'223'285'636;

[[noreturn]] void throwDateRange();

// The clock of the engine: the system clock in ticks, unless a test fixed it with setClockNow.
std::int64_t clockNow();
// A fixed instant for every later clockNow; nullopt gives the system clock back.
void setClockNow(std::optional<std::int64_t> ticks);

struct CivilDate {
  std::int64_t year = 1970;
  int month = 1; // 1 to 12
  int day = 1;   // 1 to 31

  bool operator==(const CivilDate &) const = default;
};

// Days since 1970-01-01; a day past the end of its month runs on into the next month.
std::int64_t daysFromCivil(std::int64_t year, int month, int day);
CivilDate civilFromDays(std::int64_t days);
int lastDayOfMonth(std::int64_t year, int month);

// a / b rounded towards negative infinity; b is not 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b);

// floor(ticks / one day), and the rest (never negative).
std::int64_t dayNumber(std::int64_t ticks);
std::int64_t timeOfDayTicks(std::int64_t ticks);

// The zone's offset in seconds at a UTC second; 0 for a null zone.
std::int64_t zoneOffsetAt(const std::chrono::time_zone *zone, std::int64_t utcSeconds);

// The UTC second of a local second of the zone. A local time that never occurs or occurs twice
// throws the gap or overlap text.
std::int64_t resolveLocalTime(const std::chrono::time_zone *zone, std::int64_t localSeconds);

// `defaultZone` serves a literal without zone words; `now` gives the defaults and the relative
// forms.
DateTime evaluateDateLiteral(const DateTimeLiteral &literal, const std::chrono::time_zone *defaultZone,
                             std::int64_t now);

// On the UTC calendar date; the UTC time of day stays. Throw the range error past the limits.
std::int64_t addYears(std::int64_t ticks, std::int64_t years);
std::int64_t addMonths(std::int64_t ticks, std::int64_t months);

// Whole months (as years and months) from start to end, then the seconds that remain; start
// must not be after end.
Duration calendarDifference(std::int64_t start, std::int64_t end);

// None unless the unit is a time unit and the amount fits: months for years and months (with the
// fraction in mean-month seconds), exact seconds and nanoseconds for the rest.
std::optional<Duration> durationFromQuantity(double amount, const Unit &unit);

// Both exact parts present, nanoseconds below a second and of the sign of the seconds.
Duration normalizeDuration(const Duration &duration);

// Part by part, absent parts as 0; the range error when a part leaves its width.
Duration addDurations(const Duration &a, const Duration &b, int sign);

// Calendar parts become months; the range error when the result cannot be held.
Duration scaleDuration(const Duration &duration, double factor);

// The instant moved by the duration, forward for sign +1 and back for -1.
std::int64_t moveByDuration(std::int64_t ticks, const Duration &duration, int sign);

} // namespace tallix
