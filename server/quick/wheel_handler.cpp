/*
 * Scrolls a Flickable in answer to wheel, touchpad and key events that it catches with an event
 * filter on the target, its scroll bars, an enclosing ScrollView and an overlay item. A wheel
 * event is first offered to listeners as a KirigamiWheelEvent; if none accepts it,
 * scrollFlickable() turns the deltas into a bounded position and moveAxis() sets or animates it.
 * Touchpad deltas are also sampled, and the end of a gesture can start a glide from them. Each
 * axis has one animation for steps and one for glides, both writing the same property, so
 * whichever starts has to stop the other. setTarget() ties all of this to a Flickable.
 */
#include "server/quick/wheel_handler.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQuickWindow>
#include <QScreen>
#include <QStyleHints>
#include <QWheelEvent>
#include <QtQml/qqmlinfo.h>

#include <algorithm>
#include <climits>
#include <cmath>

namespace {

// How long after the last wheel move scrolling counts as going on.
constexpr int scrollingTimeoutMs = 400;
// A wheel notch is 120 units of angle delta.
constexpr qreal angleUnitsPerNotch = 120;
// The default step is this many pixels per system wheel-scroll line.
constexpr qreal pixelsPerWheelLine = 20;
// Smooth scrolling: the duration of one step, and the limits of any move.
constexpr qreal smoothStepMs = 200;
constexpr qreal smoothMinMs = 50;
// Equal to the time of one step, so a move longer than a step, such as a page, goes faster instead
// of taking longer.
constexpr qreal smoothMaxMs = 200;
// Moves of at most this many device pixels are not animated.
constexpr qreal smallestAnimatedMove = 2;
// Touchpad samples kept for the glide, and how many a glide needs.
constexpr qsizetype maxSamples = 6;
constexpr qsizetype minGlideSamples = 3;
// The glide's velocity is the gesture's, scaled by this; its length grows with the speed.
constexpr qreal glideVelocityScale = 2.5;
// At this speed, in pixels per second, a glide lasts one second and covers 5000 pixels; at half of
// it, half a second and 1250.
constexpr qreal glideSpeedUnit = 10000;

// qFuzzyCompare() is relative and of no use next to 0, so a difference of about nothing is tested
// first.
bool fuzzyEqual(qreal a, qreal b) { return qFuzzyIsNull(a - b) || qFuzzyCompare(a, b); }

// Attached objects are children of the object they are attached to. Finding this one by class name
// avoids Qt's private headers, and it is looked up without creating one.
QObject *scrollBarAttachedOf(QObject *object) {
  if (!object)
    return nullptr;
  for (QObject *child : object->children())
    if (child->inherits("QQuickScrollBarAttached"))
      return child;
  return nullptr;
}

// Null also when the property is missing or holds something that is not an item.
QQuickItem *itemProperty(QObject *object, const char *name) {
  return object ? qvariant_cast<QQuickItem *>(object->property(name)) : nullptr;
}

} // namespace

void KirigamiWheelEvent::initializeFromEvent(const QWheelEvent &event) {
  m_x = event.position().x();
  m_y = event.position().y();
  m_angleDelta = event.angleDelta();
  m_pixelDelta = event.pixelDelta();
  // Some systems report the angle delta again as the pixel delta; that is no pixel delta.
  if (m_pixelDelta == m_angleDelta)
    m_pixelDelta = QPointF();
  m_buttons = int(event.buttons());
  m_modifiers = int(event.modifiers());
  m_inverted = event.inverted();
  // One event object serves every wheel move, so an acceptance left from the last one would
  // swallow this one.
  m_accepted = false;
}

// Starts disabled; WheelHandler::setScrolling() enables it for as long as scrolling goes on.
WheelFilterItem::WheelFilterItem(QQuickItem *parent) : QQuickItem(parent) { setEnabled(false); }

// Hover reaches disabled items too, and an item that takes hover keeps it from the items below:
// the filter takes it only while it is enabled, so resting rows can be hovered.
void WheelFilterItem::itemChange(ItemChange change, const ItemChangeData &value) {
  if (change == ItemEnabledHasChanged)
    setAcceptHoverEvents(value.boolValue);
  QQuickItem::itemChange(change, value);
}

