// VelmWheelHandler: takes over wheel, touchpad and (optionally) keyboard scrolling of one
// Flickable. It filters the target's wheel events, computes the new content position with its
// own step sizes, clamps and pixel-aligns it, and moves there at once or with a short eased
// animation; a touchpad gesture that ends goes on gliding with a decelerating animation. While
// wheel scrolling goes on, an empty item laid over the content keeps hover effects quiet.
//
// The Flickable is only known by type name and property names ("contentX", "contentHeight",
// "topMargin", ...), so no private Qt header is needed. GUI thread only.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include <QList>

class QKeyEvent;
class QPropertyAnimation;
class QWheelEvent;

// The one event object that every `wheel` signal of a handler carries; QML may set `accepted`
// to take the event away from the handler.
class KirigamiWheelEvent : public QObject {
  Q_OBJECT
  Q_PROPERTY(qreal x READ x CONSTANT)
  Q_PROPERTY(qreal y READ y CONSTANT)
  Q_PROPERTY(QPointF angleDelta READ angleDelta CONSTANT)
  Q_PROPERTY(QPointF pixelDelta READ pixelDelta CONSTANT)
  Q_PROPERTY(int buttons READ buttons CONSTANT)
  Q_PROPERTY(int modifiers READ modifiers CONSTANT)
  Q_PROPERTY(bool inverted READ inverted CONSTANT)
  Q_PROPERTY(bool accepted READ isAccepted WRITE setAccepted)

public:
  using QObject::QObject;

  void initializeFromEvent(const QWheelEvent &event);

  qreal x() const { return m_x; }
  qreal y() const { return m_y; }
  QPointF angleDelta() const { return m_angleDelta; }
  QPointF pixelDelta() const { return m_pixelDelta; }
  int buttons() const { return m_buttons; }
  int modifiers() const { return m_modifiers; }
  bool inverted() const { return m_inverted; }
  bool isAccepted() const { return m_accepted; }
  void setAccepted(bool accepted) { m_accepted = accepted; }

private:
  qreal m_x = 0;
  qreal m_y = 0;
  QPointF m_angleDelta;
  QPointF m_pixelDelta;
  int m_buttons = 0;
  int m_modifiers = 0;
  bool m_inverted = false;
  bool m_accepted = false;
};

// Laid over the target's content; enabled only while wheel scrolling goes on, when it takes the
// hover away from the delegates under it.
class WheelFilterItem : public QQuickItem {
  Q_OBJECT

public:
  explicit WheelFilterItem(QQuickItem *parent = nullptr);

protected:
  void itemChange(ItemChange change, const ItemChangeData &value) override;
};

class WheelHandler : public QObject {
  Q_OBJECT
  Q_PROPERTY(QQuickItem *target READ target WRITE setTarget NOTIFY targetChanged)
  Q_PROPERTY(qreal verticalStepSize READ verticalStepSize WRITE setVerticalStepSize RESET resetVerticalStepSize
                 NOTIFY verticalStepSizeChanged)
  Q_PROPERTY(qreal horizontalStepSize READ horizontalStepSize WRITE setHorizontalStepSize RESET
                 resetHorizontalStepSize NOTIFY horizontalStepSizeChanged)
  Q_PROPERTY(Qt::KeyboardModifiers pageScrollModifiers READ pageScrollModifiers WRITE setPageScrollModifiers RESET
                 resetPageScrollModifiers NOTIFY pageScrollModifiersChanged)
  Q_PROPERTY(bool filterMouseEvents READ filterMouseEvents WRITE setFilterMouseEvents NOTIFY filterMouseEventsChanged)
  Q_PROPERTY(bool keyNavigationEnabled READ keyNavigationEnabled WRITE setKeyNavigationEnabled NOTIFY
                 keyNavigationEnabledChanged)
  Q_PROPERTY(bool blockTargetWheel READ blockTargetWheel WRITE setBlockTargetWheel NOTIFY blockTargetWheelChanged)
  Q_PROPERTY(bool scrollFlickableTarget READ scrollFlickableTarget WRITE setScrollFlickableTarget NOTIFY
                 scrollFlickableTargetChanged)
  Q_PROPERTY(bool smoothScroll READ smoothScroll WRITE setSmoothScroll NOTIFY smoothScrollChanged)
  Q_PROPERTY(bool inertiaScroll READ inertiaScroll WRITE setInertiaScroll NOTIFY inertiaScrollChanged)

public:
  explicit WheelHandler(QObject *parent = nullptr);
  ~WheelHandler() override;

  QQuickItem *target() const { return m_target; }
  void setTarget(QQuickItem *target);

