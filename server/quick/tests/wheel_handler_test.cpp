// The wheel handler on a real Flickable: step sizes, page scrolling, smooth steps that add up,
// the touchpad glide, the edges of the content, and the inputs that once divided by zero. Timed
// moves are read from the animation the handler starts (its duration and end), or finished by
// setting the animation's time; nothing waits on the wall clock.
#include "server/quick/wheel_handler.h"

#include "tests/support/log_capture.h"

#include <QGuiApplication>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStyleHints>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A handler whose screen refreshes at a rate the test chooses.
class TestWheelHandler : public WheelHandler {
public:
  qreal rate = 60;

protected:
  qreal refreshRate() const override { return rate; }
};

// Counts the wheel events that get past the handler to the Flickable.
class WheelCounter : public QObject {
public:
  int count = 0;

protected:
  bool eventFilter(QObject *, QEvent *event) override {
    if (event->type() == QEvent::Wheel)
      ++count;
    return false;
  }
};

class WheelHandlerTest : public testing::Test {
protected:
  void SetUp() override {
    QGuiApplication::styleHints()->setWheelScrollLines(3);
    window.resize(200, 100);
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nFlickable { width: 200; height: 100; contentWidth: 1000; contentHeight: 1000 }",
                      QUrl());
    flickable.reset(qobject_cast<QQuickItem *>(component.create()));
    ASSERT_TRUE(flickable) << component.errorString().toStdString();
    flickable->setParentItem(window.contentItem());
    // Installed before the handler's filter, so it runs after it and sees only what is let through.
    flickable->installEventFilter(&counter);
    handler.setTarget(flickable.get());
  }
  void TearDown() override { QGuiApplication::styleHints()->setWheelScrollLines(3); }

  // Sends a wheel event to the Flickable; true when it got past the handler.
  bool sendWheel(QPoint angle, QPoint pixel = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 Qt::ScrollPhase phase = Qt::NoScrollPhase, quint64 timestamp = 0) {
    QWheelEvent event(QPointF(50, 50), QPointF(50, 50), pixel, angle, Qt::NoButton, modifiers, phase, false);
    event.setTimestamp(timestamp);
    const int before = counter.count;
    QCoreApplication::sendEvent(flickable.get(), &event);
    return counter.count > before;
  }

  QPropertyAnimation *animation(const char *name) { return handler.findChild<QPropertyAnimation *>(name); }
  bool running(const char *name) { return animation(name)->state() == QAbstractAnimation::Running; }
  qreal contentX() const { return flickable->property("contentX").toReal(); }
  qreal contentY() const { return flickable->property("contentY").toReal(); }

  QQmlEngine engine;
  QQuickWindow window;
  std::unique_ptr<QQuickItem> flickable;
  WheelCounter counter;
  TestWheelHandler handler;
};

constexpr QPoint notchDown(0, -120);

TEST_F(WheelHandlerTest, OneNotchMovesThreeLinesSmoothly) {
  EXPECT_EQ(handler.verticalStepSize(), 60);
  EXPECT_FALSE(sendWheel(notchDown));
  ASSERT_TRUE(running("smoothY"));
  EXPECT_EQ(animation("smoothY")->endValue().toReal(), 60);
  EXPECT_EQ(animation("smoothY")->duration(), 200);
  EXPECT_TRUE(handler.isScrolling());
  animation("smoothY")->setCurrentTime(200);
  EXPECT_EQ(contentY(), 60);
}

TEST_F(WheelHandlerTest, NotchesInQuickSuccessionAddUp) {
  for (int i = 0; i < 3; ++i)
    sendWheel(notchDown);
  EXPECT_EQ(animation("smoothY")->endValue().toReal(), 180);
  animation("smoothY")->setCurrentTime(animation("smoothY")->duration());
  EXPECT_EQ(contentY(), 180);
}

TEST_F(WheelHandlerTest, PageModifiersMoveOnePageAtMost) {
  for (Qt::KeyboardModifier modifier : {Qt::ControlModifier, Qt::ShiftModifier}) {
    animation("smoothY")->stop();
    flickable->setProperty("contentY", 0);
    sendWheel(QPoint(0, -360), {}, modifier);
    EXPECT_EQ(animation("smoothY")->endValue().toReal(), 100) << modifier;
  }
  // Margins make the page smaller.
  animation("smoothY")->stop();
  flickable->setProperty("contentY", 0);
  flickable->setProperty("topMargin", 10);
  flickable->setProperty("bottomMargin", 20);
  sendWheel(notchDown, {}, Qt::ControlModifier);
  EXPECT_EQ(animation("smoothY")->endValue().toReal(), 70);
}