// What the scrolling arithmetic reads of the target.
struct WheelHandler::Geometry {
  qreal width = 0;
  qreal height = 0;
  qreal contentWidth = 0;
  qreal contentHeight = 0;
  qreal contentX = 0;
  qreal contentY = 0;
  qreal leftMargin = 0;
  qreal rightMargin = 0;
  qreal topMargin = 0;
  qreal bottomMargin = 0;
  // Where the content begins. Usually 0, but a ListView can move it as it lays out its items, so
  // every bound below adds it.
  qreal originX = 0;
  qreal originY = 0;

  // The part of the view that shows content: the size without the margins.
  qreal pageWidth() const { return width - leftMargin - rightMargin; }
  qreal pageHeight() const { return height - topMargin - bottomMargin; }
  // The margin can be scrolled into view, so with an origin of 0 and a left margin of 10 the
  // lowest position is -10.
  qreal minX() const { return originX - leftMargin; }
  qreal maxX() const { return contentWidth + rightMargin + originX - width; }
  qreal minY() const { return originY - topMargin; }
  // With 1000 of content, a bottom margin of 10, a height of 300 and an origin of 0 the highest
  // position is 710. When the content is smaller than the page this falls below minY(), so callers
  // must not clamp between the two unchecked.
  qreal maxY() const { return contentHeight + bottomMargin + originY - height; }
};

WheelHandler::WheelHandler(QObject *parent)
    : QObject(parent), m_filterItem(new WheelFilterItem), m_wheelEvent(this),
      m_smoothX(new QPropertyAnimation(this)), m_smoothY(new QPropertyAnimation(this)),
      m_inertiaX(new QPropertyAnimation(this)), m_inertiaY(new QPropertyAnimation(this)) {
  // Three lines, for example, give a step of 60 pixels.
  m_defaultStepSize = pixelsPerWheelLine * QGuiApplication::styleHints()->wheelScrollLines();
  m_verticalStepSize = m_defaultStepSize;
  m_horizontalStepSize = m_defaultStepSize;
  connect(QGuiApplication::styleHints(), &QStyleHints::wheelScrollLinesChanged, this,
          &WheelHandler::applyWheelScrollLines);

  // setScrolling(true) restarts it, so it runs out only once no move has come for the whole
  // interval.
  m_scrollingTimer.setSingleShot(true);
  m_scrollingTimer.setInterval(scrollingTimeoutMs);
  connect(&m_scrollingTimer, &QTimer::timeout, this, [this] { setScrolling(false); });

  m_smoothX->setObjectName(QStringLiteral("smoothX"));
  m_smoothY->setObjectName(QStringLiteral("smoothY"));
  m_inertiaX->setObjectName(QStringLiteral("inertiaX"));
  m_inertiaY->setObjectName(QStringLiteral("inertiaY"));
  for (QPropertyAnimation *animation : {m_smoothX, m_inertiaX})
    animation->setPropertyName("contentX");
  for (QPropertyAnimation *animation : {m_smoothY, m_inertiaY})
    animation->setPropertyName("contentY");
  m_smoothX->setEasingCurve(QEasingCurve::OutCubic);
  m_smoothY->setEasingCurve(QEasingCurve::OutCubic);
  m_inertiaX->setEasingCurve(QEasingCurve::OutQuad);
  m_inertiaY->setEasingCurve(QEasingCurve::OutQuad);
  // The signal comes after the animation has written the position, so the check reads where the
  // content really is.
  connect(m_inertiaX, &QVariantAnimation::valueChanged, this, [this] { keepInertiaInside(m_inertiaX, true); });
  connect(m_inertiaY, &QVariantAnimation::valueChanged, this, [this] { keepInertiaInside(m_inertiaY, false); });

  // While enabled, the overlay lies over the content and gets its events first; they go through
  // the same eventFilter().
  m_filterItem->installEventFilter(this);
}

// setTarget() only gives the item a visual parent, which does not own it, so it is deleted here.
WheelHandler::~WheelHandler() { delete m_filterItem; }

