/*
 * Adapts the calculator service to the root search's calculator interface by converting answers
 * between the two forms, and installs it. An answer travels from the backend through
 * rootCalculatorAnswer() to the root search, and comes back through calculatorResult() when a copy
 * records it.
 */
#include "server/calculator/views/root_calculator.h"

#include "server/calculator/calculator_service.h"
#include "server/calculator/views/calculator_answer_actions.h"
#include "server/calculator/views/calculator_extension.h"
#include "server/commands/preference_sources.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"

// The values are given by position. A field added here must be added to calculatorResult() too, or
// it is lost before the answer reaches the history.
RootCalculatorAnswer rootCalculatorAnswer(const AbstractCalculatorBackend::CalculatorResult &result) {
  return RootCalculatorAnswer{int(result.type),  result.question,          result.questionUnit,
                              result.answer,     result.unformattedAnswer, result.answerUnit};
}

AbstractCalculatorBackend::CalculatorResult calculatorResult(const RootCalculatorAnswer &answer) {
  // The cast checks nothing, so kind must be a number that came from a CalculatorResultType, as
  // rootCalculatorAnswer() writes it.
  return AbstractCalculatorBackend::CalculatorResult{CalculatorResultType(answer.kind), answer.question,
                                                     answer.questionUnit,              answer.answer,
                                                     answer.unformattedAnswer,         answer.answerUnit};
}

std::expected<RootCalculatorAnswer, RootCalculatorError> ServiceRootCalculator::compute(const QString &expression) {
  // Read again for each expression, so a change of backend takes effect with the next one.
  AbstractCalculatorBackend *backend = m_service.currentBackend();
  if (!backend)
    return std::unexpected(RootCalculatorError(QStringLiteral("No calculator backend is running")));
  const AbstractCalculatorBackend::ComputeResult result = backend->compute(expression);
  // The error keeps its needsExchangeRates flag, so the caller can tell missing rates from other
  // failures.
  if (!result)
    return std::unexpected(RootCalculatorError(result.error().message, result.error().needsExchangeRates));
  return rootCalculatorAnswer(*result);
}

QFuture<core::WriteResult> ServiceRootCalculator::addRecord(const RootCalculatorAnswer &answer) {
  return m_service.addRecord(calculatorResult(answer));
}

std::unique_ptr<ActionPanelState> ServiceRootCalculator::answerPanel(const RootCalculatorAnswer &answer,
                                                                     std::weak_ptr<AbstractRootCalculator> history) {
  return calculatorAnswerPanel(answer, std::move(history));
}

core::HookGuard installCalculator(RootItemManager &rootItems, CalculatorService &calculator) {
  // The guard must be kept by the caller, since dropping it takes the hooks away.
  core::HookGuard hooks = scopedRootCalculator(std::make_shared<ServiceRootCalculator>(calculator));
  rootItems.addBuiltinExtension(std::make_shared<CalculatorExtension>(&calculator));
  // The list is built whenever the hook is called, so it shows the backends of that moment. The
  // lambda holds a reference to the service and must not be called after it is gone.
  hooks.assign(preferenceSources().calculatorBackends, [&calculator] {
    std::vector<CalculatorBackendInfo> backends;
    for (const auto &backend : calculator.backends())
      backends.push_back({backend->id(), backend->displayName()});
    return backends;
  });
  return hooks;
}
