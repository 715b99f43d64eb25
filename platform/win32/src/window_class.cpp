// Window classes, made windows, registered messages and popup menus of window_class.h. Like the
// windows themselves they are the GUI thread's, and start over at a reset of the desktop.
#include "win32/window_class.h"

#include "win32/clipboard_owner.h"
#include "win32/message_window.h"
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"
#include "platform/win32/src/popup_menus.h"
#include "platform/win32/src/window_owners.h"

#ifndef _WIN32

#include <map>
#include <mutex>
#include <optional>

namespace {

// Registers window classes and message names, creates and destroys windows, and keeps popup menus
// with a record of each one shown. CreateWindowExW looks up the class procedure by folded name,
// then hands message-only windows to their own store and others to SimulatedWindows. The tables
// sit behind shell(), which empties them when the desktop's generation changes. Classes and
// messages are used under shellMutex(), while menus and the cursor are used without it and belong
// to the GUI thread.
struct WindowClass {
  WNDPROC procedure = nullptr;
};

struct Shell {
  unsigned generation = 0;
  std::map<std::u16string, WindowClass> classes;   // by lower-cased name
  std::map<std::u16string, UINT> messages;         // by lower-cased name
  std::map<HMENU, std::vector<win32sim::SimulatedMenuItem>> menus;
  std::uintptr_t menuCount = 0;
  std::vector<win32sim::ShownMenu> shown;
  // Command returned for a menu shown with TPM_RETURNCMD; it stays until set again or the desktop
  // is reset.
  UINT_PTR choice = 0;
  POINT cursor{0, 0};
};

// Classes may be registered and looked up by threads that make message-only windows.
std::recursive_mutex &shellMutex() {
  static std::recursive_mutex mutex;
  return mutex;
}

Shell &shell() {
  static Shell instance;
  const unsigned generation = win32sim::SimulatedDesktop::instance().generation();
  if (instance.generation != generation) {
    instance = Shell();
    instance.generation = generation;
  }
  return instance;
}

// Folds only A to Z, so "MyClass" and "MYCLASS" name the same class, while names differing in the
// case of other letters stay apart.
std::u16string foldedName(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t &c : lowered)
    if (c >= u'A' && c <= u'Z')
      c = char16_t(c - u'A' + u'a');
  return lowered;
}

} // namespace

