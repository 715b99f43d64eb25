/*
 * Keeps windows inside the usable area of their screen and picks the screen a window opens on.
 * fitFrameIntoArea() does the arithmetic on whole frames, decorations included. ScreenFitWatch
 * applies it to one window at once, then again after a screen change, after the window shows, and
 * when the usable area changes while it is visible.
 */
#include "server/quick/work_area_fit.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMargins>
#include <QObject>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

QRect fitFrameIntoArea(QRect frame, QRect area) {
  if (area.isEmpty())
    return frame;
  // Shrinking first keeps the upper bounds below from falling under the lower ones, which
  // std::clamp does not allow. In an area of 1920 by 1040 at (0, 0), a 400 by 300 frame at (1800,
  // 900) moves to (1520, 740).
  const QSize size = frame.size().boundedTo(area.size());
  const int x = std::clamp(frame.x(), area.left(), area.left() + area.width() - size.width());
  const int y = std::clamp(frame.y(), area.top(), area.top() + area.height() - size.height());
  return QRect(QPoint(x, y), size);
}

namespace {

// Follows one window and its current screen; the minimum size the window asked for is kept, so
// that a larger screen later gives it back.
class ScreenFitWatch : public QObject {
public:
  // The window is the parent, so the watch goes with it. The minimum is read before fit() can
  // lower it; fit() replaces one set on the window later.
  explicit ScreenFitWatch(QWindow *window) : QObject(window), m_window(window), m_minimum(window->minimumSize()) {
    setObjectName(QStringLiteral("screenFitWatch"));
    connect(window, &QWindow::screenChanged, this, [this](QScreen *screen) {
      follow(screen);
      fitLater();
    });
    // Placed by the system as it maps: looked at again once that is done.
    connect(window, &QWindow::visibleChanged, this, [this](bool visible) {
      if (visible)
        fitLater();
    });
    follow(window->screen());
  }

  void fit() {
    QWindow *window = m_window;
    const QScreen *screen = window ? window->screen() : nullptr;
    if (!screen)
      return;
    const QMargins margins = window->frameMargins();
    const QRect frame = window->geometry().marginsAdded(margins);
    const QRect fitted = fitFrameIntoArea(frame, screen->availableGeometry());
    const QSize room = fitted.marginsRemoved(margins).size();
    // With a minimum of 1000 by 800, a room 900 wide and 1000 high gives 900 by 800; a larger room
    // brings 1000 back. It is lowered before the resize, which it could otherwise hold back.
    const QSize minimum = m_minimum.boundedTo(room);
    if (minimum != window->minimumSize())
      window->setMinimumSize(minimum);
    if (room != window->size())
      window->resize(room);
    if (fitted.topLeft() != frame.topLeft())
      window->setFramePosition(fitted.topLeft());
  }

private:
  void follow(QScreen *screen) {
    // Drops the screen left behind, whose area no longer matters.
    disconnect(m_areaChanged);
    if (screen)
      m_areaChanged = connect(screen, &QScreen::availableGeometryChanged, this, [this] {
        if (m_window && m_window->isVisible())
          fit();
      });
  }

  void fitLater() {
    // Runs once control is back in the event loop, and not at all if the watch has gone by then.
    QTimer::singleShot(0, this, [this] { fit(); });
  }

  QPointer<QWindow> m_window;
  QSize m_minimum;
  QMetaObject::Connection m_areaChanged;
};

} // namespace

void keepWindowInsideScreen(QWindow *window) {
  // The watch's object name marks a window as done: a second call adds no watch and does not fit
  // again.
  if (!window || window->findChild<QObject *>(QStringLiteral("screenFitWatch"), Qt::FindDirectChildrenOnly))
    return;
  // The native window has to exist for fit() to read real frame margins.
  window->create();
  auto *watch = new ScreenFitWatch(window);
  watch->fit();
}

void presentDialogsOver(QWindow *parent) {
  if (!parent)
    return;
  for (QWindow *window : QGuiApplication::topLevelWindows()) {
    if (window == parent || window->type() != Qt::Dialog || !window->isVisible() || window->transientParent() != parent)
      continue;
    keepWindowInsideScreen(window);
    window->raise();
  }
}

QScreen *launcherScreen(const QWindow *launcher) {
  if (launcher && launcher->isVisible() && launcher->screen())
    return launcher->screen();
  if (QScreen *pointed = QGuiApplication::screenAt(QCursor::pos()))
    return pointed;
  return QGuiApplication::primaryScreen();
}

QScreen *screenWithRoomFor(QScreen *preferred, QSize leastUsable) {
  const auto holds = [leastUsable](const QScreen *screen) {
    const QSize area = screen->availableGeometry().size();
    return area.width() >= leastUsable.width() && area.height() >= leastUsable.height();
  };
  // Both sides must fit: for 1000 by 700, a screen of 800 by 1280 fails on width despite its
  // larger area. The fallback is the screen with the largest area, which may still be too small.
  if (preferred && holds(preferred))
    return preferred;
  QScreen *largest = nullptr;
  qint64 largestArea = -1;
  for (QScreen *screen : QGuiApplication::screens()) {
    const QSize area = screen->availableGeometry().size();
    if (const qint64 size = qint64(area.width()) * area.height(); size > largestArea) {
      largest = screen;
      largestArea = size;
    }
  }
  return largest ? largest : preferred;
}

void placeOnLauncherScreen(QWindow *window, const QWindow *launcher) {
  static const char *const kPlaced = "orvantaPlacedOnLauncherScreen";
  QScreen *screen =
      window && !window->isVisible() ? screenWithRoomFor(launcherScreen(launcher), window->minimumSize()) : nullptr;
  if (!screen)
    return;
  const QRect area = screen->availableGeometry();
  // A window placed before stays where it was moved, as long as it is still wholly on the chosen
  // screen.
  if (window->property(kPlaced).toBool() && window->screen() == screen &&
      area.contains(window->frameGeometry()))
    return;
  window->setProperty(kPlaced, true);
  window->setScreen(screen);
  // Centred as its frame will be, and never past the area where it is larger.
  const QMargins margins = window->frameMargins();
  const QSize frame = window->size().grownBy(margins);
  const QRect centred(area.left() + (area.width() - frame.width()) / 2, area.top() + (area.height() - frame.height()) / 2,
                      frame.width(), frame.height());
  // A frame 1200 wide in an area 1000 wide centres at -100 and is moved to the left edge. Only the
  // corner is used; the size stays.
  window->setFramePosition(fitFrameIntoArea(centred, area).topLeft());
}
