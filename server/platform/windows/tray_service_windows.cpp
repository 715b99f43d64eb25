// The notification-area icon on Shell_NotifyIconW; see the header.
#include "server/platform/windows/tray_service_windows.h"

#include "server/platform/windows/wide_text.h"
#include "win32/clipboard_owner.h"
#include "win32/notify_icon.h"
#include "win32/window_class.h"

#include <QLoggingCategory>

#include <algorithm>

Q_LOGGING_CATEGORY(lcTray, "orvanta.platform.tray")

namespace {

constexpr UINT kCallbackMessage = WM_APP + 1;
constexpr UINT kIconId = 1;
// Names the icon to the shell from run to run; never changed between versions.
constexpr GUID kTrayIconGuid = {0x5d1b6f3a, 0x9c42, 0x4e8b, {0xa7, 0x1e, 0x3f, 0x60, 0xc2, 0x94, 0x8d, 0x17}};

QString lastErrorText() { return QStringLiteral("0x%1").arg(GetLastError(), 8, 16, QChar(u'0')); }

void warnWithLastError(const char *what) {
  qCWarning(lcTray).noquote() << "TrayServiceWindows:" << what << lastErrorText();
}

} // namespace

struct TrayServiceWindows::TrayIconState {
  TrayServiceWindows *owner = nullptr;
  HINSTANCE instance = nullptr;
  HWND window = nullptr;
  HICON icon = nullptr;
  UINT taskbarCreated = 0;
  QString version;
  QString availableUpdate;
  bool updatesEnabled = false;
  bool visible = false;

  NOTIFYICONDATAW iconData() const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = window;
    data.uID = kIconId;
    data.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP | NIF_GUID | NIF_SHOWTIP;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = icon;
    const win::WideString tip = win::toWide(u"Orvanta");
    std::copy_n(tip.begin(), std::min(tip.size(), std::size(data.szTip) - 1), data.szTip);
    data.guidItem = kTrayIconGuid;
    return data;
  }

  void addIcon() {
    if (!window || !icon)
      return;
    NOTIFYICONDATAW data = iconData();
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
      warnWithLastError("failed to add tray icon:");
      return;
    }
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
  }

  void removeIcon() {
    if (!window)
      return;
    NOTIFYICONDATAW data = iconData();
    Shell_NotifyIconW(NIM_DELETE, &data);
  }

  void showMenu() {
    const HMENU menu = CreatePopupMenu();
    if (!menu) {
      warnWithLastError("failed to create tray menu:");
      return;
    }
    const std::vector<MenuEntry> entries = TrayService::menu({version, updatesEnabled, availableUpdate});
    for (const MenuEntry &entry : entries) {
      if (entry.entry == Entry::Separator) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      const win::WideString text = win::toWide(entry.text);
      AppendMenuW(menu, entry.enabled ? MF_STRING : MF_STRING | MF_GRAYED, commandFor(entry.entry), text.c_str());
    }
    POINT cursor{};
    GetCursorPos(&cursor);
    // Without the foreground the menu would not close when the user clicks elsewhere.
    SetForegroundWindow(window);
    const auto command = unsigned(
        TrackPopupMenu(menu, TPM_RETURNCMD | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, window, nullptr));
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // 0: dismissed.
    const auto chosen = std::ranges::find_if(entries, [&](const MenuEntry &entry) {
      return command != 0 && commandFor(entry.entry) == command;
    });
    if (chosen != entries.end())
      owner->choose(chosen->entry);
  }

  static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
      const auto *creation = reinterpret_cast<const CREATESTRUCTW *>(lParam);
      SetWindowLongPtrW(window, GWLP_USERDATA, LONG_PTR(creation->lpCreateParams));
    }
    auto *state = reinterpret_cast<TrayIconState *>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (state && state->taskbarCreated != 0 && message == state->taskbarCreated) {
      // The shell restarted and forgot every icon.
      if (state->visible)
        state->addIcon();
      return 0;
    }
    if (state && message == kCallbackMessage) {
      switch (UINT(lParam & 0xFFFF)) {
      case WM_CONTEXTMENU:
        state->showMenu();
        return 0;
      case NIN_SELECT:
        state->owner->choose(Entry::Toggle);
        return 0;
      default:
        break;
      }
    }
    return DefWindowProcW(window, message, wParam, lParam);
  }
};

TrayServiceWindows::TrayServiceWindows() : m_state(std::make_unique<TrayIconState>()) {
  TrayIconState &state = *m_state;
  state.owner = this;
  state.instance = GetModuleHandleW(nullptr);
  state.taskbarCreated = RegisterWindowMessageW(win::toWide(u"TaskbarCreated").c_str());

  const win::WideString className = win::toWide(u"OrvantaTrayWindow");
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = TrayIconState::procedure;
  windowClass.hInstance = state.instance;
  windowClass.lpszClassName = className.c_str();
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) {
    warnWithLastError("failed to register tray window class:");
    return;
  }
  // Never shown: it only receives the icon's messages.
  const win::WideString title;
  state.window = CreateWindowExW(0, className.c_str(), title.c_str(), 0, 0, 0, 0, 0, nullptr, nullptr, state.instance,
                                 &state);
  if (!state.window)
    warnWithLastError("failed to create tray window:");
  state.icon = static_cast<HICON>(LoadImageW(state.instance, win::toWide(u"IDI_ICON1").c_str(), IMAGE_ICON,
                                             GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON),
                                             LR_DEFAULTCOLOR));
  if (!state.icon)
    warnWithLastError("failed to load tray icon:");
}

// The window class stays registered for a tray made later.
TrayServiceWindows::~TrayServiceWindows() {
  TrayIconState &state = *m_state;
  if (state.visible)
    state.removeIcon();
  if (state.window)
    DestroyWindow(state.window);
  if (state.icon)
    DestroyIcon(state.icon);
}

void TrayServiceWindows::setVersion(const QString &version) { m_state->version = version; }

void TrayServiceWindows::setUpdatesEnabled(bool enabled) { m_state->updatesEnabled = enabled; }

void TrayServiceWindows::setAvailableUpdate(const QString &version) { m_state->availableUpdate = version; }

void TrayServiceWindows::show() {
  if (m_state->visible)
    return;
  // Kept while adding fails, so the shell's next start brings the icon.
  m_state->visible = true;
  m_state->addIcon();
}

void TrayServiceWindows::hide() {
  if (!m_state->visible)
    return;
  m_state->visible = false;
  m_state->removeIcon();
}

unsigned TrayServiceWindows::commandFor(Entry entry) {
  switch (entry) {
  case Entry::Toggle:
    return ToggleCommand;
  case Entry::About:
    return AboutCommand;
  case Entry::Update:
    return UpdateCommand;
  case Entry::Settings:
    return SettingsCommand;
  case Entry::Quit:
    return QuitCommand;
  case Entry::Sponsor:
    return SponsorCommand;
  case Entry::Discord:
    return DiscordCommand;
  case Entry::Follow:
    return FollowCommand;
  case Entry::Title:
  case Entry::Separator:
    break;
  }
  return 0;
}

std::unique_ptr<TrayService> createTrayService() { return std::make_unique<TrayServiceWindows>(); }
