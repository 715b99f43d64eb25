/*
 * Compares each mouse move, while hover is off, with a stored pointer position and turns hover on
 * at the first difference. Showing a top-level window or calling reset() stores a new position and
 * turns it off again.
 */
#include "server/quick/hover_activation.h"

#include <QCoreApplication>
#include <QCursor>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// Clamped before the cast, since converting a double outside the range of int is undefined.
int wholePixel(double value) {
  constexpr double low = std::numeric_limits<int>::min();
  constexpr double high = std::numeric_limits<int>::max();
  return int(std::clamp(std::round(value), low, high));
}

} // namespace

HoverActivation::HoverActivation(QObject *parent) : QObject(parent), m_reference(QCursor::pos()) {
  if (QCoreApplication *app = QCoreApplication::instance())
    app->installEventFilter(this);
}

void HoverActivation::reset() {
  m_reference = QCursor::pos();
  setActive(false);
}

void HoverActivation::setActive(bool active) {
  if (m_active == active)
    return;
  m_active = active;
  emit activeChanged();
}

bool HoverActivation::eventFilter(QObject *watched, QEvent *event) {
  if (event->type() == QEvent::MouseMove && !m_active) {
    const QPointF global = static_cast<QMouseEvent *>(event)->globalPosition();
    // Rounding lets a fractional position be compared with the whole-pixel reference: 99.6 equals
    // 100 and is no movement.
    if (QPoint(wholePixel(global.x()), wholePixel(global.y())) != m_reference)
      setActive(true);
  } else if (event->type() == QEvent::Show) {
    // Popups and tool tips have a transient parent; they leave hover as it is.
    const auto *window = qobject_cast<QWindow *>(watched);
    if (window && !window->transientParent())
      reset();
  }
  return false;
}
