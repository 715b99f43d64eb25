// The launcher window as the server loads it (LauncherWindowWindows, with its Windows chrome) under
// the real controller: it is placed before it appears, at the saved position or centred on the
// pointer's screen; it closes when it loses activation while visible, whatever the configuration
// says, and stays up behind the launcher's own file dialog.
#include "server/config/config_qml.h"
#include "server/core/file_chooser_service.h"
#include "server/core/service_registry.h"
#include "server/launcher/launcher_file_dialog.h"
#include "server/launcher/launcher_window.h"
#include "server/launcher/launcher_window_position.h"
#include "server/platform/windows/windows_window.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_components.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include <QQmlEngineExtensionPlugin>
#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <QSignalSpy>
#include <QtQml>

#include <gtest/gtest.h>

#include <functional>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

using testsupport::waitUntil;

// What the server registers besides the controller's own types.
void registerServerQmlTypes() {
  static const bool registered = [] {
    registerFileChooserQmlType();
    registerPlatformQmlType();
    qmlRegisterUncreatableType<WindowsWindow>("Orvanta", 1, 0, "WindowsWindow", QString());
    return true;
  }();
  static_cast<void>(registered);
}

class LauncherWindowDeactivationTest : public ::testing::TestWithParam<bool> {
protected:
  static void SetUpTestSuite() { registerServerQmlTypes(); }

  void SetUp() override {
    fixture = std::make_unique<testsupport::HeadlessLauncher>(
        orvantaComponentUrl(QStringLiteral("LauncherWindowWindows")));
    ASSERT_NE(fixture->window(), nullptr);
    // As the configuration code sets it: with it on, the controller's own path closes too.
    fixture->nav().setCloseOnFocusLoss(GetParam());
    other.resize(100, 100);
  }

  // Shows the launcher and waits until it has the foreground.
  void showLauncher() {
    fixture->nav().showWindow();
    ASSERT_TRUE(waitUntil([&] { return fixture->window()->isActive(); }));
  }

  // Another window of the desktop takes the foreground.
  void activateOther() {
    other.show();
    other.requestActivate();
    ASSERT_TRUE(waitUntil([&] { return other.isActive(); }));
  }

  std::unique_ptr<testsupport::HeadlessLauncher> fixture;
  QWindow other;
};

TEST_P(LauncherWindowDeactivationTest, LosingActivationClosesTheWindow) {
  showLauncher();
  QSignalSpy visibility(&fixture->nav(), &NavigationController::windowVisiblityChanged);
  activateOther();
  ASSERT_TRUE(waitUntil([&] { return !fixture->window()->isVisible(); }));
  EXPECT_FALSE(fixture->nav().isWindowVisible());
  ASSERT_EQ(visibility.size(), 1);
  EXPECT_FALSE(visibility.first().first().toBool());
}

// Both kinds of dialog, each cancelled: the launcher comes back and may close again after it.
TEST_P(LauncherWindowDeactivationTest, StaysUpBehindItsFileDialog) {
  FileChooserService *chooser = fixture->services().fileChooser();
  const struct {
    const char *name;
    std::function<void()> start;
    std::function<void()> cancel;
  } dialogs[] = {
      {"open", [&] { EXPECT_FALSE(chooser->openDialog(true, false, false)); }, [&] { chooser->notifyFallbackDone(); }},
      {"save", [&] { chooser->saveFile({.fileName = "notes.txt", .directory = std::nullopt}, nullptr); }, [&] { chooser->rejectFallbackSave(); }},
  };
  for (const auto &dialog : dialogs) {
    SCOPED_TRACE(dialog.name);
    showLauncher();
    dialog.start();
    ASSERT_TRUE(fixture->launcher().fileDialog()->picking());
    // The dialog shows and takes the keyboard as it opens, before another window can.
    QCoreApplication::processEvents();
    QSignalSpy visibility(&fixture->nav(), &NavigationController::windowVisiblityChanged);

    activateOther();
    dialog.cancel();
    EXPECT_FALSE(fixture->launcher().fileDialog()->picking());
    ASSERT_TRUE(waitUntil([&] { return fixture->window()->isActive(); }));
    EXPECT_TRUE(visibility.isEmpty());
    EXPECT_TRUE(fixture->window()->isVisible());

    activateOther();
    ASSERT_TRUE(waitUntil([&] { return !fixture->window()->isVisible(); }));
  }
}

