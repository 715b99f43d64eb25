/*
 * Pins the text in which numbers are shown: the default decimal form, the radix forms, a given
 * precision and a locale's punctuation. formatNumber is tested as a whole, while localizeNumber
 * also gets finished text directly, so that its grouping rules show without any rounding. The
 * UTF-8 helpers are compared byte by byte.
 */
#include "server/calculator/engine/number_format.h"
#include "server/calculator/engine/tests/test_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using namespace tallix;

using tallix::testing::inf;
using tallix::testing::nan;

std::string plain(double value) { return formatNumber(value, Radix::Decimal, std::nullopt, NumberFormat{}); }

TEST(NumberFormatTest, DefaultForm) {
  // At most six decimals are shown and trailing zeros are cut, so 0.1 + 0.2 reads 0.3. A nonzero
  // value that six decimals would turn into plain zeros takes the exponent form instead: 1e-7
  // gives 1e-07, while 6e-7 still rounds up to 0.000001. At the large end 1e21 is written out in
  // full and 1e40 is not.
  const struct {
    double value;
    std::string_view expected;
  } cases[] = {
      {0.1 + 0.2, "0.3"},
      {1.0 / 3, "0.333333"},
      {2.0 / 3, "0.666667"},
      {999999.9999999, "1,000,000"},
      {123456.7891234, "123,456.789123"},
      {-1234.5, "-1,234.5"},
      {7654321, "7,654,321"},
      {1000, "1,000"},
      {999, "999"},
      {1e-7, "1e-07"},
      {-1e-7, "-1e-07"},
      {5e-7, "5e-07"},
      {6e-7, "0.000001"},
      {1.5e-6, "0.000002"},
      {1e21, "1,000,000,000,000,000,000,000"},
      {1e20, "100,000,000,000,000,000,000"},
      {9223372036854775808.0, "9,223,372,036,854,775,808"},
      {-9223372036854775808.0, "-9,223,372,036,854,775,808"},
      {9223372036854774784.0, "9,223,372,036,854,774,784"},
      {1e40, "1.000000e+40"},
      {-1.5e45, "-1.500000e+45"},
      {-0.0, "0"},
      {0, "0"},
      {nan, "nan"},
      {-nan, "-nan"},
      {inf, "inf"},
      {-inf, "-inf"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(plain(c.value), c.expected) << c.value;
}

TEST(NumberFormatTest, RadixForms) {
  // The value becomes a 64-bit integer first, so 10.9 gives 0xa, 1e30 clamps and NaN is 0. The
  // sign stands before the prefix. The magnitude of the lowest value is 2^63, which a signed
  // 64-bit integer cannot hold, so it needs an unsigned one.
  const struct {
    double value;
    Radix radix;
    std::string_view expected;
  } cases[] = {
      {0, Radix::Hexadecimal, "0x0"},
      {0, Radix::Binary, "0b0"},
      {0, Radix::Octal, "0o0"},
      {-1, Radix::Hexadecimal, "-0x1"},
      {-1, Radix::Binary, "-0b1"},
      {-255, Radix::Hexadecimal, "-0xff"},
      {10.9, Radix::Hexadecimal, "0xa"},
      {255, Radix::Binary, "0b11111111"},
      {8, Radix::Octal, "0o10"},
      {1e30, Radix::Hexadecimal, "0x7fffffffffffffff"},
      {-9223372036854775808.0, Radix::Hexadecimal, "-0x8000000000000000"},
      {-1e30, Radix::Octal, "-0o1000000000000000000000"},
      {nan, Radix::Hexadecimal, "0x0"},
      {1234567, Radix::Hexadecimal, "0x12d687"}, // never grouped
      {5, Radix(7), "0b101"},                   // an unknown radix shows as binary
  };
  // The precision of 2 is passed for each row to show that it has no effect outside decimal.
  for (const auto &c : cases)
    EXPECT_EQ(formatNumber(c.value, c.radix, 2, NumberFormat{}), c.expected) << c.value;
  EXPECT_EQ(radixDigits(Radix::Binary, 6).first, "0b");
  EXPECT_EQ(radixDigits(Radix::Binary, 6).second, "110");
}

TEST(NumberFormatTest, Precision) {
  // The precision is an upper limit, not a fixed width: 9.999 rounds to 10.00 and then loses its
  // zeros. Exact ties go to the even digit, so 2.5 gives 2 and 3.5 gives 4.
  const struct {
    double value;
    int precision;
    std::string_view expected;
  } cases[] = {
      {10, 2, "10"},       {9.5, 2, "9.5"},      {9.999, 2, "10"},   {-0.004, 2, "-0"},
      {2.5, 2, "2.5"},     {1234.567, 2, "1,234.57"}, {0.125, 2, "0.12"}, // rounds as printf does
      {2.5, 0, "2"},       {3.5, 0, "4"},        {1500, 0, "1,500"},
  };
  for (const auto &c : cases)
    EXPECT_EQ(formatNumber(c.value, Radix::Decimal, c.precision, NumberFormat{}), c.expected)
        << c.value << " at " << c.precision;
}

TEST(NumberFormatTest, Localisation) {
  // The third field follows std::numpunct::grouping: each character is a group size, counted from
  // the decimal mark leftwards, and the last one repeats. With "\3\2", 12345678 splits into 678,
  // 45, 23 and 1.
  const NumberFormat german{",", ".", "\3"};
  const NumberFormat french{",", " ", "\3"};
  const NumberFormat indian{".", ",", "\3\2"};
  const NumberFormat ungrouped{".", ",", ""};
  // 0x7f is CHAR_MAX where char is signed, and it ends the grouping: after 567 the remaining 1234
  // stays whole.
  const NumberFormat endsAfterOne{".", ",", std::string("\3\x7f", 2)};
  EXPECT_EQ(localizeNumber("1234.5", german), "1.234,5");
  EXPECT_EQ(localizeNumber("1234.5", french), "1 234,5");
  EXPECT_EQ(localizeNumber("123456", indian), "1,23,456");
  EXPECT_EQ(localizeNumber("12345678", indian), "1,23,45,678");
  EXPECT_EQ(localizeNumber("1234567", ungrouped), "1234567");
  EXPECT_EQ(localizeNumber("1234567", endsAfterOne), "1234,567");
  EXPECT_EQ(localizeNumber("-1234.56789", german), "-1.234,56789"); // the fraction is never grouped
  EXPECT_EQ(localizeNumber("1.000000e+40", german), "1,000000e+40");
  EXPECT_EQ(localizeNumber("-nan", german), "-nan");
  EXPECT_EQ(formatNumber(1e-7, Radix::Decimal, std::nullopt, german), "1e-07");
  EXPECT_EQ(formatNumber(-inf, Radix::Decimal, std::nullopt, german), "-inf");
  EXPECT_EQ(formatNumber(-255, Radix::Hexadecimal, std::nullopt, german), "-0xff");
}

TEST(NumberFormatTest, Utf8Encoding) {
  EXPECT_EQ(utf8FromCodePoint(U'.'), ".");
  EXPECT_EQ(utf8FromCodePoint(U'\u00A0'), "\xC2\xA0");
  EXPECT_EQ(utf8FromCodePoint(U'\u202F'), "\xE2\x80\xAF");
  EXPECT_EQ(utf8FromCodePoint(U'\U0001F600'), "\xF0\x9F\x98\x80");
  // U+07FF is the last code point that takes two bytes and U+0800 the first that takes three. The
  // leading letter shows that appending keeps what is already there.
  std::string out = "a";
  appendUtf8(out, U'\u07FF');
  appendUtf8(out, U'\u0800');
  EXPECT_EQ(out, "a\xDF\xBF\xE0\xA0\x80");
}

} // namespace
