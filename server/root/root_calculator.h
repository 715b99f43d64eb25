// The calculator service as the root search sees it: answers come from the current backend, and
// nothing computes while no backend is current.
//
// GUI thread only, like the service.
#pragma once

#include "server/root/root_search_sections.h"

class CalculatorService;

class ServiceRootCalculator : public AbstractRootCalculator {
public:
  // The service outlives the root search models that hold this.
  explicit ServiceRootCalculator(CalculatorService &service) : m_service(service) {}

  std::expected<RootCalculatorAnswer, QString> compute(const QString &expression) override;
  // The calculation history does not exist yet, so a copied answer is not kept anywhere.
  void addRecord(const RootCalculatorAnswer &answer) override;

private:
  CalculatorService &m_service;
};