void WheelHandler::setTarget(QQuickItem *target) {
  if (m_target == target)
    return;
  // A wrong type leaves the former target in place. Null passes and detaches the handler.
  if (target && !target->inherits("QQuickFlickable")) {
    qmlWarning(this) << "target must be a QQuickFlickable";
    return;
  }
  if (m_target) {
    m_target->removeEventFilter(this);
    // The two size connections below have the filter item as their context, so this one call
    // removes both.
    disconnect(m_target, nullptr, m_filterItem, nullptr);
    disconnect(m_target, &QQuickItem::parentChanged, this, &WheelHandler::_k_rebindScrollBars);
  }
  m_target = target;
  m_filterItem->setParentItem(target);
  // A running animation does not take a new target, so each is stopped first.
  for (QPropertyAnimation *animation : {m_smoothX, m_smoothY, m_inertiaX, m_inertiaY}) {
    if (animation->targetObject())
      animation->stop();
    animation->setTargetObject(target);
  }
  if (target) {
    target->installEventFilter(this);
    // Only siblings can be stacked, so the filter item must already be a child of the target here.
    if (QQuickItem *contentItem = itemProperty(target, "contentItem"))
      m_filterItem->stackAfter(contentItem);
    m_filterItem->setSize(target->size());
    QQuickItem *filterItem = m_filterItem;
    connect(target, &QQuickItem::widthChanged, filterItem,
            [filterItem, target] { filterItem->setWidth(target->width()); });
    connect(target, &QQuickItem::heightChanged, filterItem,
            [filterItem, target] { filterItem->setHeight(target->height()); });
  }
  // Runs for a null target too, which takes the filters off the former bars and ScrollView.
  _k_rebindScrollBars();
  emit targetChanged();
}

void WheelHandler::setVerticalStepSize(qreal step) {
  // Set before the comparison: a step equal to the present default is still a choice, and later
  // changes of the system setting must not move it.
  m_explicitVerticalStep = true;
  if (fuzzyEqual(m_verticalStepSize, step))
    return;
  // A step of 0 asks for the default again, and the reset clears the flag just set.
  if (qFuzzyIsNull(step)) {
    resetVerticalStepSize();
    return;
  }
  m_verticalStepSize = step;
  emit verticalStepSizeChanged();
}

void WheelHandler::resetVerticalStepSize() {
  // Cleared even if the value stays, so that the step follows the system setting from now on.
  m_explicitVerticalStep = false;
  if (fuzzyEqual(m_verticalStepSize, m_defaultStepSize))
    return;
  m_verticalStepSize = m_defaultStepSize;
  emit verticalStepSizeChanged();
}

// The same rules as for the vertical step, with a flag of its own: one step can be fixed while the
// other follows the system.
void WheelHandler::setHorizontalStepSize(qreal step) {
  m_explicitHorizontalStep = true;
  if (fuzzyEqual(m_horizontalStepSize, step))
    return;
  if (qFuzzyIsNull(step)) {
    resetHorizontalStepSize();
    return;
  }
  m_horizontalStepSize = step;
  emit horizontalStepSizeChanged();
}

void WheelHandler::resetHorizontalStepSize() {
  m_explicitHorizontalStep = false;
  if (fuzzyEqual(m_horizontalStepSize, m_defaultStepSize))
    return;
  m_horizontalStepSize = m_defaultStepSize;
  emit horizontalStepSizeChanged();
}

void WheelHandler::setPageScrollModifiers(Qt::KeyboardModifiers modifiers) {
  if (m_pageScrollModifiers == modifiers)
    return;
  m_pageScrollModifiers = modifiers;
  emit pageScrollModifiersChanged();
}

// Goes through the setter, so it signals only if the modifiers change.
void WheelHandler::resetPageScrollModifiers() { setPageScrollModifiers(Qt::ControlModifier | Qt::ShiftModifier); }

// These setters only store and signal. The flags are read as the next event or move comes, so an
// animation already running is not cut short.
#define ORVANTA_BOOL_SETTER(setter, member, signal)                                                                    \
  void WheelHandler::setter(bool on) {                                                                                 \
    if (member == on)                                                                                                  \
      return;                                                                                                          \
    member = on;                                                                                                       \
    emit signal();                                                                                                     \
  }
ORVANTA_BOOL_SETTER(setFilterMouseEvents, m_filterMouseEvents, filterMouseEventsChanged)
ORVANTA_BOOL_SETTER(setKeyNavigationEnabled, m_keyNavigationEnabled, keyNavigationEnabledChanged)
ORVANTA_BOOL_SETTER(setBlockTargetWheel, m_blockTargetWheel, blockTargetWheelChanged)
ORVANTA_BOOL_SETTER(setScrollFlickableTarget, m_scrollFlickableTarget, scrollFlickableTargetChanged)
ORVANTA_BOOL_SETTER(setSmoothScroll, m_smoothScroll, smoothScrollChanged)
ORVANTA_BOOL_SETTER(setInertiaScroll, m_inertiaScroll, inertiaScrollChanged)
#undef ORVANTA_BOOL_SETTER

