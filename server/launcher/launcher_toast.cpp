// The toast the launcher's footer shows; see the header.
#include "server/launcher/launcher_toast.h"

#include "server/core/toast_service.h"

LauncherToast::LauncherToast(QObject *parent) : QObject(parent) {}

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
  emit arriving();
  emit contentChanged();
  emit activeChanged();
}
