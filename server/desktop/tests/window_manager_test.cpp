/*
 * Drives WindowManager, the facade over one window backend, with a scripted TestWindowManager and
 * checks what the facade picks, caches, remembers and forgets. Most tests pass the backend through
 * build(), change its windows, focus or workspaces, and then read the answer from the facade. The
 * central state is the window remembered while one of the program's own windows has the focus, so
 * the order of the focus changes matters in those tests. The tests of listWindowsOnWorkspace() and
 * listScreens() call the backend directly, without a facade.
 */
#include "server/desktop/dummy_window_manager.h"
#include "server/desktop/window_manager.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/wait_until.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

using Windows = std::vector<AbstractWindowManager::WindowPtr>;

// The backend a facade is built on, kept reachable after the facade took it.
struct Built {
  // Not owned: the facade deletes the backend, so this pointer is good only as long as `facade`
  // lives.
  TestWindowManager *backend = nullptr;
  std::unique_ptr<WindowManager> facade;
};

Built build(std::unique_ptr<TestWindowManager> backend) {
  // The raw pointer has to be taken before the move below, which leaves the unique_ptr null.
  Built built{backend.get(), nullptr};
  WindowManager::Candidates candidates;
  candidates.push_back(std::move(backend));
  built.facade = std::make_unique<WindowManager>(std::move(candidates));
  return built;
}

// One of the program's own windows, holding the application focus while it lives.
class FocusedOwnWindow {
public:
  FocusedOwnWindow() {
    m_window.resize(100, 100);
    m_window.show();
    m_window.requestActivate();
    // Focus is granted by the window system through the event loop, so it is not there yet when
    // requestActivate() returns.
    EXPECT_TRUE(waitUntil([this] { return QGuiApplication::focusWindow() == &m_window; }));
  }
  ~FocusedOwnWindow() {
    // Destroyed explicitly so that the loss of focus can be awaited here. Otherwise the code after
    // the scope could still find this window focused, and the facade would go on remembering.
    m_window.destroy();
    EXPECT_TRUE(waitUntil([] { return QGuiApplication::focusWindow() == nullptr; }));
  }

private:
  QWindow m_window;
};

// Keeps the order of the list, so the comparisons also check order, and gives strings that a
// failed expectation prints readably.
std::vector<std::string> ids(const Windows &windows) {
  std::vector<std::string> result;
  for (const auto &window : windows)
    result.push_back(window->id().toStdString());
  return result;
}

} // namespace

TEST(WindowManagerTest, StartsAndKeepsTheFirstActivatableBackendAndDeletesTheOthers) {
  // Declared before the backends and the facade because the handlers below write to it while those
  // are being destroyed.
  std::vector<std::string> deleted;
  WindowManager::Candidates candidates;
  std::vector<TestWindowManager *> backends;
  for (const char *name : {"inactive", "first", "second"}) {
    auto backend = std::make_unique<TestWindowManager>(QString::fromLatin1(name));
    // The unusable backend comes first and a second usable one comes last, so neither "take the
    // first" nor "take the last" would pass.
    backend->activatable = std::string(name) != "inactive";
    backend->setWindows({makeWindow({.id = u"1"_s, .title = u"Notes"_s, .wmClass = u"notes.exe"_s})});
    QObject::connect(backend.get(), &QObject::destroyed, [&deleted, name] { deleted.push_back(name); });
    backends.push_back(backend.get());
    candidates.push_back(std::move(backend));
  }
  TestWindowManager *first = backends[1];

  {
    WindowManager facade(std::move(candidates));
    // The two losers are deleted during construction, in list order, while the facade is still
    // alive.
    EXPECT_EQ(deleted, (std::vector<std::string>{"inactive", "second"}));
    EXPECT_EQ(facade.provider(), first);
    // Exactly one recorded call: the chosen backend is started once, and nothing else was asked of
    // it that the test backend records.
    EXPECT_EQ(first->calls, std::vector<std::string>{"start"});
    EXPECT_TRUE(facade.isAvailable());
    EXPECT_EQ(ids(facade.windows()), std::vector<std::string>{"1"}) << "the list is fetched while building";
  }
  EXPECT_EQ(deleted, (std::vector<std::string>{"inactive", "second", "first"})) << "the facade owns its backend";
}

