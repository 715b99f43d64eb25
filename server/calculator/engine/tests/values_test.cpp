/*
 * Checks how values of the engine's variant type are named, ordered and tested for equality, both
 * across kinds and within one. Ordering yields -1, 0, 1 or a separate unordered result, and
 * equality is checked beside it because the two must agree. Small helpers build numbers and
 * durations for the case tables. Durations are compared through a mean month length, whose
 * conversion to seconds has a test of its own.
 */
#include "server/calculator/engine/tests/test_values.h"
#include "server/calculator/engine/values.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>
#include <stdexcept>

namespace {

using namespace tallix;

using tallix::testing::nan;

Value number(double x) { return Number{x}; }

// The other fields stay absent, which is not the same as storing zero, though the two compare as
// equal: Duration{} matches seconds(0).
Duration years(int n) { return Duration{n, {}, {}, {}}; }
Duration months(int n) { return Duration{{}, n, {}, {}}; }
Duration seconds(std::int64_t n, std::optional<std::int64_t> nanos = {}) { return Duration{{}, {}, n, nanos}; }

TEST(ValuesTest, KindNamesAndOrder) {
  // The position in this array is the rank of the kind, so a value with a smaller index must
  // compare as -1 whatever it holds. Both arrays have to keep the same order.
  const Value kinds[] = {Number{1}, DateTime{}, true, Duration{}, std::string("a")};
  const char *names[] = {"Number", "DateTime", "Boolean", "Duration", "Text"};
  for (std::size_t i = 0; i < std::size(kinds); ++i) {
    EXPECT_EQ(typeName(kinds[i]), names[i]);
    for (std::size_t j = 0; j < std::size(kinds); ++j) {
      if (i == j)
        continue;
      EXPECT_EQ(compareValues(kinds[i], kinds[j]), i < j ? -1 : 1) << names[i] << " vs " << names[j];
      EXPECT_FALSE(valuesEqual(kinds[i], kinds[j]));
    }
  }
  // Radix, unit and the last flag do not alter the name of the kind.
  EXPECT_EQ(typeName(Number{0.1, Radix::Decimal, NumberUnit{"m", {}}, true}), "Number");
}

TEST(ValuesTest, ValueWithoutKind) {
  // A value that lost its kind: building its new alternative threw half-way.
  Value empty = std::string("x");
  // emplace destroys the old string before the new Number exists. The conversion then throws,
  // which leaves the variant with no alternative at all.
  struct Boom {
    operator Number() const { throw std::runtime_error("boom"); }
  };
  EXPECT_THROW(empty.emplace<Number>(Boom()), std::runtime_error);
  ASSERT_TRUE(empty.valueless_by_exception());
  EXPECT_THROW(typeName(empty), std::runtime_error);
  // A value without a kind sorts before a number and equals another one like it, in contrast to
  // NaN, which does not even equal itself.
  EXPECT_EQ(compareValues(empty, number(1)), -1);
  EXPECT_EQ(compareValues(number(1), empty), 1);
  EXPECT_EQ(compareValues(empty, empty), 0);
  EXPECT_TRUE(valuesEqual(empty, empty));
  EXPECT_FALSE(valuesEqual(empty, number(1)));
}

TEST(ValuesTest, WithinAKind) {
  // Order and equality are listed separately, because a NaN is unordered and also not equal. The
  // duration cases go by total length: 30 days are 2,592,000 seconds and sort below a month, which
  // equals secondsPerMeanMonth. Nanoseconds count as well, so one second and 5 ns is more than one
  // second.
  const struct {
    Value a;
    Value b;
    std::int8_t order;
    bool equal;
  } cases[] = {
      {number(1), number(2), -1, false},
      {number(2), number(1), 1, false},
      {number(-0.0), number(0.0), 0, true},
      {Number{5, Radix::Hexadecimal, NumberUnit{"m", {}}}, number(5), 0, true}, // radix and unit not looked at
      {number(nan), number(1), unordered, false},
      {number(1), number(nan), unordered, false},
      {number(nan), number(nan), unordered, false},
      {false, true, -1, false},
      {true, false, 1, false},
      {std::string("abc"), std::string("abd"), -1, false},
      {std::string("ab"), std::string("abc"), -1, false},
      {std::string("abc"), std::string("abc"), 0, true},
      {std::string("\xC3\xA9"), std::string("z"), 1, false}, // bytes compare unsigned
      {years(1), months(12), 0, true},
      {seconds(30 * 86400), months(1), -1, false},
      {seconds(secondsPerMeanMonth), months(1), 0, true},
      {seconds(1, 5), seconds(1), 1, false},
      {seconds(1, 0), seconds(1), 0, true},
      {Duration{}, seconds(0), 0, true},
  };
  for (const auto &c : cases) {
    EXPECT_EQ(compareValues(c.a, c.b), c.order) << typeName(c.a);
    EXPECT_EQ(valuesEqual(c.a, c.b), c.equal) << typeName(c.a);
  }
}

TEST(ValuesTest, InstantsCompareWhateverTheirZones) {
  const auto *berlin = std::chrono::locate_zone("Europe/Berlin");
  const auto *tokyo = std::chrono::locate_zone("Asia/Tokyo");
  // The first two values share the instant and differ in zone and last field, neither of which may
  // matter. One extra tick is enough to make the third one later.
  const Value a = DateTime{1'700'000'000 * ticksPerSecond, berlin, 0};
  const Value b = DateTime{1'700'000'000 * ticksPerSecond, tokyo, 3600};
  const Value later = DateTime{1'700'000'000 * ticksPerSecond + 1, berlin, 0};
  EXPECT_TRUE(valuesEqual(a, b));
  EXPECT_EQ(compareValues(a, b), 0);
  EXPECT_EQ(compareValues(a, later), -1);
  EXPECT_FALSE(valuesEqual(a, later));
}

TEST(ValuesTest, ApproximateSeconds) {
  EXPECT_EQ(approximateSeconds(Duration{}), 0);
  // One year and two months are 14 mean months, to which the 3 seconds are added. The 999,999,999
  // ns are cut off, not rounded up to a fourth second.
  EXPECT_EQ(approximateSeconds(Duration{1, 2, 3, 999'999'999}), 3 + 14 * secondsPerMeanMonth);
  EXPECT_EQ(approximateSeconds(Duration{-1, {}, {}, {}}), -12 * secondsPerMeanMonth);
  // The seconds are already at the maximum, so adding the years would overflow. The result stays
  // at the maximum and does not wrap to a negative number.
  EXPECT_EQ(approximateSeconds(Duration{std::numeric_limits<std::int32_t>::max(), {}, std::numeric_limits<std::int64_t>::max(), {}}),
            std::numeric_limits<std::int64_t>::max());
}

} // namespace
