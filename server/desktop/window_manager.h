// The one object through which the program sees the desktop's windows, screens and workspaces.
// It chooses a backend when it is built, keeps the backend's window list, and remembers the last
// focused window that is not the program's own, so the window the user came from is still known
// while the launcher has the focus.
//
// The window list is only as fresh as the backend's last windowsChanged; a caller that needs a
// fresh one asks provider()->requestRefresh() and waits for windowsChanged. The service registry
// owns the facade and deletes it after every other service.
//
// GUI thread only.
#pragma once

#include "server/desktop/abstract_window_manager.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

class AbstractApplication;

class WindowManager : public QObject {
  Q_OBJECT

public:
  using AbstractWindow = AbstractWindowManager::AbstractWindow;
  using AbstractWorkspace = AbstractWindowManager::AbstractWorkspace;
  using WindowPtr = AbstractWindowManager::WindowPtr;
  using WorkspacePtr = AbstractWindowManager::WorkspacePtr;
  using Candidates = std::vector<std::unique_ptr<AbstractWindowManager>>;

  // Starts and keeps the first candidate that is activatable and deletes the others; with none,
  // the dummy backend stands in. The platform's candidates come from the start-up, which is the
  // only place that knows the platform classes.
  explicit WindowManager(Candidates candidates = {}, QObject *parent = nullptr);
  ~WindowManager() override;

  AbstractWindowManager *provider() const { return m_backend.get(); }
  // The list as last fetched.
  const std::vector<WindowPtr> &windows() const { return m_windows; }
  // Case-sensitive.
  WindowPtr findWindowById(const QString &id) const;
  // The cached windows that belong to the application, in list order: those whose class the
  // application matches, or whose title is the application's name in any letter case.
  std::vector<WindowPtr> findWindows(const AbstractApplication &application) const;
  WorkspacePtr findWorkspace(const QString &id);
  // The window the user works in: the focused one, or while one of the program's own windows has
  // the focus, the one the user came from (forgotten when it lies on another workspace).
  WindowPtr focusedWindow();
  // The backend's focused window unless it is the program's own.
  WindowPtr focusedExternalWindow() const;
  bool isOnCurrentWorkspace(const AbstractWindow &window) const;
  // False on the dummy backend.
  bool isAvailable() const;
  // Our process's window; a window without a process id is ours when its class is "orvanta" in
  // any letter case.
  bool isOwnWindow(const AbstractWindow &window) const;

  // Whether one of the program's own windows has the application focus.
  static bool ownWindowHasFocus();

signals:
  void windowsChanged();
  void focusChanged();

private:
  void refresh(bool fromSignal);
  void updateFocus();

  // Declared in this order so the backend goes first when the facade is destroyed.
  std::vector<WindowPtr> m_windows;
  WindowPtr m_lastExternalWindow;
  std::optional<std::vector<WorkspacePtr>> m_workspaces; // filled on first use
  std::unique_ptr<AbstractWindowManager> m_backend;
};
