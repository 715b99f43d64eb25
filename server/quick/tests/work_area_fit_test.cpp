// The rule that keeps top-level windows inside their screen's work area: sizes for a large screen
// and places saved on a bigger one are brought inside a laptop's screen, and a real window follows
// it when it is made, shown again after a move, or asks for a minimum the screen cannot give.
#include "server/quick/work_area_fit.h"

#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QMargins>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

namespace {

struct FitCase {
  const char *name;
  QRect frame;
  QRect area;
  QRect fitted;
};

// A laptop's 1366×768 screen with no task bar, the same with one of 40 along the bottom, and a
// second screen of 1920×1080 to the right of a first one, its task bar at the top.
constexpr QRect kLaptop(0, 0, 1366, 768);
constexpr QRect kLaptopAboveTaskBar(0, 0, 1366, 728);
constexpr QRect kSecondScreen(1920, 40, 1920, 1040);

const FitCase kFitCases[] = {
    {"inside stays", QRect(100, 50, 980, 680), kLaptop, QRect(100, 50, 980, 680)},
    {"taller than the screen", QRect(0, 0, 1120, 780), kLaptop, QRect(0, 0, 1120, 768)},
    {"taller than the work area", QRect(120, 26, 1120, 780), kLaptopAboveTaskBar, QRect(120, 0, 1120, 728)},
    {"past the bottom edge", QRect(200, 300, 980, 680), kLaptopAboveTaskBar, QRect(200, 48, 980, 680)},
    {"saved on a bigger screen", QRect(1800, 900, 980, 680), kLaptop, QRect(386, 88, 980, 680)},
    {"above and left of the screen", QRect(-50, -30, 700, 480), kLaptop, QRect(0, 0, 700, 480)},
    {"larger both ways", QRect(-10, -10, 2560, 1440), kLaptop, kLaptop},
    {"on the first screen for the second", QRect(100, 0, 980, 680), kSecondScreen, QRect(1920, 40, 980, 680)},
    {"exactly the area", kLaptopAboveTaskBar, kLaptopAboveTaskBar, kLaptopAboveTaskBar},
    {"no area", QRect(5000, 5000, 980, 680), QRect(), QRect(5000, 5000, 980, 680)},
};

TEST(WindowFit, FramesComeInsideTheArea) {
  for (const FitCase &c : kFitCases) {
    const QRect fitted = fitFrameIntoArea(c.frame, c.area);
    EXPECT_EQ(fitted, c.fitted) << c.name << ": got " << fitted.x() << "," << fitted.y() << " " << fitted.width()
                                << "x" << fitted.height();
    if (!c.area.isEmpty())
      EXPECT_TRUE(c.area.contains(fitted)) << c.name;
  }
}

class WindowFitWindow : public testing::Test {
protected:
  void SetUp() override {
    screen = QGuiApplication::primaryScreen();
    ASSERT_NE(screen, nullptr);
    area = screen->availableGeometry();
    ASSERT_FALSE(area.isEmpty());
  }

  QScreen *screen = nullptr;
  QRect area;
};

// A window that asks for more than the screen, as the chat window's 1120×780 on a laptop, comes up
// at the screen's size, with a minimum that the screen can give.
TEST_F(WindowFitWindow, ASizeBeyondTheScreenShrinksBeforeItShows) {
  QWindow window;
  window.setMinimumSize(area.size() + QSize(100, 50));
  window.resize(area.size() + QSize(300, 200));
  keepWindowInsideScreen(&window);
  // The frame, where the platform draws one, takes its part of the area.
  const QMargins frame = window.frameMargins();
  const QSize room = area.size().shrunkBy(frame);
  EXPECT_EQ(window.size(), room);
  EXPECT_EQ(window.minimumSize(), room);
  window.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return window.isExposed(); }));
  EXPECT_TRUE(area.contains(window.frameGeometry()));
}

// Moved past the screen's edge while hidden, as a window restored from a bigger screen, it comes
// back inside when it shows again; a window that fits is left where it is.
TEST_F(WindowFitWindow, AWindowShownAgainComesBackInside) {
  QWindow window;
  window.resize(area.width() / 2, area.height() / 2);
  keepWindowInsideScreen(&window);
  const QPoint inside = area.topLeft() + QPoint(10, 20);
  window.setFramePosition(inside);
  window.show();
  ASSERT_TRUE(testsupport::waitUntil([&] { return window.isExposed(); }));
  testsupport::settle();
  EXPECT_EQ(window.framePosition(), inside);

  window.hide();
  window.setFramePosition(area.bottomRight());
  window.show();
  EXPECT_TRUE(testsupport::waitUntil([&] { return area.contains(window.frameGeometry()); }))
      << window.x() << "," << window.y();
  EXPECT_EQ(window.size(), QSize(area.width() / 2, area.height() / 2));
}

// The minimum the window asked for comes back once the screen can give it, and one watch serves a
// window however often it is asked for.
TEST_F(WindowFitWindow, TheMinimumAskedForIsKept) {
  QWindow window;
  const QSize asked(area.width() / 2, area.height() / 2);
  window.setMinimumSize(asked);
  window.resize(asked);
  keepWindowInsideScreen(&window);
  keepWindowInsideScreen(&window);
  EXPECT_EQ(window.findChildren<QObject *>(QStringLiteral("screenFitWatch")).size(), 1);
  EXPECT_EQ(window.minimumSize(), asked);
}

} // namespace
