// Where the launcher window opens and where a drag leaves it, on two offscreen screens side by
// side (two_screens.json): "Left", 1920×1040 at (0, 0), and "Right", 1280×1024 at (1920, 0). The
// pointer is moved with QCursor::setPos; the window is 770×480 unless a test configures it.
#include "server/core/file_io.h"
#include "server/launcher/launcher_placement.h"
#include "server/launcher/launcher_window.h"
#include "server/launcher/launcher_window_position.h"
#include "server/quick/work_area_fit.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;

namespace {

class LauncherPlacement : public testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the tests need the two offscreen screens";
    ASSERT_NE(window, nullptr);
    QCursor::setPos(100, 100);
  }

  std::string savedFile() const {
    const auto text = core::readRegularFile(launcherWindowPositionPath());
    return text ? *text : std::string("(none)");
  }
  void writeSaved(const std::string &text) const { ASSERT_TRUE(core::replaceFile(launcherWindowPositionPath(), text)); }

  // Drags the window by a point 10 px inside it so that its corner ends at `corner`.
  void dragTo(QPoint corner) {
    QCursor::setPos(window->position() + QPoint(10, 10));
    launcher.placement()->beginDrag();
    QCursor::setPos(corner + QPoint(10, 10));
    launcher.placement()->updateDrag();
  }

  HeadlessLauncher fixture;
  LauncherWindow &launcher = fixture.launcher();
  QQuickWindow *window = fixture.window();
};

QVariantList ints(std::initializer_list<int> values) {
  QVariantList list;
  for (const int value : values)
    list.append(value);
  return list;
}

TEST_F(LauncherPlacement, CentresOnThePointersScreenAThirdOfTheWayDown) {
  launcher.placement()->positionOnCursorScreen();
  EXPECT_EQ(window->position(), QPoint(575, 186));
  // The requested height, not the configured one, decides the height.
  fixture.nav().requestWindowSize(QSize(770, 300));
  launcher.placement()->positionOnCursorScreen();
  EXPECT_EQ(window->position(), QPoint(575, 246));
  fixture.nav().requestWindowSize(QSize(0, 0));

  QCursor::setPos(2000, 500);
  launcher.placement()->positionOnCursorScreen();
  EXPECT_EQ(window->position(), QPoint(1920 + 255, 181));
  EXPECT_EQ(launcher.placement()->cursorScreenGeometry(), QRect(1920, 0, 1280, 1024));
  QCursor::setPos(-500, -500); // under no screen: the primary one
  EXPECT_EQ(launcher.placement()->cursorScreenGeometry(), QRect(0, 0, 1920, 1040));
}

TEST_F(LauncherPlacement, ADragOffersNineAnchorsWithGuidesThroughTheirCentres) {
  launcher.placement()->positionOnCursorScreen();
  launcher.placement()->beginDrag();
  EXPECT_TRUE(launcher.placement()->dragging());
  EXPECT_EQ(launcher.placement()->overlayGeometry(), QRect(0, 0, 1920, 1040));
  QList<QPoint> expected;
  for (const int y : {0, 280, 560})
    for (const int x : {0, 575, 1150})
      expected.append(QPoint(x, y));
  EXPECT_EQ(launcher.placement()->snapAnchors(), expected);
  EXPECT_EQ(launcher.placement()->guideXs(), ints({385, 960, 1535}));
  EXPECT_EQ(launcher.placement()->guideYs(), ints({240, 520, 800}));
  EXPECT_EQ(launcher.placement()->anchors().at(4).toMap(), (QVariantMap{{u"x"_s, 960}, {u"y"_s, 520}}));
  EXPECT_EQ(launcher.placement()->activeAnchor(), -1); // 94 px above the centre anchor
  launcher.placement()->endDrag();
  EXPECT_FALSE(launcher.placement()->dragging());
}

