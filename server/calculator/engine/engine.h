// The calculator engine `tallix`: one call takes a query line and returns a typed answer or one
// error text. The engine object holds what outlives a call (the units, the currency provider and
// the locales last used); each call builds its parser, tree and values and drops them before it
// returns.
//
// Every failure inside the engine is a std::runtime_error whose message is the text the user
// sees; compute is the only place that catches them.
#pragma once

#include "server/calculator/engine/currency_provider.h"
#include "server/calculator/engine/engine_locale.h"
#include "server/calculator/engine/number_format.h"
#include "server/calculator/engine/unit_database.h"
#include "server/calculator/engine/values.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <expected>
#include <locale>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace tallix {

struct EvaluationOptions {
  bool strict = true; // a token that fits nowhere is an error rather than skipped
  std::optional<std::string> localeName{}; // absent: the user's locale
  std::optional<std::int64_t> nowTicks;  // absent: the system clock at the start of evaluation
  const std::chrono::time_zone *timeZone = nullptr; // null: the system's current zone
  bool convertCurrencyToLocal = true;
  bool localizeDateTimes = true;
  bool applyDefaultTargets = true;
};

struct NumberAnswer {
  double value = 0.0;
  std::string text{}; // formatted for display, without the unit
  Radix radix = Radix::Decimal;
  std::optional<NumberUnit> unit{};
  bool percent = false;

  bool operator==(const NumberAnswer &) const = default;
};

struct Answer {
  // Alternatives in the order of the value kinds.
  std::variant<NumberAnswer, DateTime, bool, Duration, std::string> value{};
  std::optional<ConversionNote> conversion{};

  bool operator==(const Answer &) const = default;
};

// The last pipeline step: a number is formatted (a lone currency unit gives its decimals as
// precision), other kinds are copied. The converted flag is not carried over.
Answer toAnswer(const detail::Computed &computed, const NumberFormat &format);

namespace detail {

// Runs the pipeline steps and turns any standard exception into its message, unchanged.
template <typename Steps> std::expected<Answer, std::string> captureErrors(Steps &&steps) {
  try {
    return steps();
  } catch (const std::exception &error) {
    return std::unexpected(std::string(error.what()));
  }
}

} // namespace detail

class Engine {
public:
  Engine();

  // `text` is UTF-8 and is not copied. May run on any thread; locks only to make the locales
  // after a change of them.
  std::expected<Answer, std::string> compute(std::string_view text, const EvaluationOptions &options) const;
  // Makes the locales that compute with these options reads, so that the next call finds them
  // made. Any thread; start-up calls it off the GUI thread.
  void prepareLocale(const EvaluationOptions &options) const;

  // Takes the provider, destroys the previous one and points `units` at the new one.
  void setCurrencyProvider(std::unique_ptr<AbstractCurrencyProvider> provider);

  std::unique_ptr<AbstractCurrencyProvider> currencyProvider{};
  // Its currencyProvider always names the provider above.
  UnitDatabase units{};
  // Asked when the options name no locale the runtime knows. Unset: the classic locale.
  UserLocaleName userLocaleName{};

private:
  // The locales made for one choice: the options' name (empty when absent), the user's name and
  // the global locale of the calendar names. Another choice makes them anew.
  struct ChosenLocale {
    std::string optionName;
    std::string userName;
    std::locale namesLocale;
    EvaluationLocale made;
  };

  std::shared_ptr<const ChosenLocale> evaluationLocale(const EvaluationOptions &options) const;

  mutable std::atomic<std::shared_ptr<const ChosenLocale>> m_locale{};
  mutable std::mutex m_localeMaking; // one thread makes locales; another wanting the same waits
};

} // namespace tallix
