/*
 * Connects the calculator service to the command system through a stored backend choice and two
 * commands. The extension works on the service it was given, while the refresh command finds its
 * services in the controller's context each time it runs. A refresh is asynchronous: execute()
 * returns after starting it, and a watcher owned by the toast service reports the outcome later.
 */
#include "server/calculator/views/calculator_extension.h"

#include "server/calculator/calculator_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/images/builtin_icons.h"
#include "server/views/navigation_controller.h"

#include <QFutureWatcher>

namespace {

ImageURL calculatorIcon(BuiltinIcon icon) { return ImageURL(icon).setBackgroundTint(ThemeColorRole::AccentBlue); }

} // namespace

CalculatorExtension::CalculatorExtension(CalculatorService *service) : m_service(service) {
  addCommand(std::make_shared<CalculatorHistoryCommand>());
  addCommand(std::make_shared<CalculatorRefreshRatesCommand>());
}

ImageURL CalculatorExtension::iconUrl() const { return calculatorIcon(BuiltinIcon::PlusMinusDivideMultiply); }

void CalculatorExtension::preferencesChanged(const CalculatorPreferences &preferences) {
  if (!m_service)
    return;
  // The order matters: currentBackend() is asked only after setBackend() has failed, and a backend
  // is started only if that gives null. With a working backend current, an unknown stored id
  // therefore changes nothing.
  if (!m_service->setBackend(preferences.backend) && !m_service->currentBackend())
    m_service->startFirstAvailableBackend();
}

ImageURL CalculatorHistoryCommand::iconUrl() const { return calculatorIcon(BuiltinIcon::PlusMinusDivideMultiply); }

QString CalculatorRefreshRatesCommand::description() const {
  return tr("Refresh exchange rates used by the calculator to provide currency conversion features. Not all backends "
            "may support currency conversions or manually refreshing the rates.");
}

ImageURL CalculatorRefreshRatesCommand::iconUrl() const { return calculatorIcon(BuiltinIcon::Globe01); }

void CalculatorRefreshRatesCommand::execute(const CommandController &controller) {
  ApplicationContext *context = controller.context();
  ServiceRegistry *services = context ? context->services : nullptr;
  ToastService *toasts = services ? services->toastService() : nullptr;
  // All outcomes are told through toasts, so without the toast service no refresh is started. Past
  // this point services and context are known not to be null.
  if (!toasts)
    return;
  CalculatorService *calculator = services->calculator();
  // A missing service is treated like a service without a backend, and both end in the same toast.
  AbstractCalculatorBackend *backend = calculator ? calculator->currentBackend() : nullptr;
  // No backend could start: there is nobody to ask.
  if (!backend) {
    toasts->setToast(tr("Failed to refresh rates"), ToastStyle::danger);
    return;
  }
  QFuture<AbstractCalculatorBackend::RefreshResult> refresh = backend->refreshExchangeRates();
  if (!backend->canRefreshExchangeRates()) {
    toasts->setToast(tr("%1 can't refresh rates").arg(backend->displayName()), ToastStyle::danger);
    return;
  }
  if (context->navigation)
    context->navigation->clearSearchText();
  toasts->dynamic(tr("Refreshing rates..."));
  // Outlives the command; a child of the toast service, so it never outlives the toasts.
  auto *watcher = new QFutureWatcher<AbstractCalculatorBackend::RefreshResult>(toasts);
  QObject::connect(watcher, &QFutureWatcherBase::finished, toasts, [watcher, toasts] {
    // Deleted later rather than at once, because this handler runs inside the watcher's own signal
    // and still reads from it below.
    watcher->deleteLater();
    // A refresh abandoned by its backend holds no result to read.
    if (watcher->future().resultCount() == 0) {
      toasts->setToast(tr("Failed to refresh rates"), ToastStyle::danger);
      return;
    }
    // A finished refresh can still have failed; the result then holds the backend's message, which
    // is shown as it is.
    const AbstractCalculatorBackend::RefreshResult result = watcher->result();
    if (result)
      toasts->setToast(tr("Rates successfully refreshed"), ToastStyle::success);
    else
      toasts->setToast(result.error(), ToastStyle::danger);
  });
  // Set after the handler is connected, so that a refresh that has already finished is reported
  // too.
  watcher->setFuture(refresh);
}
