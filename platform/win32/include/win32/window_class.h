// Windows that the program makes for itself (hidden windows that receive the shell's messages):
// window classes, creation and destruction, registered window messages, and the popup menus such
// a window shows at the cursor.
//
// On Windows these are the system's own. Elsewhere a window made here joins SimulatedWindows
// (simulated_windows.h), which runs its class's procedure for every message sent to it; it belongs
// to the calling thread and process (GetWindowThreadProcessId, clipboard_owner.h). Classes,
// messages and menus start over at a reset of the desktop. A popup menu keeps its items;
// TrackPopupMenu (window_frame.h) records what it showed and answers the command the test chose.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/window_frame.h"

#include <string>
#include <vector>

using HINSTANCE = struct HINSTANCE__ *;
using HICON = struct HICON__ *;
using HCURSOR = HICON;
using HBRUSH = struct HBRUSH__ *;
using ATOM = WORD;
using WNDPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr UINT WM_NULL = 0x0000;
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CONTEXTMENU = 0x007B;
inline constexpr UINT WM_NCCREATE = 0x0081;
inline constexpr UINT WM_NCDESTROY = 0x0082;
inline constexpr UINT WM_USER = 0x0400;
inline constexpr UINT WM_APP = 0x8000;

inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;
inline constexpr DWORD ERROR_INVALID_MENU_HANDLE = 1401;
inline constexpr DWORD ERROR_CANNOT_FIND_WND_CLASS = 1407;
inline constexpr DWORD ERROR_CLASS_ALREADY_EXISTS = 1410;

// The window's own value, free for the program.
inline constexpr int GWLP_USERDATA = -21;

struct WNDCLASSEXW {
  UINT cbSize;
  UINT style;
  WNDPROC lpfnWndProc;
  int cbClsExtra;
  int cbWndExtra;
  HINSTANCE hInstance;
  HICON hIcon;
  HCURSOR hCursor;
  HBRUSH hbrBackground;
  LPCWSTR lpszMenuName;
  LPCWSTR lpszClassName;
  HICON hIconSm;
};

// lParam of WM_NCCREATE and WM_CREATE.
struct CREATESTRUCTW {
  LPVOID lpCreateParams;
  HINSTANCE hInstance;
  HMENU hMenu;
  HWND hwndParent;
  int cy;
  int cx;
  int y;
  int x;
  LONG style;
  LPCWSTR lpszName;
  LPCWSTR lpszClass;
  DWORD dwExStyle;
};

// Class names compare ignoring ASCII case. `cbSize` must hold the record's size and the
// procedure and name must be given, else ERROR_INVALID_PARAMETER.
ATOM RegisterClassExW(const WNDCLASSEXW *windowClass);
// Sends WM_NCCREATE (a zero answer fails the creation) and WM_CREATE (-1 fails it), each with a
// CREATESTRUCTW holding `param`. Window styles, position and size are stored but play no part.
HWND CreateWindowExW(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                     int height, HWND parent, HMENU menu, HINSTANCE instance, LPVOID param);
// Sends WM_DESTROY and WM_NCDESTROY; the handle is gone afterwards.
BOOL DestroyWindow(HWND window);
// The same non-zero id (0xC000 to 0xFFFF) for the same name, ignoring case; 0 for an empty name.
UINT RegisterWindowMessageW(LPCWSTR name);

// --- Popup menus ---------------------------------------------------------------------------------

inline constexpr UINT MF_STRING = 0x0000;
inline constexpr UINT MF_GRAYED = 0x0001;
inline constexpr UINT MF_DISABLED = 0x0002;
inline constexpr UINT MF_SEPARATOR = 0x0800;

inline constexpr UINT TPM_BOTTOMALIGN = 0x0020;

HMENU CreatePopupMenu();
// Only text entries and separators; `text` is ignored for a separator.
BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR id, LPCWSTR text);
BOOL DestroyMenu(HMENU menu);

// The cursor's position on the screen; the simulated cursor rests where the test put it.
BOOL GetCursorPos(POINT *point);

namespace win32sim {

struct SimulatedMenuItem {
  UINT flags = 0;
  UINT_PTR id = 0;
  std::u16string text{};

  bool operator==(const SimulatedMenuItem &) const = default;
};

// A popup menu as TrackPopupMenu showed it.
struct ShownMenu {
  std::vector<SimulatedMenuItem> items{};
  UINT flags = 0;
  POINT position{};
  HWND owner = nullptr;
};

// Every popup menu shown since the last reset of the desktop, oldest first.
std::vector<ShownMenu> shownMenus();
// The command the user picks in the next popup menus (0: the menu is dismissed).
void setMenuChoice(UINT_PTR command);
void setCursorPosition(POINT position);

} // namespace win32sim

#endif