// Shown again at once after a hide, the window still counts as active: X11 reports the hide's
// focus loss only up to a moment later. That report keeps the new showing; once the window is
// activated again, losing the foreground closes it as usual.
TEST_P(LauncherWindowDeactivationTest, TheLateFocusLossOfAHideKeepsTheNextShowing) {
  showLauncher();
  fixture->nav().closeWindow();
  ASSERT_TRUE(fixture->window()->isActive()) << "the platform keeps the hidden window active";
  fixture->nav().showWindow();
  ASSERT_TRUE(fixture->window()->isVisible());

  activateOther(); // the hide's focus loss, reported after the show
  EXPECT_TRUE(fixture->window()->isVisible());
  EXPECT_TRUE(fixture->nav().isWindowVisible());

  fixture->window()->requestActivate();
  ASSERT_TRUE(waitUntil([&] { return fixture->window()->isActive(); }));
  activateOther();
  ASSERT_TRUE(waitUntil([&] { return !fixture->window()->isVisible(); }));
  EXPECT_FALSE(fixture->nav().isWindowVisible());
}

TEST_P(LauncherWindowDeactivationTest, HidingRecordsOnlyTheCloseThatHidIt) {
  // A suspended close keeps the stack at the next show; a second, default close on the way out
  // (the activation lost as the window goes) would have replaced it.
  ASSERT_TRUE(fixture->writeUserConfig(QStringLiteral(R"({"pop_to_root_on_close": true})")));
  showLauncher();
  QSignalSpy visibility(&fixture->nav(), &NavigationController::windowVisiblityChanged);
  CloseWindowOptions options;
  options.popToRootType = PopToRootType::Suspended;
  fixture->nav().closeWindow(options);
  EXPECT_FALSE(fixture->window()->isVisible());
  activateOther();
  EXPECT_EQ(visibility.size(), 1);
  ASSERT_TRUE(fixture->nav().pendingClose().has_value());
  EXPECT_EQ(fixture->nav().pendingClose()->popToRootType, PopToRootType::Suspended);
}

INSTANTIATE_TEST_SUITE_P(CloseOnFocusLoss, LauncherWindowDeactivationTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "ConfiguredOn" : "ConfiguredOff"; });

struct PlacementCase {
  const char *name;
  std::optional<QPoint> saved; // relative to the screen
  bool restored;
};

class LauncherLauncherPlacementTest : public ::testing::TestWithParam<PlacementCase> {
protected:
  static void SetUpTestSuite() { registerServerQmlTypes(); }
};

// Where the window is at the moment it becomes visible, for a saved position that fits the screen,
// none, and one that would leave the window off the screen.
TEST_P(LauncherLauncherPlacementTest, ShowPlacesTheWindowBeforeItAppears) {
  testsupport::HeadlessLauncher fixture(orvantaComponentUrl(QStringLiteral("LauncherWindowWindows")));
  QQuickWindow *window = fixture.window();
  ASSERT_NE(window, nullptr);
  QScreen *screen = QGuiApplication::primaryScreen();
  ASSERT_NE(screen, nullptr);
  if (const std::optional<QPoint> saved = GetParam().saved) {
    ASSERT_TRUE(writeLauncherWindowPosition(launcherWindowPositionPath(),
                                            {screen->name().toStdString(), saved->x(), saved->y()}));
  }
  std::optional<QPoint> shownAt;
  QObject::connect(window, &QWindow::visibleChanged, window, [&](bool visible) {
    if (visible)
      shownAt = window->position();
  });
  QSignalSpy aboutToShow(window, SIGNAL(aboutToShow()));
  QSignalSpy shown(window, SIGNAL(shown()));

  fixture.nav().showWindow();
  ASSERT_TRUE(shownAt.has_value());
  const QRect area = screen->availableGeometry();
  const QPoint expected = GetParam().restored
                              ? screen->geometry().topLeft() + *GetParam().saved
                              : QPoint(area.left() + (area.width() - window->width()) / 2,
                                       area.top() + (area.height() - 480) / 3);
  EXPECT_EQ(*shownAt, expected);
  EXPECT_EQ(aboutToShow.size(), 1);
  EXPECT_EQ(shown.size(), 1);
  ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
  // The search bar has the focus.
  ASSERT_NE(window->activeFocusItem(), nullptr);
  EXPECT_EQ(window->activeFocusItem()->objectName(), u"searchInput");

  fixture.nav().closeWindow();
  EXPECT_FALSE(window->isVisible());
  EXPECT_EQ(shown.size(), 1);
}

INSTANTIATE_TEST_SUITE_P(
    Saved, LauncherLauncherPlacementTest,
    ::testing::Values(PlacementCase{"Fits", QPoint(10, 20), true}, PlacementCase{"None", std::nullopt, false},
                      PlacementCase{"OffTheScreen", QPoint(100000, 100000), false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
