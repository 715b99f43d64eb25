#include "server/platform/windows/win_window_manager.h"

#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/win_virtual_desktops.h"
#include "server/platform/windows/wide_text.h"

#include "win32/clipboard_owner.h"
#include "win32/input.h"
#include "win32/process.h"
#include "win32/window_class.h"

#include <QGuiApplication>
#include <QLoggingCategory>
#include <QScreen>
#include <QSet>
#include <QTimer>

#include <array>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcWinWindowManager, "orvanta.platform.windows")

namespace {

constexpr int kRefreshDelayMs = 150;
constexpr int kSwitcherHideDelayMs = 300;
constexpr std::size_t kTitleUnits = 512;
constexpr int kClassUnits = 64;
constexpr const char16_t *kFrameClass = u"ApplicationFrameWindow";
constexpr const char16_t *kCoreWindowClass = u"Windows.UI.Core.CoreWindow";
constexpr const char16_t *kSwitcherClass = u"OrvantaWorkspaceSwitcher";

// Set by start; the win-event callback reaches the manager only through it.
Win::WindowManager *activeManager = nullptr;

class WinWorkspace final : public AbstractWindowManager::AbstractWorkspace {
public:
  WinWorkspace(QString id, QString name) : m_id(std::move(id)), m_name(std::move(name)) {}
  QString id() const override { return m_id; }
  QString name() const override { return m_name; }

private:
  QString m_id;
  QString m_name;
};

QString classNameOf(HWND window) {
  std::array<WCHAR, kClassUnits + 1> name{};
  GetClassNameW(window, name.data(), kClassUnits + 1);
  return win::fromWide(name.data());
}

DWORD processOf(HWND window) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  return process;
}

