// The Windows window manager: the user's top-level application windows and virtual desktops.
//
// The list is refreshed from EnumWindows when the 150 ms refresh timer fires; win-event hooks
// (foreground, move end, minimise, destroy/show/hide, title changes) only start that timer, so a
// burst of events costs one enumeration. Listeners hear windowsChanged only when the list differs
// in handle order, titles or desktops. Each window is keyed by its application: the application
// user model id of a packaged application, else the lower-cased path of its executable, as
// AppService::findByWindowClass expects; keys are cached per process and pruned to the listed
// processes.
//
// GUI thread only: the hooks are installed out of context from it, so their callback arrives
// through its message loop.
#pragma once

#include "server/desktop/abstract_window_manager.h"

#include "win32/window_list.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class QTimer;

namespace Win {

class VirtualDesktops;

// A window as the last refresh saw it.
class Window final : public AbstractWindowManager::AbstractWindow {
public:
  struct Data {
    HWND handle = nullptr;
    QString title;
    QString windowClass; // the application key
    std::uint32_t processId = 0;
    std::optional<QRect> bounds;  // logical pixels; none while minimised
    std::optional<QString> workspaceId;
  };

  explicit Window(Data data) : m_data(std::move(data)) {}

  HWND handle() const { return m_data.handle; }
  QString id() const override;
  QString title() const override { return m_data.title; }
  QString wmClass() const override { return m_data.windowClass; }
  std::optional<std::uint32_t> pid() const override { return m_data.processId; }
  std::optional<QString> workspaceId() const override { return m_data.workspaceId; }
  std::optional<QRect> bounds() const override { return m_data.bounds; }

private:
  Data m_data;
};

class WindowManager final : public AbstractWindowManager {
  Q_OBJECT

public:
  WindowManager();
  ~WindowManager() override;

  QString id() const override { return QStringLiteral("windows"); }
  QString displayName() const override { return QStringLiteral("Windows"); }
  std::vector<WindowPtr> listWindows() const override { return m_windows; }
  // A fresh record of the foreground window; none for our own or when nothing is in front.
  WindowPtr getFocusedWindow() const override;
  bool supportsWindowFocus() const override { return true; }
  bool canTrackFocus() const override { return true; }
  void focusWindow(const AbstractWindow &window) override;
  void focusWorkspace(const AbstractWorkspace &workspace) override;
  std::uint32_t capabilities() const override { return kCanToggleOverview; }
  void requestRefresh() override;
  bool hasWorkspaces() const override;
  std::vector<WorkspacePtr> listWorkspaces() const override;
  WorkspacePtr currentWorkspace() const override;
  bool closeWindow(const AbstractWindow &window) override;
  bool setWindowBounds(const AbstractWindow &window, const QRect &bounds) override;
  bool supportsWorkspaceActivation() const override { return true; }
  // Fronts the desktop's first window that is not minimised; without one, fronts a hidden window
  // of ours moved to that desktop, which the system follows.
  bool activateWorkspace(const QString &workspaceId) override;
  bool toggleOverview() override;
  bool supportsOverview() const override { return true; }
  bool isActivatable() const override { return true; }
  void start() override;

  // Restores, sends the empty input that lets us move the foreground, then fronts the window.
  bool focusHandle(HWND window);
  // The application key of a process: its user model id, else its lower-cased image path.
  QString applicationKey(std::uint32_t processId);
  VirtualDesktops *virtualDesktops() const { return m_desktops.get(); }
  // The 150 ms single-shot refresh, and the 300 ms one that hides the desktop switcher window
  // again; null before they are first needed.
  QTimer *refreshTimer() const { return m_refreshTimer; }
  QTimer *switcherHideTimer() const { return m_switcherHideTimer; }

  // The window's first child of class "Windows.UI.Core.CoreWindow", or null.
  static HWND coreWindowOf(HWND frame);

private:
  void refresh();
  std::shared_ptr<Window> makeRecord(HWND window);
  bool keepsWindow(HWND window) const;
  // Reaches the active manager only.
  static void winEventCallback(HWINEVENTHOOK hook, DWORD event, HWND window, LONG objectId, LONG childId,
                               DWORD eventThread, DWORD eventTime);
  static HWND handleOf(const AbstractWindow &window);

  std::unique_ptr<VirtualDesktops> m_desktops;
  std::vector<HWINEVENTHOOK> m_hooks;
  QTimer *m_refreshTimer = nullptr;
  std::vector<WindowPtr> m_windows;
  QHash<std::uint32_t, QString> m_keys;
  HWND m_switcher = nullptr;
  QTimer *m_switcherHideTimer = nullptr;
};

} // namespace Win
