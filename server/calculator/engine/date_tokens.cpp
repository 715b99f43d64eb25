/*
 * Checks token patterns for the date and duration parsing. The peek functions and predicates leave
 * the position alone, so a caller can try one pattern after another. acceptNumericDate and
 * applyMeridiem do move it, and must be called only when the tokens before the suffix or the whole
 * date have been matched.
 */
#include "server/calculator/engine/date_tokens.h"

#include "server/calculator/engine/unit_database.h"

#include <algorithm>

namespace tallix {

bool equalsAnyNoCase(std::string_view text, std::initializer_list<std::string_view> words) {
  return std::any_of(words.begin(), words.end(), [text](std::string_view w) { return equalsIgnoreCase(w, text); });
}

std::optional<std::array<TokenValue, 11>> peekIsoDateTimeShape(Tokenizer &tokens, int offset) {
  static constexpr TokenKind shape[] = {TokenKind::Number, TokenKind::Symbol, TokenKind::Number, TokenKind::Symbol,
                                        TokenKind::Number, TokenKind::Word,   TokenKind::Number, TokenKind::Symbol,
                                        TokenKind::Number, TokenKind::Symbol, TokenKind::Number};
  std::array<TokenValue, 11> values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    const auto token = tokens.peek(offset + int(i));
    if (!token || token->kind != shape[i])
      return std::nullopt;
    // Even positions hold a NumberLiteral and odd ones text. Callers rely on this, since std::get
    // with the wrong type throws.
    if (token->kind == TokenKind::Number)
      values[i] = std::get<NumberLiteral>(token->payload);
    else
      values[i] = token->text;
  }
  return values;
}

// parseDurationPhrase raises `offset` by 2 for each pair, which walks along "1 hour 30 min"
// without consuming it.
std::optional<NumberWord> peekNumberWord(Tokenizer &tokens, int offset) {
  const auto number = tokens.peek(offset);
  if (!number || number->kind != TokenKind::Number)
    return std::nullopt;
  const auto word = tokens.peek(offset + 1);
  if (!word || word->kind != TokenKind::Word)
    return std::nullopt;
  return NumberWord{std::get<NumberLiteral>(number->payload), word->text};
}

CalendarDate acceptNumericDate(Tokenizer &tokens, CalendarDate date) {
  // Three numbers and two separators; the date itself passes through unchanged.
  tokens.skip(5);
  return date;
}

bool isPlainDecimalToken(const std::optional<Token> &token, char decimalPoint) {
  // The test for empty text is needed because std::all_of is true for an empty range.
  return token && token->kind == TokenKind::Number && !token->text.empty() &&
         std::all_of(token->text.begin(), token->text.end(), [decimalPoint](char c) {
           return (c >= '0' && c <= '9') || c == '.' || c == decimalPoint;
         });
}

bool containsDurationUnit(std::span<const Unit> units) {
  return std::any_of(units.begin(), units.end(), [](const Unit &unit) { return unit.family == "duration"; });
}

std::optional<TimeOfDay> applyMeridiem(Tokenizer &tokens, TimeOfDay time, std::size_t clockStart) {
  const auto next = tokens.peek(0);
  // Without a suffix the time stands as a 24-hour time and the next token stays unread.
  if (!next || next->kind != TokenKind::Word)
    return time;
  const bool am = next->textEqualsNoCase("am");
  const bool pm = next->textEqualsNoCase("pm");
  if (!am && !pm)
    return time;
  const int hour = time.hour.value_or(0);
  if (hour > 12) { // "13 pm" is no clock time at all
    tokens.position = clockStart;
    return std::nullopt;
  }
  tokens.next();
  // "3 pm" becomes 15 and "12 am" becomes 0, while "12 pm" meets neither condition and stays 12.
  if (pm && hour < 12)
    time.hour = hour + 12;
  else if (am && hour == 12)
    time.hour = 0;
  return time;
}

} // namespace tallix
