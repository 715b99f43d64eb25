// The currency of a locale's region ("de-CH" -> CHF), for showing money in the user's own
// currency. A pure table lookup: no state, no failure, just no answer.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace tallix {

struct RegionCurrency {
  std::string_view region{};   // two upper-case letters
  std::string_view currency{}; // ISO 4217 code
};

extern const std::array<RegionCurrency, 255> regionCurrencies;

// Accepts en_US.UTF-8, en-US, de_DE@euro, zh-Hant-TW and the like; the region may be in lower
// case. The result points into the table and stays valid for the life of the process.
std::optional<std::string_view> currencyForLocale(std::string_view name);

} // namespace tallix
