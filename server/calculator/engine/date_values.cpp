/*
 * Turns parsed date literals into instants and does calendar arithmetic by splitting ticks into a
 * day number and a time of day. Steps by years and months go through civilFromDays, change the
 * date there and return through daysFromCivil and ticksOfDay, which tests the range. Literals are
 * placed on a local time line and brought to UTC by resolveLocalTime; relative ones first go
 * through moveByDuration. Durations keep calendar parts (years, months) apart from exact parts
 * (seconds, nanoseconds), and normalizeDuration gives the exact parts one sign. The state shared
 * between calls is fixedNow, an atomic that clockNow reads.
 */
#include "server/calculator/engine/date_values.h"

#include "server/calculator/engine/values.h"
#include "server/calculator/engine/zone_words.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <format>
#include <limits>
#include <stdexcept>
#include <string>

namespace tallix {

namespace {

constexpr std::int64_t nanosPerSecond = 1'000'000'000;
// Marks the clock as not fixed. It shares the atomic with the fixed instant, so one load tells a
// reader both whether a value is set and which.
constexpr std::int64_t noFixedNow = std::numeric_limits<std::int64_t>::min();
std::atomic<std::int64_t> fixedNow{noFixedNow};

// Years this far from 1970 are out of range long before; keeps the civil arithmetic in 64 bits.
constexpr std::int64_t yearBound = 1'000'000'000;

std::int64_t checkedAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum))
    throwDateRange();
  return sum;
}

std::int64_t checkedMul(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product))
    throwDateRange();
  return product;
}

std::int32_t toInt32OrThrow(std::int64_t value) {
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    throwDateRange();
  return std::int32_t(value);
}

