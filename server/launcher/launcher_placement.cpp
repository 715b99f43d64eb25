// The launcher window's placement; see the header.
#include "server/launcher/launcher_placement.h"

#include "server/launcher/launcher_window_position.h"
#include "server/launcher/window_size_bounds.h"
#include "server/launcher/window_sizing.h"
#include "server/quick/work_area_fit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QQuickWindow>
#include <QScreen>

#include <algorithm>

Q_LOGGING_CATEGORY(lcLauncherPlacement, "orvanta.launcher.window")

namespace {

// A snap position attracts the window's corner from less than 32 pixels away.
constexpr int kSnapDistanceSquared = 32 * 32;
// A restored window keeps at least this much of itself on the desktop, both ways.
constexpr int kMinimumVisible = 40;

QScreen *screenUnderCursor() { return QGuiApplication::screenAt(QCursor::pos()); }

} // namespace

LauncherPlacement::LauncherPlacement(const WindowSizing &sizing, QObject *parent)
    : QObject(parent), m_sizing(sizing) {}

void LauncherPlacement::setWindow(QQuickWindow *window) { m_window = window; }

bool LauncherPlacement::canPositionWindow() {
  const QString platform = QGuiApplication::platformName();
  return platform != QLatin1String("wayland") && platform != QLatin1String("wayland-egl");
}

QRect LauncherPlacement::cursorScreenGeometry() const {
  QScreen *screen = screenUnderCursor();
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  return screen ? screen->geometry() : QRect();
}

bool LauncherPlacement::canPlace() const { return m_window && canPositionWindow(); }

void LauncherPlacement::positionOnCursorScreen() {
  if (!canPlace())
    return;
  QScreen *screen = screenUnderCursor();
  centreOn(screenWithRoomFor(screen ? screen : QGuiApplication::primaryScreen(), kLeastUsableWindowSize));
}

void LauncherPlacement::centreOn(QScreen *screen) {
  if (!screen)
    return;
  // The window's size follows its screen (no wider than its work area): it goes there first, so
  // that it is centred as wide as it will be there, never reaching onto the screen beside.
  if (m_window->screen() != screen)
    m_window->setScreen(screen);
  const QRect area = screen->availableGeometry();
  const QSize size = m_sizing.size().boundedTo(area.size());
  m_window->setPosition(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 3);
}

bool LauncherPlacement::restoreWindowPosition() {
  if (!canPlace())
    return false;
  const std::optional<LauncherWindowPosition> saved = readLauncherWindowPosition(launcherWindowPositionPath());
  if (!saved)
    return false;
  const QString name = QString::fromStdString(saved->screen);
  const QList<QScreen *> screens = QGuiApplication::screens();
  const auto found = std::ranges::find_if(screens, [&name](const QScreen *screen) { return screen->name() == name; });
  if (found == screens.end())
    return false;
  const QPoint position = (*found)->geometry().topLeft() + QPoint(saved->x, saved->y);
  const QRect visible = QRect(position, m_window->size()).intersected((*found)->virtualGeometry());
  if (visible.width() < kMinimumVisible || visible.height() < kMinimumVisible)
    return false;
  m_window->setPosition(position);
  return true;
}

void LauncherPlacement::savePosition() {
  const QScreen *screen = m_window->screen();
  if (!screen)
    return;
  const QPoint corner = m_window->position() - screen->geometry().topLeft();
  const std::filesystem::path path = launcherWindowPositionPath();
  const LauncherWindowPosition position{screen->name().toStdString(), corner.x(), corner.y()};
  // Not kept nor tried again when it fails: a position lost only opens the launcher in its usual
  // place at the next start, and the next move writes it anew.
  if (!writeLauncherWindowPosition(path, position))
    qCWarning(lcLauncherPlacement).noquote() << "Failed to write launcher window position"
                                           << QString::fromStdString(path.string());
}

void LauncherPlacement::beginDrag() {
  if (m_dragging || !canPlace())
    return;
  m_dragOffset = QCursor::pos() - m_window->position();
  QScreen *screen = screenUnderCursor();
  buildSnapAnchors(screen ? screen : m_window->screen());
  updateActiveAnchor(m_window->position());
  m_dragging = true;
  emit overlayChanged();
}

void LauncherPlacement::updateDrag() {
  if (!m_dragging || !m_window)
    return;
  const QPoint position = QCursor::pos() - m_dragOffset;
  if (QScreen *screen = screenUnderCursor(); screen && screen != m_dragScreen)
    buildSnapAnchors(screen);
  m_window->setPosition(position);
  updateActiveAnchor(position);
}

void LauncherPlacement::endDrag() {
  if (!m_dragging || !m_window)
    return;
  if (m_activeAnchor >= 0)
    m_window->setPosition(m_snapAnchors[m_activeAnchor]);
  savePosition();
  m_dragging = false;
  emit overlayChanged();
  if (m_activeAnchor != -1) {
    m_activeAnchor = -1;
    emit activeAnchorChanged();
  }
}

void LauncherPlacement::buildSnapAnchors(QScreen *screen) {
  m_dragScreen = screen;
  m_snapAnchors.clear();
  m_anchors.clear();
  m_guideXs.clear();
  m_guideYs.clear();
  if (!screen || !m_window)
    return;
  const QRect area = screen->availableGeometry();
  const QPoint origin = screen->geometry().topLeft();
  const int w = m_window->width();
  const int h = m_window->height();
  const int columns[] = {area.left(), area.left() + (area.width() - w) / 2, area.left() + area.width() - w};
  const int rows[] = {area.top(), area.top() + (area.height() - h) / 2, area.top() + area.height() - h};
  for (const int y : rows) {
    for (const int x : columns) {
      m_snapAnchors.append(QPoint(x, y));
      // The guide lines run through the window's centre at each position, in the guide window's
      // coordinates.
      const int cx = x + w / 2 - origin.x();
      const int cy = y + h / 2 - origin.y();
      m_anchors.append(QVariantMap{{QStringLiteral("x"), cx}, {QStringLiteral("y"), cy}});
      if (!m_guideXs.contains(cx))
        m_guideXs.append(cx);
      if (!m_guideYs.contains(cy))
        m_guideYs.append(cy);
    }
  }
  m_overlayGeometry = screen->geometry();
  emit overlayChanged();
}

void LauncherPlacement::updateActiveAnchor(QPoint position) {
  int best = -1;
  int limit = kSnapDistanceSquared;
  for (qsizetype i = 0; i < m_snapAnchors.size(); ++i) {
    const QPoint delta = position - m_snapAnchors[i];
    const int distance = delta.x() * delta.x() + delta.y() * delta.y();
    if (distance < limit) {
      best = int(i);
      limit = distance;
    }
  }
  if (best == m_activeAnchor)
    return;
  m_activeAnchor = best;
  emit activeAnchorChanged();
}
