/*
 * Turns evaluated dates and durations into text. Date functions work in whole seconds: an instant
 * in ticks is floored to seconds, shifted by the extra offset and the zone's offset, and split
 * into a day and a time of day. formatDateTime and isLocalOffset compare with the current moment,
 * so their results can change between calls. formatDuration handles calendar months and exact
 * seconds as two separate groups, each with its own sign.
 */
#include "server/calculator/engine/date_text.h"

#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/zone_words.h"

#include <format>
#include <limits>
#include <locale>
#include <vector>

namespace tallix {

namespace {

// Callers also pass local seconds through this. The clock type then merely carries them, and
// std::format prints them without a further zone shift.
std::chrono::sys_seconds asSeconds(std::int64_t seconds) { return std::chrono::sys_seconds(std::chrono::seconds(seconds)); }

// The units written as abbreviations pass `plural` as false, giving "2 days" but "2 hr". The count
// must not be negative; signs are added later.
std::string piece(std::int64_t count, const char *word, bool plural) {
  return std::format("{} {}{}", count, word, plural && count > 1 ? "s" : "");
}

} // namespace

std::string formatDateTime(const DateTime &value, const DateDisplayOptions &options,
                           const UserLocaleName &userLocaleName) {
  const std::int64_t now = clockNow();
  const std::chrono::time_zone *zone = value.zone ? value.zone : systemZone();
  // In whole seconds: floor((instant + k * 10^7) / 10^7) is floor(instant / 10^7) + k.
  const std::int64_t utc = floorDiv(value.instant, ticksPerSecond) + value.extraOffset;
  const std::int64_t local = utc + zoneOffsetAt(zone, utc);
  const std::int64_t nowSeconds = floorDiv(now, ticksPerSecond);
  // Today is the date of now in the system's zone, whatever zone the value is shown in.
  const std::int64_t today = floorDiv(nowSeconds + zoneOffsetAt(systemZone(), nowSeconds), 86'400);
  // Flooring keeps the time of day within 0 to 86399 before 1970 too: local second -1 is day -1 at
  // 86399, which is 23:59:59.
  const std::int64_t day = floorDiv(local, 86'400);
  const std::int64_t timeOfDay = local - day * 86'400;

  const bool localized = options.style == DateStyle::Locale;
  std::locale locale = std::locale::classic();
  if (localized)
    locale = makeEngineLocale(options.localeName && !options.localeName->empty() ? options.localeName : std::nullopt,
                              userLocaleName);

  std::string text;
  // The date is dropped only when the time is not midnight, and the time only when it is, so one
  // of them always remains. Midnight today shows the date alone.
  if (!(options.omitRedundant && day == today && timeOfDay != 0))
    text = localized ? std::format(locale, "{:L%x}", asSeconds(local)) : std::format("{:%F}", asSeconds(local));
  if (!(options.omitRedundant && timeOfDay == 0)) {
    if (!text.empty())
      text += ' ';
    text += localized ? std::format(locale, "{:L%X}", asSeconds(local)) : std::format("{:%H:%M:%S}", asSeconds(local));
  }
  return text;
}

std::string formatZoneLabel(const std::chrono::time_zone *zone, std::int64_t extraOffset) {
  if (!zone)
    zone = systemZone();
  std::string label(zone ? canonicalZoneName(zone->name()) : std::string_view("Etc/UTC"));
  if (extraOffset == 0)
    return label;
  // Negating in unsigned arithmetic avoids the overflow that the smallest std::int64_t would
  // cause. An offset of 19800 gives 5 hours and 30 minutes, and leftover seconds are not shown.
  const std::uint64_t magnitude = extraOffset < 0 ? 0 - std::uint64_t(extraOffset) : std::uint64_t(extraOffset);
  const std::uint64_t hours = magnitude / 3600;
  const std::uint64_t minutes = magnitude % 3600 / 60;
  label += std::format("{}{}", extraOffset > 0 ? '+' : '-', hours);
  if (minutes != 0)
    label += std::format(":{}", minutes);
  return label;
}

// Compares offsets rather than zones, so another zone counts as local while its offset is the
// same. The answer can change when either zone switches to or from summer time.
bool isLocalOffset(const std::chrono::time_zone *zone, std::int64_t extraOffset) {
  const std::int64_t now = floorDiv(clockNow(), ticksPerSecond);
  const std::chrono::time_zone *system = systemZone();
  return zoneOffsetAt(zone ? zone : system, now) + extraOffset == zoneOffsetAt(system, now);
}

// The value's zone and extra offset play no part; only the instant is written.
std::string formatIsoUtc(const DateTime &value) {
  return std::format("{:%Y-%m-%dT%H:%M:%SZ}", asSeconds(value.instant / ticksPerSecond));
}

std::string formatDuration(const Duration &duration) {
  // Years and months merge into one signed count, so 1 year and -2 months show as "10 month" units
  // with a plural s. Widening comes before the multiplication to avoid int overflow.
  const std::int64_t total = std::int64_t(duration.months.value_or(0)) + 12 * std::int64_t(duration.years.value_or(0));
  const std::int64_t calendar = total < 0 ? -total : total;
  std::vector<std::string> pieces;
  auto add = [&](std::int64_t count, const char *word, bool plural) {
    if (count != 0)
      pieces.push_back(piece(count, word, plural));
  };
  add(calendar / 12, "yr", true);
  add(calendar % 12, "month", true);
  if (total < 0 && !pieces.empty())
    pieces.front().insert(0, "-");

  // Marks the first exact piece, which takes its own minus sign: one month and -172800 seconds
  // read "1 month -2 days".
  const std::size_t exactStart = pieces.size();
  auto magnitude = [](std::int64_t x) {
    // The smallest value has no positive counterpart, so the largest one stands in for it.
    if (x == std::numeric_limits<std::int64_t>::min())
      return std::numeric_limits<std::int64_t>::max();
    return x < 0 ? -x : x;
  };
  const std::int64_t seconds = duration.seconds.value_or(0);
  const std::int64_t nanos = duration.nanoseconds.value_or(0);
  const std::int64_t s = magnitude(seconds);
  const std::int64_t n = magnitude(nanos);
  // Each remainder passes to the next smaller unit: 90061 seconds become 1 day, 1 hr, 1 min and 1
  // sec. Zero counts add no piece.
  add(s / 604'800, "week", true);
  add(s % 604'800 / 86'400, "day", true);
  add(s % 86'400 / 3600, "hr", false);
  add(s % 3600 / 60, "min", false);
  add(s % 60, "sec", false);
  add(n / 1'000'000, "ms", false);
  add(n % 1'000'000 / 1000, "us", false);
  add(n % 1000, "ns", false);
  // The seconds decide the sign, and the nanoseconds do so only when there are no seconds.
  const bool negative = seconds != 0 ? seconds < 0 : nanos < 0;
  if (negative && pieces.size() > exactStart)
    pieces[exactStart].insert(0, "-");

  if (pieces.empty())
    return "0 sec";
  std::string text = pieces.front();
  for (std::size_t i = 1; i < pieces.size(); ++i)
    text += ' ' + pieces[i];
  return text;
}

} // namespace tallix