bool WheelHandler::scrollUp(qreal stepSize) {
  // A size of 0 scrolls nothing; a negative one stands for the current step size.
  if (qFuzzyIsNull(stepSize))
    return false;
  return scrollFlickable(QPointF(0, stepSize < 0 ? m_verticalStepSize : stepSize));
}

bool WheelHandler::scrollDown(qreal stepSize) {
  if (qFuzzyIsNull(stepSize))
    return false;
  // The sign is turned after the step is chosen, because the sign of the argument already has a
  // meaning. A positive delta moves towards the start of the content.
  return scrollFlickable(QPointF(0, -(stepSize < 0 ? m_verticalStepSize : stepSize)));
}

bool WheelHandler::scrollLeft(qreal stepSize) {
  if (qFuzzyIsNull(stepSize))
    return false;
  // Sideways sizes lose their fraction: 52.5 scrolls 52, and anything below 1 becomes 0, for which
  // scrollFlickable() answers false.
  return scrollFlickable(QPointF(std::trunc(stepSize < 0 ? m_horizontalStepSize : stepSize), 0));
}

bool WheelHandler::scrollRight(qreal stepSize) {
  if (qFuzzyIsNull(stepSize))
    return false;
  return scrollFlickable(QPointF(-std::trunc(stepSize < 0 ? m_horizontalStepSize : stepSize), 0));
}

void WheelHandler::applyWheelScrollLines(int lines) {
  // Updated even when both steps were set explicitly, so a later reset finds the present value.
  // Going from 3 lines to 5 takes it from 60 to 100.
  m_defaultStepSize = pixelsPerWheelLine * lines;
  if (!m_explicitVerticalStep && !fuzzyEqual(m_verticalStepSize, m_defaultStepSize)) {
    m_verticalStepSize = m_defaultStepSize;
    emit verticalStepSizeChanged();
  }
  if (!m_explicitHorizontalStep && !fuzzyEqual(m_horizontalStepSize, m_defaultStepSize)) {
    m_horizontalStepSize = m_defaultStepSize;
    emit horizontalStepSizeChanged();
  }
}

// Finds the scroll bars anew and moves the event filters to them. Runs for a new target, and again
// when a bar is replaced or the target changes its parent.
void WheelHandler::_k_rebindScrollBars() {
  QObject *ownBars = scrollBarAttachedOf(m_target);
  QQuickItem *parentItem = m_target ? m_target->parentItem() : nullptr;
  // The target has left this ScrollView, or there is no target any more.
  if (m_scrollView && m_scrollView != parentItem) {
    m_scrollView->removeEventFilter(this);
    m_scrollView = nullptr;
  }
  QObject *viewBars = nullptr;
  if (parentItem && parentItem->inherits("QQuickScrollView")) {
    if (m_scrollView != parentItem) {
      m_scrollView = parentItem;
      parentItem->installEventFilter(this);
    }
    viewBars = scrollBarAttachedOf(parentItem);
  }

  // Chosen for each axis alone: a Flickable with its own vertical bar can still use the
  // ScrollView's horizontal one.
  QQuickItem *ownVertical = itemProperty(ownBars, "vertical");
  QQuickItem *ownHorizontal = itemProperty(ownBars, "horizontal");
  QQuickItem *vertical = ownVertical ? ownVertical : itemProperty(viewBars, "vertical");
  // The object whose signal will tell of a replaced bar; it has to be the one the bar came from.
  QObject *verticalSource = ownVertical ? ownBars : viewBars;
  QQuickItem *horizontal = ownHorizontal ? ownHorizontal : itemProperty(viewBars, "horizontal");
  QObject *horizontalSource = ownHorizontal ? ownBars : viewBars;

  if (m_target) {
    // With both bars its own, a new parent cannot change the choice. Otherwise it can, and the
    // unique connection keeps repeated runs from stacking up calls.
    if (ownVertical && ownHorizontal)
      disconnect(m_target, &QQuickItem::parentChanged, this, &WheelHandler::_k_rebindScrollBars);
    else
      connect(m_target, &QQuickItem::parentChanged, this, &WheelHandler::_k_rebindScrollBars, Qt::UniqueConnection);
  }

  // Nothing is touched while the bar is the same; a change drops the old filter and connection
  // before the new ones are made.
  if (vertical != m_verticalScrollBar) {
    if (m_verticalScrollBar)
      m_verticalScrollBar->removeEventFilter(this);
    disconnect(m_verticalBarConnection);
    m_verticalScrollBar = vertical;
    if (vertical) {
      vertical->installEventFilter(this);
      // Connected by name, as the source is known here only as a QObject. The slot's name in the
      // string must match the method, since a mismatch shows up only at run time.
      m_verticalBarConnection =
          connect(verticalSource, SIGNAL(verticalChanged()), this, SLOT(_k_rebindScrollBars()));
    }
  }
  if (horizontal != m_horizontalScrollBar) {
    if (m_horizontalScrollBar)
      m_horizontalScrollBar->removeEventFilter(this);
    disconnect(m_horizontalBarConnection);
    m_horizontalScrollBar = horizontal;
    if (horizontal) {
      horizontal->installEventFilter(this);
      m_horizontalBarConnection =
          connect(horizontalSource, SIGNAL(horizontalChanged()), this, SLOT(_k_rebindScrollBars()));
    }
  }
}

