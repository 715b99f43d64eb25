#include "server/root/root_calculator.h"

#include "server/calculator/calculator_service.h"

#include <QCoreApplication>

std::expected<RootCalculatorAnswer, QString> ServiceRootCalculator::compute(const QString &expression) {
  AbstractCalculatorBackend *backend = m_service.currentBackend();
  if (!backend)
    return std::unexpected(QStringLiteral("No calculator backend is running"));
  const AbstractCalculatorBackend::ComputeResult result = backend->compute(expression);
  // The engine's words for a currency without a rate: offline at the first start, the conversion
  // would give no row and no hint at all.
  if (!result && backend->canRefreshExchangeRates() &&
      result.error().message.startsWith(QLatin1StringView("No conversion rate available for")))
    return RootCalculatorAnswer{.kind = 1,
                                .question = expression,
                                .questionUnit = std::nullopt,
                                .answer = QCoreApplication::translate("ServiceRootCalculator", "No exchange rates yet"),
                                .unformattedAnswer = std::nullopt,
                                .answerUnit = QCoreApplication::translate(
                                    "ServiceRootCalculator", "Offline or still loading: try Refresh Exchange Rates"),
                                .ratesMissing = true};
  if (!result)
    return std::unexpected(result.error().message);
  return RootCalculatorAnswer{int(result->type),  result->question,          result->questionUnit,
                              result->answer,     result->unformattedAnswer, result->answerUnit,
                              false};
}

void ServiceRootCalculator::addRecord(const RootCalculatorAnswer &) {}
