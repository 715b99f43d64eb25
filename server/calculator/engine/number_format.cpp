/*
 * Builds number text in two stages: formatNumber or formatDefault chooses a plain ASCII form, then
 * localizeNumber puts in the locale's separators. Radix forms and infinities from formatDefault
 * skip the second stage. The UTF-8 helpers at the end stand apart from this.
 */
#include "server/calculator/engine/number_format.h"

#include "server/calculator/engine/integers.h"

#include <algorithm>
#include <cmath>
#include <format>
#include <vector>

namespace tallix {

namespace {

constexpr int defaultPrecision = 6;
constexpr double exponentFormThreshold = 1e40;

// "2.50" -> "2.5", "3.00" -> "3"; only for texts that have a fraction.
void trimFraction(std::string &text) {
  while (!text.empty() && text.back() == '0')
    text.pop_back();
  if (!text.empty() && text.back() == '.')
    text.pop_back();
}

std::string binaryDigits(std::uint64_t magnitude) {
  // The loop below would produce no digit at all for zero.
  if (magnitude == 0)
    return "0";
  std::string digits;
  for (; magnitude != 0; magnitude >>= 1)
    digits.push_back(char('0' + (magnitude & 1)));
  // Bits come out lowest first: 6 gives 0, 1, 1, which reversed reads 110.
  std::reverse(digits.begin(), digits.end());
  return digits;
}

} // namespace

std::pair<std::string_view, std::string> radixDigits(Radix radix, std::uint64_t magnitude) {
  switch (radix) {
  case Radix::Hexadecimal:
    return {"0x", std::format("{:x}", magnitude)};
  case Radix::Octal:
    return {"0o", std::format("{:o}", magnitude)};
  default:
    return {"0b", binaryDigits(magnitude)};
  }
}

std::string formatNumber(double value, Radix radix, std::optional<int> precision, const NumberFormat &format) {
  if (radix != Radix::Decimal) {
    // The fraction is dropped and huge values saturate, so -255.7 in hexadecimal is "-0xff".
    const std::int64_t n = toInt64(value);
    // Through unsigned, so the smallest integer gives 2^63.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    const auto [prefix, digits] = radixDigits(radix, magnitude);
    return std::format("{}{}{}", n < 0 ? "-" : "", prefix, digits);
  }
  if (precision) {
    // A negative precision counts as zero.
    const int decimals = std::max(*precision, 0);
    std::string text = std::format("{:.{}f}", value, decimals);
    // Without decimals there is no point to stop at, and trimming would turn "100" into "1".
    if (decimals > 0)
      trimFraction(text);
    return localizeNumber(text, format);
  }
  return formatDefault(value, format);
}

// The order of the tests matters: every finite double from the exponent threshold up is whole, so
// it must be caught before the whole-number branches.
std::string formatDefault(double value, const NumberFormat &format) {
  if (std::isinf(value))
    return value < 0 ? "-inf" : "inf";
  if (std::fabs(value) >= exponentFormThreshold)
    return localizeNumber(std::format("{:.{}e}", value, defaultPrecision), format);
  if (std::isnan(value) || std::trunc(value) != value) {
    std::string text = std::format("{:.{}f}", value, defaultPrecision);
    // 2.5 gives "2.500000" and is trimmed to "2.5", while 0.0000001 gives "0.000000" and falls to
    // the general form, "1e-07". NaN has no digits and goes there too.
    if (text.find_first_of("123456789") != std::string::npos) {
      trimFraction(text);
      return localizeNumber(text, format);
    }
    // Nothing shows at six decimals: general form with six significant digits.
    return localizeNumber(std::format("{:g}", value), format);
  }
  // The cast also turns negative zero into "0".
  if (std::fabs(value) < twoTo63)
    return localizeNumber(std::format("{}", static_cast<std::int64_t>(value)), format);
  // Whole values too large for 64 bits are written out in full.
  return localizeNumber(std::format("{:.0f}", value), format);
}

// Copies the sign, groups the leading digits, swaps the point and appends the rest untouched, such
// as an exponent. With groups of three, "1234567.5" gets cuts after 4 digits and after 1, giving
// "1,234,567.5".
std::string localizeNumber(std::string_view plain, const NumberFormat &format) {
  std::string out;
  std::size_t i = 0;
  if (i < plain.size() && plain[i] == '-')
    out.push_back(plain[i++]);
  const std::size_t digitsBegin = i;
  while (i < plain.size() && plain[i] >= '0' && plain[i] <= '9')
    ++i;
  const std::string_view digits = plain.substr(digitsBegin, i - digitsBegin);

  if (format.grouping.empty() || format.thousandsSeparator.empty()) {
    out += digits;
  } else {
    // Cut positions counted from the right, then joined left to right.
    std::vector<std::size_t> cuts; // digits left of each separator
    std::size_t left = digits.size();
    for (std::size_t k = 0;; ++k) {
      // Plain char is unsigned on some platforms, so the cast keeps negative end markers negative.
      // The index stops at the last entry, which makes it repeat.
      const int size = static_cast<signed char>(format.grouping[std::min(k, format.grouping.size() - 1)]);
      // A group that would use up all remaining digits ends the loop, so "123" gets no leading
      // separator.
      if (size <= 0 || size == 127 || std::size_t(size) >= left)
        break;
      left -= std::size_t(size);
      cuts.push_back(left);
    }
    std::size_t from = 0;
    for (auto cut = cuts.rbegin(); cut != cuts.rend(); ++cut) {
      out += digits.substr(from, *cut - from);
      out += format.thousandsSeparator;
      from = *cut;
    }
    out += digits.substr(from);
  }

  if (i < plain.size() && plain[i] == '.') {
    out += format.decimalPoint;
    ++i;
  }
  out += plain.substr(i);
  return out;
}

// The lead byte's high bits give the sequence length and each following byte carries six bits:
// U+00E9 becomes C3 A9.
void appendUtf8(std::string &out, char32_t codePoint) {
  const auto c = std::uint32_t(codePoint);
  if (c < 0x80) {
    out.push_back(char(c));
  } else if (c < 0x800) {
    out.push_back(char(0xC0 | (c >> 6)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(char(0xE0 | (c >> 12)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  } else {
    out.push_back(char(0xF0 | ((c >> 18) & 0x07)));
    out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(char(0x80 | (c & 0x3F)));
  }
}

std::string utf8FromCodePoint(char32_t codePoint) {
  std::string out;
  appendUtf8(out, codePoint);
  return out;
}

} // namespace tallix
