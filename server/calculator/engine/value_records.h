// The records that engine values carry: a number's display radix, its unit as units raised to
// powers, an instant in a time zone and a span of time. Only the shapes live here; the unit,
// date and formatting code that works on them lives with that code.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tallix {

// How a number is shown. Any other non-zero value is shown as binary.
enum class Radix : std::int32_t { Decimal = 0, Hexadecimal = 1, Binary = 2, Octal = 3 };

struct Unit {
  std::string name{};                 // the key; a prefixed unit keeps the text as typed ("km")
  std::vector<std::string> aliases{}; // further words, matched ignoring case
  std::string symbol{};               // short form, matched exactly; may be empty
  std::string displayName{};          // long form; empty: `name` serves
  bool symbolFirst = false;         // "$5" rather than "5 $"
  double factor = 1.0;              // size in the family's base unit
  std::string family{};
  std::string system{};
  double offset = 0.0; // added after scaling to the base (temperatures only)
  bool prefixable = false;
  std::optional<int> decimals; // fraction digits of a result in this unit alone (currencies)
  std::string defaultTarget{};   // unit a result in this unit is shown in, if any

  bool operator==(const Unit &) const = default;
};

struct UnitPower {
  Unit unit{};
  std::int8_t power = 1; // negative in the denominator

  bool operator==(const UnitPower &) const = default;
};

// Terms in written order; never merged or reordered.
using CompoundUnit = std::vector<UnitPower>;

// 100-nanosecond ticks since 1970-01-01T00:00:00 UTC, proleptic Gregorian, no leap seconds.
inline constexpr std::int64_t ticksPerSecond = 10'000'000;
inline constexpr std::int64_t ticksPerDay = 864'000'000'000;

struct DateTime {
  std::int64_t instant = 0;
  // Not owned: zones live in the process-wide database. Null reads in the system's current zone.
  const std::chrono::time_zone *zone = nullptr;
  // A fixed shift in seconds on top of the zone's own offset ("utc+5:30"); 0 for named zones.
  std::int64_t extraOffset = 0;

  bool operator==(const DateTime &) const = default;
};

// Absent parts count as 0. Years and months are calendar parts; seconds and nanoseconds exact.
struct Duration {
  std::optional<std::int32_t> years;
  std::optional<std::int32_t> months;
  std::optional<std::int64_t> seconds;
  std::optional<std::int64_t> nanoseconds;

  bool operator==(const Duration &) const = default;
};

} // namespace tallix
