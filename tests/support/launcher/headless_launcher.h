// The launcher window's controller as tests meet it: a private profile, a service registry with
// the configuration, toasts and the file chooser, the navigation and overlay controllers, and a
// LauncherWindow whose own engine loads a small window (or one the test names) through the same
// loader the program uses. Nothing is shown until the test asks; on the offscreen platform the
// window is shown, activated and hidden as on a desktop.
//
// The QML of the engine sees the real "Launcher" and "Config" singletons, so QML components can be
// tested against the real controller by loading them as (or into) the window.
//
// GUI thread only; one fixture at a time.
#pragma once

#include "server/core/application_context.h"
#include "server/core/hook_guard.h"
#include "server/core/service_registry.h"
#include "tests/support/temp_profile.h"

#include <QString>
#include <QUrl>

#include <memory>

class LauncherWindow;
class NavigationController;
class OverlayController;
class QQuickWindow;
class QQmlApplicationEngine;
namespace config {
class Manager;
}

namespace testsupport {

class HeadlessLauncher {
public:
  // A frameless window titled "Orvanta", sized by Config, hidden at first.
  static QUrl minimalWindowUrl();

  // `userConfig`, when not empty, is the user's configuration file before anything starts;
  // `hudWindow`, when not empty, the HUD window's component.
  explicit HeadlessLauncher(const QUrl &window = minimalWindowUrl(), const QString &userConfig = {},
                            const QUrl &hudWindow = {});
  ~HeadlessLauncher();
  HeadlessLauncher(const HeadlessLauncher &) = delete;
  HeadlessLauncher &operator=(const HeadlessLauncher &) = delete;

  TempProfile &profile() { return m_profile; }
  ServiceRegistry &services() { return *m_services; }
  config::Manager &config() const;
  ApplicationContext &context() { return m_context; }
  NavigationController &nav() const { return *m_context.navigation; }
  OverlayController &overlay() const { return *m_context.overlay; }
  LauncherWindow &launcher() const { return *m_launcher; }
  // Null when the QML made no window.
  QQuickWindow *window() const;
  QQmlApplicationEngine &engine() const;

  // Writes the user's configuration file and reloads it, as an edit by the user would.
  bool writeUserConfig(const QString &json);
  // A key press in the window, through the launcher's key routing; true when it was taken there
  // (by an action, a move or the window), false when it was left to the focused item.
  bool pressKey(int key, Qt::KeyboardModifiers modifiers = {});

private:
  TempProfile m_profile;
  std::unique_ptr<ServiceRegistry> m_services;
  // The lists step through the configuration's wrap_navigation, and the state files' notices are
  // toasts of the launcher's footer, as in the server.
  core::HookGuard m_navigationConfig;
  core::HookGuard m_stateFileToasts;
  ApplicationContext m_context;
  std::unique_ptr<LauncherWindow> m_launcher;
};

} // namespace testsupport