  qreal verticalStepSize() const { return m_verticalStepSize; }
  void setVerticalStepSize(qreal step);
  void resetVerticalStepSize();
  qreal horizontalStepSize() const { return m_horizontalStepSize; }
  void setHorizontalStepSize(qreal step);
  void resetHorizontalStepSize();
  Qt::KeyboardModifiers pageScrollModifiers() const { return m_pageScrollModifiers; }
  void setPageScrollModifiers(Qt::KeyboardModifiers modifiers);
  void resetPageScrollModifiers();

  bool filterMouseEvents() const { return m_filterMouseEvents; }
  void setFilterMouseEvents(bool on);
  bool keyNavigationEnabled() const { return m_keyNavigationEnabled; }
  void setKeyNavigationEnabled(bool on);
  bool blockTargetWheel() const { return m_blockTargetWheel; }
  void setBlockTargetWheel(bool on);
  bool scrollFlickableTarget() const { return m_scrollFlickableTarget; }
  void setScrollFlickableTarget(bool on);
  bool smoothScroll() const { return m_smoothScroll; }
  void setSmoothScroll(bool on);
  bool inertiaScroll() const { return m_inertiaScroll; }
  void setInertiaScroll(bool on);

  // Each answers whether the content moved. A negative step is the property's step.
  Q_INVOKABLE bool scrollUp(qreal stepSize = -1);
  Q_INVOKABLE bool scrollDown(qreal stepSize = -1);
  Q_INVOKABLE bool scrollLeft(qreal stepSize = -1);
  Q_INVOKABLE bool scrollRight(qreal stepSize = -1);

  // Whether wheel scrolling is going on (until 400 ms after the last wheel move).
  bool isScrolling() const { return m_scrolling; }

signals:
  void targetChanged();
  void verticalStepSizeChanged();
  void horizontalStepSizeChanged();
  void pageScrollModifiersChanged();
  void filterMouseEventsChanged();
  void keyNavigationEnabledChanged();
  void blockTargetWheelChanged();
  void scrollFlickableTargetChanged();
  void smoothScrollChanged();
  void inertiaScrollChanged();
  void wheel(KirigamiWheelEvent *wheel);

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;
  // The refresh rate of the target window's screen; 0 without one. A test may stand in for it.
  virtual qreal refreshRate() const;

private slots:
  void _k_rebindScrollBars();

private:
  struct Geometry;
  Geometry readGeometry() const;
  bool scrollFlickable(QPointF pixelDelta, QPointF angleDelta = {}, Qt::KeyboardModifiers modifiers = {});
  bool moveAxis(QPropertyAnimation *animation, const char *property, qreal from, qreal to, qreal step, qreal ratio,
                qreal rate);
  void startInertia();
  void keepInertiaInside(QPropertyAnimation *animation, bool horizontal);
  bool handleKey(QKeyEvent *event);
  void setScrolling(bool scrolling);
  void setScrollBarsInteractive(bool interactive);
  void applyWheelScrollLines(int lines);
  qreal devicePixelRatio() const;

  QPointer<QQuickItem> m_target;
  QPointer<QQuickItem> m_verticalScrollBar;
  QPointer<QQuickItem> m_horizontalScrollBar;
  QPointer<QQuickItem> m_scrollView;
  QMetaObject::Connection m_verticalBarConnection;
  QMetaObject::Connection m_horizontalBarConnection;
  QPointer<WheelFilterItem> m_filterItem;
  qreal m_defaultStepSize = 0;
  qreal m_verticalStepSize = 0;
  qreal m_horizontalStepSize = 0;
  bool m_explicitVerticalStep = false;
  bool m_explicitHorizontalStep = false;
  bool m_scrolling = false;
  bool m_filterMouseEvents = false;
  bool m_keyNavigationEnabled = false;
  bool m_blockTargetWheel = true;
  bool m_scrollFlickableTarget = true;
  bool m_smoothScroll = true;
  bool m_inertiaScroll = true;
  Qt::KeyboardModifiers m_pageScrollModifiers = Qt::ControlModifier | Qt::ShiftModifier;
  QTimer m_scrollingTimer;
  KirigamiWheelEvent m_wheelEvent;
  QList<QPoint> m_pixelSamples;
  QList<qint64> m_sampleTimes;
  QPropertyAnimation *m_smoothX = nullptr;
  QPropertyAnimation *m_smoothY = nullptr;
  QPropertyAnimation *m_inertiaX = nullptr;
  QPropertyAnimation *m_inertiaY = nullptr;
  bool m_touched = false;
};
