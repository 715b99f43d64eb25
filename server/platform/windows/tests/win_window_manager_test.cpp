// The Windows window manager, its virtual desktops and the running-applications runtime over the
// simulated desktop. The screens are offscreen ones at a device pixel ratio of 1.5 (QT_SCALE_FACTOR
// in this binary's test environment), as on a 144-DPI Windows display.
#include "server/platform/windows/win_virtual_desktops.h"
#include "server/platform/windows/win_window_manager.h"
#include "server/platform/windows/windows_app_runtime.h"

#include "server/apps/app_service.h"
#include "server/desktop/window_manager.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/log_capture.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/wait_until.h"

#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/process.h"
#include "win32/registry.h"
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"
#include "win32/window_list.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstring>

namespace {

using win32sim::RegistryView;
using win32sim::SimulatedDesktop;
using win32sim::TopLevelWindow;

constexpr const char *kDesktopsKey = R"(Software\Microsoft\Windows\CurrentVersion\Explorer\VirtualDesktops)";
constexpr GUID kDesk1{0x11111111, 0x1111, 0x1111, {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x11}};
constexpr GUID kDesk2{0x2222abcd, 0x2222, 0x2222, {0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22, 0x22}};
const QString kDesk1Text = QStringLiteral("{11111111-1111-1111-1111-111111111111}");
const QString kDesk2Text = QStringLiteral("{2222ABCD-2222-2222-2222-222222222222}");
constexpr DWORD kAppProcess = 4001;
constexpr DWORD kFrameHostProcess = 4100;
constexpr const char *kFrameHostPath = R"(C:\Windows\System32\ApplicationFrameHost.exe)";

HWND hwnd(std::uintptr_t value) { return reinterpret_cast<HWND>(value); }

std::vector<std::uint8_t> guidBytes(std::initializer_list<GUID> guids) {
  std::vector<std::uint8_t> bytes;
  for (const GUID &guid : guids) {
    const auto *raw = reinterpret_cast<const std::uint8_t *>(&guid);
    bytes.insert(bytes.end(), raw, raw + sizeof guid);
  }
  return bytes;
}

void setDesktopList(std::vector<std::uint8_t> bytes) {
  SimulatedDesktop::instance().setRegistryValue(RegistryView::CurrentUser, kDesktopsKey, "VirtualDesktopIDs",
                                                {REG_BINARY, std::move(bytes)});
}

void setCurrentDesktop(const std::string &key, const GUID &desktop) {
  SimulatedDesktop::instance().setRegistryValue(RegistryView::CurrentUser, key, "CurrentVirtualDesktop",
                                                {REG_BINARY, guidBytes({desktop})});
}

void nameDesktop(const QString &id, const std::string &name) {
  SimulatedDesktop::instance().setRegistryString(RegistryView::CurrentUser,
                                                 std::string(kDesktopsKey) + "\\Desktops\\" + id.toStdString(), "Name",
                                                 name);
}

// Two desktops, the first current and named "Work", the second unnamed.
void seedDesktops() {
  setDesktopList(guidBytes({kDesk1, kDesk2}));
  setCurrentDesktop(kDesktopsKey, kDesk1);
  nameDesktop(kDesk1Text, "Work");
  win32sim::setCurrentVirtualDesktop(kDesk1);
}

// A plain application window on the first desktop.
TopLevelWindow appWindow(const std::string &title, DWORD process = kAppProcess) {
  TopLevelWindow window;
  window.title = title;
  window.className = "Notepad";
  window.processId = process;
  window.desktop = kDesk1;
  return window;
}

class DesktopBench : public ::testing::Test {
protected:
  void SetUp() override {
    SimulatedDesktop::instance().reset();
    win32sim::resetWindowOwnership();
    win32sim::addSimulatedProcess(kAppProcess, R"(C:\Program Files\Notes\Notes.EXE)");
    win32sim::addSimulatedProcess(kFrameHostProcess, kFrameHostPath);
  }
  void TearDown() override {
    manager.reset();
    SimulatedDesktop::instance().reset();
    win32sim::resetWindowOwnership();
  }