TEST(WindowManagerTest, WithoutAnActivatableBackendTheDummyStandsIn) {
  struct Case {
    const char *name;
    int inactiveCandidates;
  };
  for (const Case &c : {Case{"no candidate", 0}, Case{"none activatable", 2}}) {
    WindowManager::Candidates candidates;
    for (int i = 0; i < c.inactiveCandidates; ++i) {
      auto backend = std::make_unique<TestWindowManager>();
      backend->activatable = false;
      // The refused backends do have a window, so an empty list from the facade shows that the
      // answer comes from the dummy.
      backend->setWindows({makeWindow({.id = u"1"_s, .title = u"Notes"_s, .wmClass = u"notes.exe"_s})});
      candidates.push_back(std::move(backend));
    }
    WindowManager facade(std::move(candidates));
    EXPECT_TRUE(dynamic_cast<DummyWindowManager *>(facade.provider())) << c.name;
    EXPECT_EQ(facade.provider()->id(), u"dummy"_s);
    EXPECT_FALSE(facade.isAvailable()) << c.name;
    EXPECT_TRUE(facade.windows().empty()) << c.name;
    EXPECT_EQ(facade.focusedWindow(), nullptr) << c.name;
    EXPECT_EQ(facade.focusedExternalWindow(), nullptr) << c.name;
    EXPECT_EQ(facade.findWorkspace(u"1"_s), nullptr) << c.name;
  }

  // The dummy answers no to everything and does nothing.
  DummyWindowManager dummy;
  const auto window = makeWindow({.id = u"1"_s});
  EXPECT_EQ(dummy.displayName(), u"Dummy (No window manager available)"_s);
  EXPECT_FALSE(dummy.isActivatable());
  EXPECT_FALSE(dummy.canTrackFocus());
  EXPECT_FALSE(dummy.hasWorkspaces());
  EXPECT_EQ(dummy.capabilities(), 0u);
  EXPECT_FALSE(dummy.closeWindow(*window));
  EXPECT_FALSE(dummy.setPinned(*window, true));
  EXPECT_FALSE(dummy.setWindowBounds(*window, QRect(0, 0, 10, 10)));
  EXPECT_FALSE(dummy.moveWindowToWorkspace(*window, u"1"_s));
  EXPECT_FALSE(dummy.activateWorkspace(u"1"_s));
  EXPECT_FALSE(dummy.toggleOverview());
}

TEST(WindowManagerTest, ARefreshReplacesTheListDropsTheWorkspaceCacheAndForgetsAVanishedWindow) {
  auto [backend, facade] = build(std::make_unique<TestWindowManager>());
  // Set after the facade was built; the workspaces are fetched on the first lookup, which the call
  // count below relies on.
  backend->setWorkspaces({std::make_shared<TestWorkspace>(u"1"_s, u"Desktop 1"_s)}, u"1"_s);
  const auto editor = makeWindow({.id = u"7"_s, .title = u"Editor"_s, .wmClass = u"editor.exe"_s});
  const auto mail = makeWindow({.id = u"8"_s, .title = u"Mail"_s, .wmClass = u"mail.exe"_s});
  const auto own = makeOwnWindow(u"100"_s);
  QSignalSpy windowsChanged(facade.get(), &WindowManager::windowsChanged);

  backend->changeWindows({editor, mail, own});
  EXPECT_EQ(ids(facade->windows()), (std::vector<std::string>{"7", "8", "100"}));
  EXPECT_EQ(windowsChanged.count(), 1);
  backend->changeFocus(editor);
  // Our window takes the focus right after the editor, which makes the editor the remembered
  // window for the rest of the test.
  backend->changeFocus(own);
  ASSERT_EQ(facade->focusedWindow(), editor) << "remembered while our window has the focus";

  ASSERT_NE(facade->findWorkspace(u"1"_s), nullptr);
  // The second lookup is the one that matters: it must be answered from the cache, so the
  // backend's count stays at 1.
  ASSERT_NE(facade->findWorkspace(u"1"_s), nullptr);
  EXPECT_EQ(backend->listWorkspacesCalls, 1) << "the workspaces are cached";

  backend->changeWindows({editor, own}); // the remembered window is still listed
  EXPECT_EQ(facade->focusedWindow(), editor);
  EXPECT_NE(facade->findWorkspace(u"1"_s), nullptr);
  EXPECT_EQ(backend->listWorkspacesCalls, 2) << "a refresh drops the cache";

  // Our window is still listed and still focused, so the null below can only come from the editor
  // having left the list.
  backend->changeWindows({mail, own});
  EXPECT_EQ(facade->focusedWindow(), nullptr) << "a window no longer listed is forgotten";
  // One signal for each of the three changeWindows() calls, including the one that kept the
  // remembered window.
  EXPECT_EQ(windowsChanged.count(), 3);
  EXPECT_EQ(facade->findWindowById(u"8"_s), mail);
  EXPECT_EQ(facade->findWindowById(u"7"_s), nullptr);
}