// Reads everything through properties at the moment of the call. Without a target all values are
// 0, which later code takes as content that fits its page.
WheelHandler::Geometry WheelHandler::readGeometry() const {
  Geometry g;
  if (!m_target)
    return g;
  const auto read = [this](const char *name) { return m_target->property(name).toReal(); };
  g.width = m_target->width();
  g.height = m_target->height();
  g.contentWidth = read("contentWidth");
  g.contentHeight = read("contentHeight");
  g.contentX = read("contentX");
  g.contentY = read("contentY");
  g.leftMargin = read("leftMargin");
  g.rightMargin = read("rightMargin");
  g.topMargin = read("topMargin");
  g.bottomMargin = read("bottomMargin");
  g.originX = read("originX");
  g.originY = read("originY");
  return g;
}

qreal WheelHandler::devicePixelRatio() const {
  if (m_target && m_target->window())
    return m_target->window()->devicePixelRatio();
  return qApp->devicePixelRatio();
}

// 0 stands for an unknown rate; moveAxis() then does not animate.
qreal WheelHandler::refreshRate() const {
  QQuickWindow *window = m_target ? m_target->window() : nullptr;
  return window && window->screen() ? window->screen()->refreshRate() : 0;
}

void WheelHandler::setScrolling(bool scrolling) {
  if (scrolling)
    m_scrollingTimer.start();
  else
    m_scrollingTimer.stop();
  // Comes after the timer, so that a repeated true still prolongs the scrolling state.
  if (m_scrolling == scrolling)
    return;
  m_scrolling = scrolling;
  if (m_filterItem)
    m_filterItem->setEnabled(scrolling);
}

void WheelHandler::setScrollBarsInteractive(bool interactive) {
  for (QQuickItem *bar : {m_verticalScrollBar.data(), m_horizontalScrollBar.data()})
    if (bar)
      bar->setProperty("interactive", interactive);
}

