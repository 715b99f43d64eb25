// The calculator backend over the in-house engine `tallix`: gives the engine the product's
// exchange rates, refreshes them every hour, and turns the engine's typed answers into the
// texts the launcher shows (the answer, and the unit or zone badges under question and answer).
//
// GUI thread only: compute is synchronous and the timer and the rates' replies land there. What
// the first query would otherwise pay for (the user's locale, the time-zone database) is made on
// other threads from prepare() on: a server whose launcher never shows keeps none of it.
#pragma once

#include "server/calculator/calculator_backend.h"
#include "server/calculator/engine/engine.h"

#include <QObject>
#include <QTimer>

#include <thread>

class TallixOrvantaCurrencyProvider;

class TallixCalculatorBackend : public AbstractCalculatorBackend, public QObject {
public:
  // The engine starts with a provider that knows no rates; start() gives it the real one.
  TallixCalculatorBackend();

  QString id() const override { return QStringLiteral("tallix"); }
  QString displayName() const override { return QStringLiteral("Tallix"); }
  ComputeResult compute(const QString &question, const ComputeOptions &options = {}) const override;
  bool canRefreshExchangeRates() const override { return true; }
  // Finishes once the provider's refresh has: rates merged, or the error that stopped it.
  QFuture<RefreshResult> refreshExchangeRates() override;
  bool isActivatable() const override { return true; }
  // Installs a new rates provider in place of the one the engine held.
  bool start() override;
  // Once: begins to make the locale and to load the zone database off this thread; a query that
  // needs either before it is ready waits for it (one made earlier makes them itself). The
  // engine's userLocaleName is not to change from here on.
  void prepare() override;

  tallix::Engine &engine() { return m_engine; }
  // Returns once what prepare() began off this thread has finished.
  void waitForPreparation() {
    if (m_preparation.joinable())
      m_preparation.join();
  }
  // The provider installed by the last start(); null before.
  TallixOrvantaCurrencyProvider *provider() const { return m_provider; }
  const QTimer &refreshTimer() const { return m_refreshTimer; }

private:
  QTimer m_refreshTimer;
  tallix::Engine m_engine;
  TallixOrvantaCurrencyProvider *m_provider = nullptr; // owned by the engine
  bool m_prepared = false;
  std::jthread m_preparation; // reads m_engine, so it goes first
};

// A locale's date format without its weekday name and the separators beside it; quoted
// literals are kept whole. "dddd, MMMM d, yyyy" becomes "MMMM d, yyyy".
QString removeWeekdayFromFormat(const QString &format);

// "Europe/Berlin (GMT+1)", "Asia/Kolkata (GMT+5:30 — your time)": the engine's zone label and
// the zone's offset now. A null zone is the system's.
QString zoneLabel(const std::chrono::time_zone *zone, std::int64_t extraOffset);