TEST_F(LauncherPlacement, ADropSnapsFromThirtyOnePixelsButNotFromThirtyTwo) {
  launcher.placement()->positionOnCursorScreen();
  dragTo(QPoint(575 + 31, 280));
  EXPECT_EQ(launcher.placement()->activeAnchor(), 4);
  launcher.placement()->endDrag();
  EXPECT_EQ(window->position(), QPoint(575, 280));
  EXPECT_EQ(launcher.placement()->activeAnchor(), -1);
  EXPECT_EQ(savedFile(), R"({"screen":"Left","x":575,"y":280})");
  EXPECT_FALSE(std::filesystem::exists(launcherWindowPositionPath().string() + ".tmp"));

  dragTo(QPoint(575 + 32, 280));
  EXPECT_EQ(launcher.placement()->activeAnchor(), -1);
  launcher.placement()->endDrag();
  EXPECT_EQ(window->position(), QPoint(607, 280));
  EXPECT_EQ(savedFile(), R"({"screen":"Left","x":607,"y":280})");
}

TEST_F(LauncherPlacement, AWindowAsWideAsTheWorkAreaHasOneGuideAcross) {
  ASSERT_TRUE(fixture.writeUserConfig(uR"({"launcher_window": {"size": {"width": 1920, "height": 480}}})"_s));
  ASSERT_EQ(window->width(), 1920);
  launcher.placement()->beginDrag();
  EXPECT_EQ(launcher.placement()->guideXs(), ints({960}));
  EXPECT_EQ(launcher.placement()->guideYs().size(), 3);
  for (const QPoint &anchor : launcher.placement()->snapAnchors())
    EXPECT_EQ(anchor.x(), 0);
  launcher.placement()->endDrag();
}

struct SavedCase {
  const char *name;
  std::string text;
  std::optional<QPoint> restored; // none: no restore
};

TEST_F(LauncherPlacement, OnlyAStrictlyValidFileThatFitsAScreenRestores) {
  const std::vector<SavedCase> cases{
      {"as written", R"({"screen":"Left","x":575,"y":280})", QPoint(575, 280)},
      {"spaces and another order", "{ \"y\" : 10,\n \"x\" : 20 , \"screen\" : \"Right\" }", QPoint(1940, 10)},
      {"missing keys", R"({"screen":"Left"})", QPoint(0, 0)},
      {"40 px left on the desktop", R"({"screen":"Right","x":1240,"y":10})", QPoint(3160, 10)},
      {"an extra key", R"({"screen":"Left","x":5,"y":5,"z":1})", std::nullopt},
      {"a wrong type", R"({"screen":"Left","x":"5","y":5})", std::nullopt},
      {"malformed", R"({"screen":"Left","x":5,)", std::nullopt},
      {"empty", "", std::nullopt},
      {"an unknown screen", R"({"screen":"Gone","x":5,"y":5})", std::nullopt},
      {"39 px left on the desktop", R"({"screen":"Right","x":1241,"y":10})", std::nullopt},
      {"above the desktop", R"({"screen":"Left","x":5,"y":-450})", std::nullopt},
  };
  for (const SavedCase &saved : cases) {
    SCOPED_TRACE(saved.name);
    window->setPosition(1, 1);
    writeSaved(saved.text);
    EXPECT_EQ(launcher.placement()->restoreWindowPosition(), saved.restored.has_value());
    EXPECT_EQ(window->position(), saved.restored.value_or(QPoint(1, 1)));
  }
  std::filesystem::remove(launcherWindowPositionPath());
  EXPECT_FALSE(launcher.placement()->restoreWindowPosition());
}

