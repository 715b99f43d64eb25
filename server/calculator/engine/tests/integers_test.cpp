/*
 * Pins the edge cases of the calculator's integer helpers: conversion to 64 bits, shifts, bit
 * operations, division, remainder, counts and powers of ten. Operands arrive as doubles, so most
 * expectations say where a value is truncated, clamped or refused. Refusals are runtime errors,
 * which thrownBy turns into text that can be compared.
 */
#include "server/calculator/engine/integers.h"
#include "server/calculator/engine/tests/test_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <stdexcept>
#include <string>

namespace {

using namespace tallix;

using tallix::testing::inf;
using tallix::testing::nan;
constexpr std::int64_t int64Max = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t int64Min = std::numeric_limits<std::int64_t>::min();

// Catches only std::runtime_error; an exception of another type passes through and fails the test.
std::string thrownBy(const std::function<void()> &call) {
  try {
    call();
  } catch (const std::runtime_error &error) {
    return error.what();
  }
  return "no error";
}

TEST(IntegersTest, ToInt64TruncatesAndSaturates) {
  // 2^63 does not fit in 64 signed bits and clamps to the maximum, while 2^63 - 1024, the largest
  // double below it, converts exactly. NaN becomes 0.
  const struct {
    double x;
    std::int64_t expected;
  } cases[] = {
      {3.9, 3},         {-3.9, -3},         {nan, 0},           {1e30, int64Max},
      {-1e30, int64Min}, {inf, int64Max},   {-inf, int64Min},   {9223372036854775808.0, int64Max},
      {-9223372036854775808.0, int64Min}, {9223372036854774784.0, 9223372036854774784},
  };
  for (const auto &c : cases)
    EXPECT_EQ(toInt64(c.x), c.expected) << c.x;
}

TEST(IntegersTest, ShiftsAndBits) {
  EXPECT_EQ(shiftLeft(1, 63), -9223372036854775808.0);
  EXPECT_EQ(shiftLeft(5, 0), 5);
  EXPECT_EQ(shiftRight(5, 0), 5);
  EXPECT_EQ(shiftLeft(2.9, 1), 4); // truncated first
  EXPECT_EQ(shiftLeft(3, 63), -9223372036854775808.0); // bits moved out are lost
  // 1e30 first clamps to 2^63 - 1; shifted right that is 2^62 - 1, which as a double rounds to
  // 2^62.
  EXPECT_EQ(shiftRight(1e30, 1), 4611686018427387904.0);
  // The right shift copies the sign bit, so negative values stay negative and -1 never reaches 0.
  EXPECT_EQ(shiftRight(-8, 1), -4);
  EXPECT_EQ(shiftRight(-1, 63), -1);
  for (const double count : {64.0, -1.0, 1e30, -1e30, inf})
    for (const auto shift : {shiftLeft, shiftRight})
      EXPECT_EQ(thrownBy([&] { shift(1, count); }), "Shift count out of range") << count;
  // The count is checked before the left operand is looked at.
  EXPECT_EQ(thrownBy([] { shiftLeft(nan, 64); }), "Shift count out of range");
  EXPECT_EQ(shiftLeft(nan, 3), 0);

  // 6.7 is truncated to 6, and 110 and 011 share only the bit worth 2.
  EXPECT_EQ(bitAnd(6.7, 3), 2);
  EXPECT_EQ(bitAnd(-1, 255), 255);
  EXPECT_EQ(bitOr(-1, 0), -1);
  // The low eight bits of -256 are clear, so setting the lowest four adds 15.
  EXPECT_EQ(bitOr(-256, 15), -241);
  EXPECT_EQ(bitAnd(1e30, -1), double(int64Max));
}

TEST(IntegersTest, DivisionAndRemainder) {
  EXPECT_EQ(thrownBy([] { divide(1, 0.0); }), "Division by zero");
  EXPECT_EQ(thrownBy([] { divide(1, -0.0); }), "Division by zero");
  EXPECT_EQ(thrownBy([] { divide(0, 0); }), "Division by zero");
  EXPECT_TRUE(std::isnan(divide(1, nan)));
  EXPECT_EQ(divide(1, 4), 0.25);
  EXPECT_EQ(divide(1, inf), 0);

  EXPECT_EQ(thrownBy([] { modulo(5, 0); }), "Modulo by zero");
  EXPECT_EQ(thrownBy([] { modulo(5, -0.0); }), "Modulo by zero");
  // The remainder takes the sign of the left operand: -7 is -2 * 3 - 1.
  EXPECT_EQ(modulo(-7, 3), -1);
  EXPECT_EQ(modulo(7, -3), 1);
  EXPECT_EQ(modulo(5.5, 2), 1.5);
  EXPECT_EQ(modulo(7.5, 2), 1.5);
  EXPECT_TRUE(std::isnan(modulo(inf, 2)));
}

TEST(IntegersTest, IntegralityAndCounts) {
  EXPECT_TRUE(isInteger(-3));
  EXPECT_TRUE(isInteger(1e300));
  for (const double x : {0.5, nan, inf, -inf})
    EXPECT_FALSE(isInteger(x)) << x;

  EXPECT_EQ(toCountInRange(59, 59), 59);
  EXPECT_EQ(toCountInRange(0, 59), 0);
  EXPECT_EQ(toCountInRange(-0.0, 59), 0);
  // A fraction is refused here, not truncated as in toInt64, so 30.5 gives no count although it
  // lies within the limit.
  for (const double x : {60.0, 30.5, -1.0, nan, inf})
    EXPECT_EQ(toCountInRange(x, 59), std::nullopt) << x;
  EXPECT_EQ(toCountInRange(4294967295.0, 4294967295u), 4294967295);
}

TEST(IntegersTest, ScalingDividesForNegativePowers) {
  EXPECT_EQ(scaleByPowerOfTen(1, -1), 0.1);
  EXPECT_EQ(scaleByPowerOfTen(3, -1), 0.3); // 3 * 0.1 would be 0.30000000000000004
  EXPECT_EQ(scaleByPowerOfTen(7, 0), 7);
  EXPECT_EQ(scaleByPowerOfTen(15, 2), 1500);
  EXPECT_EQ(scaleByPowerOfTen(1, 400), inf);
  EXPECT_EQ(scaleByPowerOfTen(1, -400), 0);
  // The smallest int has no positive counterpart, so a power must not simply be negated as an int
  // before dividing.
  EXPECT_EQ(scaleByPowerOfTen(1, std::numeric_limits<int>::min()), 0);
}

} // namespace