ATOM RegisterClassExW(const WNDCLASSEXW *windowClass) {
  if (!windowClass || windowClass->cbSize != sizeof(WNDCLASSEXW) || !windowClass->lpfnWndProc ||
      !windowClass->lpszClassName || !*windowClass->lpszClassName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(shellMutex());
  Shell &state = shell();
  const auto [entry, added] =
      state.classes.try_emplace(foldedName(win32sim::wideText(windowClass->lpszClassName)), WindowClass{});
  // try_emplace leaves an existing entry alone, so registering a name twice fails and the first
  // procedure stays in use.
  if (!added) {
    win32sim::setLastError(ERROR_CLASS_ALREADY_EXISTS);
    return 0;
  }
  entry->second.procedure = windowClass->lpfnWndProc;
  // Atoms of registered classes lie between 0xC000 and 0xFFFF.
  return ATOM(0xC000 + state.classes.size());
}

HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param) {
  if (!className) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  WNDPROC procedure = nullptr;
  {
    // The lock covers only the lookup. It is released before any message is sent, so window
    // procedures run without it.
    std::lock_guard lock(shellMutex());
    Shell &state = shell();
    const auto found = state.classes.find(foldedName(win32sim::wideText(className)));
    if (found == state.classes.end()) {
      win32sim::setLastError(ERROR_CANNOT_FIND_WND_CLASS);
      return nullptr;
    }
    procedure = found->second.procedure;
  }
  // Only the procedure and param go on to a message-only window; position, style and parent play
  // no part.
  if (parent == HWND_MESSAGE)
    return win32sim::makeMessageWindow(procedure, param);
  win32sim::SimulatedWindows &windows = win32sim::SimulatedWindows::instance();
  const HWND window = windows.makeWindow();
  win32sim::SimulatedWindow &made = windows.window(window);
  // The state is filled in before the first message, because the procedure may already ask for the
  // style or rectangle while handling WM_NCCREATE.
  made.procedure = procedure;
  made.style = LONG_PTR(style);
  made.exStyle = LONG_PTR(exStyle);
  made.rect = RECT{x, y, x + width, y + height};
  win32sim::setWindowOwner(window, GetCurrentThreadId(), GetCurrentProcessId());
  // The structure lists height before width and y before x, the reverse of the parameters.
  CREATESTRUCTW creation{param, instance, menu, parent, height, width, y, x,
                         LONG(style), windowName, className, exStyle};
  // Either message can refuse the window: WM_NCCREATE with 0, WM_CREATE with -1. After a refused
  // WM_NCCREATE, WM_CREATE is not sent.
  if (windows.send(window, WM_NCCREATE, 0, LPARAM(&creation)) == 0 ||
      windows.send(window, WM_CREATE, 0, LPARAM(&creation)) == -1) {
    // Destroying comes first because its handlers may change the last error, which must be the one
    // set here.
    DestroyWindow(window);
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return window;
}

BOOL DestroyWindow(HWND window) {
  if (win32sim::destroyMessageWindow(window))
    return TRUE;
  win32sim::SimulatedWindows &windows = win32sim::SimulatedWindows::instance();
  const std::vector<HWND> made = windows.madeWindows();
  if (std::ranges::find(made, window) == made.end())
    return win32sim::fail(ERROR_INVALID_WINDOW_HANDLE);
  // Both messages go out while the window's state still exists, so handlers can read it; state and
  // owner are dropped afterwards.
  windows.send(window, WM_DESTROY, 0, 0);
  windows.send(window, WM_NCDESTROY, 0, 0);
  windows.forget(window);
  win32sim::forgetWindowOwner(window);
  return TRUE;
}

UINT RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::lock_guard lock(shellMutex());
  Shell &state = shell();
  const auto [entry, added] = state.messages.try_emplace(foldedName(win32sim::wideText(name)), 0);
  // The size already includes the new entry, so the first name gets 0xC000 and the second 0xC001.
  // A known name keeps its number.
  if (added)
    entry->second = UINT(0xC000 + state.messages.size() - 1);
  return entry->second;
}

HMENU CreatePopupMenu() {
  Shell &state = shell();
  // The first menu is 0x3E000010 and the next 0x3E000020. The count starts again after a reset.
  const HMENU menu = reinterpret_cast<HMENU>(std::uintptr_t(0x3E000000) + 16 * ++state.menuCount);
  // Inserts an empty item list, which is what makes the handle known to the other menu calls.
  state.menus[menu];
  return menu;
}

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text) {
  Shell &state = shell();
  const auto found = state.menus.find(menu);
  if (found == state.menus.end())
    return win32sim::fail(ERROR_INVALID_MENU_HANDLE);
  std::u16string shown;
  if (!(flags & MF_SEPARATOR) && text)
    shown = win32sim::wideText(text);
  found->second.push_back({flags, id, std::move(shown)});
  return TRUE;
}

BOOL DestroyMenu(HMENU menu) {
  if (shell().menus.erase(menu) == 0)
    return win32sim::fail(ERROR_INVALID_MENU_HANDLE);
  return TRUE;
}

BOOL GetCursorPos(POINT *point) {
  if (!point)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  *point = shell().cursor;
  return TRUE;
}

namespace win32sim {

// No value means the handle is not a menu made here, and TrackPopupMenu then treats it as a system
// menu. A known menu is recorded whether or not a command is to be returned.
std::optional<BOOL> trackPopupMenu(HMENU menu, UINT flags, POINT position, HWND owner) {
  Shell &state = shell();
  const auto found = state.menus.find(menu);
  if (found == state.menus.end())
    return std::nullopt;
  state.shown.push_back({found->second, flags, position, owner});
  if (flags & TPM_RETURNCMD)
    return BOOL(state.choice);
  return TRUE;
}

std::vector<ShownMenu> shownMenus() { return shell().shown; }

void setMenuChoice(UINT_PTR command) { shell().choice = command; }

void setCursorPosition(POINT position) { shell().cursor = position; }

} // namespace win32sim

#endif
