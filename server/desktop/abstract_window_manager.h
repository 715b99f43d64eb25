// The interface of a platform window manager: the desktop's top-level windows, its screens and
// its workspaces (virtual desktops), and what can be done to them. The program reaches a backend
// only through the WindowManager facade, which chooses one at start-up; callers then use the
// backend (WindowManager::provider) directly for the operations below.
//
// Every operation but the five pure ones has an answer for a backend that cannot do it: no, none,
// an empty list, or nothing done. A backend overrides what its platform offers.
//
// GUI thread only; a backend emits its signals on the GUI thread.
#pragma once

#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QWindow;

class AbstractWindowManager : public QObject {
  Q_OBJECT

public:
  // One top-level window as the backend saw it: a snapshot, shared by whoever holds it.
  class AbstractWindow {
  public:
    virtual ~AbstractWindow() = default;
    // On Windows the decimal number of the window handle.
    virtual QString id() const = 0;
    virtual QString title() const = 0;
    // The identity of the owning application: on Windows the executable's full path, or the
    // hosted application's identity for windows of the application-frame host.
    virtual QString wmClass() const = 0;
    virtual std::optional<std::uint32_t> pid() const { return std::nullopt; }
    virtual std::optional<QString> workspaceId() const { return std::nullopt; }
    // In logical pixels; none for a minimised window.
    virtual std::optional<QRect> bounds() const { return std::nullopt; }
    virtual bool isFullscreen() const { return false; }
    virtual bool canFocus() const { return true; }
    virtual bool canResize() const { return true; }
    // Shown on every workspace.
    virtual bool isPinned() const { return false; }
  };

  class AbstractWorkspace {
  public:
    virtual ~AbstractWorkspace() = default;
    virtual QString id() const = 0;
    virtual QString name() const = 0;
    virtual std::optional<QString> monitor() const { return std::nullopt; }
    virtual bool isSpecial() const { return false; }
  };

  struct ScreenInfo {
    QString name;
    QRect geometry;    // logical pixels
    QSize physicalSize; // device pixels: the logical size times the device-pixel ratio, rounded
    QString manufacturer;
    QString model;
    std::optional<QString> serialNumber;
    bool active = false; // the screen that shows the window asked about
  };

  using WindowPtr = std::shared_ptr<AbstractWindow>;
  using WorkspacePtr = std::shared_ptr<AbstractWorkspace>;

  // Capability bits. The three toggles act on the active window or on the whole desktop.
  static constexpr std::uint32_t kCanToggleFullscreen = 1;
  static constexpr std::uint32_t kCanToggleFloating = 4;
  static constexpr std::uint32_t kCanToggleOverview = 8;
  // Enables pinning a window to all workspaces.
  static constexpr std::uint32_t kCanPinWindows = 16;

  ~AbstractWindowManager() override;

  // "dummy" marks the backend that manages nothing.
  virtual QString id() const = 0;
  virtual QString displayName() const = 0;
  virtual std::vector<WindowPtr> listWindows() const = 0;
  // One record per screen of the GUI library, in its order; `active` marks the screen of
  // `window` when it exists and is visible.
  virtual std::vector<ScreenInfo> listScreens(const QWindow *window) const;
  // The focused window, or none; a backend may leave out the program's own windows.
  virtual WindowPtr getFocusedWindow() const = 0;
  // For a backend that remembers the window the user came from itself (tracksLastFocusedWindow).
  virtual WindowPtr lastFocusedWindow() const { return nullptr; }
  virtual bool tracksLastFocusedWindow() const { return false; }
  virtual bool supportsWindowFocus() const { return false; }
  // Whether the focused window is known also while one of the program's own windows has the focus.
  virtual bool canTrackFocus() const { return false; }
  virtual void focusWindow(const AbstractWindow &window);
  virtual void focusWorkspace(const AbstractWorkspace &workspace);
  virtual std::uint32_t capabilities() const { return 0; }
  // Asks for a fresh window list soon; windowsChanged follows.
  virtual void requestRefresh() {}
  virtual bool hasWorkspaces() const { return false; }
  virtual std::vector<WorkspacePtr> listWorkspaces() const { return {}; }
  // The windows of listWindows whose workspace id equals `workspaceId`; windows without one are left out.
  virtual std::vector<WindowPtr> listWindowsOnWorkspace(const QString &workspaceId) const;
  virtual WorkspacePtr currentWorkspace() const { return nullptr; }
  virtual bool closeWindow(const AbstractWindow &window);
  virtual bool supportsPinning() const { return false; }
  virtual bool setPinned(const AbstractWindow &window, bool pinned);
  virtual bool setWindowBounds(const AbstractWindow &window, const QRect &bounds);
  virtual bool supportsMoveToWorkspace() const { return false; }
  virtual bool moveWindowToWorkspace(const AbstractWindow &window, const QString &workspaceId);
  virtual bool supportsWorkspaceActivation() const { return false; }
  virtual bool activateWorkspace(const QString &workspaceId);
  virtual bool toggleFullscreen(const AbstractWindow &window);
  virtual bool toggleFloating(const AbstractWindow &window);
  // Shows the system's window overview.
  virtual bool toggleOverview() { return false; }
  virtual bool supportsOverview() const { return false; }
  // Whether this backend can run here; asked before start.
  virtual bool isActivatable() const = 0;
  // Starts event tracking; called once, on the chosen backend only.
  virtual void start() {}

signals:
  void windowsChanged();
  void focusChanged();
};