  Win::WindowManager &start() {
    manager = std::make_unique<Win::WindowManager>();
    manager->start();
    return *manager;
  }

  std::vector<QString> titles() const {
    std::vector<QString> result;
    for (const auto &window : manager->listWindows())
      result.push_back(window->title());
    return result;
  }

  AbstractWindowManager::WindowPtr windowTitled(const QString &title) const {
    for (const auto &window : manager->listWindows())
      if (window->title() == title)
        return window;
    return nullptr;
  }

  // Waits for the pending refresh.
  bool refreshed() {
    return testsupport::waitUntil([&] { return !manager->refreshTimer()->isActive(); });
  }

  std::unique_ptr<Win::WindowManager> manager;
};

// --- Listing ---

TEST_F(DesktopBench, ListsOnlyTheUsersApplicationWindows) {
  seedDesktops();
  struct Case {
    std::string title;
    TopLevelWindow window;
    bool listed;
  };
  auto with = [](TopLevelWindow window, auto change) {
    change(window);
    return window;
  };
  const std::vector<Case> cases = {
      {"plain", appWindow("plain"), true},
      {"tool window", with(appWindow("tool window"), [](auto &w) { w.exStyle = WS_EX_TOOLWINDOW; }), false},
      {"tool app window",
       with(appWindow("tool app window"), [](auto &w) { w.exStyle = WS_EX_TOOLWINDOW | WS_EX_APPWINDOW; }), true},
      {"owned dialog", with(appWindow("owned dialog"), [](auto &w) { w.owner = hwnd(0x101); }), false},
      {"empty title", appWindow(""), false},
      {"hidden", with(appWindow("hidden"), [](auto &w) { w.visible = false; }), false},
      {"own", appWindow("own", GetCurrentProcessId()), false},
      {"cloaked here", with(appWindow("cloaked here"), [](auto &w) { w.cloaked = 2; }), false},
      {"unknown desktop", with(appWindow("unknown desktop"), [](auto &w) { w.desktop.reset(); }), false},
      {"other desktop",
       with(appWindow("other desktop"),
            [](auto &w) {
              w.cloaked = 2;
              w.desktop = kDesk2;
            }),
       true},
      {"cloaked frame",
       with(appWindow("cloaked frame"),
            [](auto &w) {
              w.cloaked = 1;
              w.className = "ApplicationFrameWindow";
            }),
       true},
  };
  std::uintptr_t handle = 0x100;
  std::vector<QString> expected;
  for (const Case &entry : cases) {
    win32sim::addTopLevelWindow(hwnd(++handle), entry.window);
    if (entry.listed)
      expected.push_back(QString::fromStdString(entry.title));
  }
  start();
  EXPECT_EQ(titles(), expected);
  EXPECT_EQ(windowTitled("other desktop")->workspaceId(), kDesk2Text);
  EXPECT_EQ(windowTitled("plain")->workspaceId(), kDesk1Text);
  EXPECT_EQ(windowTitled("plain")->id(), QString::number(0x101));
  EXPECT_EQ(windowTitled("plain")->pid(), kAppProcess);
}

TEST_F(DesktopBench, WithoutTheDesktopManagerWindowsHaveNoDesktopAndCloakedOnesAreDropped) {
  seedDesktops();
  win32sim::setVirtualDesktopManagerAvailable(false);
  win32sim::addTopLevelWindow(hwnd(0x201), appWindow("plain"));
  TopLevelWindow cloaked = appWindow("elsewhere");
  cloaked.cloaked = 2;
  cloaked.desktop = kDesk2;
  win32sim::addTopLevelWindow(hwnd(0x202), cloaked);
  TopLevelWindow unknown = appWindow("unknown desktop");
  unknown.desktop.reset();
  win32sim::addTopLevelWindow(hwnd(0x203), unknown);
  testsupport::LogCapture log;
  start();
  EXPECT_EQ(titles(), (std::vector<QString>{"plain", "unknown desktop"}));
  EXPECT_EQ(windowTitled("plain")->workspaceId(), std::nullopt);
  EXPECT_FALSE(manager->hasWorkspaces());
  EXPECT_TRUE(manager->listWorkspaces().empty());
  EXPECT_EQ(manager->currentWorkspace(), nullptr);
  EXPECT_FALSE(manager->activateWorkspace(kDesk1Text));
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("VirtualDesktops: failed to create IVirtualDesktopManager 0x80040154"))
      << warnings[0];
}