// Moves the target by the given deltas, positive towards the start, and answers whether either
// axis moves. A call without any delta returns before it touches an animation, so a glide in
// progress goes on.
bool WheelHandler::scrollFlickable(QPointF pixelDelta, QPointF angleDelta, Qt::KeyboardModifiers modifiers) {
  if (!m_target || (pixelDelta.isNull() && angleDelta.isNull()))
    return false;
  const Geometry g = readGeometry();
  const qreal ratio = devicePixelRatio();
  const qreal rate = refreshRate();

  // Alt turns the wheel sideways; X11 already does that itself.
  if ((modifiers & Qt::AltModifier) && QGuiApplication::platformName() != QLatin1String("xcb")) {
    // Swaps the axes: a vertical notch of (0, 120) becomes (120, 0).
    pixelDelta = pixelDelta.transposed();
    angleDelta = angleDelta.transposed();
  }

  // Finer wheels send parts of a notch: 30 units are a quarter of a tick.
  const QPointF ticks = angleDelta / angleUnitsPerNotch;
  // Any one of the modifiers is enough.
  const bool pageScroll = (modifiers & m_pageScrollModifiers) != 0;
  const auto change = [&](qreal tick, qreal pixel, qreal page, qreal step) {
    if (pageScroll) {
      // At most one page per event: three ticks at once still give one page, half a tick half of
      // one. The absolute value keeps the limits in order when large margins make the page
      // negative.
      const qreal limit = std::abs(page);
      return std::clamp(tick * page, -limit, limit);
    }
    // Pixels win over ticks, on each axis by itself. Without them one tick at a step of 60 gives
    // 60.
    if (pixel != 0)
      return pixel;
    return tick * step;
  };
  const auto newPosition = [&](qreal current, QPropertyAnimation *smooth, qreal delta, qreal page, qreal content,
                               qreal lower, qreal upper) {
    // This is exactly the case where the upper bound is not above the lower one, so it has to
    // return before qBound().
    if (page >= content)
      return current;
    // While a step glides, the next one adds to where it is going.
    const qreal start = smooth->state() == QAbstractAnimation::Running ? smooth->endValue().toReal() : current;
    // Rounded to whole device pixels after clamping: at a ratio of 1.25, 33.3 is 41.625 device
    // pixels, which becomes 42 and so 33.6.
    const qreal position = std::round(qBound(lower, start - delta, upper) * ratio) / ratio;
    return std::isfinite(position) ? position : current;
  };

  const qreal changeX = change(ticks.x(), pixelDelta.x(), g.pageWidth(), m_horizontalStepSize);
  const qreal changeY = change(ticks.y(), pixelDelta.y(), g.pageHeight(), m_verticalStepSize);
  const qreal x = newPosition(g.contentX, m_smoothX, changeX, g.pageWidth(), g.contentWidth, g.minX(), g.maxX());
  const qreal y = newPosition(g.contentY, m_smoothY, changeY, g.pageHeight(), g.contentHeight, g.minY(), g.maxY());

  // Both targets are worked out above before either animation is stopped here, since newPosition()
  // needs the end value of a running step.
  const bool movedX = moveAxis(m_smoothX, "contentX", g.contentX, x, m_horizontalStepSize, ratio, rate);
  const bool movedY = moveAxis(m_smoothY, "contentY", g.contentY, y, m_verticalStepSize, ratio, rate);
  // A glide left running would overwrite the new position at its next frame. An axis that did not
  // move keeps its glide.
  if (movedX)
    m_inertiaX->stop();
  if (movedY)
    m_inertiaY->stop();
  return movedX || movedY;
}

bool WheelHandler::moveAxis(QPropertyAnimation *animation, const char *property, qreal from, qreal to, qreal step,
                            qreal ratio, qreal rate) {
  // The new animation starts from where the content is now, so the old one stops in mid course. It
  // stops even if nothing is left to move.
  animation->stop();
  if (from == to)
    return false;
  qreal duration = 0;
  // A rate of 0 is ruled out here, before the division by it below.
  if (m_smoothScroll && rate > 0) {
    const qreal distance = std::abs(to - from);
    // Counted in device pixels: at a ratio of 2, one logical pixel is not animated.
    if (distance * ratio > smallestAnimatedMove) {
      // A step of 0 (no wheel lines) gives no finite duration: that move is not animated.
      const qreal scaled = std::round(smoothStepMs * distance / step);
      // With a step of 60, a move of 60 takes 200 ms and one of 15 takes 50. At 60 Hz two frames
      // are 34 ms, so both are animated; at 30 Hz they are 67, and the shorter one is set at once.
      duration = std::isfinite(scaled) ? std::clamp(scaled, smoothMinMs, smoothMaxMs) : 0;
    }
    // Shorter than two frames is not worth animating.
    if (duration <= std::ceil(2000 / rate))
      duration = 0;
  }
  if (duration <= 0) {
    m_target->setProperty(property, to);
    return true;
  }
  animation->setStartValue(from);
  animation->setEndValue(to);
  animation->setDuration(int(duration));
  animation->start();
  return true;
}

