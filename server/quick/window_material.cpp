/*
 * Turns radius, region and enabled state into applyMaterial() and clearMaterial() calls on the
 * backend of the one process-wide holder. The setters here and size changes of the followed window
 * end in update(), which does nothing until there is a window, an available backend and a native
 * surface. m_applied remembers that a clear is owed, so disabling or leaving a window that was
 * never given the material does not touch it.
 */
#include "server/quick/window_material.h"

#include <QWindow>

namespace {

WindowMaterialHolder *currentMaterialHolder = nullptr;

WindowMaterialBackend *backend() { return currentMaterialHolder ? currentMaterialHolder->backend.get() : nullptr; }

} // namespace

void setWindowMaterialHolder(WindowMaterialHolder *holder) { currentMaterialHolder = holder; }

core::HookGuard scopedWindowMaterialHolder(WindowMaterialHolder *holder) {
  setWindowMaterialHolder(holder);
  // Puts null back, not the holder set before, so two of these scopes must not overlap.
  return core::HookGuard([] { setWindowMaterialHolder(nullptr); });
}

WindowMaterialHolder *windowMaterialHolder() { return currentMaterialHolder; }

WindowMaterialAttached::WindowMaterialAttached(QObject *attachee) : WindowBoundAttached(attachee) { attach(); }

void WindowMaterialAttached::setRadius(int radius) {
  if (m_radius == radius)
    return;
  m_radius = radius;
  emit radiusChanged();
  update();
}

void WindowMaterialAttached::setRegion(const QRect &region) {
  // The first assignment signals even when it equals the default null rectangle: it switches
  // from the whole window to the region.
  if (m_regionSet && m_region == region)
    return;
  m_region = region;
  m_regionSet = true;
  emit regionChanged();
  update();
}

bool WindowMaterialAttached::supportsRegionalBlur() const {
  WindowMaterialBackend *current = backend();
  return current && current->isAvailable();
}

void WindowMaterialAttached::leaveWindow(QWindow *window) {
  disconnect(m_widthConnection);
  disconnect(m_heightConnection);
  // Applied implies a surface: losing the surface clears it.
  if (m_applied) {
    if (WindowMaterialBackend *current = backend())
      current->clearMaterial(window);
  }
  m_applied = false;
}

void WindowMaterialAttached::enterWindow(QWindow *window) {
  m_widthConnection = connect(window, &QWindow::widthChanged, this, &WindowMaterialAttached::update);
  m_heightConnection = connect(window, &QWindow::heightChanged, this, &WindowMaterialAttached::update);
}

void WindowMaterialAttached::update() {
  WindowMaterialBackend *current = backend();
  QWindow *target = window();
  if (!target || !current || !current->isAvailable() || !surfaceReady())
    return;
  if (enabled()) {
    // Without a region an 800 by 600 window passes (0, 0, 800, 600), which is why size changes
    // lead here; a region that was set is passed as it is, even a null one.
    const QRect area = m_regionSet ? m_region : QRect(0, 0, target->width(), target->height());
    current->applyMaterial(target, m_radius, area);
    m_applied = true;
  } else if (m_applied) {
    current->clearMaterial(target);
    m_applied = false;
  }
}
