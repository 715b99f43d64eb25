/*
 * Follows the window that the attachee is, or the one its item sits in, and notes whether it has a
 * platform surface. After attach(), trackWindow() moves the event filter from window to window,
 * and eventFilter() turns surface events into update() and surfaceLost().
 */
#include "server/quick/window_bound_attached.h"

#include <QPlatformSurfaceEvent>
#include <QQuickItem>
#include <QQuickWindow>

WindowBoundAttached::WindowBoundAttached(QObject *attachee) : QObject(attachee), m_attachee(attachee) {}

WindowBoundAttached::~WindowBoundAttached() {
  if (m_window)
    m_window->removeEventFilter(this);
}

void WindowBoundAttached::attach() {
  if (auto *window = qobject_cast<QWindow *>(m_attachee)) {
    trackWindow(window);
  } else if (auto *item = qobject_cast<QQuickItem *>(m_attachee)) {
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) { trackWindow(window); });
    // windowChanged reports only later changes, so a window the item already has is picked up
    // here.
    if (item->window())
      trackWindow(item->window());
  }
}

void WindowBoundAttached::setEnabled(bool enabled) {
  if (m_enabled == enabled)
    return;
  m_enabled = enabled;
  emit enabledChanged();
  update();
}

bool WindowBoundAttached::surfaceReady() {
  // A surface created before the filter was installed sent its event unseen; the existing handle
  // reveals it.
  if (!m_surfaceReady && m_window && m_window->handle())
    m_surfaceReady = true;
  return m_surfaceReady;
}

void WindowBoundAttached::trackWindow(QWindow *window) {
  if (m_window == window)
    return;
  if (m_window) {
    m_window->removeEventFilter(this);
    leaveWindow(m_window);
  }
  // Reset before the null check, so an item leaving its window keeps no stale state.
  m_window = nullptr;
  m_surfaceReady = false;
  if (!window)
    return;
  m_window = window;
  window->installEventFilter(this);
  enterWindow(window);
  update();
}

bool WindowBoundAttached::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_window && event->type() == QEvent::PlatformSurface) {
    switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
    case QPlatformSurfaceEvent::SurfaceCreated:
      m_surfaceReady = true;
      update();
      break;
    case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
      m_surfaceReady = false;
      surfaceLost();
      break;
    }
  }
  // The event is only observed; the window still receives it.
  return false;
}
