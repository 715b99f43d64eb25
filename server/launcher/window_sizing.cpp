// The launcher window's size; see the header.
#include "server/launcher/window_sizing.h"

#include "server/config/config_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/launcher/window_size_bounds.h"
#include "server/views/navigation_controller.h"

#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

WindowSizing::WindowSizing(ApplicationContext &context, QObject *parent) : QObject(parent), m_context(context) {}

void WindowSizing::setWindow(QQuickWindow *window) {
  m_window = window;
  connect(window, &QWindow::screenChanged, this, &WindowSizing::sizeChanged);
}

void WindowSizing::follow(NavigationController &navigation) {
  using Nav = NavigationController;
  connect(&navigation, &Nav::windowSizeRequested, this, [this](QSize size) {
    m_overrideWidth = size.width();
    m_overrideHeight = size.height();
    emit requestChanged();
    emit sizeChanged();
  });
  connect(&navigation, &Nav::windowRowsRequested, this, [this](int rows, int headers) {
    // No row is under a pixel high: more rows than the tallest window never fit, and fewer keep
    // the window's sums in range.
    m_requestedRows = std::clamp(rows, 0, kMaximumWindowSide);
    m_requestedHeaderRows = std::clamp(headers, 0, kMaximumWindowSide);
    m_rowsHeight = 0;
    emit requestChanged();
    emit sizeChanged();
  });
}

void WindowSizing::clearRequest() {
  if (m_overrideWidth == 0 && m_overrideHeight == 0 && m_requestedRows == 0)
    return;
  m_overrideWidth = 0;
  m_overrideHeight = 0;
  m_requestedRows = 0;
  m_requestedHeaderRows = 0;
  m_rowsHeight = 0;
  emit requestChanged();
  emit sizeChanged();
}

QSize WindowSizing::size() const {
  const config::WindowSize &configured = m_context.services->config()->value().launcher_window.size;
  const int height = m_overrideHeight != 0                     ? m_overrideHeight
                     : m_requestedRows > 0 && m_rowsHeight > 0 ? m_rowsHeight
                                                               : configured.height;
  const QSize requested(m_overrideWidth != 0 ? m_overrideWidth : configured.width, height);
  const QScreen *screen = m_window ? m_window->screen() : nullptr;
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  return screen ? clampWindowSize(requested, screen->availableGeometry().size(), screen->devicePixelRatio())
                : clampWindowSize(requested, QSize());
}

void WindowSizing::fitRows(int height) {
  if (m_requestedRows <= 0 || height <= 0 || height == m_rowsHeight)
    return;
  m_rowsHeight = height;
  emit sizeChanged();
}
