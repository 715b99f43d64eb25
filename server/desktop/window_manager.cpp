/*
 * Picks one window backend at construction and answers window, focus and workspace questions from
 * it. The backend's windowsChanged replaces the cached window list, drops the cached workspaces
 * and is then passed on; its focusChanged first updates the remembered external window. Lookups by
 * id or application read the cached list, while the focus queries ask the backend at each call. A
 * backend that tracks the last focused window itself makes the remembered one here unused.
 */
#include "server/desktop/window_manager.h"

#include "server/desktop/abstract_application.h"
#include "server/desktop/dummy_window_manager.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>

WindowManager::WindowManager(Candidates candidates, QObject *parent) : QObject(parent) {
  for (std::unique_ptr<AbstractWindowManager> &candidate : candidates) {
    // Once a backend is chosen, the first test fails, so later candidates are neither asked nor
    // started.
    if (!m_backend && candidate && candidate->isActivatable()) {
      m_backend = std::move(candidate);
      m_backend->start();
    }
  }
  candidates.clear();
  if (!m_backend)
    m_backend = std::make_unique<DummyWindowManager>();

  // The first fetch emits nothing, since nobody can be connected to this object yet.
  refresh(false);
  updateFocus();
  connect(m_backend.get(), &AbstractWindowManager::windowsChanged, this, [this] { refresh(true); });
  connect(m_backend.get(), &AbstractWindowManager::focusChanged, this, [this] {
    updateFocus();
    emit focusChanged();
  });
}

WindowManager::~WindowManager() {
  // The backend's signals must not reach a facade that is half gone.
  m_backend->disconnect(this);
}

void WindowManager::refresh(bool fromSignal) {
  m_windows = m_backend->listWindows();
  m_workspaces.reset();
  if (!fromSignal)
    return;
  // Runs before the signal, so a listener that calls focusedWindow() is not handed a window that
  // has left the list.
  if (m_lastExternalWindow) {
    const QString id = m_lastExternalWindow->id();
    if (!findWindowById(id))
      m_lastExternalWindow.reset();
  }
  emit windowsChanged();
}

void WindowManager::updateFocus() {
  if (m_backend->tracksLastFocusedWindow())
    return;
  WindowPtr focused = m_backend->getFocusedWindow();
  if (!focused) {
    // Our own window may have taken the focus from the window the user came from.
    if (!ownWindowHasFocus())
      m_lastExternalWindow.reset();
    return;
  }
  // Keeps the previous external window, which focusedWindow() returns while ours is in front.
  if (isOwnWindow(*focused))
    return;
  m_lastExternalWindow = std::move(focused);
}

WindowManager::WindowPtr WindowManager::findWindowById(const QString &id) const {
  const auto found = std::ranges::find_if(m_windows, [&id](const WindowPtr &window) { return window->id() == id; });
  return found == m_windows.end() ? nullptr : *found;
}

std::vector<WindowManager::WindowPtr> WindowManager::findWindows(const AbstractApplication &application) const {
  std::vector<WindowPtr> result;
  const QString name = application.name();
  for (const WindowPtr &window : m_windows) {
    if (application.matches(window->wmClass()) || name.compare(window->title(), Qt::CaseInsensitive) == 0)
      result.push_back(window);
  }
  return result;
}

WindowManager::WorkspacePtr WindowManager::findWorkspace(const QString &id) {
  // An empty list still counts as fetched, so the backend is asked at most once between two
  // refreshes.
  if (!m_workspaces)
    m_workspaces = m_backend->hasWorkspaces() ? m_backend->listWorkspaces() : std::vector<WorkspacePtr>();
  const auto found =
      std::ranges::find_if(*m_workspaces, [&id](const WorkspacePtr &workspace) { return workspace->id() == id; });
  return found == m_workspaces->end() ? nullptr : *found;
}

WindowManager::WindowPtr WindowManager::focusedWindow() {
  if (m_backend->tracksLastFocusedWindow())
    return m_backend->lastFocusedWindow();
  WindowPtr focused = m_backend->getFocusedWindow();
  if (focused && !isOwnWindow(*focused))
    return focused;
  // The backend may report no focus while Qt says one of our windows has it; that case goes on to
  // the remembered window.
  if (!focused && !ownWindowHasFocus())
    return nullptr;

  // Our window is in front: the user works in the window they came from, unless it has since
  // gone to another workspace.
  if (m_lastExternalWindow && m_backend->hasWorkspaces()) {
    const std::optional<QString> workspaceId = m_lastExternalWindow->workspaceId();
    const WorkspacePtr current = m_backend->currentWorkspace();
    // An unknown workspace on either side keeps the window. With the window on "2" and "3" current
    // it is forgotten, and going back to "2" does not restore it until a focus change reports it
    // again.
    if (workspaceId && !workspaceId->isEmpty() && current && current->id() != *workspaceId) {
      m_lastExternalWindow.reset();
      return nullptr;
    }
  }
  return m_lastExternalWindow;
}

WindowManager::WindowPtr WindowManager::focusedExternalWindow() const {
  WindowPtr focused = m_backend->getFocusedWindow();
  if (!focused || isOwnWindow(*focused))
    return nullptr;
  return focused;
}

bool WindowManager::isOnCurrentWorkspace(const AbstractWindow &window) const {
  if (!m_backend->hasWorkspaces())
    return true;
  const std::optional<QString> workspaceId = window.workspaceId();
  if (!workspaceId || workspaceId->isEmpty())
    return true;
  const WorkspacePtr current = m_backend->currentWorkspace();
  return !current || current->id() == *workspaceId;
}

bool WindowManager::isAvailable() const { return m_backend->id() != QLatin1String("dummy"); }

bool WindowManager::isOwnWindow(const AbstractWindow &window) const {
  // A known process id decides alone: a window of class "orvanta" from another process is
  // external.
  if (const std::optional<std::uint32_t> pid = window.pid())
    return qint64(*pid) == QCoreApplication::applicationPid();
  return window.wmClass().compare(QLatin1String("orvanta"), Qt::CaseInsensitive) == 0;
}

bool WindowManager::ownWindowHasFocus() { return QGuiApplication::focusWindow() != nullptr; }
