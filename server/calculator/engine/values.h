// Engine values: what every evaluation step, every built-in function and the engine entry pass
// around. A `Computed` is a typed value of one of five kinds, an optional note of what a
// conversion did, and a flag saying the value already came out of a conversion.
#pragma once

#include "server/calculator/engine/value_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tallix {

struct NumberUnit {
  std::string text{};                  // as written, or as chosen for display
  std::optional<CompoundUnit> units{}; // absent: known by its text only, resolved when needed

  bool operator==(const NumberUnit &) const = default;
};

struct Number {
  double value = 0.0; // a percentage is stored divided by 100
  Radix radix = Radix::Decimal;
  std::optional<NumberUnit> unit{};
  bool percent = false;

  bool operator==(const Number &) const = default;
};

// The kind of a value is its alternative index; `typeName` gives its user-visible name.
using Value = std::variant<Number, DateTime, bool, Duration, std::string>;

struct ZoneRef {
  const std::chrono::time_zone *zone = nullptr; // absent: the system's current zone
  std::int64_t extraOffset = 0;

  bool operator==(const ZoneRef &) const = default;
};

struct UnitConversionNote {
  std::optional<NumberUnit> from{}; // absent when the source had no unit or was no number
  NumberUnit to{};

  bool operator==(const UnitConversionNote &) const = default;
};

struct ZoneConversionNote {
  std::optional<ZoneRef> from{};
  const std::chrono::time_zone *toZone = nullptr;
  std::int64_t toExtraOffset = 0;

  bool operator==(const ZoneConversionNote &) const = default;
};

struct FunctionConversionNote {
  std::optional<std::string> from{};
  std::string function{}; // as written

  bool operator==(const FunctionConversionNote &) const = default;
};

struct ConversionNote {
  std::variant<UnitConversionNote, ZoneConversionNote, FunctionConversionNote> detail{};
  bool automatic = false; // made by the evaluator's root on its own, not asked for

  bool operator==(const ConversionNote &) const = default;
};

namespace detail {

struct Computed {
  Value value{};
  std::optional<ConversionNote> conversion{};
  bool converted = false;
};

} // namespace detail

// "Number", "DateTime", "Boolean", "Duration" or "Text". Throws for a value without a kind.
std::string_view typeName(const Value &value);

// The result of compareValues when two numbers cannot be ordered (a NaN).
inline constexpr std::int8_t unordered = -128;

// -1, 0 or +1; `unordered` for a NaN. Different kinds order by kind index; units are not looked
// at (the evaluator brings both operands to one unit first).
std::int8_t compareValues(const Value &a, const Value &b);
bool valuesEqual(const Value &a, const Value &b);

// The mean Gregorian month, 30.436875 days, in seconds.
inline constexpr std::int64_t secondsPerMeanMonth = 2'629'746;

// seconds + (months + 12 * years) * mean month, absent parts 0, nanoseconds left out.
// Saturates at the 64-bit limits.
std::int64_t approximateSeconds(const Duration &duration);

} // namespace tallix
