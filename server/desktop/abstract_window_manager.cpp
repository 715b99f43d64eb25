#include "server/desktop/abstract_window_manager.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <cmath>

AbstractWindowManager::~AbstractWindowManager() = default;

std::vector<AbstractWindowManager::ScreenInfo> AbstractWindowManager::listScreens(const QWindow *window) const {
  // A hidden window lies on no screen the user could see it on.
  const QScreen *shown = window && window->isVisible() ? window->screen() : nullptr;
  std::vector<ScreenInfo> screens;
  for (const QScreen *screen : QGuiApplication::screens()) {
    const QRect geometry = screen->geometry();
    const qreal ratio = screen->devicePixelRatio();
    ScreenInfo info;
    info.name = screen->name();
    info.geometry = geometry;
    info.physicalSize =
        QSize(int(std::lround(geometry.width() * ratio)), int(std::lround(geometry.height() * ratio)));
    info.manufacturer = screen->manufacturer();
    info.model = screen->model();
    if (const QString serial = screen->serialNumber(); !serial.isEmpty())
      info.serialNumber = serial;
    info.active = screen == shown;
    screens.push_back(std::move(info));
  }
  return screens;
}

std::vector<AbstractWindowManager::WindowPtr>
AbstractWindowManager::listWindowsOnWorkspace(const QString &workspaceId) const {
  std::vector<WindowPtr> windows;
  for (WindowPtr &window : listWindows()) {
    if (window->workspaceId() == workspaceId)
      windows.push_back(std::move(window));
  }
  return windows;
}

void AbstractWindowManager::focusWindow(const AbstractWindow &) {}
void AbstractWindowManager::focusWorkspace(const AbstractWorkspace &) {}
bool AbstractWindowManager::closeWindow(const AbstractWindow &) { return false; }
bool AbstractWindowManager::setPinned(const AbstractWindow &, bool) { return false; }
bool AbstractWindowManager::setWindowBounds(const AbstractWindow &, const QRect &) { return false; }
bool AbstractWindowManager::moveWindowToWorkspace(const AbstractWindow &, const QString &) { return false; }
bool AbstractWindowManager::activateWorkspace(const QString &) { return false; }
bool AbstractWindowManager::toggleFullscreen(const AbstractWindow &) { return false; }
bool AbstractWindowManager::toggleFloating(const AbstractWindow &) { return false; }
