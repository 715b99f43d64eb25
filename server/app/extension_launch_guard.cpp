#include "server/app/extension_launch_guard.h"

#include "server/commands/abstract_cmd.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/manager/extension_manager.h"

namespace {

constexpr int kRefusalToastMs = 2000;

} // namespace

bool ExtensionLaunchGuard::admit(const AbstractCmd &command, ApplicationContext &context) {
  if (!command.isExtension() || (m_manager && m_manager->isRunning()))
    return true;
  if (ToastService *toasts = context.services ? context.services->toastService() : nullptr)
    toasts->setToast(QStringLiteral("Extension manager is not running"), ToastStyle::danger, {}, kRefusalToastMs);
  return false;
}
