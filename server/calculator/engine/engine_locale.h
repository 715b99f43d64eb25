// The locale of one evaluation: which decimal point the tokenizer accepts besides "." and how
// number answers write their point and digit groups. Chosen for every evaluation, so a change of
// the user's regional format shows with the next one; but the locale made for a name is kept for
// the process, and the engine keeps what it derived from it until a locale changes, since making
// them is slow.
#pragma once

#include "server/calculator/engine/calendar_words.h"
#include "server/calculator/engine/number_format.h"

#include <functional>
#include <locale>
#include <memory>
#include <optional>
#include <string>

namespace tallix {

// The user's regional-format locale name ("de-DE"), empty when the system gives none. The engine
// does not ask the system itself; its owner hands it this (the server asks Windows).
using UserLocaleName = std::function<std::string()>;

// The name when the runtime knows it, else the user's locale, else the classic locale. Never
// fails. The user's name is asked for only when the first step fails.
std::locale makeEngineLocale(const std::optional<std::string> &name, const UserLocaleName &userLocaleName);

// Tries `name` and `name` + ".UTF-8"; on Linux also the glibc spelling ("de-DE" as
// "de_DE.UTF-8"). Empty when none is known.
std::optional<std::locale> tryMakeLocale(const std::string &name);

// The locale's wide number punctuation as UTF-8 texts; typographic spaces as separators become a
// plain space, and a locale without grouping keeps the default groups of three.
NumberFormat makeNumberFormat(const std::locale &locale);

// What an evaluation reads of its locales: the engine locale, the answers' number format made
// from it, and the calendar names of the process's global locale. Read only once made, so
// evaluations on several threads may share one.
struct EvaluationLocale {
  std::locale locale;
  NumberFormat format;
  std::shared_ptr<const CalendarNames> calendarNames;
};

EvaluationLocale makeEvaluationLocale(const std::optional<std::string> &name, const UserLocaleName &userLocaleName);

} // namespace tallix
