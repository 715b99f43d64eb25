#include "server/platform/windows/windows_app_runtime.h"

#include "server/apps/app_service.h"
#include "server/desktop/window_manager.h"
#include "server/platform/windows/win_window_manager.h"

#include "win32/clipboard_owner.h"
#include "win32/process.h"

#include <QSet>

#include <array>

namespace {

// The image path of a process, empty when it cannot be opened or read.
QString imagePathOf(DWORD processId) {
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId);
  if (!process)
    return {};
  std::array<WCHAR, MAX_PATH> path{};
  DWORD size = DWORD(path.size());
  QString result;
  if (QueryFullProcessImageNameW(process, 0, path.data(), &size))
    result = QString::fromUtf16(reinterpret_cast<const char16_t *>(path.data()), qsizetype(size));
  CloseHandle(process);
  return result;
}

HWND handleOf(const AbstractWindowManager::AbstractWindow &window) {
  if (const auto *own = dynamic_cast<const Win::Window *>(&window))
    return own->handle();
  bool ok = false;
  const auto value = window.id().toULongLong(&ok);
  return ok ? reinterpret_cast<HWND>(std::uintptr_t(value)) : nullptr;
}

} // namespace

WindowsAppRuntime::WindowsAppRuntime(WindowManager &windows, const AppService &apps)
    : m_windows(windows), m_apps(apps) {
  connect(&windows, &WindowManager::windowsChanged, this, &AbstractAppRuntime::runningAppsChanged);
  connect(&windows, &WindowManager::focusChanged, this, &AbstractAppRuntime::frontmostAppChanged);
}

bool WindowsAppRuntime::isRunning(const AbstractApplication &application) const {
  return !m_windows.findWindows(application).empty();
}

ApplicationPtr WindowsAppRuntime::frontmostApp() const {
  const WindowManager::WindowPtr window = m_windows.focusedWindow();
  return window ? m_apps.findByWindowClass(window->wmClass()) : nullptr;
}

bool WindowsAppRuntime::activate(const AbstractApplication &application) {
  const std::vector<WindowManager::WindowPtr> windows = m_windows.findWindows(application);
  if (windows.empty())
    return false;
  m_windows.provider()->focusWindow(*windows.front());
  return true;
}

bool WindowsAppRuntime::quit(const AbstractApplication &application) {
  bool posted = false;
  for (const WindowManager::WindowPtr &window : m_windows.findWindows(application))
    posted = m_windows.provider()->closeWindow(*window) || posted;
  return posted;
}

bool WindowsAppRuntime::forceQuit(const AbstractApplication &application) {
  AbstractWindowManager *backend = m_windows.provider();
  bool acted = false;
  QList<DWORD> toEnd;
  for (const WindowManager::WindowPtr &window : m_windows.findWindows(application)) {
    const std::optional<std::uint32_t> processId = window->pid();
    // A window found by its title alone may belong to any program: it only gets a close request.
    if (!processId || !application.matches(window->wmClass())) {
      acted = backend->closeWindow(*window) || acted;
      continue;
    }
    DWORD target = *processId;
    const QString path = imagePathOf(*processId);
    if (!path.isEmpty() && path.endsWith(QStringLiteral("\\applicationframehost.exe"), Qt::CaseInsensitive)) {
      // The frame host serves every packaged application: end the hosted core window's process.
      target = 0;
      if (HWND core = Win::WindowManager::coreWindowOf(handleOf(*window))) {
        DWORD coreProcess = 0;
        GetWindowThreadProcessId(core, &coreProcess);
        if (coreProcess != 0 && coreProcess != *processId)
          target = coreProcess;
      }
      if (target == 0) {
        acted = backend->closeWindow(*window) || acted;
        continue;
      }
    }
    if (!toEnd.contains(target))
      toEnd.append(target);
  }
  for (DWORD processId : toEnd) {
    HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, processId);
    if (!process)
      continue;
    acted = TerminateProcess(process, 1) != FALSE || acted;
    CloseHandle(process);
  }
  return acted;
}