// A local or UTC second as "2026-03-08 02:30:00".
std::string secondText(std::int64_t seconds) {
  const CivilDate date = civilFromDays(floorDiv(seconds, 86'400));
  // Floored division keeps the rest in 0 to 86,399 before 1970 too: second -1 is day -1 with rest
  // 86,399, printed as 1969-12-31 23:59:59.
  const std::int64_t rest = seconds - floorDiv(seconds, 86'400) * 86'400;
  return std::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", date.year, date.month, date.day, rest / 3600,
                     rest / 60 % 60, rest % 60);
}

// Day number of the day, then its UTC time of day, back to ticks; the range test of the calendar
// steps.
std::int64_t ticksOfDay(std::int64_t day, std::int64_t timeOfDay) {
  const std::int64_t seconds = day * 86'400;
  // Tests the start of the day only. The time of day can add almost 24 hours more, which the day
  // left free in instantLimitSeconds absorbs.
  if (seconds < -instantLimitSeconds || seconds >= instantLimitSeconds)
    throwDateRange();
  return day * ticksPerDay + timeOfDay;
}

std::int64_t stepMonths(std::int64_t ticks, std::int64_t years, std::int64_t months) {
  const CivilDate date = civilFromDays(dayNumber(ticks));
  // Months count from 0 here so that floorDiv gives the year carry in both directions. November
  // 30, 2025 plus 3 months: k = 13, carry 1, month 2 of 2026, day clamped from 30 to 28. January
  // minus 1 month: k = -1, carry -1, month 12 of the year before.
  const std::int64_t k = checkedAdd(date.month - 1, months);
  const std::int64_t year = checkedAdd(checkedAdd(date.year, years), floorDiv(k, 12));
  if (year > yearBound || year < -yearBound)
    throwDateRange();
  const int month = int(k - 12 * floorDiv(k, 12) + 1);
  const int day = std::min(date.day, lastDayOfMonth(year, month));
  return ticksOfDay(daysFromCivil(year, month, day), timeOfDayTicks(ticks));
}

} // namespace

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
  const std::int64_t q = a / b;
  // The built-in division truncates towards zero, so an inexact quotient of operands with
  // different signs is one too high: -7 / 2 gives -3 and becomes -4.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

void throwDateRange() { throw std::runtime_error(rangeErrorMessage); }

std::int64_t clockNow() {
  if (const std::int64_t fixed = fixedNow.load(); fixed != noFixedNow)
    return fixed;
  const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
  return std::chrono::duration_cast<std::chrono::duration<std::int64_t, std::ratio<1, ticksPerSecond>>>(sinceEpoch)
      .count();
}

void setClockNow(std::optional<std::int64_t> ticks) { fixedNow.store(ticks.value_or(noFixedNow)); }

// Howard Hinnant's days_from_civil and civil_from_days, in 64 bits.
std::int64_t daysFromCivil(std::int64_t year, int month, int day) {
  // Years start in March here, so January and February belong to the year before and the leap day
  // comes last, where it shifts no other month. For 1970-01-01 the year is 1969, era 4, yearOfEra
  // 369, dayOfYear 306 and dayOfEra 135,080; 4 * 146,097 + 135,080 is 719,468, which the return
  // line subtracts to reach day 0.
  year -= month <= 2;
  const std::int64_t era = floorDiv(year, 400);
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // Linear in the day: February 30 is March 2 (or 1 in a leap year).
  return era * 146'097 + dayOfEra - 719'468 + (day - 1);
}

CivilDate civilFromDays(std::int64_t days) {
  days += 719'468;
  const std::int64_t era = floorDiv(days, 146'097);
  const std::int64_t dayOfEra = days - era * 146'097;
  // Takes out the leap days before dividing by 365. The last term matters on one day per era, the
  // final one: dayOfEra 146,096 gives 145,999 / 365 = 399, while without it 146,000 / 365 would
  // give year 400, outside the era.
  const std::int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  // mp is the month counted from March as 0, so 10 and 11 are January and February of the next
  // civil year; the return line adds that year back.
  const std::int64_t mp = (5 * dayOfYear + 2) / 153;
  const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
  const int month = int(mp < 10 ? mp + 3 : mp - 9);
  return CivilDate{yearOfEra + era * 400 + (month <= 2), month, day};
}

int lastDayOfMonth(std::int64_t year, int month) {
  static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The month must be 1 to 12, since it indexes the table unchecked.
  return month == 2 && leap ? 29 : lengths[month - 1];
}

std::int64_t dayNumber(std::int64_t ticks) { return floorDiv(ticks, ticksPerDay); }

std::int64_t timeOfDayTicks(std::int64_t ticks) { return ticks - dayNumber(ticks) * ticksPerDay; }

std::int64_t zoneOffsetAt(const std::chrono::time_zone *zone, std::int64_t utcSeconds) {
  if (!zone)
    return 0;
  return zone->get_info(std::chrono::sys_seconds(std::chrono::seconds(utcSeconds))).offset.count();
}

std::int64_t resolveLocalTime(const std::chrono::time_zone *zone, std::int64_t localSeconds) {
  if (!zone)
    return localSeconds;
  const auto info = zone->get_info(std::chrono::local_seconds(std::chrono::seconds(localSeconds)));
  const std::int64_t firstOffset = info.first.offset.count();
  switch (info.result) {
  case std::chrono::local_info::unique:
    return localSeconds - firstOffset;
  case std::chrono::local_info::nonexistent: {
    // The end of the first period is the UTC second of the jump, and adding each offset shows the
    // clock just before and just after it. For New York's 2026-03-08 02:30 the jump is at 07:00
    // UTC, shown as 02:00 EST and 03:00 EDT.
    const std::int64_t change = info.first.end.time_since_epoch().count();
    throw std::runtime_error(std::format("{} is in a gap between\n{} {} and\n{} {} which are both equivalent to\n{} UTC",
                                         secondText(localSeconds), secondText(change + firstOffset),
                                         info.first.abbrev, secondText(change + info.second.offset.count()),
                                         info.second.abbrev, secondText(change)));
  }
  default: {
    const std::string local = secondText(localSeconds);
    // The same local time under the offsets before and after the clocks go back gives two UTC
    // seconds. The literal names neither, so the message offers both.
    throw std::runtime_error(std::format("{} is ambiguous.  It could be\n{} {} == {} UTC or\n{} {} == {} UTC", local,
                                         local, info.first.abbrev, secondText(localSeconds - firstOffset), local,
                                         info.second.abbrev,
                                         secondText(localSeconds - info.second.offset.count())));
  }
  }
}

DateTime evaluateDateLiteral(const DateTimeLiteral &literal, const std::chrono::time_zone *defaultZone,
                             std::int64_t now) {
  const std::chrono::time_zone *zone = defaultZone;
  // Seconds that the literal's zone words add on top of the zone. With a null zone and 7,200 here,
  // local 12:00 resolves to 10:00 UTC.
  std::int64_t extraOffset = 0;
  if (literal.zone) {
    zone = resolveTimeZone(literal.zone->text);
    extraOffset = literal.zone->offsetSeconds;
  }
  // The value's local time line is the zone's shifted by the extra offset.
  auto resolve = [&](std::int64_t localSeconds) { return resolveLocalTime(zone, localSeconds) - extraOffset; };
  auto timeSeconds = [](const TimeOfDay &time) {
    return std::int64_t(time.hour.value_or(0)) * 3600 + std::int64_t(time.minute.value_or(0)) * 60 +
           time.second.value_or(0);
  };

  if (const auto *absolute = std::get_if<AbsoluteDate>(&literal.date)) {
    // Defaults from the UTC date of now, also where the local date differs.
    const CivilDate today = civilFromDays(dayNumber(now));
    const std::int64_t year = absolute->date.year ? *absolute->date.year : today.year;
    const int month = absolute->date.month ? *absolute->date.month : today.month;
    std::int64_t day = 0;
    // Today's day is not clamped to the chosen month. On January 30, 2026 a literal that gives
    // only February becomes February 30, which daysFromCivil carries to March 2.
    if (!absolute->date.day) {
      day = daysFromCivil(year, month, today.day);
    } else if (!absolute->date.day->isWeekday) {
      day = daysFromCivil(year, month, absolute->date.day->value);
    } else {
      // A weekday without a day of the month: the first day of that month on that weekday.
      const std::int64_t first = daysFromCivil(year, month, 1);
      // Weekdays count from Sunday as 0, and the literal's value must use the same count. The
      // added 7 keeps both remainders from going negative. For a Monday (1) in April 2026, which
      // starts on a Wednesday (3), (1 - 3 + 7) % 7 = 5 leads to April 6.
      const std::int64_t firstWeekday = ((first + 4) % 7 + 7) % 7; // 1970-01-01 was a Thursday
      day = first + (absolute->date.day->value - firstWeekday + 7) % 7;
    }
    std::int64_t local = day * 86'400;
    if (absolute->time)
      local += timeSeconds(*absolute->time);
    const std::int64_t seconds = resolve(local);
    if (seconds < -instantLimitSeconds || seconds > instantLimitSeconds)
      throwDateRange();
    return DateTime{seconds * ticksPerSecond, zone, extraOffset};
  }

  const auto &relative = std::get<RelativeDate>(literal.date);
  std::int64_t t = moveByDuration(now, relative.offset, relative.forward ? +1 : -1);
  if (relative.granularity == DateGranularity::Day || relative.time) {
    // The inverse of resolve: add the extra offset, then the zone's offset at that moment, to get
    // local time. The day must be cut there and not in UTC. At five hours behind UTC, January 10
    // 03:00 UTC is still January 9 locally, so the result is January 9 05:00 UTC.
    const std::int64_t u = checkedAdd(t, checkedMul(extraOffset, ticksPerSecond));
    const std::int64_t local = checkedAdd(u, checkedMul(zoneOffsetAt(zone, floorDiv(u, ticksPerSecond)), ticksPerSecond));
    // A zone whose clocks jump at midnight has no midnight that day: the gap error.
    t = checkedMul(resolve(dayNumber(local) * 86'400), ticksPerSecond);
  }
  if (relative.time)
    t = checkedAdd(t, checkedMul(timeSeconds(*relative.time), ticksPerSecond));
  return DateTime{t, zone, extraOffset};
}

std::int64_t addYears(std::int64_t ticks, std::int64_t years) {
  // Returns before the range test in ticksOfDay, so a zero step leaves any instant as it is.
  if (years == 0)
    return ticks;
  // Only February 29 needs clamping, into a common year.
  return stepMonths(ticks, years, 0);
}

std::int64_t addMonths(std::int64_t ticks, std::int64_t months) {
  if (months == 0)
    return ticks;
  return stepMonths(ticks, 0, months);
}

Duration calendarDifference(std::int64_t start, std::int64_t end) {
  const CivilDate a = civilFromDays(dayNumber(start));
  const CivilDate b = civilFromDays(dayNumber(end));
  std::int64_t months = (12 * b.year + b.month) - (12 * a.year + a.month);
  // The last month counts only once the end reaches the start's day and time of day. January 31 to
  // March 1, 2026 at the same time: 2 months apart, reduced to 1; the step clamps to February 28
  // and one day, 86,400 seconds, remains. With start not after end, the rest is therefore never
  // negative. Its fraction of a second is dropped.
  if (b.day < a.day || (b.day == a.day && timeOfDayTicks(end) < timeOfDayTicks(start)))
    --months;
  const std::int64_t stepped = addMonths(start, months);
  const std::int64_t rest = end - stepped;
  return Duration{toInt32OrThrow(months / 12), toInt32OrThrow(months % 12), rest / ticksPerSecond, std::nullopt};
}

std::optional<Duration> durationFromQuantity(double amount, const Unit &unit) {
  if (unit.family != "duration")
    return std::nullopt;
  if (unit.name == "year" || unit.name == "month") {
    const double months = unit.name == "year" ? amount * 12 : amount;
    const double whole = std::trunc(months);
    // Written as a negated "less than" so that NaN, which fails every comparison, is turned away
    // together with infinities and large values.
    if (!(std::fabs(whole) < 2'147'483'647.0))
      return std::nullopt;
    Duration duration;
    duration.months = std::int32_t(whole);
    if (months - whole != 0)
      duration.seconds = std::llround((months - whole) * double(secondsPerMeanMonth));
    return duration;
  }
  const double nanos = amount * unit.factor * 1e9;
  // A whole number of nanoseconds that fits; 2^63 itself does not.
  if (std::trunc(nanos) != nanos || !(std::fabs(nanos) < 9'223'372'036'854'775'808.0))
    return std::nullopt;
  const auto total = std::int64_t(nanos);
  // Quotient and remainder truncate towards zero and so share the sign of the total:
  // -2,500,000,000 becomes -2 seconds and -500,000,000 nanoseconds.
  return normalizeDuration(Duration{std::nullopt, std::nullopt, total / nanosPerSecond, total % nanosPerSecond});
}

Duration normalizeDuration(const Duration &duration) {
  std::int64_t seconds = duration.seconds.value_or(0);
  std::int64_t nanos = duration.nanoseconds.value_or(0);
  // Whole seconds are carried out of the nanoseconds first, then one second is borrowed if the
  // signs still differ. 2 s and -1,500,000,000 ns become 1 s and -500,000,000 ns, then 0 s and
  // 500,000,000 ns. With 0 seconds the nanoseconds keep their own sign.
  seconds = checkedAdd(seconds, nanos / nanosPerSecond);
  nanos %= nanosPerSecond;
  if (seconds > 0 && nanos < 0) {
    seconds -= 1;
    nanos += nanosPerSecond;
  } else if (seconds < 0 && nanos > 0) {
    seconds += 1;
    nanos -= nanosPerSecond;
  }
  return Duration{duration.years, duration.months, seconds, nanos};
}

Duration addDurations(const Duration &a, const Duration &b, int sign) {
  // In 64 bits: 2,000,000,000 months twice does not fit the 32-bit part and is a range error.
  const std::int64_t years = std::int64_t(a.years.value_or(0)) + sign * std::int64_t(b.years.value_or(0));
  const std::int64_t months = std::int64_t(a.months.value_or(0)) + sign * std::int64_t(b.months.value_or(0));
  // The sign goes through checkedMul because negating the lowest 64-bit value overflows.
  const std::int64_t seconds = checkedAdd(a.seconds.value_or(0), checkedMul(sign, b.seconds.value_or(0)));
  const std::int64_t nanos = checkedAdd(a.nanoseconds.value_or(0), checkedMul(sign, b.nanoseconds.value_or(0)));
  return normalizeDuration(Duration{toInt32OrThrow(years), toInt32OrThrow(months), seconds, nanos});
}

Duration scaleDuration(const Duration &duration, double factor) {
  const std::int64_t calendarMonths =
      toInt32OrThrow(std::int64_t(duration.months.value_or(0)) + 12 * std::int64_t(duration.years.value_or(0)));
  // The fraction of a month cannot stay a calendar part, so it moves into the seconds at the mean
  // month's length: 1 year times 0.125 is 1.5 months, giving 1 month and half a mean month.
  const double months = double(calendarMonths) * factor;
  const double wholeMonths = std::trunc(months);
  if (!(std::fabs(wholeMonths) <= 2'147'483'647.0))
    throwDateRange();
  const double seconds = double(duration.nanoseconds.value_or(0)) * factor / 1e9 +
                         double(duration.seconds.value_or(0)) * factor +
                         (months - wholeMonths) * double(secondsPerMeanMonth);
  const double wholeSeconds = std::trunc(seconds);
  if (!(std::fabs(wholeSeconds) < 9'223'372'036'854'775'808.0))
    throwDateRange();
  // Rounding can reach a full 1,000,000,000, as for a fraction of 0.9999999999; the division below
  // then carries it into the seconds.
  const std::int64_t q = std::llround((seconds - wholeSeconds) * 1e9);
  const Duration scaled{std::nullopt, std::int32_t(wholeMonths),
                        checkedAdd(std::int64_t(wholeSeconds), q / nanosPerSecond), q % nanosPerSecond};
  return normalizeDuration(scaled);
}

std::int64_t moveByDuration(std::int64_t ticks, const Duration &duration, int sign) {
  // The order decides the result, since every calendar step clamps: February 29, 2024 plus 1 year
  // and 1 month goes by February 28, 2025 to March 28, while months first would give March 29.
  // Clamping also means that moving forward and back need not return to the start.
  if (duration.years)
    ticks = addYears(ticks, sign * std::int64_t(*duration.years));
  if (duration.months)
    ticks = addMonths(ticks, sign * std::int64_t(*duration.months));
  if (duration.seconds)
    ticks = checkedAdd(ticks, checkedMul(checkedMul(sign, *duration.seconds), ticksPerSecond));
  if (duration.nanoseconds)
    ticks = checkedAdd(ticks, sign * (*duration.nanoseconds / 100));
  return ticks;
}

} // namespace tallix