// A known process id decides alone: with our id a foreign class does not matter, and with another
// id our class does not help. Only without an id is the class compared, as a whole and ignoring
// case, so "ORVANTA" is ours and "orvanta-server" is not.
TEST(WindowManagerTest, OwnWindowsAreOursByProcessIdElseByClass) {
  const std::uint32_t ownPid = std::uint32_t(QCoreApplication::applicationPid());
  struct Case {
    const char *name;
    std::optional<std::uint32_t> pid;
    QString wmClass;
    bool own;
  };
  const Case cases[] = {
      {"our pid", ownPid, u"C:\\Program Files\\Orvanta\\orvanta-server.exe"_s, true},
      {"another pid, our class", ownPid + 1, u"orvanta"_s, false},
      {"no pid, class in capitals", std::nullopt, u"ORVANTA"_s, true},
      {"no pid, class in mixed case", std::nullopt, u"Orvanta"_s, true},
      {"no pid, class only begins with ours", std::nullopt, u"orvanta-server"_s, false},
      {"no pid, another class", std::nullopt, u"notepad.exe"_s, false},
  };
  // The question needs only the window and this process, so a facade without candidates will do.
  WindowManager facade;
  for (const Case &c : cases) {
    const auto window = makeWindow({.id = u"1"_s, .title = u"T"_s, .wmClass = c.wmClass, .pid = c.pid});
    EXPECT_EQ(facade.isOwnWindow(*window), c.own) << c.name;
  }
}

TEST(WindowManagerTest, FocusedWindowIsTheWindowTheUserCameFromWhileOursHasTheFocus) {
  auto [backend, facade] = build(std::make_unique<TestWindowManager>());
  const auto editor = makeWindow({.id = u"7"_s, .title = u"Editor"_s, .wmClass = u"editor.exe"_s});
  const auto own = makeOwnWindow(u"100"_s);
  backend->setWindows({editor, own});
  QSignalSpy focusChanged(facade.get(), &WindowManager::focusChanged);

  backend->changeFocus(editor);
  EXPECT_EQ(facade->focusedWindow(), editor);
  EXPECT_EQ(facade->focusedExternalWindow(), editor);

  backend->changeFocus(own);
  EXPECT_EQ(facade->focusedWindow(), editor) << "not the launcher";
  // Unlike focusedWindow(), this looks only at the window that has the focus now and does not fall
  // back to the remembered one.
  EXPECT_EQ(facade->focusedExternalWindow(), nullptr);
  // Both focus changes are announced, although the second left the answer of focusedWindow() as it
  // was.
  EXPECT_EQ(focusChanged.count(), 2);

  {
    // A backend that cannot see our own windows reports nothing while we have the focus.
    FocusedOwnWindow focus;
    // The same null arrives again after this scope with the opposite result. What differs is
    // whether Qt reports one of our windows as focused: here it does, so the editor stays
    // remembered.
    backend->changeFocus(nullptr);
    EXPECT_EQ(facade->focusedWindow(), editor);
  }

  // Nothing focused anywhere: nothing to remember.
  backend->changeFocus(nullptr);
  EXPECT_EQ(facade->focusedWindow(), nullptr);
  // Brings back the situation in which a remembered window would be returned. If the null above
  // had only hidden the editor, it would show up again here.
  backend->setFocusedWindow(own);
  EXPECT_EQ(facade->focusedWindow(), nullptr) << "forgotten, not just hidden";
}

