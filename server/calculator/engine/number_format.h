// Number answers as text: decimal with the locale's point and digit groups, or hexadecimal,
// binary and octal with their prefixes. Plain number texts come from std::format, which writes
// the same forms as POSIX %f, %e and %g ("1e-07", "-nan").
#pragma once

#include "server/calculator/engine/value_records.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tallix {

struct NumberFormat {
  std::string decimalPoint = ".";
  std::string thousandsSeparator = ",";
  // One byte per group size, nearest the point first, the last repeating; 0 or less, or 127,
  // ends grouping.
  std::string grouping = "\3";

  bool operator==(const NumberFormat &) const = default;
};

std::string formatNumber(double value, Radix radix, std::optional<int> precision, const NumberFormat &format);
std::string formatDefault(double value, const NumberFormat &format);
// `plain` is ASCII from the standard formatter: optional "-", digits, optional "." and the rest.
std::string localizeNumber(std::string_view plain, const NumberFormat &format);
// The prefix ("0x", "0o", "0b") and the digits of a magnitude.
std::pair<std::string_view, std::string> radixDigits(Radix radix, std::uint64_t magnitude);

void appendUtf8(std::string &out, char32_t codePoint);
std::string utf8FromCodePoint(char32_t codePoint);

} // namespace tallix
