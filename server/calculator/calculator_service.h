// The calculator's long-lived service: owns the backends, knows the current one, starts and
// switches them. The history that the later history view needs will live here too.
//
// GUI thread only.
#pragma once

#include "server/calculator/calculator_backend.h"

#include <QObject>

#include <functional>
#include <memory>
#include <vector>

namespace core {
class MainDatabase;
}

class CalculatorService : public QObject {
  Q_OBJECT

public:
  using BackendFactory = std::function<std::vector<std::unique_ptr<AbstractCalculatorBackend>>()>;

  // Registers the engine backend; nothing is started.
  explicit CalculatorService(core::MainDatabase *database);
  // Tests hand in their own candidates; only the activatable ones are kept.
  CalculatorService(core::MainDatabase *database, const BackendFactory &candidates);
  ~CalculatorService() override;

  const std::vector<std::unique_ptr<AbstractCalculatorBackend>> &backends() const { return m_backends; }
  // Null until a backend has been made current; callers test it before computing.
  AbstractCalculatorBackend *currentBackend() const { return m_currentBackend; }

  // The backend with this id made current (started, its rates refreshed once unless
  // ORVANTA_DISABLE_AUTO_RATE_REFRESH is set). False for an unknown id or a failed start.
  bool setBackend(const QString &id);
  // Stops the current backend and makes the first that starts current, without a refresh.
  // When none starts nothing is current.
  void startFirstAvailableBackend();

signals:
  void recordRemoved(const QString &id);
  void recordPinned(const QString &id);
  void recordUnpinned(const QString &id);
  void allRecordsRemoved();

private:
  bool activate(AbstractCalculatorBackend *backend);

  core::MainDatabase *m_database = nullptr; // not owned; the history's
  AbstractCalculatorBackend *m_currentBackend = nullptr;
  std::vector<std::unique_ptr<AbstractCalculatorBackend>> m_backends;
};