TEST(WindowManagerTest, ARememberedWindowOnAnotherWorkspaceIsForgottenWhenAskedFor) {
  struct Case {
    const char *name;
    std::optional<QString> windowWorkspace;
    QString current;
    bool kept;
  };
  // A window is dropped only when both workspaces are known and differ. A missing or empty id on
  // either side counts as no reason to forget it.
  const Case cases[] = {
      {"same workspace", u"1"_s, u"1"_s, true},
      {"another workspace", u"2"_s, u"1"_s, false},
      {"window without workspace", std::nullopt, u"1"_s, true},
      {"window with an empty workspace", u""_s, u"1"_s, true},
      {"no current workspace", u"2"_s, u""_s, true},
  };
  for (const Case &c : cases) {
    auto [backend, facade] = build(std::make_unique<TestWindowManager>());
    backend->setWorkspaces(
        {std::make_shared<TestWorkspace>(u"1"_s, u"One"_s), std::make_shared<TestWorkspace>(u"2"_s, u"Two"_s)},
        c.current);
    const auto editor =
        makeWindow({.id = u"7"_s, .title = u"Editor"_s, .wmClass = u"editor.exe"_s, .workspaceId = c.windowWorkspace});
    backend->changeFocus(editor);
    // From here the editor is only remembered, not focused, so the next query has to judge it by
    // its workspace.
    backend->changeFocus(makeOwnWindow(u"100"_s));
    EXPECT_EQ(facade->focusedWindow(), c.kept ? editor : nullptr) << c.name;
    // Now the current workspace becomes the window's own. In the case "another workspace" it goes
    // from "1" to "2" and would match, yet the answer must stay null because the first query
    // already dropped the window.
    backend->setWorkspaces(
        {std::make_shared<TestWorkspace>(u"1"_s, u"One"_s), std::make_shared<TestWorkspace>(u"2"_s, u"Two"_s)},
        c.windowWorkspace.value_or(QString()));
    EXPECT_EQ(facade->focusedWindow(), c.kept ? editor : nullptr) << c.name << ": forgotten for good";
  }

  // Without workspaces the workspace a window reports does not count.
  auto [backend, facade] = build(std::make_unique<TestWindowManager>());
  const auto editor = makeWindow({.id = u"7"_s, .title = u"Editor"_s, .wmClass = u"e.exe"_s, .workspaceId = u"2"_s});
  backend->changeFocus(editor);
  backend->changeFocus(makeOwnWindow(u"100"_s));
  EXPECT_EQ(facade->focusedWindow(), editor);
}

TEST(WindowManagerTest, ABackendThatTracksTheLastFocusedWindowIsAskedInstead) {
  auto backend = std::make_unique<TestWindowManager>();
  backend->tracksLastFocused = true;
  const auto editor = makeWindow({.id = u"7"_s, .title = u"Editor"_s, .wmClass = u"editor.exe"_s});
  const auto mail = makeWindow({.id = u"8"_s, .title = u"Mail"_s, .wmClass = u"mail.exe"_s});
  backend->lastFocused = mail;
  // The facade takes the backend here, so `backend` is null afterwards and `test` is the way to
  // reach it.
  auto [test, facade] = build(std::move(backend));
  // By its own bookkeeping the facade would answer with the editor; getting the mail window shows
  // that it asked the backend.
  test->changeFocus(editor);
  EXPECT_EQ(facade->focusedWindow(), mail);
  // A null from such a backend is the final answer; the facade does not fall back to the focused
  // editor.
  test->lastFocused = nullptr;
  EXPECT_EQ(facade->focusedWindow(), nullptr);
}

TEST(WindowManagerTest, FindWindowsByClassOrByTitleInAnyCase) {
  auto [backend, facade] = build(std::make_unique<TestWindowManager>());
  backend->changeWindows({
      makeWindow({.id = u"1"_s, .title = u"notes.txt - Editor"_s, .wmClass = u"C:\\Apps\\Editor.exe"_s}),
      makeWindow({.id = u"2"_s, .title = u"Inbox"_s, .wmClass = u"C:\\Apps\\Mail.exe"_s}),
      makeWindow({.id = u"3"_s, .title = u"EDITOR"_s, .wmClass = u"C:\\Windows\\ApplicationFrameHost.exe"_s}),
      makeWindow({.id = u"4"_s, .title = u"Editor Help"_s, .wmClass = u"C:\\Apps\\Help.exe"_s}),
      makeWindow({.id = u"5"_s, .title = u"todo.txt - Editor"_s, .wmClass = u"c:\\apps\\editor.exe"_s}),
  });
  const TestApplication editor(u"win32:editor"_s, u"Editor"_s, {u"C:\\Apps\\Editor.exe"_s});
  // Windows 1 and 5 match by class, the latter in another case. Window 3 has a foreign class but a
  // title equal to the application's name apart from case. Window 4 is left out because its title
  // only begins with that name, and window 1 shows that a longer title does no harm when the class
  // matches.
  EXPECT_EQ(ids(facade->findWindows(editor)), (std::vector<std::string>{"1", "3", "5"}));
  const TestApplication other(u"win32:other"_s, u"Other"_s, {u"other.exe"_s});
  EXPECT_TRUE(facade->findWindows(other).empty());
}

