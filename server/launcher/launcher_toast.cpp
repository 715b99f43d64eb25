// The toast the launcher's footer shows; see the header.
#include "server/launcher/launcher_toast.h"

#include "server/core/toast_service.h"

#include <utility>

LauncherToast::LauncherToast(std::function<void()> shown, QObject *parent)
    : QObject(parent), m_shown(std::move(shown)) {}

void LauncherToast::follow(ToastService &toasts) {
  connect(&toasts, &ToastService::toastActivated, this, &LauncherToast::onActivated);
  connect(&toasts, &ToastService::toastHidden, this, [this] {
    m_active = false;
    emit activeChanged();
  });
}

void LauncherToast::onActivated(const Toast *toast) {
  m_active = true;
  m_title = toast->title();
  m_message = toast->message();
  m_style = int(toast->style());
  m_shown();
  emit contentChanged();
  emit activeChanged();
}
