/*
 * Builds the month and weekday names that std::format writes for a locale, compares words with
 * them, and finds radix words in the token stream. The name lists are built by makeCalendarNames
 * and only read here afterwards, so the order of appending decides which entry a first-match
 * search finds. matchRadixName hands back a word that radixForWord can turn into a Radix.
 */
#include "server/calculator/engine/calendar_words.h"

#include "server/calculator/engine/unit_database.h"

#include <chrono>
#include <format>

namespace tallix {

namespace {

void appendNames(CalendarNames &names, const std::locale &locale) {
  for (unsigned n = 1; n <= 12; ++n) {
    const std::chrono::month month{n};
    names.months.push_back({std::format(locale, "{:L%B}", month), std::uint8_t(n)});
    names.months.push_back({std::format(locale, "{:L%b}", month), std::uint8_t(n)});
  }
  for (unsigned n = 0; n <= 6; ++n) {
    const std::chrono::weekday weekday{n};
    names.weekdays.push_back({std::format(locale, "{:L%A}", weekday), std::uint8_t(n)});
    names.weekdays.push_back({std::format(locale, "{:L%a}", weekday), std::uint8_t(n)});
  }
}

} // namespace

CalendarNames makeCalendarNames(const std::locale &locale) {
  CalendarNames names;
  appendNames(names, locale);
  // The locale's own names go in first, so a first-match search prefers them. The classic locale
  // skips the second pass, which would only repeat its entries.
  if (locale != std::locale::classic())
    appendNames(names, std::locale::classic());
  return names;
}

bool isCalendarName(const CalendarNames &names, std::string_view word) {
  for (const auto *list : {&names.months, &names.weekdays})
    for (const CalendarName &entry : *list)
      if (equalsIgnoreCase(entry.name, word))
        return true;
  return false;
}

std::optional<std::string_view> matchRadixName(Tokenizer &tokens, std::size_t &furthest) {
  for (int n = 3; n >= 1; --n) {
    const auto span = tokens.peekWords(n);
    if (!span)
      continue;
    for (const std::string_view word : radixWords) {
      if (*span != word)
        continue;
      // Skipping and then restoring the position measures where the match ends without consuming
      // it.
      const std::size_t start = tokens.position;
      tokens.skip(n);
      furthest = std::max(furthest, tokens.position);
      tokens.position = start;
      return word;
    }
  }
  return std::nullopt;
}

// Covers all seven radixWords, so a word from matchRadixName always yields a radix; "oct" yields
// none.
std::optional<Radix> radixForWord(std::string_view word) {
  if (word == "hex" || word == "hexadecimal")
    return Radix::Hexadecimal;
  if (word == "bin" || word == "binary")
    return Radix::Binary;
  if (word == "octal")
    return Radix::Octal;
  if (word == "dec" || word == "decimal")
    return Radix::Decimal;
  return std::nullopt;
}

} // namespace tallix
