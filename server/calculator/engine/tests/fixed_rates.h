// A currency provider with rates fixed by the test: nothing is fetched, and a code without an
// entry has no rate.
#pragma once

#include "server/calculator/engine/currency_provider.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tallix::testing {

class FixedRates final : public AbstractCurrencyProvider {
public:
  explicit FixedRates(std::map<std::string, double, std::less<>> rates_) : rates(std::move(rates_)) {}

  std::optional<double> rate(std::string_view code) override {
    asked.emplace_back(code);
    const auto found = rates.find(code);
    if (found == rates.end())
      return std::nullopt;
    return found->second;
  }
  void refresh() override {}

  std::map<std::string, double, std::less<>> rates;
  std::vector<std::string> asked; // every code asked for, in order
};

} // namespace tallix::testing
