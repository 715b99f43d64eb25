// A desktop for tests: windows, applications, a window manager backend and a running-applications
// runtime that a test scripts and reads back. The backend's answers are plain members; scripted
// changes emit the backend's signals as a platform would; operations on windows are written into
// a log ("focus 7", "close 7", "pin 7 on") so that a test can check what the program asked for.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_app_runtime.h"
#include "server/desktop/abstract_application.h"
#include "server/desktop/abstract_window_manager.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

struct TestWindowData {
  QString id;
  QString title{};
  QString wmClass{};
  std::optional<std::uint32_t> pid{};
  std::optional<QString> workspaceId{};
  std::optional<QRect> bounds{};
  bool pinned = false;
};

class TestWindow final : public AbstractWindowManager::AbstractWindow {
public:
  explicit TestWindow(TestWindowData data) : m_data(std::move(data)) {}

  QString id() const override { return m_data.id; }
  QString title() const override { return m_data.title; }
  QString wmClass() const override { return m_data.wmClass; }
  std::optional<std::uint32_t> pid() const override { return m_data.pid; }
  std::optional<QString> workspaceId() const override { return m_data.workspaceId; }
  std::optional<QRect> bounds() const override { return m_data.bounds; }
  bool isPinned() const override { return m_data.pinned; }

private:
  TestWindowData m_data;
};

std::shared_ptr<TestWindow> makeWindow(TestWindowData data);
// A window of this test process, which the program counts as its own.
std::shared_ptr<TestWindow> makeOwnWindow(const QString &id);

class TestWorkspace final : public AbstractWindowManager::AbstractWorkspace {
public:
  TestWorkspace(QString id, QString name) : m_id(std::move(id)), m_name(std::move(name)) {}
  QString id() const override { return m_id; }
  QString name() const override { return m_name; }

private:
  QString m_id;
  QString m_name;
};

class TestWindowManager final : public AbstractWindowManager {
  Q_OBJECT

public:
  using Windows = std::vector<WindowPtr>;

  explicit TestWindowManager(QString id = QStringLiteral("test")) : m_id(std::move(id)) {}

  // Answers, set freely by the test.
  bool activatable = true;
  bool tracksLastFocused = false;
  bool tracksFocus = false;
  std::uint32_t capabilityBits = 0;
  bool placesWindows = true; // setWindowBounds's answer
  bool togglesWindows = true; // the answer of the fullscreen, floating and overview toggles
  WindowPtr lastFocused;
  // Every call of listWindows and listWorkspaces counts; a test sees when a cache was refilled.
  mutable int listWindowsCalls = 0;
  mutable int listWorkspacesCalls = 0;
  // Operations asked for, in order: "start", "focus <id>", "close <id>", "pin <id> on|off",
  // "bounds <id> x,y wxh", "move <id> <workspace>", "activate <workspace>", "refresh",
  // "fullscreen <id>", "floating <id>", "overview", "focus workspace <id>".
  std::vector<std::string> calls;

  // Replaces the window list without a signal, as before start.
  void setWindows(Windows windows) { m_windows = std::move(windows); }
  // Replaces the window list and emits windowsChanged.
  void changeWindows(Windows windows);
  // Sets the focused window (or none) and emits focusChanged.
  void changeFocus(WindowPtr window);
  void setFocusedWindow(WindowPtr window) { m_focused = std::move(window); }
  // Workspaces turn hasWorkspaces on; the current one is found by id (empty for none).
  void setWorkspaces(std::vector<WorkspacePtr> workspaces, const QString &currentId);

  QString id() const override { return m_id; }
  QString displayName() const override { return QStringLiteral("Test (%1)").arg(m_id); }
  std::vector<WindowPtr> listWindows() const override;
  WindowPtr getFocusedWindow() const override { return m_focused; }
  WindowPtr lastFocusedWindow() const override { return lastFocused; }
  bool tracksLastFocusedWindow() const override { return tracksLastFocused; }
  bool supportsWindowFocus() const override { return true; }
  bool canTrackFocus() const override { return tracksFocus; }
  void focusWindow(const AbstractWindow &window) override;
  std::uint32_t capabilities() const override { return capabilityBits; }
  void requestRefresh() override { calls.push_back("refresh"); }
  bool hasWorkspaces() const override { return !m_workspaces.empty(); }
  std::vector<WorkspacePtr> listWorkspaces() const override;
  WorkspacePtr currentWorkspace() const override;
  bool closeWindow(const AbstractWindow &window) override;
  bool supportsPinning() const override { return (capabilityBits & kCanPinWindows) != 0; }
  bool setPinned(const AbstractWindow &window, bool pinned) override;
  bool setWindowBounds(const AbstractWindow &window, const QRect &bounds) override;
  bool supportsMoveToWorkspace() const override { return hasWorkspaces(); }
  bool moveWindowToWorkspace(const AbstractWindow &window, const QString &workspaceId) override;
  bool supportsWorkspaceActivation() const override { return hasWorkspaces(); }
  bool activateWorkspace(const QString &workspaceId) override;
  void focusWorkspace(const AbstractWorkspace &workspace) override;
  bool toggleFullscreen(const AbstractWindow &window) override;
  bool toggleFloating(const AbstractWindow &window) override;
  bool toggleOverview() override;
  bool isActivatable() const override { return activatable; }
  void start() override { calls.push_back("start"); }

private:
  QString m_id;
  Windows m_windows;
  WindowPtr m_focused;
  std::vector<WorkspacePtr> m_workspaces;
  QString m_currentWorkspace;
};

