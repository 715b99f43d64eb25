/*
 * Turns a failed fetch into an error text, a toast and a Retry panel. A failure runs through
 * fetchFailed into setFetchError, which stores the text before it asks emptyActionPanel, because
 * that method reads the stored error. A flag remembers that Retry was offered, so actions are
 * cleared only after that.
 */
#include "server/extensions/store/store_listing_view_host.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/store/store_rows.h"
#include "server/views/action_panel_state.h"
#include "server/views/view_components.h"

#include <QPointer>

QUrl StoreListingViewHost::qmlComponentUrl() const { return orvantaComponentUrl(QStringLiteral("StoreListingView")); }

QVariantMap StoreListingViewHost::qmlProperties() const {
  return {{QStringLiteral("host"), QVariant::fromValue(static_cast<QObject *>(const_cast<StoreListingViewHost *>(this)))}};
}

void StoreListingViewHost::setFetchError(const QString &error) {
  // The same text again changes nothing, though fetchFailed has already shown its toast by then.
  if (error == m_fetchError)
    return;
  m_fetchError = error;
  emit fetchErrorChanged();
  // The failed page offers its Retry to the keyboard (Return, the panel) as well as the pointer;
  // rows still shown keep their own actions.
  if (!m_fetchError.isEmpty() && listedCount() == 0) {
    setActions(emptyActionPanel());
    m_offersRetry = true;
  } else if (std::exchange(m_offersRetry, false)) {
    clearActions();
  }
}

void StoreListingViewHost::fetchFailed(const QString &failure, const QString &error) {
  if (ToastService *toasts = context() && context()->services ? context()->services->toastService() : nullptr)
    toasts->failure(failure);
  setFetchError(error);
}

std::unique_ptr<ActionPanelState> StoreListingViewHost::emptyActionPanel() {
  if (m_fetchError.isEmpty() || listedCount() > 0)
    return nullptr;
  // The panel may outlive the host; the QPointer then reads null and Retry does nothing.
  return store_rows::retryPanel([self = QPointer(this)] {
    if (self)
      self->retry();
  });
}