// Starts a glide from the sampled touchpad deltas. There must be at least one sample, as the first
// and last times are read; eventFilter() sees to that with minGlideSamples.
void WheelHandler::startInertia() {
  const Geometry g = readGeometry();
  QPointF sum;
  for (const QPoint &sample : std::as_const(m_pixelSamples))
    sum += sample;
  // Milliseconds, and at least 1, so samples that share one timestamp do not divide by zero.
  const qreal elapsed = std::max<qint64>(1, m_sampleTimes.last() - m_sampleTimes.first());

  struct Glide {
    qreal target = 0;
    int duration = 0;
  };
  const auto glide = [&](qreal summed, qreal current, qreal lower, qreal upper) {
    // Pixels per second, with the sign turned because a positive delta lowers the position. A sum
    // of -100 in 50 ms is 2000, scaled to 5000: k is then 0.5 and the glide would cover 1250
    // pixels in 500 ms.
    const qreal velocity = -summed * 1000 / elapsed * glideVelocityScale;
    const qreal k = std::abs(velocity) / glideSpeedUnit;
    const qreal unclamped = current + 0.5 * k * velocity;
    Glide result;
    result.target = qBound(lower, unclamped, upper);
    // The out-quad curve reaches the covered fraction f at 1 - sqrt(1 - f) of its length. A
    // gesture that sums to nothing makes f 0/0: no glide then, nor for any other non-finite value.
    const qreal covered = (result.target - current) / (unclamped - current);
    // A glide cut short keeps its starting speed and gets less time: if a bound leaves 75 % of the
    // way, 1 - sqrt(0.25) is 0.5, and 500 ms become 250.
    const qreal duration = (1 - std::sqrt(1 - covered)) * k * 1000;
    // The upper limit keeps the conversion to int within its range.
    if (std::isfinite(duration) && duration > 0 && duration < qreal(INT_MAX))
      result.duration = int(duration);
    return result;
  };
  const Glide x = glide(sum.x(), g.contentX, g.minX(), g.maxX());
  const Glide y = glide(sum.y(), g.contentY, g.minY(), g.maxY());

  // The sums are taken, and the next gesture must not mix in the samples of this one.
  m_pixelSamples.clear();
  m_sampleTimes.clear();
  // A step still running would write the same positions as the glide.
  m_smoothX->stop();
  m_smoothY->stop();
  const auto run = [](QPropertyAnimation *animation, qreal from, const Glide &glide) {
    if (glide.duration <= 0)
      return;
    animation->stop();
    animation->setStartValue(from);
    animation->setEndValue(glide.target);
    animation->setDuration(glide.duration);
    animation->start();
  };
  run(m_inertiaX, g.contentX, x);
  run(m_inertiaY, g.contentY, y);
}

// The bounds of a glide are fixed when it starts, but the content can change size or origin
// meanwhile, so each frame is checked against fresh ones.
void WheelHandler::keepInertiaInside(QPropertyAnimation *animation, bool horizontal) {
  // Setting an animation's start and end values can also signal a change while it is stopped.
  if (animation->state() != QAbstractAnimation::Running || !m_target)
    return;
  const Geometry g = readGeometry();
  const qreal lower = horizontal ? g.minX() : g.minY();
  // Content that shrank below the page: the leading bound wins.
  const qreal upper = std::max(lower, horizontal ? g.maxX() : g.maxY());
  const qreal position = horizontal ? g.contentX : g.contentY;
  if (position >= lower && position <= upper)
    return;
  // Stopped before the position is corrected, or the next frame would move it out again.
  animation->stop();
  m_target->setProperty(horizontal ? "contentX" : "contentY", std::clamp(position, lower, upper));
}

// Answers whether the key scrolled anything. At the end of the content it did not, so
// eventFilter() lets the key go on to others.
bool WheelHandler::handleKey(QKeyEvent *event) {
  const Geometry g = readGeometry();
  // Alt is resolved here by choosing the sideways method; the modifiers are not passed on, so
  // scrollFlickable() does not swap the axes a second time.
  const bool sideways = event->modifiers() & Qt::AltModifier;
  switch (event->key()) {
  case Qt::Key_Up:
    return scrollUp();
  case Qt::Key_Down:
    return scrollDown();
  case Qt::Key_Left:
    return scrollLeft();
  case Qt::Key_Right:
    return scrollRight();
  case Qt::Key_PageUp:
    return sideways ? scrollLeft(g.pageWidth()) : scrollUp(g.pageHeight());
  case Qt::Key_PageDown:
    return sideways ? scrollRight(g.pageWidth()) : scrollDown(g.pageHeight());
  // Home and End ask for the length of the whole content and rely on scrollFlickable() to stop at
  // the bound.
  case Qt::Key_Home:
    return sideways ? scrollLeft(g.contentWidth) : scrollUp(g.contentHeight);
  case Qt::Key_End:
    return sideways ? scrollRight(g.contentWidth) : scrollDown(g.contentHeight);
  default:
    return false;
  }
}