// --- Application keys ---

TEST_F(DesktopBench, WindowsAreKeyedByTheirApplication) {
  seedDesktops();
  win32sim::addSimulatedProcess(4200, R"(C:\Program Files\WindowsApps\Calc\Calculator.exe)", "Microsoft.Calc_8wekyb!App");
  win32sim::addTopLevelWindow(hwnd(0x301), appWindow("classic"));
  TopLevelWindow frame = appWindow("with property", kFrameHostProcess);
  frame.className = "ApplicationFrameWindow";
  frame.appUserModelId = "Microsoft.Photos_8wekyb!App";
  win32sim::addTopLevelWindow(hwnd(0x302), frame);
  frame.title = "with core window";
  frame.appUserModelId.reset();
  win32sim::addTopLevelWindow(hwnd(0x303), frame);
  win32sim::addChildWindow(hwnd(0x303), hwnd(0x313), {.className = "Windows.UI.Core.CoreWindow", .processId = 4200});
  frame.title = "bare frame";
  win32sim::addTopLevelWindow(hwnd(0x304), frame);
  // A core window in the frame host's own process names nobody else.
  win32sim::addChildWindow(hwnd(0x304), hwnd(0x314),
                           {.className = "Windows.UI.Core.CoreWindow", .processId = kFrameHostProcess});
  start();
  EXPECT_EQ(windowTitled("classic")->wmClass(), QStringLiteral(R"(c:\program files\notes\notes.exe)"));
  EXPECT_EQ(windowTitled("with property")->wmClass(), QStringLiteral("Microsoft.Photos_8wekyb!App"));
  EXPECT_EQ(windowTitled("with core window")->wmClass(), QStringLiteral("Microsoft.Calc_8wekyb!App"));
  EXPECT_EQ(windowTitled("with core window")->pid(), kFrameHostProcess) << "the frame's own process";
  EXPECT_EQ(windowTitled("bare frame")->wmClass(), QStringLiteral(R"(c:\windows\system32\applicationframehost.exe)"));
}

TEST_F(DesktopBench, KeysAreCachedWhileTheProcessIsListedAndForgottenAfter) {
  seedDesktops();
  win32sim::addTopLevelWindow(hwnd(0x401), appWindow("notes"));
  start();
  // The same process id now names another program.
  win32sim::addSimulatedProcess(kAppProcess, R"(C:\Other\Other.exe)");
  manager->requestRefresh();
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(windowTitled("notes")->wmClass(), QStringLiteral(R"(c:\program files\notes\notes.exe)")) << "cached";

  win32sim::removeTopLevelWindow(hwnd(0x401));
  manager->requestRefresh();
  ASSERT_TRUE(refreshed());
  win32sim::addTopLevelWindow(hwnd(0x401), appWindow("notes"));
  manager->requestRefresh();
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(windowTitled("notes")->wmClass(), QStringLiteral(R"(c:\other\other.exe)")) << "pruned with its window";
}

// --- Events ---

