// Where the engine gets exchange rates: one rate at a time, answered from what the provider
// already holds, never waiting for the network (it runs in the middle of an evaluation).
#pragma once

#include <optional>
#include <string_view>

namespace tallix {

// How an evaluation's error starts when a conversion needed a rate the provider does not hold.
inline constexpr std::string_view kNoConversionRate = "No conversion rate available for ";

class AbstractCurrencyProvider {
public:
  virtual ~AbstractCurrencyProvider() = default;
  // The amount of `code` (lower case, "usd") that equals one unit of the provider's base
  // currency; empty when the provider has no rate for it.
  virtual std::optional<double> rate(std::string_view code) = 0;
  // Asks for fresh rates; returns at once.
  virtual void refresh() = 0;
};

// Knows no rates: table currencies are recognised, every conversion that needs a rate fails.
class DummyCurrencyProvider final : public AbstractCurrencyProvider {
public:
  std::optional<double> rate(std::string_view) override { return std::nullopt; }
  void refresh() override {}
};

} // namespace tallix
