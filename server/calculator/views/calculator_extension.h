// The built-in "calculator" extension: its backend preference makes that backend the calculator
// service's current one, "history" opens the calculation history, and "refresh-rates" asks the
// current backend for new exchange rates.
//
// A stored backend that does not exist, or does not start, keeps the current backend; only when
// there is none the first backend that starts takes over.
//
// GUI thread only.
#pragma once

#include "server/calculator/views/calc_history_view_host.h"
#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class CalculatorService;

class CalculatorExtension : public TypedCommandRepository<CalculatorPreferences> {
  Q_DECLARE_TR_FUNCTIONS(CalculatorExtension)

public:
  // `service` outlives the extension; null leaves the preference without effect.
  explicit CalculatorExtension(CalculatorService *service);

  QString id() const override { return QStringLiteral("calculator"); }
  QString displayName() const override { return tr("Calculator"); }
  QString description() const override { return tr("Do maths, convert units or search past calculations..."); }
  ImageURL iconUrl() const override;

  void preferencesChanged(const CalculatorPreferences &preferences) override;

private:
  CalculatorService *m_service;
};

class CalculatorHistoryCommand : public BuiltinViewCommand<CalcHistoryViewHost> {
  Q_DECLARE_TR_FUNCTIONS(CalculatorHistoryCommand)

public:
  QString id() const override { return QStringLiteral("history"); }
  QString name() const override { return tr("Calculator History"); }
  QString description() const override {
    return tr("Browse past calculations. You need to copy the result of a calculation for it to be saved in history.");
  }
  ImageURL iconUrl() const override;
};

// Shows "Refreshing rates..." while the current backend refreshes, then one toast with the outcome.
// Launched again meanwhile, it retitles the same progress toast; each refresh ends in its own toast.
class CalculatorRefreshRatesCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(CalculatorRefreshRatesCommand)

public:
  QString id() const override { return QStringLiteral("refresh-rates"); }
  QString name() const override { return tr("Refresh Exchange Rates"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};
