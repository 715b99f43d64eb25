#include "server/calculator/engine/engine.h"

#include "server/calculator/engine/evaluator.h"
#include "server/calculator/engine/parser.h"

#include <stdexcept>

namespace tallix {

Answer toAnswer(const detail::Computed &computed, const NumberFormat &format) {
  Answer answer;
  if (const auto *number = std::get_if<Number>(&computed.value)) {
    std::optional<int> precision;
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

std::expected<Answer, std::string> Engine::compute(std::string_view text, const EvaluationOptions &options) const {
  return detail::captureErrors([&]() -> Answer {
    Parser parser(text, options.localeName, units, options.strict, userLocaleName);
    const NodePtr root = parser.parse();
    // The locale is made again for the answer's format; nothing is kept between the steps.
    const NumberFormat format = makeNumberFormat(makeEngineLocale(options.localeName, userLocaleName));
    return toAnswer(evaluate(*root, units, options, userLocaleName), format);
  });
}

} // namespace tallix
