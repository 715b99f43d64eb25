// The WindowManagement namespace of one command run: the desktop's windows, workspaces and
// screens as the window manager's backend reports them, which window and workspace are active,
// focusing a window and placing it. Everything answers at once.
//
// GUI thread only.
#pragma once

#include "server/extensions/api/services.h"

class AppRuntime;
class AppService;
class NavigationController;
class WindowManager;

class ExtWindowManagementService final : public tsapi::AbstractWindowManagement {
  Q_OBJECT

public:
  // All borrowed. Without a window manager there are no windows; without the application index
  // windows carry no application; without a runtime there is no frontmost application to fall
  // back on; without navigation no screen shows the launcher.
  ExtWindowManagementService(tsapi::RpcTransport *channel, WindowManager *windows, AppService *apps,
                             AppRuntime *runtime, NavigationController *navigation);

  tsapi::Future<bool> focusWindow(std::string winId) override;
  tsapi::Future<tsapi::Window> getActiveWindow() override;
  tsapi::Future<tsapi::Workspace> getActiveWorkspace() override;
  tsapi::Future<std::vector<tsapi::Window>> getWindows(std::optional<std::string> workspaceId) override;
  tsapi::Future<std::vector<tsapi::Screen>> getScreens() override;
  tsapi::Future<std::vector<tsapi::Workspace>> getWorkspaces() override;
  tsapi::Future<void> setWindowBounds(std::string winId, tsapi::Bounds bounds) override;

private:
  WindowManager *m_windows;
  AppService *m_apps;
  AppRuntime *m_runtime;
  NavigationController *m_navigation;
};
