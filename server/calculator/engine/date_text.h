// Dates, times and spans of time as the answer shows them: a DateTime as its local date and time
// (leaving out what is redundant when asked), the label of its zone, the UTC timestamp of the
// conversion functions, and a Duration as counted units ("1 yr 2 months 3 days 4 hr").
//
// formatDateTime and isLocalOffset read the engine's clock and the system's zone (clockNow,
// systemZone), which tests fix.
#pragma once

#include "server/calculator/engine/engine_locale.h"
#include "server/calculator/engine/value_records.h"

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace tallix {

// Any value other than Locale writes the fixed ISO forms.
enum class DateStyle : std::int32_t { Iso = 0, Locale = 1 };

struct DateDisplayOptions {
  bool omitRedundant = false; // no date for a time today, no time at midnight
  DateStyle style = DateStyle::Iso;
  std::optional<std::string> localeName{}; // with Locale; absent or empty: the user's locale
};

// With Iso and omitRedundant clear always "2025-03-01 14:05:09".
std::string formatDateTime(const DateTime &value, const DateDisplayOptions &options,
                           const UserLocaleName &userLocaleName = {});

// The canonical zone name (a null zone is the system's), then a non-zero extra offset as
// "+5:30", "-0:30" or "+3".
std::string formatZoneLabel(const std::chrono::time_zone *zone, std::int64_t extraOffset);

// At the current instant the zone (null: the system's) and the extra offset give the system
// zone's offset.
bool isLocalOffset(const std::chrono::time_zone *zone, std::int64_t extraOffset);

// "2025-03-01T14:05:09Z": the UTC second, truncated toward zero.
std::string formatIsoUtc(const DateTime &value);

// "1 yr 2 months 1 day 1 hr 1 min 1 sec 500 ms"; "0 sec" when every part is 0.
std::string formatDuration(const Duration &duration);

} // namespace tallix