// What sets a test application apart from a plain one; the defaults are a plain one.
struct TestApplicationTraits {
  bool displayable = true;
  bool standalone = true;
  bool terminalApp = false;      // opens in a terminal
  bool terminalEmulator = false; // is a terminal
  ImageURL icon{};
  std::vector<std::shared_ptr<AbstractApplication>> actions{};
};

// An installed application: its windows are those whose class is one of `classes` in any letter case.
class TestApplication final : public AbstractApplication {
public:
  TestApplication(QString id, QString name, QStringList classes = {}, TestApplicationTraits traits = {})
      : m_id(std::move(id)), m_name(std::move(name)), m_classes(std::move(classes)), m_traits(std::move(traits)) {}

  QString id() const override { return m_id; }
  QString name() const override { return m_name; }
  bool displayable() const override { return m_traits.displayable; }
  bool isTerminalApp() const override { return m_traits.terminalApp; }
  bool isTerminalEmulator() const override { return m_traits.terminalEmulator; }
  QString fullName() const override { return m_name; }
  ImageURL icon() const override { return m_traits.icon; }
  std::optional<QString> alternateName() const override { return std::nullopt; }
  bool elevated() const override { return false; }
  std::vector<std::shared_ptr<AbstractApplication>> actions() const override { return m_traits.actions; }
  std::optional<Keyboard::Shortcut> shortcut() const override { return std::nullopt; }
  QStringList keywords() const override { return {}; }
  std::filesystem::path path() const override { return {}; }
  QString target() const override { return {}; }
  std::optional<QString> windowClass() const override { return std::nullopt; }
  bool matches(const QString &text) const override { return m_classes.contains(text, Qt::CaseInsensitive); }
  QString description() const override { return {}; }
  QString typeLabel() const override { return {}; }
  bool isStandalone() const override { return m_traits.standalone; }

private:
  QString m_id;
  QString m_name;
  QStringList m_classes;
  TestApplicationTraits m_traits;
};

// Applications run while the test says so; one of them may be in front. Operations are logged as
// "<operation> <application id>".
class TestAppRuntime final : public AbstractAppRuntime {
  Q_OBJECT

public:
  mutable std::vector<std::string> calls;
  // When off, quit() accepts the request for a running application but leaves it running, like
  // one that takes its time or ignores the request; changeRunning() ends it later.
  bool quitEnds = true;

  // Replaces the running applications and emits runningAppsChanged.
  void changeRunning(std::vector<ApplicationPtr> running);
  // Sets the frontmost application (or none) and emits frontmostAppChanged.
  void changeFrontmost(ApplicationPtr application);

  bool isRunning(const AbstractApplication &application) const override;
  ApplicationPtr frontmostApp() const override { return m_frontmost; }
  // Brings a running application to the front; false for one that does not run.
  bool activate(const AbstractApplication &application) override;
  // Both end a running application (quit only while quitEnds is on); false for one that does not
  // run.
  bool quit(const AbstractApplication &application) override;
  bool forceQuit(const AbstractApplication &application) override;

private:
  bool end(const AbstractApplication &application);
  bool isRunningQuietly(const AbstractApplication &application) const;

  std::vector<ApplicationPtr> m_running;
  ApplicationPtr m_frontmost;
};

// The window manager facade over a TestWindowManager and the running-applications service over a
// TestAppRuntime, as start-up builds them over the platform's backends.
struct TestDesktopServices {
  explicit TestDesktopServices(bool backendTracksFocus = false);

  TestAppRuntime *runtime = nullptr;
  std::unique_ptr<WindowManager> windowManager;
  std::unique_ptr<AppRuntime> appRuntime;
};

} // namespace testsupport