TEST_F(DesktopBench, ABurstOfEventsCostsOneRefreshAndOnlyRealChangesAreAnnounced) {
  seedDesktops();
  TopLevelWindow notes = appWindow("notes");
  notes.rect = RECT{0, 0, 300, 150};
  win32sim::addTopLevelWindow(hwnd(0x501), notes);
  win32sim::addChildWindow(hwnd(0x501), hwnd(0x511), {.title = "field", .processId = kAppProcess});
  Win::WindowManager &windows = start();
  EXPECT_EQ(win32sim::winEventHookCount(), 5u);
  QSignalSpy changed(&windows, &AbstractWindowManager::windowsChanged);
  QSignalSpy focused(&windows, &AbstractWindowManager::focusChanged);

  // A child's title and an event about a part of the window start nothing.
  win32sim::raiseWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd(0x511));
  win32sim::raiseWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd(0x501), -4);
  EXPECT_FALSE(windows.refreshTimer()->isActive());

  for (const char *title : {"notes - a", "notes - ab", "notes - abc"}) {
    win32sim::setWindowTitle(hwnd(0x501), title);
    win32sim::raiseWinEvent(EVENT_OBJECT_NAMECHANGE, hwnd(0x501));
  }
  EXPECT_TRUE(windows.refreshTimer()->isActive());
  EXPECT_EQ(windows.refreshTimer()->interval(), 150);
  EXPECT_EQ(changed.count(), 0);
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(titles(), (std::vector<QString>{"notes - abc"}));

  // Moving changes bounds only: the list is renewed without a word.
  SetWindowPos(hwnd(0x501), nullptr, 300, 150, 600, 300, SWP_NOZORDER);
  win32sim::raiseWinEvent(EVENT_SYSTEM_MOVESIZEEND, hwnd(0x501));
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(windowTitled("notes - abc")->bounds(), QRect(200, 100, 400, 200)) << "physical pixels at 1.5";

  // Minimised: no bounds until restored, and neither is announced.
  win32sim::setWindowMinimized(hwnd(0x501), true);
  win32sim::raiseWinEvent(EVENT_SYSTEM_MINIMIZESTART, hwnd(0x501));
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(windowTitled("notes - abc")->bounds(), std::nullopt);
  win32sim::setWindowMinimized(hwnd(0x501), false);
  win32sim::raiseWinEvent(EVENT_SYSTEM_MINIMIZEEND, hwnd(0x501));
  ASSERT_TRUE(refreshed());
  EXPECT_EQ(windowTitled("notes - abc")->bounds(), QRect(200, 100, 400, 200));
  EXPECT_EQ(changed.count(), 1);

  win32sim::setForegroundWindow(hwnd(0x501));
  win32sim::raiseWinEvent(EVENT_SYSTEM_FOREGROUND, hwnd(0x501));
  EXPECT_EQ(focused.count(), 1);
  const auto front = windows.getFocusedWindow();
  ASSERT_TRUE(front);
  EXPECT_EQ(front->title(), QStringLiteral("notes - abc"));
  win32sim::setForegroundWindow(hwnd(0x5ff));
  win32sim::setWindowProcess(hwnd(0x5ff), GetCurrentProcessId());
  EXPECT_EQ(windows.getFocusedWindow(), nullptr) << "our own window";

  manager.reset();
  EXPECT_EQ(win32sim::winEventHookCount(), 0u);
}

// --- Actions ---

TEST_F(DesktopBench, FocusingRestoresSendsTheEmptyInputAndFronts) {
  seedDesktops();
  TopLevelWindow notes = appWindow("notes");
  notes.minimized = true;
  win32sim::addTopLevelWindow(hwnd(0x601), notes);
  Win::WindowManager &windows = start();
  const std::size_t inputsBefore = win32sim::sentInputs().size();
  windows.focusWindow(*windowTitled("notes"));
  const auto shows = win32sim::showWindowCalls();
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].window, hwnd(0x601));
  EXPECT_EQ(shows[0].command, SW_RESTORE);
  const auto inputs = win32sim::sentInputs();
  ASSERT_EQ(inputs.size(), inputsBefore + 1);
  EXPECT_EQ(inputs.back().type, INPUT_MOUSE);
  EXPECT_EQ(GetForegroundWindow(), hwnd(0x601));

  EXPECT_TRUE(windows.closeWindow(*windowTitled("notes")));
  const auto &posted = win32sim::SimulatedWindows::instance().window(hwnd(0x601)).posted;
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].message, WM_CLOSE);
}

