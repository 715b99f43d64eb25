/*
 * Does integer work on doubles: the bit and shift functions pass their operands through toInt64,
 * compute in 64 bits and return a double, which is exact only up to 2^53 in general. Division and
 * remainder stay in floating point behind a zero check.
 */
#include "server/calculator/engine/integers.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tallix {

namespace {

// The count is truncated first, so 2.9 shifts by 2.
std::uint64_t shiftCount(double b) {
  // A negative count becomes huge and fails the same check.
  const auto count = static_cast<std::uint64_t>(toInt64(b));
  if (count > 63)
    throw std::runtime_error("Shift count out of range");
  return count;
}

} // namespace

std::int64_t toInt64(double x) {
  if (std::isnan(x))
    return 0;
  // Casting an out-of-range double to an integer is undefined behaviour, so both ends are tested
  // before the cast.
  if (x >= twoTo63)
    return std::numeric_limits<std::int64_t>::max();
  if (x <= -twoTo63)
    return std::numeric_limits<std::int64_t>::min();
  return static_cast<std::int64_t>(x);
}

double shiftLeft(double a, double b) {
  const std::uint64_t count = shiftCount(b);
  // Through unsigned: bits moved out are lost, a bit moved into the sign makes it negative.
  return double(static_cast<std::int64_t>(static_cast<std::uint64_t>(toInt64(a)) << count));
}

double shiftRight(double a, double b) {
  const std::uint64_t count = shiftCount(b);
  // For example, -8 shifted by 1 gives -4.
  return double(toInt64(a) >> count);
}

double bitAnd(double a, double b) { return double(toInt64(a) & toInt64(b)); }

double bitOr(double a, double b) { return double(toInt64(a) | toInt64(b)); }

double divide(double a, double b) {
  if (b == 0.0)
    throw std::runtime_error("Division by zero");
  return a / b;
}

double modulo(double a, double b) {
  if (b == 0.0)
    throw std::runtime_error("Modulo by zero");
  return std::fmod(a, b);
}

bool isInteger(double x) { return std::isfinite(x) && std::trunc(x) == x; }

std::optional<std::int64_t> toCountInRange(double x, std::uint32_t max) {
  // Written as a negation so that NaN, which fails every comparison, is rejected too.
  if (!(x >= 0.0) || x > double(max) || std::trunc(x) != x)
    return std::nullopt;
  return static_cast<std::int64_t>(x);
}

double scaleByPowerOfTen(double mantissa, int power) {
  if (power == 0)
    return mantissa;
  if (power > 0)
    return mantissa * std::pow(10.0, power);
  return mantissa / std::pow(10.0, -double(power));
}

} // namespace tallix
