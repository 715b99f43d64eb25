// Words of the calendar and of radix conversions that the parser reads: month and weekday names
// in the names locale (with the English ones after a locale's own), and the radix words of
// "255 to hex".
#pragma once

#include "server/calculator/engine/tokenizer.h"
#include "server/calculator/engine/value_records.h"

#include <cstdint>
#include <locale>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallix {

struct CalendarName {
  std::string name{};
  std::uint8_t number = 0; // months 1 to 12, weekdays 0 (Sunday) to 6
};

struct CalendarNames {
  std::vector<CalendarName> weekdays{};
  std::vector<CalendarName> months{};
};

// For each month and weekday the full name, then the abbreviation; a locale other than the
// classic one is followed by the classic names.
CalendarNames makeCalendarNames(const std::locale &locale);

// Either list holds `word` ignoring ASCII case.
bool isCalendarName(const CalendarNames &names, std::string_view word);

// "hex", "octal", "binary", "hexadecimal", "bin", "dec", "decimal", in search order.
inline constexpr std::string_view radixWords[] = {"hex", "octal", "binary", "hexadecimal", "bin", "dec", "decimal"};

// The radix word (compared exactly) spanned by the next three, two or one word tokens. The
// position is left where it was; `furthest` is raised to the end of a match.
std::optional<std::string_view> matchRadixName(Tokenizer &tokens, std::size_t &furthest);

// The radix a radix word selects.
std::optional<Radix> radixForWord(std::string_view word);

} // namespace tallix