TEST_F(DesktopBench, BoundsPlaceTheVisibleFrameInPhysicalPixels) {
  ASSERT_EQ(QGuiApplication::primaryScreen()->devicePixelRatio(), 1.5);
  seedDesktops();
  TopLevelWindow notes = appWindow("notes");
  notes.maximized = true;
  notes.rect = RECT{0, 0, 1000, 800};
  notes.frameBounds = RECT{7, 0, 993, 793}; // invisible borders left, right and bottom
  win32sim::addTopLevelWindow(hwnd(0x701), notes);
  Win::WindowManager &windows = start();
  ASSERT_TRUE(windows.setWindowBounds(*windowTitled("notes"), QRect(100, 50, 800, 600)));
  const win32sim::SimulatedWindow &placed = win32sim::SimulatedWindows::instance().window(hwnd(0x701));
  EXPECT_FALSE(placed.maximized) << "restored first";
  EXPECT_EQ(win32sim::showWindowCalls().front().command, SW_RESTORE);
  EXPECT_EQ(placed.rect.left, 150 - 7);
  EXPECT_EQ(placed.rect.top, 75);
  EXPECT_EQ(placed.rect.right - placed.rect.left, 1200 + 14);
  EXPECT_EQ(placed.rect.bottom - placed.rect.top, 900 + 7);
  ASSERT_TRUE(placed.frameBounds);
  EXPECT_EQ(placed.frameBounds->left, 150);
  EXPECT_EQ(placed.frameBounds->right - placed.frameBounds->left, 1200);
}

TEST_F(DesktopBench, ActivatingADesktopFrontsItsFirstWindowThatIsNotMinimised) {
  seedDesktops();
  TopLevelWindow minimised = appWindow("minimised");
  minimised.desktop = kDesk2;
  minimised.cloaked = 2;
  minimised.minimized = true;
  win32sim::addTopLevelWindow(hwnd(0x801), minimised);
  TopLevelWindow shown = minimised;
  shown.title = "shown";
  shown.minimized = false;
  win32sim::addTopLevelWindow(hwnd(0x802), shown);
  Win::WindowManager &windows = start();
  EXPECT_TRUE(windows.activateWorkspace(kDesk2Text.toLower()));
  EXPECT_EQ(GetForegroundWindow(), hwnd(0x802));
  EXPECT_TRUE(win32sim::desktopMoves().empty());
}

TEST_F(DesktopBench, ADesktopOfMinimisedWindowsIsReachedThroughTheSwitcherWindow) {
  seedDesktops();
  TopLevelWindow minimised = appWindow("minimised");
  minimised.desktop = kDesk2;
  minimised.cloaked = 2;
  minimised.minimized = true;
  win32sim::addTopLevelWindow(hwnd(0x901), minimised);
  Win::WindowManager &windows = start();
  win32sim::setForegroundRefused(true);
  testsupport::LogCapture log;
  EXPECT_TRUE(windows.activateWorkspace(kDesk2Text)) << "a refused foreground is only logged";
  const auto made = win32sim::SimulatedWindows::instance().madeWindows();
  ASSERT_EQ(made.size(), 1u);
  const HWND switcher = made[0];
  const auto moves = win32sim::desktopMoves();
  ASSERT_EQ(moves.size(), 1u);
  EXPECT_EQ(moves[0].window, switcher);
  EXPECT_EQ(moves[0].desktop, kDesk2);
  EXPECT_TRUE(win32sim::SimulatedWindows::instance().window(switcher).visible);
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("activateWorkspace: SetForegroundWindow failed")) << warnings[0];

  ASSERT_TRUE(windows.switcherHideTimer());
  EXPECT_TRUE(windows.switcherHideTimer()->isActive());
  EXPECT_EQ(windows.switcherHideTimer()->interval(), 300);
  ASSERT_TRUE(testsupport::waitUntil([&] { return !windows.switcherHideTimer()->isActive(); }));
  EXPECT_FALSE(win32sim::SimulatedWindows::instance().window(switcher).visible);

  // A desktop nobody lists: the move fails, the window is hidden again.
  win32sim::setForegroundRefused(false);
  const QString unknown = QStringLiteral("{33333333-3333-3333-3333-333333333333}");
  EXPECT_FALSE(windows.activateWorkspace(unknown));
  EXPECT_EQ(win32sim::showWindowCalls().back().command, SW_HIDE);
  EXPECT_EQ(win32sim::SimulatedWindows::instance().madeWindows().size(), 1u) << "the switcher window stays";
  EXPECT_EQ(win32sim::desktopMoves().size(), 1u);
}

