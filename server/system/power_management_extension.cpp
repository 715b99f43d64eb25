#include "server/system/power_management_extension.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/images/builtin_icons.h"
#include "server/views/navigation_controller.h"

namespace {

ImageURL powerIcon(BuiltinIcon icon, ThemeColorRole tint) { return ImageURL(icon).setBackgroundTint(tint); }

ToastService *powerToasts(const ApplicationContext *context) {
  return context && context->services ? context->services->toastService() : nullptr;
}

void powerDangerToast(const ApplicationContext *context, const QString &title) {
  if (ToastService *service = powerToasts(context))
    service->setToast(title, ToastStyle::danger);
}

} // namespace

// --- PowerManagementExtension ---

PowerManagementExtension::PowerManagementExtension() {
  addCommand(std::make_shared<PowerOffCommand>());
  addCommand(std::make_shared<RebootCommand>());
  addCommand(std::make_shared<SleepCommand>());
  addCommand(std::make_shared<LockCommand>());
  addCommand(std::make_shared<LogOutCommand>());
  addCommand(std::make_shared<HibernateCommand>());
}

ImageURL PowerManagementExtension::iconUrl() const { return powerIcon(BuiltinIcon::Power, ThemeColorRole::AccentRed); }

// --- PowerManagementCommand ---

void PowerManagementCommand::execute(const TypedCommandController<PowerCommandPreferences, NoPreferences> &controller) {
  ApplicationContext *context = controller.context();
  if (!context)
    return;
  // The command outlives the alert: the extension keeps it for the life of the process.
  const auto act = [this, context] {
    if (!perform(context))
      return;
    if (context->navigation)
      context->navigation->closeWindow(CloseWindowOptions{.popToRootType = PopToRootType::Default,
                                                          .clearRootSearch = true});
  };
  if (controller.preferences().confirm && context->navigation) {
    context->navigation->confirmAlert(tr("Are you sure?"), tr("High-impact operation, please confirm"), act);
    return;
  }
  act();
}

bool PowerManagementCommand::perform(ApplicationContext *context) const {
  const Operation op = operation();
  AbstractPowerManager *manager = context->services ? context->services->powerManager() : nullptr;
  if (!manager || !(manager->*op.can)()) {
    powerDangerToast(context, op.cannot);
    return false;
  }
  if (!(manager->*op.act)()) {
    powerDangerToast(context, op.failed);
    return false;
  }
  return true;
}

// --- the six commands ---

ImageURL PowerOffCommand::iconUrl() const { return powerIcon(BuiltinIcon::Power, ThemeColorRole::AccentRed); }

PowerManagementCommand::Operation PowerOffCommand::operation() const {
  return {&AbstractPowerManager::canPowerOff, &AbstractPowerManager::powerOff, tr("System cannot power off"),
          tr("Failed to power off")};
}

ImageURL RebootCommand::iconUrl() const {
  return powerIcon(BuiltinIcon::RotateAntiClockwise, ThemeColorRole::CoreAccent);
}

PowerManagementCommand::Operation RebootCommand::operation() const {
  return {&AbstractPowerManager::canReboot, &AbstractPowerManager::reboot, tr("System can't reboot"),
          tr("Failed to reboot")};
}

ImageURL SleepCommand::iconUrl() const { return powerIcon(BuiltinIcon::Moon, ThemeColorRole::CoreAccent); }

PowerManagementCommand::Operation SleepCommand::operation() const {
  return {&AbstractPowerManager::canSleep, &AbstractPowerManager::sleep, tr("System can't sleep"),
          tr("Failed to sleep")};
}

ImageURL LockCommand::iconUrl() const { return powerIcon(BuiltinIcon::Lock, ThemeColorRole::CoreAccent); }

PowerManagementCommand::Operation LockCommand::operation() const {
  return {&AbstractPowerManager::canLock, &AbstractPowerManager::lock, tr("System can't lock"), tr("Failed to lock")};
}

QString LogOutCommand::description() const {
  return tr("Terminate the current user session. If you simply want to lock your session you should use 'Lock "
            "Session' instead.");
}

ImageURL LogOutCommand::iconUrl() const { return powerIcon(BuiltinIcon::Logout, ThemeColorRole::AccentRed); }

PowerManagementCommand::Operation LogOutCommand::operation() const {
  return {&AbstractPowerManager::canLogOut, &AbstractPowerManager::logOut, tr("System can't logout"),
          tr("Failed to log out")};
}

QString HibernateCommand::description() const {
  return tr("Suspend the system to disk. This turns off the system completely and saves its state on disk, to be "
            "restored on next boot.");
}

ImageURL HibernateCommand::iconUrl() const { return powerIcon(BuiltinIcon::HardDrive, ThemeColorRole::CoreAccent); }

PowerManagementCommand::Operation HibernateCommand::operation() const {
  return {&AbstractPowerManager::canHibernate, &AbstractPowerManager::hibernate, tr("System can't hibernate"),
          tr("Failed to hibernate")};
}

// --- RefreshAppsCommand ---

QString RefreshAppsCommand::description() const {
  return tr("Force a refresh of the application database. The database should normally automatically update itself "
            "on changes, but this can help working around some edge cases.");
}

ImageURL RefreshAppsCommand::iconUrl() const { return powerIcon(BuiltinIcon::Redo, ThemeColorRole::CoreAccent); }

void RefreshAppsCommand::execute(const CommandController &controller) {
  const ApplicationContext *context = controller.context();
  AppService *apps = context && context->services ? context->services->appService() : nullptr;
  ToastService *service = powerToasts(context);
  if (!service)
    return;
  if (apps && apps->reindex())
    service->setToast(tr("Apps successfully refreshed"), ToastStyle::success);
  else
    service->setToast(tr("Failed to refresh apps"), ToastStyle::danger);
}