TEST_F(WheelHandlerTest, AtTheEndANotchDoesNotMoveButIsStillConsumed) {
  flickable->setProperty("contentY", 900);
  EXPECT_FALSE(sendWheel(notchDown));
  EXPECT_FALSE(running("smoothY"));
  EXPECT_FALSE(handler.isScrolling());
  EXPECT_EQ(contentY(), 900);

  // Unblocked, a wheel that does not move is left to the Flickable.
  handler.setBlockTargetWheel(false);
  EXPECT_TRUE(sendWheel(notchDown));
}

TEST_F(WheelHandlerTest, WithoutFlickableScrollingTheWheelIsLeftToTheFlickable) {
  handler.setScrollFlickableTarget(false);
  handler.setBlockTargetWheel(false);
  EXPECT_TRUE(sendWheel(notchDown));
  EXPECT_FALSE(running("smoothY"));
}

TEST_F(WheelHandlerTest, AWheelReceiverCanTakeTheEvent) {
  QObject::connect(&handler, &WheelHandler::wheel, [](KirigamiWheelEvent *wheel) {
    EXPECT_EQ(wheel->angleDelta(), QPointF(notchDown));
    wheel->setAccepted(true);
  });
  EXPECT_FALSE(sendWheel(notchDown));
  EXPECT_FALSE(running("smoothY"));
  EXPECT_EQ(contentY(), 0);
}

TEST_F(WheelHandlerTest, WhenToAnimate) {
  const struct {
    const char *what;
    qreal rate;
    bool smooth;
    QPoint pixel;
    int duration; // 0: moved at once
    qreal position;
  } cases[] = {
      {"no refresh rate", 0, true, {}, 0, 60},
      {"smooth scrolling off", 60, false, {}, 0, 60},
      {"two device pixels", 60, true, {0, -2}, 0, 2},
      {"ten pixels take the shortest glide", 60, true, {0, -10}, 50, 10},
      {"67 ms are two frames at 30 Hz", 30, true, {0, -20}, 0, 20},
      {"a notch at 10 Hz", 10, true, {}, 0, 60},
  };
  for (const auto &c : cases) {
    flickable->setProperty("contentY", 0);
    handler.rate = c.rate;
    handler.setSmoothScroll(c.smooth);
    sendWheel(c.pixel.isNull() ? notchDown : QPoint(), c.pixel);
    EXPECT_EQ(running("smoothY"), c.duration > 0) << c.what;
    if (c.duration > 0) {
      EXPECT_EQ(animation("smoothY")->duration(), c.duration) << c.what;
      EXPECT_EQ(animation("smoothY")->endValue().toReal(), c.position) << c.what;
    } else {
      EXPECT_EQ(contentY(), c.position) << c.what;
    }
    animation("smoothY")->stop();
  }
}

TEST_F(WheelHandlerTest, TouchpadGestureGlidesOnAfterThreeSamples) {
  handler.rate = 0;
  for (int i = 0; i < 3; ++i)
    sendWheel({}, QPoint(0, -10), Qt::NoModifier, Qt::ScrollUpdate, 1000 + 10 * i);
  EXPECT_EQ(contentY(), 30);
  sendWheel({}, {}, Qt::NoModifier, Qt::ScrollEnd, 1030);
  ASSERT_TRUE(running("inertiaY"));
  // 30 px in 20 ms: v = 3750 px/s, k = 0.375, so 0.5 × k × v = 703.125 px over 375 ms.
  EXPECT_DOUBLE_EQ(animation("inertiaY")->endValue().toReal(), 30 + 703.125);
  EXPECT_EQ(animation("inertiaY")->duration(), 375);
  EXPECT_FALSE(running("inertiaX"));
}

TEST_F(WheelHandlerTest, GlideCutShortByTheEdgeEndsEarlier) {
  handler.rate = 0;
  flickable->setProperty("contentY", 800);
  for (int i = 0; i < 3; ++i)
    sendWheel({}, QPoint(0, -10), Qt::NoModifier, Qt::ScrollUpdate, 1000 + 10 * i);
  sendWheel({}, {}, Qt::NoModifier, Qt::ScrollEnd, 1030);
  ASSERT_TRUE(running("inertiaY"));
  EXPECT_EQ(animation("inertiaY")->endValue().toReal(), 900);
  // f = 70 / 703.125; (1 − √(1 − f)) × 375 ms, truncated.
  EXPECT_EQ(animation("inertiaY")->duration(), 19);
}