TEST_F(DesktopBench, OverviewShowsTheShellsWindowSwitcher) {
  Win::WindowManager &windows = start();
  EXPECT_EQ(windows.capabilities(), AbstractWindowManager::kCanToggleOverview);
  EXPECT_TRUE(windows.toggleOverview());
  EXPECT_EQ(win32sim::windowSwitcherCalls(), 1u);
}

// --- Virtual desktops ---

TEST_F(DesktopBench, DesktopListAndNames) {
  seedDesktops();
  Win::VirtualDesktops desktops;
  ASSERT_EQ(desktops.desktops().size(), 2u);
  EXPECT_EQ(desktops.desktops()[0].id, kDesk1Text);
  EXPECT_EQ(desktops.desktops()[0].name, QStringLiteral("Work"));
  EXPECT_EQ(desktops.desktops()[1].id, kDesk2Text);
  EXPECT_EQ(desktops.desktops()[1].name, QStringLiteral("Desktop 2"));

  // Not a whole number of GUIDs.
  auto bytes = guidBytes({kDesk1});
  bytes.resize(24);
  setDesktopList(bytes);
  Win::VirtualDesktops broken;
  EXPECT_TRUE(broken.desktops().empty());
}

TEST_F(DesktopBench, CurrentDesktopFallsBackFromKeyToSessionToForegroundToFirst) {
  setDesktopList(guidBytes({kDesk1, kDesk2}));
  Win::VirtualDesktops desktops;
  EXPECT_EQ(desktops.currentDesktopId(), kDesk1Text) << "the first listed";

  win32sim::addTopLevelWindow(hwnd(0xa01), [] {
    TopLevelWindow window = appWindow("front");
    window.desktop = kDesk2;
    return window;
  }());
  win32sim::setForegroundWindow(hwnd(0xa01));
  EXPECT_EQ(desktops.currentDesktopId(), kDesk2Text) << "the foreground window's";

  setCurrentDesktop(R"(Software\Microsoft\Windows\CurrentVersion\Explorer\SessionInfo\1\VirtualDesktops)", kDesk1);
  EXPECT_EQ(desktops.currentDesktopId(), kDesk1Text) << "the session's";
  win32sim::setSessionId(std::nullopt);
  EXPECT_EQ(desktops.currentDesktopId(), kDesk2Text) << "no session to ask";

  setCurrentDesktop(kDesktopsKey, kDesk2);
  EXPECT_EQ(desktops.currentDesktopId(), kDesk2Text);
  win32sim::setSessionId(1);
  setCurrentDesktop(kDesktopsKey, GUID{0x99, 0, 0, {}});
  EXPECT_EQ(desktops.currentDesktopId(), QStringLiteral("{00000099-0000-0000-0000-000000000000}"))
      << "taken as written, listed or not";
}

