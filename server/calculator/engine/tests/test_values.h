// Values the engine's tests share: the fixed instant they evaluate at, zones by name, instants by
// calendar date, and the doubles that are not numbers.
#pragma once

#include "server/calculator/engine/date_values.h"
#include "server/calculator/engine/value_records.h"

#include <chrono>
#include <cstdint>
#include <limits>
#include <string_view>

namespace tallix::testing {

// Wednesday, 2024-05-01T12:00:00Z.
inline constexpr std::int64_t noon = 1'714'564'800 * ticksPerSecond;

inline constexpr double nan = std::numeric_limits<double>::quiet_NaN();
inline constexpr double inf = std::numeric_limits<double>::infinity();

inline const std::chrono::time_zone *zone(std::string_view name) { return std::chrono::locate_zone(name); }

inline std::int64_t utcTicks(std::int64_t year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return (daysFromCivil(year, month, day) * 86'400 + hour * 3600 + minute * 60 + second) * ticksPerSecond;
}

} // namespace tallix::testing
