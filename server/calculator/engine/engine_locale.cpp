#include "server/calculator/engine/engine_locale.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <stdexcept>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tallix {

namespace {

std::optional<std::locale> localeNamed(const std::string &name) {
  try {
    return std::locale(name);
  } catch (const std::runtime_error &) {
    // The runtime does not know the name.
    return std::nullopt;
  }
}

bool isSpaceSeparator(wchar_t c) {
  const auto code = std::uint32_t(c);
  return code == 0x00A0 || (code >= 0x2000 && code <= 0x200A) || code == 0x202F || code == 0x205F;
}

} // namespace

namespace {

// Making a named locale reads the system's locale files and costs about a millisecond, more than
// the rest of an evaluation; the answer for a name never changes while the process runs. Names
// come from the options and the user's setting, so there are few; the cap only bounds a caller
// that invents them.
constexpr std::size_t kMaxCachedLocales = 64;

std::optional<std::locale> makeLocaleUncached(const std::string &name) {
  std::vector<std::string> candidates{name, name + ".UTF-8"};
#ifndef _WIN32
  // glibc spells locales "de_DE.UTF-8".
  std::string glibcName = name;
  std::replace(glibcName.begin(), glibcName.end(), '-', '_');
  candidates.push_back(glibcName + ".UTF-8");
#endif
  for (const std::string &candidate : candidates)
    if (auto locale = localeNamed(candidate))
      return locale;
  return std::nullopt;
}

} // namespace

std::optional<std::locale> tryMakeLocale(const std::string &name) {
  // An empty name would give the process environment's locale.
  if (name.empty())
    return std::nullopt;
  static std::mutex mutex;
  static std::unordered_map<std::string, std::optional<std::locale>> cache;
  {
    const std::lock_guard lock(mutex);
    if (const auto found = cache.find(name); found != cache.end())
      return found->second;
  }
  std::optional<std::locale> locale = makeLocaleUncached(name);
  const std::lock_guard lock(mutex);
  if (cache.size() >= kMaxCachedLocales)
    cache.clear();
  cache.emplace(name, locale);
  return locale;
}

std::locale makeEngineLocale(const std::optional<std::string> &name, const UserLocaleName &userLocaleName) {
  if (name && !name->empty())
    if (auto locale = tryMakeLocale(*name))
      return *locale;
  if (userLocaleName) {
    const std::string userName = userLocaleName();
    if (!userName.empty())
      if (auto locale = tryMakeLocale(userName))
        return *locale;
  }
  return std::locale::classic();
}

EvaluationLocale makeEvaluationLocale(const std::optional<std::string> &name, const UserLocaleName &userLocaleName) {
  std::locale locale = makeEngineLocale(name, userLocaleName);
  NumberFormat format = makeNumberFormat(locale);
  return EvaluationLocale{std::move(locale), std::move(format),
                          std::make_shared<const CalendarNames>(makeCalendarNames(std::locale()))};
}

NumberFormat makeNumberFormat(const std::locale &locale) {
  NumberFormat format;
  const auto &punctuation = std::use_facet<std::numpunct<wchar_t>>(locale);
  format.decimalPoint = utf8FromCodePoint(char32_t(punctuation.decimal_point()));
  const wchar_t separator = punctuation.thousands_sep();
  format.thousandsSeparator = isSpaceSeparator(separator) ? std::string(" ") : utf8FromCodePoint(char32_t(separator));
  if (const std::string grouping = punctuation.grouping(); !grouping.empty())
    format.grouping = grouping;
  return format;
}

} // namespace tallix