TEST_F(DesktopBench, MovingNeedsAGuidAndAListedDesktop) {
  seedDesktops();
  win32sim::addTopLevelWindow(hwnd(0xb01), appWindow("notes"));
  Win::VirtualDesktops desktops;
  testsupport::LogCapture log;
  EXPECT_FALSE(desktops.moveWindowToDesktop(hwnd(0xb01), QStringLiteral("desktop 2")));
  EXPECT_TRUE(win32sim::desktopMoves().empty());
  EXPECT_TRUE(log.texts(QtWarningMsg).empty());
  EXPECT_TRUE(desktops.moveWindowToDesktop(hwnd(0xb01), kDesk2Text));
  EXPECT_EQ(desktops.desktopIdOf(hwnd(0xb01)), kDesk2Text);
  EXPECT_FALSE(desktops.moveWindowToDesktop(hwnd(0xb01), QStringLiteral("{33333333-3333-3333-3333-333333333333}")));
  const auto warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "VirtualDesktops: MoveWindowToDesktop failed 0x80070057");
}

TEST_F(DesktopBench, ARenameIsReadAtTheNextNotificationAndAnnounced) {
  seedDesktops();
  win32sim::addTopLevelWindow(hwnd(0xc01), appWindow("notes"));
  Win::WindowManager &windows = start();
  QSignalSpy desktopsChanged(windows.virtualDesktops(), &Win::VirtualDesktops::changed);
  QSignalSpy windowsChanged(&windows, &AbstractWindowManager::windowsChanged);
  nameDesktop(kDesk2Text, "Games");
  ASSERT_TRUE(testsupport::waitUntil([&] { return desktopsChanged.count() == 1; }));
  EXPECT_EQ(windowsChanged.count(), 1);
  EXPECT_EQ(windows.listWorkspaces()[1]->name(), QStringLiteral("Games"));
  // Armed again: the next change is heard too.
  nameDesktop(kDesk1Text, "Office");
  ASSERT_TRUE(testsupport::waitUntil([&] { return desktopsChanged.count() == 2; }));
  EXPECT_EQ(windows.currentWorkspace()->name(), QStringLiteral("Office"));
}

// --- Running applications ---

class RuntimeBench : public DesktopBench {
protected:
  void startRuntime() {
    WindowManager::Candidates candidates;
    candidates.push_back(std::make_unique<Win::WindowManager>());
    facade = std::make_unique<WindowManager>(std::move(candidates));
    apps = std::make_unique<AppService>([this]() -> std::unique_ptr<AbstractAppDatabase> {
      auto database = std::make_unique<testsupport::FakeAppDatabase>();
      database->applications = applications;
      return database;
    });
    runtime = std::make_unique<WindowsAppRuntime>(*facade, *apps);
  }
  void TearDown() override {
    runtime.reset();
    apps.reset();
    facade.reset();
    DesktopBench::TearDown();
  }

  std::vector<ApplicationPtr> applications;
  std::unique_ptr<WindowManager> facade;
  std::unique_ptr<AppService> apps;
  std::unique_ptr<WindowsAppRuntime> runtime;
};

const std::vector<win32sim::SimulatedMessage> &postedTo(std::uintptr_t handle) {
  return win32sim::SimulatedWindows::instance().window(hwnd(handle)).posted;
}

