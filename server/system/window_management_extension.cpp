#include "server/system/window_management_extension.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/window_manager.h"
#include "server/images/builtin_icons.h"
#include "server/views/navigation_controller.h"

namespace {

ImageURL wmIcon(BuiltinIcon icon) { return ImageURL(icon).setBackgroundTint(ThemeColorRole::AccentBlue); }

void wmDangerToast(ApplicationContext *context, const QString &title) {
  if (ToastService *toasts = context && context->services ? context->services->toastService() : nullptr)
    toasts->setToast(title, ToastStyle::danger);
}

void wmCloseLauncher(ApplicationContext *context) {
  if (context && context->navigation)
    context->navigation->closeWindow();
}

WindowManager *wmWindows(ApplicationContext *context) {
  return context && context->services ? context->services->windowManager() : nullptr;
}

using WmToggle = bool (AbstractWindowManager::*)(const AbstractWindowManager::AbstractWindow &);

// The steps both window toggles share; `noWindow`, `failed` and `otherWorkspace` are their texts.
void wmToggleActiveWindow(ApplicationContext *context, WmToggle toggle, const QString &noWindow, const QString &failed,
                        const QString &otherWorkspace) {
  WindowManager *windows = wmWindows(context);
  const AbstractWindowManager::WindowPtr window = windows ? windows->focusedWindow() : nullptr;
  if (!window || !windows->provider()) {
    wmDangerToast(context, noWindow);
    return;
  }
  if (!windows->isOnCurrentWorkspace(*window)) {
    wmDangerToast(context, otherWorkspace);
    wmCloseLauncher(context);
    return;
  }
  if (!(windows->provider()->*toggle)(*window)) {
    wmDangerToast(context, failed);
    return;
  }
  wmCloseLauncher(context);
}

} // namespace

WindowManagementExtension::WindowManagementExtension(const WindowManager *windows) {
  const AbstractWindowManager *backend = windows ? windows->provider() : nullptr;
  const bool workspaces = backend && backend->hasWorkspaces();
  const std::uint32_t capabilities = backend ? backend->capabilities() : 0;
  addCommand(std::make_shared<SwitchWindowsCommand>());
  if (workspaces)
    addCommand(std::make_shared<SwitchWorkspacesCommand>());
  if (capabilities & AbstractWindowManager::kCanToggleFullscreen)
    addCommand(std::make_shared<ToggleFullscreenWindowCommand>());
  if (capabilities & AbstractWindowManager::kCanToggleFloating)
    addCommand(std::make_shared<ToggleFloatingWindowCommand>());
  if (capabilities & AbstractWindowManager::kCanToggleOverview)
    addCommand(std::make_shared<ToggleOverviewCommand>());
}

ImageURL WindowManagementExtension::iconUrl() const { return wmIcon(BuiltinIcon::AppWindow); }

ImageURL SwitchWindowsCommand::iconUrl() const { return wmIcon(BuiltinIcon::SwitchWindows); }

ImageURL SwitchWorkspacesCommand::iconUrl() const { return wmIcon(BuiltinIcon::Carousel); }

QStringList SwitchWorkspacesCommand::keywords() const {
  return {QStringLiteral("workspaces"), QStringLiteral("desktops"), QStringLiteral("virtual desktops"),
          QStringLiteral("spaces")};
}

ImageURL ToggleFullscreenWindowCommand::iconUrl() const { return wmIcon(BuiltinIcon::Fullscreen); }

void ToggleFullscreenWindowCommand::execute(const CommandController &controller) {
  wmToggleActiveWindow(controller.context(), &AbstractWindowManager::toggleFullscreen, tr("No window to fullscreen"),
                     tr("Failed to toggle fullscreen"), tr("Active window is not on the current workspace"));
}

ImageURL ToggleFloatingWindowCommand::iconUrl() const { return wmIcon(BuiltinIcon::FloatingWindow); }

void ToggleFloatingWindowCommand::execute(const CommandController &controller) {
  wmToggleActiveWindow(controller.context(), &AbstractWindowManager::toggleFloating, tr("No window to toggle"),
                     tr("Failed to toggle floating"), tr("Active window is not on the current workspace"));
}

ImageURL ToggleOverviewCommand::iconUrl() const { return wmIcon(BuiltinIcon::Overview); }

void ToggleOverviewCommand::execute(const CommandController &controller) {
  ApplicationContext *context = controller.context();
  WindowManager *windows = wmWindows(context);
  if (!windows || !windows->provider() || !windows->provider()->toggleOverview()) {
    wmDangerToast(context, tr("Failed to toggle overview"));
    return;
  }
  wmCloseLauncher(context);
}