TEST_F(WheelHandlerTest, GesturesThatMustNotGlide) {
  // Samples stay until a glide starts, so each gesture gets a handler of its own.
  handler.setTarget(nullptr);
  const struct {
    const char *what;
    std::vector<int> deltas;
  } cases[] = {
      {"one sample", {-10}},
      {"two samples", {-10, -10}},
      {"deltas that sum to zero", {-10, 10, 0}},
  };
  for (const auto &c : cases) {
    TestWheelHandler fresh;
    fresh.rate = 0;
    fresh.setTarget(flickable.get());
    flickable->setProperty("contentY", 500);
    quint64 time = 1000;
    for (int delta : c.deltas)
      sendWheel({}, QPoint(0, delta), Qt::NoModifier, Qt::ScrollUpdate, time += 10);
    sendWheel({}, {}, Qt::NoModifier, Qt::ScrollEnd, time += 10);
    for (const char *name : {"inertiaX", "inertiaY"})
      EXPECT_NE(fresh.findChild<QPropertyAnimation *>(name)->state(), QAbstractAnimation::Running)
          << c.what << ' ' << name;
  }
}

TEST_F(WheelHandlerTest, NoWheelLinesNeitherGlideNorCrash) {
  QGuiApplication::styleHints()->setWheelScrollLines(0);
  EXPECT_EQ(handler.verticalStepSize(), 0);
  // A notch moves nothing; a pixel move cannot be timed by a step of 0 and happens at once.
  sendWheel(notchDown);
  EXPECT_EQ(contentY(), 0);
  sendWheel({}, QPoint(0, -40));
  EXPECT_FALSE(running("smoothY"));
  EXPECT_EQ(contentY(), 40);
}

TEST_F(WheelHandlerTest, StepSizeZeroRestoresTheDefault) {
  handler.setVerticalStepSize(25);
  QGuiApplication::styleHints()->setWheelScrollLines(5);
  EXPECT_EQ(handler.verticalStepSize(), 25);
  EXPECT_EQ(handler.horizontalStepSize(), 100);
  handler.setVerticalStepSize(0);
  EXPECT_EQ(handler.verticalStepSize(), 100);
  QGuiApplication::styleHints()->setWheelScrollLines(2);
  EXPECT_EQ(handler.verticalStepSize(), 40);
}

TEST_F(WheelHandlerTest, ScrollCallsUseWholePixelsSideways) {
  handler.rate = 0;
  EXPECT_TRUE(handler.scrollRight(12.7));
  EXPECT_EQ(contentX(), 12);
  EXPECT_TRUE(handler.scrollDown());
  EXPECT_EQ(contentY(), 60);
  EXPECT_TRUE(handler.scrollUp(100));
  EXPECT_EQ(contentY(), 0);
  EXPECT_FALSE(handler.scrollUp());
  EXPECT_FALSE(handler.scrollDown(0));
}

TEST_F(WheelHandlerTest, AltTurnsTheWheelSideways) {
  ASSERT_EQ(QGuiApplication::platformName(), QLatin1String("offscreen"));
  handler.rate = 0;
  sendWheel(notchDown, {}, Qt::AltModifier);
  EXPECT_EQ(contentX(), 60);
  EXPECT_EQ(contentY(), 0);
}

TEST_F(WheelHandlerTest, KeysScrollWhenEnabled) {
  handler.rate = 0;
  const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers);
    QCoreApplication::sendEvent(flickable.get(), &event);
  };
  press(Qt::Key_PageDown);
  EXPECT_EQ(contentY(), 0);
  handler.setKeyNavigationEnabled(true);
  const struct {
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    qreal x;
    qreal y;
  } cases[] = {
      {Qt::Key_PageDown, Qt::NoModifier, 0, 100}, {Qt::Key_Down, Qt::NoModifier, 0, 160},
      {Qt::Key_End, Qt::NoModifier, 0, 900},      {Qt::Key_Home, Qt::NoModifier, 0, 0},
      {Qt::Key_PageDown, Qt::AltModifier, 200, 0}, {Qt::Key_End, Qt::AltModifier, 800, 0},
      {Qt::Key_Left, Qt::NoModifier, 740, 0},
  };
  for (const auto &c : cases) {
    press(c.key, c.modifiers);
    EXPECT_EQ(contentX(), c.x) << c.key;
    EXPECT_EQ(contentY(), c.y) << c.key;
  }
}

TEST_F(WheelHandlerTest, APlainItemIsRefusedAsTarget) {
  testsupport::LogCapture log;
  QQuickItem plain;
  handler.setTarget(&plain);
  EXPECT_EQ(handler.target(), flickable.get());
  ASSERT_EQ(log.texts(QtWarningMsg).size(), 1u);
  EXPECT_NE(log.texts(QtWarningMsg)[0].find("target must be a QQuickFlickable"), std::string::npos);
}

} // namespace