// Rounds half away from zero, into the signed 32-bit range.
int roundedInt(double value) {
  const double rounded = std::round(value);
  return int(std::clamp(rounded, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

QScreen *screenOfPhysicalPoint(const QPoint &point) {
  for (QScreen *screen : QGuiApplication::screens()) {
    const QRect geometry = screen->geometry();
    const double ratio = screen->devicePixelRatio();
    const QRect physical(geometry.topLeft(),
                         QSize(roundedInt(geometry.width() * ratio), roundedInt(geometry.height() * ratio)));
    if (physical.contains(point))
      return screen;
  }
  return QGuiApplication::primaryScreen();
}

std::optional<QRect> logicalBounds(const RECT &rect) {
  QScreen *screen = screenOfPhysicalPoint(QPoint(rect.left, rect.top));
  const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
  const double ratio = screen ? screen->devicePixelRatio() : 1.0;
  return QRect(roundedInt((rect.left - origin.x()) / ratio + origin.x()),
               roundedInt((rect.top - origin.y()) / ratio + origin.y()), roundedInt((rect.right - rect.left) / ratio),
               roundedInt((rect.bottom - rect.top) / ratio));
}

// Makes us the process that received the last input, so the system lets us move the foreground.
void sendEmptyInput() {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi = MOUSEINPUT{};
  SendInput(1, &input, int(sizeof(INPUT)));
}

bool sameWindows(const std::vector<AbstractWindowManager::WindowPtr> &a,
                 const std::vector<AbstractWindowManager::WindowPtr> &b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto &left = static_cast<const Win::Window &>(*a[i]);
    const auto &right = static_cast<const Win::Window &>(*b[i]);
    if (left.handle() != right.handle() || left.title() != right.title() || left.workspaceId() != right.workspaceId())
      return false;
  }
  return true;
}

} // namespace

namespace Win {

QString Window::id() const { return QString::number(reinterpret_cast<std::uintptr_t>(m_data.handle)); }

WindowManager::WindowManager() = default;

WindowManager::~WindowManager() {
  for (HWINEVENTHOOK hook : m_hooks)
    if (hook)
      UnhookWinEvent(hook);
  if (m_switcher)
    DestroyWindow(m_switcher);
  if (activeManager == this)
    activeManager = nullptr;
  m_keys.clear();
  m_windows.clear();
  m_desktops.reset();
}

void WindowManager::start() {
  activeManager = this;
  m_desktops = std::make_unique<VirtualDesktops>();
  connect(m_desktops.get(), &VirtualDesktops::changed, this, [this] {
    requestRefresh();
    emit windowsChanged();
  });
  if (!m_refreshTimer) {
    m_refreshTimer = new QTimer(this);
    m_refreshTimer->setSingleShot(true);
    m_refreshTimer->setInterval(kRefreshDelayMs);
    connect(m_refreshTimer, &QTimer::timeout, this, &WindowManager::refresh);
  }
  const std::array<std::pair<DWORD, DWORD>, 5> ranges{{
      {EVENT_SYSTEM_FOREGROUND, EVENT_SYSTEM_FOREGROUND},
      {EVENT_SYSTEM_MOVESIZEEND, EVENT_SYSTEM_MOVESIZEEND},
      {EVENT_SYSTEM_MINIMIZESTART, EVENT_SYSTEM_MINIMIZEEND},
      {EVENT_OBJECT_DESTROY, EVENT_OBJECT_HIDE},
      {EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_NAMECHANGE},
  }};
  for (const auto &[first, last] : ranges)
    m_hooks.push_back(SetWinEventHook(first, last, nullptr, &WindowManager::winEventCallback, 0, 0,
                                      WINEVENT_OUTOFCONTEXT | WINEVENT_SKIPOWNPROCESS));
  refresh();
}

void WindowManager::winEventCallback(HWINEVENTHOOK, DWORD event, HWND window, LONG objectId, LONG childId, DWORD,
                                     DWORD) {
  WindowManager *manager = activeManager;
  if (!manager || !window || objectId != OBJID_WINDOW || childId != CHILDID_SELF)
    return;
  if (event == EVENT_SYSTEM_FOREGROUND)
    emit manager->focusChanged();
  if (event == EVENT_OBJECT_NAMECHANGE && GetAncestor(window, GA_ROOT) != window)
    return;
  manager->requestRefresh();
}

void WindowManager::requestRefresh() {
  if (m_refreshTimer && !m_refreshTimer->isActive())
    m_refreshTimer->start();
}

bool WindowManager::keepsWindow(HWND window) const {
  if (!IsWindowVisible(window) || GetWindow(window, GW_OWNER))
    return false;
  const auto exStyle = DWORD(GetWindowLongPtrW(window, GWL_EXSTYLE));
  if ((exStyle & (WS_EX_APPWINDOW | WS_EX_TOOLWINDOW)) == WS_EX_TOOLWINDOW)
    return false;
  if (GetWindowTextLengthW(window) == 0)
    return false;
  const DWORD process = processOf(window);
  if (process == 0 || process == GetCurrentProcessId())
    return false;
  const bool desktopsKnown = m_desktops && m_desktops->hasManager() && !m_desktops->desktops().empty();
  if (desktopsKnown && !m_desktops->desktopIdOf(window))
    return false;
  DWORD cloaked = 0;
  if (FAILED(DwmGetWindowAttribute(window, DWMWA_CLOAKED, &cloaked, sizeof cloaked)))
    cloaked = 0;
  if (cloaked == 0)
    return true;
  // Windows of other desktops are cloaked by the system and stay listed.
  if (m_desktops && !m_desktops->isOnCurrentDesktop(window))
    return true;
  return classNameOf(window) == QString::fromUtf16(kFrameClass);
}

void WindowManager::refresh() {
  std::vector<HWND> handles;
  EnumWindows(
      [](HWND window, LPARAM list) {
        reinterpret_cast<std::vector<HWND> *>(list)->push_back(window);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&handles));
  std::vector<WindowPtr> windows;
  for (HWND handle : handles)
    if (keepsWindow(handle))
      windows.push_back(makeRecord(handle));
  QSet<std::uint32_t> listed;
  for (const WindowPtr &window : windows)
    listed.insert(*window->pid());
  for (auto it = m_keys.begin(); it != m_keys.end();)
    it = listed.contains(it.key()) ? std::next(it) : m_keys.erase(it);
  const bool changed = !sameWindows(windows, m_windows);
  m_windows = std::move(windows);
  if (changed)
    emit windowsChanged();
}

HWND WindowManager::coreWindowOf(HWND frame) {
  HWND found = nullptr;
  EnumChildWindows(
      frame,
      [](HWND child, LPARAM result) {
        if (classNameOf(child) != QString::fromUtf16(kCoreWindowClass))
          return TRUE;
        *reinterpret_cast<HWND *>(result) = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&found));
  return found;
}

std::shared_ptr<Window> WindowManager::makeRecord(HWND handle) {
  Window::Data data;
  data.handle = handle;
  std::array<WCHAR, kTitleUnits> title{};
  GetWindowTextW(handle, title.data(), int(title.size()));
  data.title = win::fromWide(title.data());
  data.processId = processOf(handle);
  if (!IsIconic(handle)) {
    RECT rect{};
    if (SUCCEEDED(DwmGetWindowAttribute(handle, DWMWA_EXTENDED_FRAME_BOUNDS, &rect, sizeof rect)) ||
        GetWindowRect(handle, &rect))
      data.bounds = logicalBounds(rect);
  }
  if (hasWorkspaces())
    data.workspaceId = m_desktops->desktopIdOf(handle);
  data.windowClass = applicationKey(data.processId);
  if (data.windowClass.endsWith(QStringLiteral("\\applicationframehost.exe"))) {
    // A frame of a packaged application: key it by the hosted application, not the host.
    QString hosted;
    IPropertyStore *store = nullptr;
    if (SUCCEEDED(SHGetPropertyStoreForWindow(handle, IID_IPropertyStore, reinterpret_cast<void **>(&store))) &&
        store) {
      PROPVARIANT value;
      PropVariantInit(&value);
      if (SUCCEEDED(store->GetValue(PKEY_AppUserModel_ID, &value)) && value.vt == VT_LPWSTR && value.pwszVal)
        hosted = win::fromWide(value.pwszVal);
      PropVariantClear(&value);
      store->Release();
    }
    if (hosted.isEmpty())
      if (HWND core = coreWindowOf(handle)) {
        const DWORD process = processOf(core);
        if (process != 0 && process != data.processId)
          hosted = applicationKey(process);
      }
    if (!hosted.isEmpty())
      data.windowClass = hosted;
  }
  return std::make_shared<Window>(std::move(data));
}

QString WindowManager::applicationKey(std::uint32_t processId) {
  if (const auto found = m_keys.constFind(processId); found != m_keys.constEnd())
    return *found;
  QString key;
  if (HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, processId)) {
    UINT32 length = 0;
    if (GetApplicationUserModelId(process, &length, nullptr) == LONG(ERROR_INSUFFICIENT_BUFFER) && length > 0) {
      std::vector<WCHAR> id(length);
      if (GetApplicationUserModelId(process, &length, id.data()) == LONG(ERROR_SUCCESS))
        key = win::fromWide(id.data());
    }
    if (key.isEmpty()) {
      std::array<WCHAR, MAX_PATH> path{};
      DWORD size = DWORD(path.size());
      if (QueryFullProcessImageNameW(process, 0, path.data(), &size))
        key = win::fromWide(path.data(), size).toLower();
    }
    CloseHandle(process);
  }
  m_keys.insert(processId, key);
  return key;
}

AbstractWindowManager::WindowPtr WindowManager::getFocusedWindow() const {
  HWND foreground = GetForegroundWindow();
  if (!foreground)
    return nullptr;
  const DWORD process = processOf(foreground);
  if (process == 0 || process == GetCurrentProcessId())
    return nullptr;
  // The key cache is a memo of what the process answers, so filling it does not change the list.
  return const_cast<WindowManager *>(this)->makeRecord(foreground);
}

HWND WindowManager::handleOf(const AbstractWindow &window) {
  if (const auto *own = dynamic_cast<const Window *>(&window))
    return own->handle();
  bool ok = false;
  const auto value = window.id().toULongLong(&ok);
  return ok ? reinterpret_cast<HWND>(std::uintptr_t(value)) : nullptr;
}

bool WindowManager::focusHandle(HWND window) {
  if (IsIconic(window))
    ShowWindow(window, SW_RESTORE);
  sendEmptyInput();
  return SetForegroundWindow(window) != FALSE;
}

void WindowManager::focusWindow(const AbstractWindow &window) {
  if (HWND handle = handleOf(window))
    focusHandle(handle);
}

void WindowManager::focusWorkspace(const AbstractWorkspace &workspace) { activateWorkspace(workspace.id()); }

bool WindowManager::hasWorkspaces() const {
  return m_desktops && m_desktops->hasManager() && !m_desktops->desktops().empty();
}

std::vector<AbstractWindowManager::WorkspacePtr> WindowManager::listWorkspaces() const {
  std::vector<WorkspacePtr> workspaces;
  if (!hasWorkspaces())
    return workspaces;
  for (const DesktopEntry &desktop : m_desktops->desktops())
    workspaces.push_back(std::make_shared<WinWorkspace>(desktop.id, desktop.name));
  return workspaces;
}

AbstractWindowManager::WorkspacePtr WindowManager::currentWorkspace() const {
  if (!hasWorkspaces())
    return nullptr;
  const QString current = m_desktops->currentDesktopId();
  for (const DesktopEntry &desktop : m_desktops->desktops())
    if (desktop.id.compare(current, Qt::CaseInsensitive) == 0)
      return std::make_shared<WinWorkspace>(desktop.id, desktop.name);
  return nullptr;
}

bool WindowManager::closeWindow(const AbstractWindow &window) {
  HWND handle = handleOf(window);
  return handle && PostMessageW(handle, WM_CLOSE, 0, 0) != FALSE;
}

bool WindowManager::setWindowBounds(const AbstractWindow &window, const QRect &bounds) {
  HWND handle = handleOf(window);
  if (!handle)
    return false;
  if (IsZoomed(handle))
    ShowWindow(handle, SW_RESTORE);
  QScreen *screen = QGuiApplication::screenAt(
      QPoint(bounds.x() + bounds.width() / 2, bounds.y() + bounds.height() / 2));
  if (!screen)
    screen = QGuiApplication::screenAt(bounds.topLeft());
  if (!screen)
    screen = QGuiApplication::primaryScreen();
  const QPoint origin = screen ? screen->geometry().topLeft() : QPoint();
  const double ratio = screen ? screen->devicePixelRatio() : 1.0;
  RECT rect{};
  if (!GetWindowRect(handle, &rect))
    return false;
  RECT frame{};
  if (FAILED(DwmGetWindowAttribute(handle, DWMWA_EXTENDED_FRAME_BOUNDS, &frame, sizeof frame)))
    frame = rect;
  // The invisible resize borders around the visible frame.
  const int left = frame.left - rect.left;
  const int top = frame.top - rect.top;
  const int right = rect.right - frame.right;
  const int bottom = rect.bottom - frame.bottom;
  const int x = roundedInt((bounds.x() - origin.x()) * ratio + origin.x());
  const int y = roundedInt((bounds.y() - origin.y()) * ratio + origin.y());
  const int width = roundedInt(bounds.width() * ratio);
  const int height = roundedInt(bounds.height() * ratio);
  return SetWindowPos(handle, nullptr, x - left, y - top, width + left + right, height + top + bottom,
                      SWP_NOACTIVATE | SWP_NOZORDER) != FALSE;
}

bool WindowManager::activateWorkspace(const QString &workspaceId) {
  if (!hasWorkspaces())
    return false;
  for (const WindowPtr &window : m_windows) {
    const std::optional<QString> desktop = window->workspaceId();
    HWND handle = static_cast<const Window &>(*window).handle();
    if (desktop && desktop->compare(workspaceId, Qt::CaseInsensitive) == 0 && !IsIconic(handle)) {
      focusHandle(handle);
      return true;
    }
  }
  if (!m_switcher) {
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcW;
    windowClass.hInstance = reinterpret_cast<HINSTANCE>(GetModuleHandleW(nullptr));
    windowClass.lpszClassName = kSwitcherClass;
    RegisterClassExW(&windowClass);
    m_switcher = CreateWindowExW(0, kSwitcherClass, u"", WS_POPUP, -32000, -32000, 1, 1, nullptr, nullptr,
                                 windowClass.hInstance, nullptr);
    if (!m_switcher)
      return false;
  }
  ShowWindow(m_switcher, SW_SHOWNOACTIVATE);
  if (!m_desktops->moveWindowToDesktop(m_switcher, workspaceId)) {
    ShowWindow(m_switcher, SW_HIDE);
    return false;
  }
  sendEmptyInput();
  // The system follows the foreground window to its desktop.
  if (!SetForegroundWindow(m_switcher))
    qCWarning(lcWinWindowManager).noquote() << "activateWorkspace: SetForegroundWindow failed" << GetLastError();
  if (!m_switcherHideTimer) {
    m_switcherHideTimer = new QTimer(this);
    m_switcherHideTimer->setSingleShot(true);
    m_switcherHideTimer->setInterval(kSwitcherHideDelayMs);
    connect(m_switcherHideTimer, &QTimer::timeout, this, [this] {
      if (m_switcher)
        ShowWindow(m_switcher, SW_HIDE);
    });
  }
  m_switcherHideTimer->start();
  return true;
}

bool WindowManager::toggleOverview() {
  const ComApartmentScope com;
  IShellDispatch5 *shell = nullptr;
  if (FAILED(CoCreateInstance(CLSID_Shell, nullptr, CLSCTX_INPROC_SERVER, IID_IShellDispatch5,
                              reinterpret_cast<void **>(&shell))) ||
      !shell)
    return false;
  const bool shown = SUCCEEDED(shell->WindowSwitcher());
  shell->Release();
  return shown;
}

} // namespace Win