TEST_F(RuntimeBench, ForceQuitEndsEachProcessOnceAndNeverTheFrameHost) {
  seedDesktops();
  win32sim::addSimulatedProcess(4200, R"(C:\Program Files\WindowsApps\Calc\Calculator.exe)", "Microsoft.Calc!App");
  win32sim::addTopLevelWindow(hwnd(0xd01), appWindow("notes one"));
  win32sim::addTopLevelWindow(hwnd(0xd02), appWindow("notes two"));
  TopLevelWindow frame = appWindow("Calculator", kFrameHostProcess);
  frame.className = "ApplicationFrameWindow";
  win32sim::addTopLevelWindow(hwnd(0xd03), frame);
  win32sim::addChildWindow(hwnd(0xd03), hwnd(0xd13), {.className = "Windows.UI.Core.CoreWindow", .processId = 4200});
  frame.title = "Photos";
  frame.appUserModelId = "Microsoft.Photos!App";
  win32sim::addTopLevelWindow(hwnd(0xd04), frame);
  startRuntime();

  const testsupport::TestApplication notes("notes", "Notes", {R"(c:\program files\notes\notes.exe)"});
  EXPECT_TRUE(runtime->isRunning(notes));
  EXPECT_TRUE(runtime->forceQuit(notes));
  EXPECT_EQ(win32sim::terminatedProcesses(), std::vector<DWORD>{kAppProcess});

  const testsupport::TestApplication calculator("calc", "Calculator", {"Microsoft.Calc!App"});
  EXPECT_TRUE(runtime->forceQuit(calculator));
  EXPECT_EQ(win32sim::terminatedProcesses(), (std::vector<DWORD>{kAppProcess, 4200}));

  // Its frame has no core window of its own: only asked to close.
  const testsupport::TestApplication photos("photos", "Photos", {"Microsoft.Photos!App"});
  EXPECT_TRUE(runtime->forceQuit(photos));
  EXPECT_EQ(win32sim::terminatedProcesses().size(), 2u);
  ASSERT_EQ(postedTo(0xd04).size(), 1u);
  EXPECT_EQ(postedTo(0xd04)[0].message, WM_CLOSE);
}

TEST_F(RuntimeBench, AWindowMatchedByItsTitleAloneIsOnlyAskedToClose) {
  seedDesktops();
  // Another program's window that happens to carry the application's name.
  win32sim::addTopLevelWindow(hwnd(0xe01), appWindow("Notes"));
  startRuntime();
  const testsupport::TestApplication notes("notes", "Notes", {R"(c:\apps\notes-app.exe)"});
  ASSERT_TRUE(runtime->isRunning(notes));
  EXPECT_TRUE(runtime->forceQuit(notes));
  EXPECT_TRUE(win32sim::terminatedProcesses().empty());
  ASSERT_EQ(postedTo(0xe01).size(), 1u);
  EXPECT_EQ(postedTo(0xe01)[0].message, WM_CLOSE);
}

TEST_F(RuntimeBench, QuitActivateAndTheRunningStateFollowTheWindowList) {
  seedDesktops();
  win32sim::addTopLevelWindow(hwnd(0xf01), appWindow("notes one"));
  win32sim::addTopLevelWindow(hwnd(0xf02), appWindow("notes two"));
  startRuntime();
  const testsupport::TestApplication notes("notes", "Notes", {R"(c:\program files\notes\notes.exe)"});
  const testsupport::TestApplication absent("absent", "Absent", {"c:\\absent.exe"});
  EXPECT_FALSE(runtime->quit(absent));
  EXPECT_FALSE(runtime->forceQuit(absent));
  EXPECT_FALSE(runtime->activate(absent));

  EXPECT_TRUE(runtime->quit(notes));
  EXPECT_EQ(postedTo(0xf01).size(), 1u);
  EXPECT_EQ(postedTo(0xf02).size(), 1u);
  EXPECT_TRUE(runtime->activate(notes));
  EXPECT_EQ(GetForegroundWindow(), hwnd(0xf01));

  QSignalSpy running(runtime.get(), &AbstractAppRuntime::runningAppsChanged);
  win32sim::removeTopLevelWindow(hwnd(0xf01));
  win32sim::removeTopLevelWindow(hwnd(0xf02));
  win32sim::raiseWinEvent(EVENT_OBJECT_DESTROY, hwnd(0xf01));
  ASSERT_TRUE(testsupport::waitUntil([&] { return running.count() == 1; }));
  EXPECT_FALSE(runtime->isRunning(notes));
}

} // namespace
