/*
 * Holds a shortcut inhibition on the topmost window above the object it is attached to.
 * trackWindow follows that object's window, and update() compares what is wanted with what is
 * held, then calls release or inhibit on the shared manager. An inhibition needs an available
 * manager and a native window, so update() runs again when the flag, the window or its surface
 * changes.
 */
#include "server/images/shortcut_inhibitor.h"

#include <QPlatformSurfaceEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

// Null until a holder is set; manager() then gives null and update() does nothing.
ShortcutInhibitorHolder *currentHolder = nullptr;

AbstractShortcutInhibitManager *manager() { return currentHolder ? currentHolder->manager.get() : nullptr; }

// For a dialog whose transient parent is the main window this gives the main window; null gives
// null.
QWindow *topOfTransientChain(QWindow *window) {
  while (window && window->transientParent())
    window = window->transientParent();
  return window;
}

} // namespace

void setShortcutInhibitorHolder(ShortcutInhibitorHolder *holder) { currentHolder = holder; }

ShortcutInhibitorHolder *shortcutInhibitorHolder() { return currentHolder; }

ShortcutInhibitorAttached::ShortcutInhibitorAttached(QObject *attachee) : QObject(attachee) {
  if (auto *window = qobject_cast<QWindow *>(attachee)) {
    trackWindow(window);
  } else if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
    m_item = item;
    // An item may get its window later, move to another or lose it; the signal then passes null,
    // which ends the tracking.
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) { trackWindow(window); });
    if (item->window())
      trackWindow(item->window());
  }
}

ShortcutInhibitorAttached::~ShortcutInhibitorAttached() {
  if (m_window)
    m_window->removeEventFilter(this);
}

void ShortcutInhibitorAttached::setEnabled(bool enabled) {
  if (m_enabled == enabled)
    return;
  m_enabled = enabled;
  emit enabledChanged();
  update();
}

void ShortcutInhibitorAttached::trackWindow(QWindow *window) {
  if (m_window == window)
    return;
  if (m_window)
    m_window->removeEventFilter(this);
  // Released before the fields are cleared, while the old window is still known.
  if (m_inhibitedWindow) {
    if (AbstractShortcutInhibitManager *current = manager())
      current->release(m_inhibitedWindow);
  }
  m_inhibitedWindow = nullptr;
  m_window = nullptr;
  m_surfaceReady = false;
  if (!window)
    return;
  m_window = window;
  window->installEventFilter(this);
  update();
}

void ShortcutInhibitorAttached::update() {
  AbstractShortcutInhibitManager *current = manager();
  if (!m_window || !current || !current->isAvailable())
    return;
  if (!m_surfaceReady) {
    // A window created before the filter was installed sends no further creation event, so an
    // existing handle counts as ready.
    if (!m_window->handle())
      return;
    m_surfaceReady = true;
  }
  QWindow *target = topOfTransientChain(m_window);
  // The top window can change when a transient parent is set, so the old inhibition is given up
  // before the new one is requested.
  if (m_inhibitedWindow && (!m_enabled || m_inhibitedWindow != target)) {
    current->release(m_inhibitedWindow);
    m_inhibitedWindow = nullptr;
  }
  if (m_enabled && target && target->handle() && !m_inhibitedWindow) {
    // Recorded only on success, so a refused request is tried again at the next update.
    if (current->inhibit(target))
      m_inhibitedWindow = target;
  }
}

bool ShortcutInhibitorAttached::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_window && event->type() == QEvent::PlatformSurface) {
    switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
    case QPlatformSurfaceEvent::SurfaceCreated:
      m_surfaceReady = true;
      update();
      break;
    case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
      m_surfaceReady = false;
      break;
    }
  }
  // The filter only observes; false lets the window handle the event as usual.
  return false;
}
