/*
 * Names the kinds of engine values and orders and compares them, kind first and content second.
 * The functions branch on the variant's index, so their case numbers must follow the order of
 * alternatives in `Value`. Ordering and equality read the same parts of a value, and both leave
 * out radix, percent flag, unit and time zone. Durations go through approximateSeconds in both,
 * which keeps the two in step.
 */
#include "server/calculator/engine/values.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tallix {

namespace {

// A value without a kind (a copy that failed half-way) sorts before every kind.
int kindIndex(const Value &value) { return value.valueless_by_exception() ? -1 : int(value.index()); }

// A sum overflows only when both operands have the same sign, so the sign of `b` alone tells which
// limit to return.
std::int64_t saturatingAdd(std::int64_t a, std::int64_t b) {
  std::int64_t sum = 0;
  if (!__builtin_add_overflow(a, b, &sum))
    return sum;
  return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// Uses nothing but `<`, so a NaN would come out as 0, equal to everything; compareValues filters
// NaN out before calling it.
template <typename T> std::int8_t order(const T &a, const T &b) { return a < b ? -1 : (b < a ? 1 : 0); }

} // namespace

std::string_view typeName(const Value &value) {
  switch (kindIndex(value)) {
  case 0:
    return "Number";
  case 1:
    return "DateTime";
  case 2:
    return "Boolean";
  case 3:
    return "Duration";
  case 4:
    return "Text";
  }
  throw std::runtime_error("Value has no type");
}

std::int64_t approximateSeconds(const Duration &duration) {
  // At most 12 * 2^31 months: the product stays far inside 64 bits.
  const std::int64_t months = std::int64_t(duration.months.value_or(0)) + 12 * std::int64_t(duration.years.value_or(0));
  // Only this sum can overflow, since `seconds` may hold any 64-bit value. One year and one month
  // give 13 * 2'629'746 = 34'186'698 seconds, the same as 13 months.
  return saturatingAdd(duration.seconds.value_or(0), months * secondsPerMeanMonth);
}

std::int8_t compareValues(const Value &a, const Value &b) {
  const int kindA = kindIndex(a);
  const int kindB = kindIndex(b);
  if (kindA != kindB)
    return kindA < kindB ? -1 : 1;
  switch (kindA) {
  case 0: {
    const double x = std::get<Number>(a).value;
    const double y = std::get<Number>(b).value;
    if (std::isnan(x) || std::isnan(y))
      return unordered;
    return order(x, y);
  }
  case 1:
    // Only the instant counts: one moment shown in two zones compares as 0.
    return order(std::get<DateTime>(a).instant, std::get<DateTime>(b).instant);
  case 2:
    return order(std::get<bool>(a), std::get<bool>(b));
  case 3: {
    const Duration &x = std::get<Duration>(a);
    const Duration &y = std::get<Duration>(b);
    // Nanoseconds decide only on a tie here. With the mean month, 30 days (2'592'000 s) sort
    // before one month and 31 days (2'678'400 s) after it.
    if (const std::int8_t bySeconds = order(approximateSeconds(x), approximateSeconds(y)))
      return bySeconds;
    return order(x.nanoseconds.value_or(0), y.nanoseconds.value_or(0));
  }
  case 4: {
    // Byte-wise, so UTF-8 sorts by code point; compare() of std::string uses char_traits<char>,
    // which compares as unsigned char.
    const int c = std::get<std::string>(a).compare(std::get<std::string>(b));
    // compare() may return an int of any size; narrowed directly to 8 bits, 256 would become 0 and
    // -128 would read as `unordered`.
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  }
  // Reached when both values are without a kind: index -1 has no case, so they tie.
  return 0;
}

bool valuesEqual(const Value &a, const Value &b) {
  const int kindA = kindIndex(a);
  if (kindA != kindIndex(b))
    return false;
  switch (kindA) {
  case 0:
    // A NaN is unequal even to itself, while 0.0 equals -0.0.
    return std::get<Number>(a).value == std::get<Number>(b).value;
  case 1:
    return std::get<DateTime>(a).instant == std::get<DateTime>(b).instant;
  case 2:
    return std::get<bool>(a) == std::get<bool>(b);
  case 3: {
    const Duration &x = std::get<Duration>(a);
    const Duration &y = std::get<Duration>(b);
    return approximateSeconds(x) == approximateSeconds(y) && x.nanoseconds.value_or(0) == y.nanoseconds.value_or(0);
  }
  case 4:
    return std::get<std::string>(a) == std::get<std::string>(b);
  }
  return true;
}

} // namespace tallix