TEST(WindowManagerTest, IsOnCurrentWorkspace) {
  struct Case {
    const char *name;
    bool workspaces;
    QString current;
    std::optional<QString> windowWorkspace;
    bool expected;
  };
  // Whatever is unknown counts as being on the current workspace; only two known ids that differ
  // give false.
  const Case cases[] = {
      {"backend without workspaces", false, {}, u"2"_s, true},
      {"window without workspace", true, u"1"_s, std::nullopt, true},
      {"window with an empty workspace", true, u"1"_s, u""_s, true},
      {"no current workspace", true, u""_s, u"2"_s, true},
      {"on the current one", true, u"1"_s, u"1"_s, true},
      {"on another one", true, u"1"_s, u"2"_s, false},
  };
  for (const Case &c : cases) {
    auto [backend, facade] = build(std::make_unique<TestWindowManager>());
    // A backend that was given no workspaces stands for one that does not support them, so the
    // window's "2" is ignored.
    if (c.workspaces)
      backend->setWorkspaces(
          {std::make_shared<TestWorkspace>(u"1"_s, u"One"_s), std::make_shared<TestWorkspace>(u"2"_s, u"Two"_s)},
          c.current);
    const auto window =
        makeWindow({.id = u"7"_s, .title = u"E"_s, .wmClass = u"e.exe"_s, .workspaceId = c.windowWorkspace});
    EXPECT_EQ(facade->isOnCurrentWorkspace(*window), c.expected) << c.name;
  }
}

TEST(WindowManagerTest, ListWindowsOnWorkspaceKeepsTheWindowsOfThatWorkspace) {
  TestWindowManager backend;
  // Window 3 has no workspace id at all while window 5 has an empty one. The two are kept apart:
  // asking for "" finds 5 but not 3.
  backend.setWindows({
      makeWindow({.id = u"1"_s, .workspaceId = u"a"_s}),
      makeWindow({.id = u"2"_s, .workspaceId = u"b"_s}),
      makeWindow({.id = u"3"_s}),
      makeWindow({.id = u"4"_s, .workspaceId = u"a"_s}),
      makeWindow({.id = u"5"_s, .workspaceId = u""_s}),
  });
  struct Case {
    QString workspace;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {u"a"_s, {"1", "4"}},
      {u"b"_s, {"2"}},
      {u""_s, {"5"}}, // a window without a workspace id is never included
      {u"c"_s, {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ids(backend.listWindowsOnWorkspace(c.workspace)), c.ids) << c.workspace.toStdString();
}

TEST(WindowManagerTest, ListScreensMarksTheScreenOfAVisibleWindow) {
  const QList<QScreen *> screens = QGuiApplication::screens();
  ASSERT_FALSE(screens.isEmpty());
  TestWindowManager backend;
  // One window serves the last two cases and stays visible once shown, so the hidden case has to
  // run before the visible one.
  QWindow window;
  window.resize(50, 50);

  struct Case {
    const char *name;
    const QWindow *window;
    bool show;
    bool active;
  };
  for (const Case &c : {Case{"no window", nullptr, false, false}, Case{"hidden window", &window, false, false},
                        Case{"visible window", &window, true, true}}) {
    if (c.show)
      window.show();
    const std::vector<AbstractWindowManager::ScreenInfo> infos = backend.listScreens(c.window);
    // The lists are compared index by index below, so a different length has to end the test here.
    ASSERT_EQ(infos.size(), std::size_t(screens.size())) << c.name;
    for (std::size_t i = 0; i < infos.size(); ++i) {
      const QScreen *screen = screens[qsizetype(i)];
      const AbstractWindowManager::ScreenInfo &info = infos[i];
      EXPECT_EQ(info.name, screen->name());
      EXPECT_EQ(info.geometry, screen->geometry());
      // Geometry is in device-independent pixels and the physical size in device pixels: 1920x1080
      // at a ratio of 1.5 gives 2880x1620.
      EXPECT_EQ(info.physicalSize, screen->geometry().size() * screen->devicePixelRatio());
      EXPECT_EQ(info.manufacturer, screen->manufacturer());
      EXPECT_EQ(info.model, screen->model());
      // A screen that reports no serial number must give an empty optional, not an empty string.
      EXPECT_EQ(info.serialNumber.has_value(), !screen->serialNumber().isEmpty());
      // With several screens only the one holding the window may be marked; in the first two cases
      // none is.
      EXPECT_EQ(info.active, c.active && screen == window.screen()) << c.name;
    }
  }
}
