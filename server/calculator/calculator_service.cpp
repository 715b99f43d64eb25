#include "server/calculator/calculator_service.h"

#include "server/calculator/tallix_calculator_backend.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcCalculator, "orvanta.calculator")

namespace {

std::vector<std::unique_ptr<AbstractCalculatorBackend>> registeredBackends() {
  std::vector<std::unique_ptr<AbstractCalculatorBackend>> candidates;
  candidates.push_back(std::make_unique<TallixCalculatorBackend>());
  return candidates;
}

} // namespace

CalculatorService::CalculatorService(core::MainDatabase *database) : CalculatorService(database, registeredBackends) {}

CalculatorService::CalculatorService(core::MainDatabase *database, const BackendFactory &candidates)
    : m_database(database) {
  for (auto &backend : candidates())
    if (backend->isActivatable())
      m_backends.push_back(std::move(backend));
}

// The current backend is not stopped first; the backends go before the QObject part.
CalculatorService::~CalculatorService() {
  m_currentBackend = nullptr;
  m_backends.clear();
}

bool CalculatorService::setBackend(const QString &id) {
  for (const auto &backend : m_backends)
    if (backend->id() == id)
      return activate(backend.get());
  qCWarning(lcCalculator).noquote() << "Trying to set non existent" << id << "as a calculator backend";
  return false;
}

bool CalculatorService::activate(AbstractCalculatorBackend *backend) {
  if (backend == m_currentBackend)
    return true;
  if (!backend->start()) {
    qCWarning(lcCalculator).noquote() << "Failed to start new calculator backend" << backend->id();
    return false;
  }
  qCInfo(lcCalculator).noquote() << "Started" << backend->displayName() << "calculator backend";
  if (backend->canRefreshExchangeRates() && !qEnvironmentVariableIsSet("ORVANTA_DISABLE_AUTO_RATE_REFRESH"))
    backend->refreshExchangeRates();
  if (m_currentBackend)
    m_currentBackend->stop();
  m_currentBackend = backend;
  return true;
}

void CalculatorService::startFirstAvailableBackend() {
  if (m_currentBackend)
    m_currentBackend->stop();
  // A stopped backend is no longer current, whether or not another one starts.
  m_currentBackend = nullptr;
  for (const auto &backend : m_backends) {
    if (backend->start()) {
      qCInfo(lcCalculator).noquote() << "Started" << backend->displayName() << "calculator backend";
      m_currentBackend = backend.get();
      return;
    }
  }
}
