/*
 * Plays the desktop from state that a test sets, and records commands as text lines in `calls`.
 * The change functions replace a piece of state and then emit its signal. Window commands mostly
 * just record and return a preset answer, while the application runtime really updates its running
 * list and frontmost application. TestDesktopServices puts both fakes behind the real
 * WindowManager and AppRuntime.
 */
#include "tests/support/desktop/test_desktop.h"

#include <QCoreApplication>

#include <algorithm>

namespace testsupport {

std::shared_ptr<TestWindow> makeWindow(TestWindowData data) { return std::make_shared<TestWindow>(std::move(data)); }

std::shared_ptr<TestWindow> makeOwnWindow(const QString &id) {
  return makeWindow({.id = id,
                     .title = QStringLiteral("Orvanta"),
                     .wmClass = QStringLiteral("orvanta-server"),
                     .pid = std::uint32_t(QCoreApplication::applicationPid())});
}

void TestWindowManager::changeWindows(Windows windows) {
  m_windows = std::move(windows);
  // The new list is in place before the signal, so a slot that calls listWindows() gets it.
  emit windowsChanged();
}

void TestWindowManager::changeFocus(WindowPtr window) {
  // Not checked against the window list; null means that no window has the focus.
  m_focused = std::move(window);
  emit focusChanged();
}

// Emits no signal, unlike the change functions.
void TestWindowManager::setWorkspaces(std::vector<WorkspacePtr> workspaces, const QString &currentId) {
  m_workspaces = std::move(workspaces);
  m_currentWorkspace = currentId;
}

std::vector<AbstractWindowManager::WindowPtr> TestWindowManager::listWindows() const {
  ++listWindowsCalls;
  return m_windows;
}

// The focus does not move; a test that wants it to must call changeFocus().
void TestWindowManager::focusWindow(const AbstractWindow &window) {
  calls.push_back("focus " + window.id().toStdString());
}

std::vector<AbstractWindowManager::WorkspacePtr> TestWindowManager::listWorkspaces() const {
  ++listWorkspacesCalls;
  return m_workspaces;
}

// Null when the current id matches no workspace in the list. Does not add to listWorkspacesCalls.
AbstractWindowManager::WorkspacePtr TestWindowManager::currentWorkspace() const {
  const auto found = std::ranges::find_if(
      m_workspaces, [this](const WorkspacePtr &workspace) { return workspace->id() == m_currentWorkspace; });
  return found == m_workspaces.end() ? nullptr : *found;
}

bool TestWindowManager::closeWindow(const AbstractWindow &window) {
  calls.push_back("close " + window.id().toStdString());
  return true;
}

void TestWindowManager::focusWorkspace(const AbstractWorkspace &workspace) {
  calls.push_back("focus workspace " + workspace.id().toStdString());
}

// The window stays as it is; `togglesWindows` only sets the answer.
bool TestWindowManager::toggleFullscreen(const AbstractWindow &window) {
  calls.push_back("fullscreen " + window.id().toStdString());
  return togglesWindows;
}

bool TestWindowManager::toggleFloating(const AbstractWindow &window) {
  calls.push_back("floating " + window.id().toStdString());
  return togglesWindows;
}

bool TestWindowManager::toggleOverview() {
  calls.push_back("overview");
  return togglesWindows;
}

bool TestWindowManager::setPinned(const AbstractWindow &window, bool pinned) {
  calls.push_back("pin " + window.id().toStdString() + (pinned ? " on" : " off"));
  return supportsPinning();
}

bool TestWindowManager::setWindowBounds(const AbstractWindow &window, const QRect &bounds) {
  // QRect(10, 20, 300, 200) on window "w1" is recorded as "bounds w1 10,20 300x200".
  const QString place =
      QStringLiteral("%1,%2 %3x%4").arg(bounds.x()).arg(bounds.y()).arg(bounds.width()).arg(bounds.height());
  calls.push_back("bounds " + window.id().toStdString() + " " + place.toStdString());
  return placesWindows;
}

bool TestWindowManager::moveWindowToWorkspace(const AbstractWindow &window, const QString &workspaceId) {
  calls.push_back("move " + window.id().toStdString() + " " + workspaceId.toStdString());
  return supportsMoveToWorkspace();
}

// An unknown id is recorded but leaves the current workspace unchanged.
bool TestWindowManager::activateWorkspace(const QString &workspaceId) {
  calls.push_back("activate " + workspaceId.toStdString());
  const bool known = std::ranges::any_of(m_workspaces, [&](const WorkspacePtr &w) { return w->id() == workspaceId; });
  if (known)
    m_currentWorkspace = workspaceId;
  return known;
}

void TestAppRuntime::changeRunning(std::vector<ApplicationPtr> running) {
  m_running = std::move(running);
  emit runningAppsChanged();
}

void TestAppRuntime::changeFrontmost(ApplicationPtr application) {
  m_frontmost = std::move(application);
  emit frontmostAppChanged();
}

bool TestAppRuntime::isRunning(const AbstractApplication &application) const {
  calls.push_back("isRunning " + application.id().toStdString());
  return isRunningQuietly(application);
}

// Compares ids, not objects. Internal checks use it so that `calls` holds only what was asked from
// outside.
bool TestAppRuntime::isRunningQuietly(const AbstractApplication &application) const {
  return std::ranges::any_of(m_running, [&](const ApplicationPtr &app) { return app->id() == application.id(); });
}

bool TestAppRuntime::activate(const AbstractApplication &application) {
  calls.push_back("activate " + application.id().toStdString());
  const auto found =
      std::ranges::find_if(m_running, [&](const ApplicationPtr &app) { return app->id() == application.id(); });
  if (found == m_running.end())
    return false;
  // Passes on the instance from the running list, not the caller's object, and signals even if it
  // was already frontmost.
  changeFrontmost(*found);
  return true;
}

bool TestAppRuntime::quit(const AbstractApplication &application) {
  calls.push_back("quit " + application.id().toStdString());
  // Plays an application that ignores the request: it stays in the list, and the answer says
  // whether it was running.
  if (!quitEnds)
    return isRunningQuietly(application);
  return end(application);
}

bool TestAppRuntime::forceQuit(const AbstractApplication &application) {
  calls.push_back("forceQuit " + application.id().toStdString());
  return end(application);
}

// Removes all entries with this id. Both signals come after the removal, the frontmost one first,
// so a slot on either sees the shortened list.
bool TestAppRuntime::end(const AbstractApplication &application) {
  const auto removed =
      std::erase_if(m_running, [&](const ApplicationPtr &app) { return app->id() == application.id(); });
  if (removed == 0)
    return false;
  if (m_frontmost && m_frontmost->id() == application.id())
    changeFrontmost(nullptr);
  emit runningAppsChanged();
  return true;
}

TestDesktopServices::TestDesktopServices(bool backendTracksFocus) {
  auto backend = std::make_unique<TestWindowManager>();
  // Set while the backend is still in hand; the WindowManager owns it from here on.
  backend->tracksFocus = backendTracksFocus;
  WindowManager::Candidates candidates;
  candidates.push_back(std::move(backend));
  windowManager = std::make_unique<WindowManager>(std::move(candidates));
  // Needs the WindowManager built above. The factory captures `this`, so this object must stay
  // where it is while the factory can run; `runtime` only observes what the factory hands over.
  appRuntime = std::make_unique<AppRuntime>(*windowManager, [this] {
    auto made = std::make_unique<TestAppRuntime>();
    runtime = made.get();
    return made;
  });
}

} // namespace testsupport
