/*
 * Keeps at most one window inhibited per attached object, through the manager of a process-wide
 * holder that is looked up at each use; without a holder nothing is requested. update() compares
 * the wanted state with the window held now, and leaveWindow() gives that window back.
 */
#include "server/quick/shortcut_inhibitor.h"

#include <QWindow>

namespace {

ShortcutInhibitorHolder *currentInhibitorHolder = nullptr;

AbstractShortcutInhibitManager *manager() { return currentInhibitorHolder ? currentInhibitorHolder->manager.get() : nullptr; }

QWindow *topOfTransientChain(QWindow *window) {
  while (window && window->transientParent())
    window = window->transientParent();
  return window;
}

} // namespace

void setShortcutInhibitorHolder(ShortcutInhibitorHolder *holder) { currentInhibitorHolder = holder; }

core::HookGuard scopedShortcutInhibitorHolder(ShortcutInhibitorHolder *holder) {
  setShortcutInhibitorHolder(holder);
  return core::HookGuard([] { setShortcutInhibitorHolder(nullptr); });
}

ShortcutInhibitorHolder *shortcutInhibitorHolder() { return currentInhibitorHolder; }

ShortcutInhibitorAttached::ShortcutInhibitorAttached(QObject *attachee) : WindowBoundAttached(attachee) { attach(); }

void ShortcutInhibitorAttached::leaveWindow(QWindow *) {
  if (m_inhibitedWindow) {
    if (AbstractShortcutInhibitManager *current = manager())
      current->release(m_inhibitedWindow);
  }
  m_inhibitedWindow = nullptr;
}

void ShortcutInhibitorAttached::update() {
  AbstractShortcutInhibitManager *current = manager();
  if (!window() || !current || !current->isAvailable() || !surfaceReady())
    return;
  QWindow *target = topOfTransientChain(window());
  // Releasing comes first, so that a changed top window is handled by a release and a new request
  // in one call.
  if (m_inhibitedWindow && (!enabled() || m_inhibitedWindow != target)) {
    current->release(m_inhibitedWindow);
    m_inhibitedWindow = nullptr;
  }
  if (enabled() && target && target->handle() && !m_inhibitedWindow) {
    // Only a successful request is remembered; after a refusal the next update() asks again.
    if (current->inhibit(target))
      m_inhibitedWindow = target;
  }
}
