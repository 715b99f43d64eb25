#include "server/extensions/api/ext_window_management_service.h"

#include "server/apps/app_service.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/extensions/api/ext_application_service.h"
#include "server/views/navigation_controller.h"

namespace {

using WindowPtr = AbstractWindowManager::WindowPtr;
using WorkspacePtr = AbstractWindowManager::WorkspacePtr;

tsapi::Bounds toBounds(const QRect &rect) {
  return {.x = rect.x(), .y = rect.y(), .width = rect.width(), .height = rect.height()};
}

tsapi::Workspace toWorkspace(const AbstractWindowManager::AbstractWorkspace &workspace, bool active) {
  tsapi::Workspace record{.id = workspace.id().toStdString(),
                          .name = workspace.name().toStdString(),
                          .active = active,
                          .fullscreen = false};
  if (const std::optional<QString> monitor = workspace.monitor())
    record.monitor = monitor->toStdString();
  return record;
}

tsapi::Window toWindow(const AbstractWindowManager::AbstractWindow &window, bool active, const AppService *apps) {
  tsapi::Window record{.id = window.id().toStdString(),
                       .title = window.title().toStdString(),
                       .workspaceId = window.workspaceId().value_or(QString()).toStdString(),
                       .active = active,
                       .fullscreen = window.isFullscreen(),
                       // A window that reports no geometry has none, not another's.
                       .bounds = window.bounds() ? toBounds(*window.bounds()) : tsapi::Bounds{},
                       .app = std::nullopt};
  if (apps) {
    if (const ApplicationPtr app = apps->findByWindowClass(window.wmClass()))
      record.app = tsapi::toApplication(*app);
  }
  return record;
}

} // namespace

ExtWindowManagementService::ExtWindowManagementService(tsapi::RpcTransport *channel, WindowManager *windows,
                                                       AppService *apps, AppRuntime *runtime,
                                                       NavigationController *navigation)
    : tsapi::AbstractWindowManagement(channel), m_windows(windows), m_apps(apps), m_runtime(runtime),
      m_navigation(navigation) {}

tsapi::Future<bool> ExtWindowManagementService::focusWindow(std::string winId) {
  const WindowPtr window = m_windows ? m_windows->findWindowById(QString::fromStdString(winId)) : nullptr;
  if (!window)
    return tsapi::ready<bool>(false);
  m_windows->provider()->focusWindow(*window);
  return tsapi::ready<bool>(true);
}

tsapi::Future<tsapi::Window> ExtWindowManagementService::getActiveWindow() {
  if (const WindowPtr focused = m_windows ? m_windows->focusedWindow() : nullptr)
    return tsapi::ready<tsapi::Window>(toWindow(*focused, true, m_apps));
  // The foreground window could not be read: the application in front stands for it.
  if (const ApplicationPtr app = m_runtime ? m_runtime->frontmostApp() : nullptr) {
    return tsapi::ready<tsapi::Window>(tsapi::Window{.id = app->id().toStdString(),
                                                     .title = app->name().toStdString(),
                                                     .workspaceId = {},
                                                     .active = true,
                                                     .fullscreen = false,
                                                     .bounds = {},
                                                     .app = tsapi::toApplication(*app)});
  }
  return tsapi::failed<tsapi::Window>("No active window");
}

tsapi::Future<tsapi::Workspace> ExtWindowManagementService::getActiveWorkspace() {
  if (const WorkspacePtr current = m_windows ? m_windows->provider()->currentWorkspace() : nullptr)
    return tsapi::ready<tsapi::Workspace>(toWorkspace(*current, true));
  return tsapi::failed<tsapi::Workspace>("No active workspace");
}

tsapi::Future<std::vector<tsapi::Window>> ExtWindowManagementService::getWindows(std::optional<std::string> workspaceId) {
  std::vector<tsapi::Window> records;
  if (m_windows) {
    const AbstractWindowManager &backend = *m_windows->provider();
    // The backend's focused window, unless it is the launcher's own: then none is active.
    const WindowPtr focused = m_windows->focusedExternalWindow();
    const QString wanted = workspaceId ? QString::fromStdString(*workspaceId) : QString();
    for (const WindowPtr &window : backend.listWindows()) {
      if (workspaceId && window->workspaceId().value_or(QString()) != wanted)
        continue;
      records.push_back(toWindow(*window, focused && focused->id() == window->id(), m_apps));
    }
  }
  return tsapi::ready<std::vector<tsapi::Window>>(std::move(records));
}

tsapi::Future<std::vector<tsapi::Screen>> ExtWindowManagementService::getScreens() {
  std::vector<tsapi::Screen> records;
  if (m_windows) {
    const QWindow *launcher = m_navigation ? m_navigation->launcherWindow() : nullptr;
    for (const AbstractWindowManager::ScreenInfo &screen : m_windows->provider()->listScreens(launcher)) {
      tsapi::Screen record{.name = screen.name.toStdString(),
                           .model = screen.model.toStdString(),
                           .make = screen.manufacturer.toStdString(),
                           .serial = std::nullopt,
                           .bounds = toBounds(screen.geometry),
                           .physicalResolution = {.width = screen.physicalSize.width(),
                                                  .height = screen.physicalSize.height()},
                           .active = screen.active};
      if (screen.serialNumber && !screen.serialNumber->isEmpty())
        record.serial = screen.serialNumber->toStdString();
      records.push_back(std::move(record));
    }
  }
  return tsapi::ready<std::vector<tsapi::Screen>>(std::move(records));
}

tsapi::Future<std::vector<tsapi::Workspace>> ExtWindowManagementService::getWorkspaces() {
  std::vector<tsapi::Workspace> records;
  if (m_windows) {
    const AbstractWindowManager &backend = *m_windows->provider();
    const WorkspacePtr current = backend.currentWorkspace();
    for (const WorkspacePtr &workspace : backend.listWorkspaces())
      records.push_back(toWorkspace(*workspace, current && current->id() == workspace->id()));
  }
  return tsapi::ready<std::vector<tsapi::Workspace>>(std::move(records));
}

tsapi::Future<void> ExtWindowManagementService::setWindowBounds(std::string winId, tsapi::Bounds bounds) {
  const WindowPtr window = m_windows ? m_windows->findWindowById(QString::fromStdString(winId)) : nullptr;
  if (!window)
    return tsapi::failed<void>("No window with the given id");
  if (!m_windows->provider()->setWindowBounds(*window, QRect(bounds.x, bounds.y, bounds.width, bounds.height)))
    return tsapi::failed<void>("Failed to set window bounds");
  return tsapi::succeeded();
}