TEST_F(LauncherPlacement, AFailedWriteIsLoggedAndLeavesTheOldFileWhole) {
  writeSaved(R"({"screen":"Left","x":1,"y":2})");
  // A folder where the temporary file would go makes the write fail.
  const std::filesystem::path blocker = launcherWindowPositionPath().string() + ".tmp";
  std::filesystem::create_directory(blocker);
  std::ofstream(blocker / "keep") << "x";
  testsupport::LogCapture log;
  launcher.placement()->positionOnCursorScreen();
  dragTo(QPoint(575, 280));
  launcher.placement()->endDrag();
  EXPECT_EQ(window->position(), QPoint(575, 280));
  EXPECT_EQ(savedFile(), R"({"screen":"Left","x":1,"y":2})");
  const std::string expected = "Failed to write launcher window position " + launcherWindowPositionPath().string();
  const auto warnings = log.texts(QtWarningMsg);
  EXPECT_NE(std::ranges::find(warnings, expected), warnings.end());
  EXPECT_FALSE(launcher.placement()->dragging());
}

TEST_F(LauncherPlacement, DraggingOntoTheOtherScreenRebuildsTheAnchorsAndSavesThatScreen) {
  // Shown, so that the platform moves the window to the screen under its centre.
  fixture.nav().showWindow();
  launcher.placement()->positionOnCursorScreen();
  QCursor::setPos(window->position() + QPoint(10, 10));
  launcher.placement()->beginDrag();
  ASSERT_EQ(launcher.placement()->overlayGeometry(), QRect(0, 0, 1920, 1040));
  QCursor::setPos(QPoint(1920 + 100, 200)); // the pointer enters the right screen
  launcher.placement()->updateDrag();
  EXPECT_EQ(launcher.placement()->overlayGeometry(), QRect(1920, 0, 1280, 1024));
  EXPECT_EQ(launcher.placement()->snapAnchors().first(), QPoint(1920, 0));
  EXPECT_EQ(launcher.placement()->snapAnchors().last(), QPoint(1920 + 510, 544));
  launcher.placement()->endDrag();
  EXPECT_EQ(window->position(), QPoint(2010, 190));
  EXPECT_EQ(savedFile(), R"({"screen":"Right","x":90,"y":190})");
}

TEST_F(LauncherPlacement, HidingDuringADragSnapsAndSavesFirst) {
  fixture.nav().showWindow();
  ASSERT_TRUE(window->isVisible());
  launcher.placement()->positionOnCursorScreen();
  dragTo(QPoint(1150 - 20, 560 + 5));
  ASSERT_EQ(launcher.placement()->activeAnchor(), 8);
  fixture.nav().closeWindow();
  EXPECT_FALSE(window->isVisible());
  EXPECT_FALSE(launcher.placement()->dragging());
  EXPECT_EQ(window->position(), QPoint(1150, 560));
  EXPECT_EQ(savedFile(), R"({"screen":"Left","x":1150,"y":560})");
}

// The windows the launcher opens (settings, chat, first run) open on its screen, centred in that
// screen's work area: where it shows, else where the pointer is; one the person left on that
// screen keeps its place, and one shown already stays.
TEST_F(LauncherPlacement, TheWindowsItOpensOpenOnItsScreenInsideItsWorkArea) {
  QCursor::setPos(2000, 500);
  fixture.nav().showWindow();
  launcher.placement()->positionOnCursorScreen();
  ASSERT_TRUE(testsupport::waitUntil([&] { return window->screen()->name() == u"Right"_s; }));
  QCursor::setPos(100, 100); // the pointer wanders off; the launcher is still on the right

  QWindow settings;
  settings.resize(980, 680);
  placeOnLauncherScreen(&settings, window);
  EXPECT_EQ(settings.screen()->name(), u"Right"_s);
  EXPECT_EQ(settings.frameGeometry(), QRect(1920 + 150, 172, 980, 680));
  settings.show();
  const QPoint moved(1920 + 40, 30);
  settings.setFramePosition(moved);
  settings.hide();
  placeOnLauncherScreen(&settings, window);
  EXPECT_EQ(settings.framePosition(), moved) << "left there by the person";

  // Larger than the right screen's work area: it starts at its corner and the fit shrinks it.
  QWindow chat;
  chat.resize(1400, 1100);
  placeOnLauncherScreen(&chat, window);
  EXPECT_EQ(chat.framePosition(), QPoint(1920, 0));

  // Hidden, the launcher opens next where the pointer is: on the left.
  fixture.nav().closeWindow();
  placeOnLauncherScreen(&settings, window);
  EXPECT_EQ(settings.screen()->name(), u"Left"_s);
  EXPECT_EQ(settings.frameGeometry(), QRect(470, 180, 980, 680));
  settings.show();
  QCursor::setPos(2000, 500);
  placeOnLauncherScreen(&settings, window);
  EXPECT_EQ(settings.screen()->name(), u"Left"_s) << "a window that shows stays";
}

