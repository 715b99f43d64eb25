#include "server/images/window_material.h"

#include <QPlatformSurfaceEvent>
#include <QQuickItem>
#include <QQuickWindow>

namespace {

WindowMaterialHolder *currentHolder = nullptr;

WindowMaterialBackend *backend() { return currentHolder ? currentHolder->backend.get() : nullptr; }

} // namespace

void setWindowMaterialHolder(WindowMaterialHolder *holder) { currentHolder = holder; }

WindowMaterialHolder *windowMaterialHolder() { return currentHolder; }

WindowMaterialAttached::WindowMaterialAttached(QObject *attachee) : QObject(attachee) {
  if (auto *window = qobject_cast<QWindow *>(attachee)) {
    trackWindow(window);
  } else if (auto *item = qobject_cast<QQuickItem *>(attachee)) {
    m_item = item;
    connect(item, &QQuickItem::windowChanged, this, [this](QQuickWindow *window) { trackWindow(window); });
    if (item->window())
      trackWindow(item->window());
  }
}

WindowMaterialAttached::~WindowMaterialAttached() {
  if (m_window)
    m_window->removeEventFilter(this);
}

void WindowMaterialAttached::setEnabled(bool enabled) {
  if (m_enabled == enabled)
    return;
  m_enabled = enabled;
  emit enabledChanged();
  update();
}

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

void WindowMaterialAttached::trackWindow(QWindow *window) {
  if (m_window == window)
    return;
  if (m_window) {
    m_window->removeEventFilter(this);
    disconnect(m_widthConnection);
    disconnect(m_heightConnection);
    if (m_surfaceReady && m_applied) {
      if (WindowMaterialBackend *current = backend())
        current->clearMaterial(m_window);
    }
  }
  m_window = nullptr;
  m_surfaceReady = false;
  m_applied = false;
  if (!window)
    return;
  m_window = window;
  window->installEventFilter(this);
  m_widthConnection = connect(window, &QWindow::widthChanged, this, &WindowMaterialAttached::update);
  m_heightConnection = connect(window, &QWindow::heightChanged, this, &WindowMaterialAttached::update);
  update();
}

void WindowMaterialAttached::update() {
  WindowMaterialBackend *current = backend();
  if (!m_window || !current || !current->isAvailable())
    return;
  if (!m_surfaceReady) {
    if (!m_window->handle())
      return;
    m_surfaceReady = true;
  }
  if (m_enabled) {
    const QRect area = m_regionSet ? m_region : QRect(0, 0, m_window->width(), m_window->height());
    current->applyMaterial(m_window, m_radius, area);
    m_applied = true;
  } else if (m_applied) {
    current->clearMaterial(m_window);
    m_applied = false;
  }
}

bool WindowMaterialAttached::eventFilter(QObject *watched, QEvent *event) {
  if (watched == m_window && event->type() == QEvent::PlatformSurface) {
    switch (static_cast<QPlatformSurfaceEvent *>(event)->surfaceEventType()) {
    case QPlatformSurfaceEvent::SurfaceCreated:
      m_surfaceReady = true;
      update();
      break;
    case QPlatformSurfaceEvent::SurfaceAboutToBeDestroyed:
      m_surfaceReady = false;
      m_applied = false;
      break;
    }
  }
  return false;
}