// Returning true ends the event here, false lets the watched item have it. Disabled items are
// passed over, which includes the overlay while nothing scrolls.
bool WheelHandler::eventFilter(QObject *watched, QEvent *event) {
  auto *item = qobject_cast<QQuickItem *>(watched);
  if (!item || !item->isEnabled())
    return false;
  // The ScrollView is watched for its keys alone.
  if (item == m_scrollView && event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease)
    return false;
  const Geometry g = readGeometry();

  switch (event->type()) {
  case QEvent::MouseButtonPress: {
    // A press that Qt made from a touch counts as touch, and does not make the bars interactive.
    m_touched = static_cast<QMouseEvent *>(event)->source() != Qt::MouseEventNotSynthesized;
    if (m_filterMouseEvents && !m_touched)
      setScrollBarsInteractive(true);
    break;
  }
  case QEvent::MouseButtonRelease:
  case QEvent::MouseMove: {
    // A moving mouse ends the scrolling state at once instead of after the timeout, so the rows
    // below can be hovered again.
    setScrolling(false);
    const bool realMouse = static_cast<QMouseEvent *>(event)->source() == Qt::MouseEventNotSynthesized;
    // Keeps the moves of a real mouse from the Flickable, so it is not dragged with one. Those
    // made from a touch pass and still drag it.
    if (m_filterMouseEvents && item == m_target && realMouse)
      return true;
    break;
  }
  case QEvent::KeyPress:
    if (m_keyNavigationEnabled)
      return handleKey(static_cast<QKeyEvent *>(event));
    break;
  case QEvent::HoverEnter:
  case QEvent::HoverMove:
    // A touch made the bars non-interactive; a pointer over one of them makes them usable again.
    if (m_filterMouseEvents && m_touched && (item == m_verticalScrollBar || item == m_horizontalScrollBar))
      setScrollBarsInteractive(true);
    break;
  case QEvent::TouchBegin:
    m_touched = true;
    if (m_filterMouseEvents)
      setScrollBarsInteractive(false);
    break;
  case QEvent::TouchEnd:
    // Leaves the bars as they are; a real mouse press or a wheel move makes them interactive
    // again.
    m_touched = false;
    break;
  case QEvent::Wheel: {
    auto *wheelEvent = static_cast<QWheelEvent *>(event);
    if (m_filterMouseEvents)
      setScrollBarsInteractive(true);
    m_wheelEvent.initializeFromEvent(*wheelEvent);
    // Listeners hear of the event before anything scrolls, and what they accept is not scrolled
    // below. The object is filled anew for the next event, so its values hold only during the
    // signal.
    emit wheel(&m_wheelEvent);

    // Trimmed before the new sample is added: seven become six here and seven again below, so a
    // glide uses at most six.
    if (m_pixelSamples.size() > maxSamples) {
      m_pixelSamples.removeFirst();
      m_sampleTimes.removeFirst();
    }
    // The closing event of a gesture is not sampled itself when it starts a glide. Sampling comes
    // before the check for acceptance, so events that a listener takes count as well.
    if (m_inertiaScroll && m_pixelSamples.size() >= minGlideSamples && wheelEvent->phase() == Qt::ScrollEnd) {
      startInertia();
    } else {
      m_pixelSamples.append(wheelEvent->pixelDelta());
      m_sampleTimes.append(qint64(wheelEvent->timestamp()));
    }

    if (m_wheelEvent.isAccepted()) {
      event->accept();
      return true;
    }
    bool moved = false;
    // Content that fits has nowhere to go, so nothing moves and the event can pass to an outer
    // view, unless the target's wheel is blocked.
    const bool fits = g.pageWidth() >= g.contentWidth && g.pageHeight() >= g.contentHeight;
    if (m_scrollFlickableTarget || fits) {
      const QPointF angle = m_wheelEvent.angleDelta();
      // Pixels are used only if there is no angle delta at all; with both, the notches decide the
      // distance.
      moved = scrollFlickable(angle.isNull() ? m_wheelEvent.pixelDelta() : QPointF(), angle,
                              Qt::KeyboardModifiers(m_wheelEvent.modifiers()));
    }
    // Without a move the state ends immediately, which frees the hover without waiting for the
    // timer.
    setScrolling(moved);
    // A synthesised gesture left to the Flickable would start its own drag scrolling.
    const bool synthesisedGesture =
        wheelEvent->source() != Qt::MouseEventNotSynthesized && !wheelEvent->pixelDelta().isNull();
    // At the end of the content nothing moved, so without the block the event goes on and an outer
    // view can scroll.
    if (moved || m_blockTargetWheel || synthesisedGesture) {
      event->accept();
      return true;
    }
    return false;
  }
  default:
    break;
  }
  return false;
}
