// The small look-ahead recognisers that the date, time and duration phrases of the parser share:
// the shape of an ISO date-time, a number followed by a word, plain decimal numbers, the am/pm
// suffix of a clock time, and whether a word's units include a duration. Each peeks through the
// tokenizer and consumes only what its comment says.
#pragma once

#include "server/calculator/engine/parser.h"
#include "server/calculator/engine/tokenizer.h"
#include "server/calculator/engine/value_records.h"

#include <array>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <variant>

namespace tallix {

// `text` equals one of `words`, ASCII letters ignoring case ("st", "nd", "rd", "th").
bool equalsAnyNoCase(std::string_view text, std::initializer_list<std::string_view> words);

// A number literal, or the text of a symbol or word token.
using TokenValue = std::variant<NumberLiteral, std::string_view>;

// The eleven tokens from `offset` have the kinds of 2024-05-01T10:30:00 (number, symbol, number,
// symbol, number, word, number, symbol, number, symbol, number); their values in order. The
// symbols and the ranges are the caller's to check.
std::optional<std::array<TokenValue, 11>> peekIsoDateTimeShape(Tokenizer &tokens, int offset = 0);

struct NumberWord {
  NumberLiteral number{};
  std::string_view word{};
};

// A number token at `offset` and a word token right after it ("3 days").
std::optional<NumberWord> peekNumberWord(Tokenizer &tokens, int offset = 0);

// A numeric date the caller has matched over the next five tokens: they are consumed.
CalendarDate acceptNumericDate(Tokenizer &tokens, CalendarDate date);

// A number token written with ASCII digits, "." and the locale's `decimalPoint` only: no
// exponent, radix prefix or other character.
bool isPlainDecimalToken(const std::optional<Token> &token, char decimalPoint);

// One of a word's units is a duration ("h", "days").
bool containsDurationUnit(std::span<const Unit> units);

// After the hour of a clock time (0 to 23): an "am" or "pm" word next is consumed and adjusts the
// hour ("12 am" is 0, "0 pm" and "12 pm" are 12). An hour above 12 with a suffix rejects the whole
// time: the position goes back to `clockStart` and there is no time.
std::optional<TimeOfDay> applyMeridiem(Tokenizer &tokens, TimeOfDay time, std::size_t clockStart);

} // namespace tallix
