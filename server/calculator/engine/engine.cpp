/*
 * Runs a query through parser, evaluator and toAnswer, and keeps the locales between calls.
 * compute first gets the current ChosenLocale from evaluationLocale, then parses and evaluates
 * inside captureErrors, so an exception from any step becomes the error text. The currency
 * provider is owned by the engine, while the unit database holds a plain pointer to it.
 */
#include "server/calculator/engine/engine.h"

#include "server/calculator/engine/evaluator.h"
#include "server/calculator/engine/parser.h"

#include <stdexcept>

namespace tallix {

Answer toAnswer(const detail::Computed &computed, const NumberFormat &format) {
  Answer answer;
  if (const auto *number = std::get_if<Number>(&computed.value)) {
    std::optional<int> precision;
    // The precision stays unset without a unit or when singleUnit finds none, which leaves the
    // number of decimals to formatNumber.
    if (number->unit && number->unit->units)
      if (const auto unit = singleUnit(*number->unit->units))
        precision = unit->decimals;
    answer.value = NumberAnswer{number->value, formatNumber(number->value, number->radix, precision, format),
                                number->radix, number->unit, number->percent};
  } else if (const auto *dateTime = std::get_if<DateTime>(&computed.value)) {
    answer.value = *dateTime;
  } else if (const auto *truth = std::get_if<bool>(&computed.value)) {
    answer.value = *truth;
  } else if (const auto *duration = std::get_if<Duration>(&computed.value)) {
    answer.value = *duration;
  } else if (const auto *textValue = std::get_if<std::string>(&computed.value)) {
    answer.value = *textValue;
  } else {
    throw std::runtime_error("Value has no type");
  }
  answer.conversion = computed.conversion;
  return answer;
}

Engine::Engine() : currencyProvider(std::make_unique<DummyCurrencyProvider>()) {
  units.currencyProvider = currencyProvider.get();
}

void Engine::setCurrencyProvider(std::unique_ptr<AbstractCurrencyProvider> provider) {
  // The database is never left pointing at a destroyed provider.
  units.currencyProvider = provider.get();
  currencyProvider = std::move(provider);
}

std::shared_ptr<const Engine::ChosenLocale> Engine::evaluationLocale(const EvaluationOptions &options) const {
  // Asked on every call, so that a change of the user's setting shows at once; asking is cheap,
  // making the locale is not.
  std::string optionName = options.localeName.value_or(std::string());
  std::string userName = userLocaleName ? userLocaleName() : std::string();
  // A default-constructed locale is a copy of the global one, so changing the global locale also
  // makes the kept choice stale.
  const std::locale namesLocale;
  const auto isChosen = [&](const std::shared_ptr<const ChosenLocale> &chosen) {
    return chosen && chosen->optionName == optionName && chosen->userName == userName &&
           chosen->namesLocale == namesLocale;
  };
  // The usual path takes no mutex. Only the latest choice is kept, so callers that alternate
  // between two locale names make the locales again at each switch.
  if (auto chosen = m_locale.load(); isChosen(chosen))
    return chosen;
  const std::lock_guard making(m_localeMaking);
  // Another thread may have made the same while this one waited.
  if (auto chosen = m_locale.load(); isChosen(chosen))
    return chosen;
  const std::optional<std::string> name =
      optionName.empty() ? std::nullopt : std::optional<std::string>(optionName);
  // Hands over the user's name read above instead of asking again; otherwise a setting changed in
  // between could store a locale under the wrong name.
  EvaluationLocale made = makeEvaluationLocale(name, [&] { return userName; });
  auto chosen = std::make_shared<const ChosenLocale>(
      ChosenLocale{std::move(optionName), std::move(userName), namesLocale, std::move(made)});
  // Replaces the choice for later calls; evaluations still holding the old one keep it alive
  // through their own pointer.
  m_locale.store(chosen);
  return chosen;
}

// The result can be dropped because m_locale keeps it for the next call.
void Engine::prepareLocale(const EvaluationOptions &options) const { evaluationLocale(options); }

std::expected<Answer, std::string> Engine::compute(std::string_view text, const EvaluationOptions &options) const {
  return detail::captureErrors([&]() -> Answer {
    // Held until the answer is formatted, so another thread storing a new choice cannot destroy
    // this one during the call.
    const std::shared_ptr<const ChosenLocale> locale = evaluationLocale(options);
    Parser parser(text, locale->made, units, options.strict);
    const NodePtr root = parser.parse();
    return toAnswer(evaluate(*root, units, options, userLocaleName), locale->made.format);
  });
}

} // namespace tallix
