// The calculator service as the root search sees it: answers come from the current backend,
// nothing computes while no backend is current, and a copied answer goes into the service's
// calculation history.
//
// GUI thread only, like the service.
#pragma once

#include "server/calculator/calculator_backend.h"
#include "server/core/hook_guard.h"
#include "server/root/root_search_sections.h"

class CalculatorService;
class RootItemManager;

// The calculator over its service: the root search's calculator over it, its built-in extension,
// and the hook through which that extension's root provider lists the backends to choose from by
// its stored preference; the guard takes both hooks away. The service outlives the guard.
core::HookGuard installCalculator(RootItemManager &rootItems, CalculatorService &calculator);

// The same answer in the root search's form and in the backends' form.
RootCalculatorAnswer rootCalculatorAnswer(const AbstractCalculatorBackend::CalculatorResult &result);
AbstractCalculatorBackend::CalculatorResult calculatorResult(const RootCalculatorAnswer &answer);

class ServiceRootCalculator : public AbstractRootCalculator {
public:
  // The service outlives the root search models that hold this.
  explicit ServiceRootCalculator(CalculatorService &service) : m_service(service) {}

  std::expected<RootCalculatorAnswer, RootCalculatorError> compute(const QString &expression) override;
  // Its write runs on the history's thread; the copy goes on meanwhile.
  QFuture<core::WriteResult> addRecord(const RootCalculatorAnswer &answer) override;
  std::unique_ptr<ActionPanelState> answerPanel(const RootCalculatorAnswer &answer,
                                                std::weak_ptr<AbstractRootCalculator> history) override;

private:
  CalculatorService &m_service;
};