// A laptop's screen of 1366 × 768 and, beside it, one of 554 × 1080 (its own run, narrow_screen.json):
// a window fits the screen it opens on, and one too narrow for a window opens it on the largest.
TEST(NarrowScreen, EachWindowFitsItsScreenOrOpensOnTheLargest) {
  ASSERT_EQ(QGuiApplication::screens().size(), 2) << "the test needs the screens of narrow_screen.json";
  HeadlessLauncher fixture;
  LauncherWindow &launcher = fixture.launcher();
  QQuickWindow *window = fixture.window();
  ASSERT_NE(window, nullptr);

  // The pointer on the narrow screen: the launcher, 770 wide, opens centred on the laptop's.
  QCursor::setPos(1500, 500);
  fixture.nav().showWindow();
  launcher.placement()->positionOnCursorScreen();
  EXPECT_EQ(window->screen()->name(), u"Laptop"_s);
  EXPECT_EQ(window->x(), (1366 - 770) / 2);
  EXPECT_LE(window->x() + window->width(), 1366) << "it reaches onto the narrow screen";

  // Settings (at least 980 wide) and the chat (720) open there too, whole.
  QWindow settings;
  settings.setMinimumSize(QSize(980, 600));
  settings.resize(980, 680);
  placeOnLauncherScreen(&settings, window);
  EXPECT_EQ(settings.screen()->name(), u"Laptop"_s);
  EXPECT_EQ(settings.frameGeometry(), QRect((1366 - 980) / 2, (768 - 680) / 2, 980, 680));
  fixture.nav().closeWindow();
  QWindow chat;
  chat.setMinimumSize(QSize(720, 520));
  chat.resize(900, 700);
  placeOnLauncherScreen(&chat, window);
  EXPECT_EQ(chat.screen()->name(), u"Laptop"_s);
  EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(chat.frameGeometry()));

  // A window that fits the narrow screen opens on it.
  QWindow small;
  small.setMinimumSize(QSize(300, 200));
  small.resize(400, 300);
  placeOnLauncherScreen(&small, window);
  EXPECT_EQ(small.screen()->name(), u"Narrow"_s);
  EXPECT_TRUE(QRect(1366, 0, 554, 1080).contains(small.frameGeometry()));
}

TEST(LauncherPlacementWhileLoading, CallsMadeBeforeTheWindowIsKnownDoNothing) {
  const QTemporaryDir folder;
  const QString path = folder.filePath(u"EarlyWindow.qml"_s);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("import QtQuick\nimport QtQuick.Window\nimport Orvanta\n"
             "Window { x: 5; y: 7; width: 770; height: 480; visible: false\n"
             "  Component.onCompleted: { Launcher.placement.positionOnCursorScreen(); Launcher.placement.beginDrag();\n"
             "    Launcher.placement.restoreWindowPosition() } }\n");
  file.close();
  QCursor::setPos(100, 100);
  HeadlessLauncher fixture(QUrl::fromLocalFile(path));
  ASSERT_NE(fixture.window(), nullptr);
  EXPECT_EQ(fixture.window()->position(), QPoint(5, 7));
  EXPECT_FALSE(fixture.launcher().placement()->dragging());
  fixture.launcher().placement()->positionOnCursorScreen();
  EXPECT_EQ(fixture.window()->position(), QPoint(575, 186));
}

} // namespace
