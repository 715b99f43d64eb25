/*
 * Passes an expression to the calculator service's current backend and repackages its result or
 * error message for the root search.
 */
#include "server/root/root_calculator.h"

#include "server/calculator/calculator_service.h"

std::expected<RootCalculatorAnswer, QString> ServiceRootCalculator::compute(const QString &expression) {
  // Looked up for each expression, so a change of backend counts from the next computation on.
  AbstractCalculatorBackend *backend = m_service.currentBackend();
  if (!backend)
    return std::unexpected(QStringLiteral("No calculator backend is running"));
  const AbstractCalculatorBackend::ComputeResult result = backend->compute(expression);
  if (!result)
    return std::unexpected(result.error().message);
  return RootCalculatorAnswer{int(result->type),  result->question,          result->questionUnit,
                              result->answer,     result->unformattedAnswer, result->answerUnit};
}

void ServiceRootCalculator::addRecord(const RootCalculatorAnswer &) {}
