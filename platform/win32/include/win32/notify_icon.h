// The notification area of the taskbar: icons that programs put there with Shell_NotifyIconW.
//
// On Windows this is the system's own. Elsewhere the simulated shell keeps the icons added and
// records every call; a switch makes every call fail, as while the shell is not running; and
// restartExplorer empties the area and sends the registered "TaskbarCreated" message to every
// window CreateWindowExW made (window_class.h), as a restarted shell announces itself. Like the
// windows, this is the GUI thread's and starts over at a reset of the desktop.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else

#include "win32/shell_image.h"
#include "win32/window_class.h"

#include <vector>

inline constexpr DWORD NIM_ADD = 0;
inline constexpr DWORD NIM_MODIFY = 1;
inline constexpr DWORD NIM_DELETE = 2;
inline constexpr DWORD NIM_SETVERSION = 4;

inline constexpr UINT NIF_MESSAGE = 0x01;
inline constexpr UINT NIF_ICON = 0x02;
inline constexpr UINT NIF_TIP = 0x04;
inline constexpr UINT NIF_GUID = 0x20;
inline constexpr UINT NIF_SHOWTIP = 0x80;

inline constexpr UINT NOTIFYICON_VERSION_4 = 4;
// With version 4, the low word of the callback's lParam: a left click or Space on the icon.
inline constexpr UINT NIN_SELECT = WM_USER;

struct NOTIFYICONDATAW {
  DWORD cbSize;
  HWND hWnd;
  UINT uID;
  UINT uFlags;
  UINT uCallbackMessage;
  HICON hIcon;
  WCHAR szTip[128];
  DWORD dwState;
  DWORD dwStateMask;
  WCHAR szInfo[256];
  union {
    UINT uTimeout;
    UINT uVersion;
  };
  WCHAR szInfoTitle[64];
  DWORD dwInfoFlags;
  GUID guidItem;
  HICON hBalloonIcon;
};

// An icon is named by its GUID when the flags carry NIF_GUID, else by its window and id. Adding
// one that is there, or changing, deleting or versioning one that is not, fails.
BOOL Shell_NotifyIconW(DWORD message, NOTIFYICONDATAW *data);

namespace win32sim {

struct NotifyIconCall {
  DWORD message = 0;
  NOTIFYICONDATAW data{};
  bool succeeded = false;
};

// Every call since the last reset, oldest first.
std::vector<NotifyIconCall> notifyIconCalls();
// The icons in the notification area now, each as last added or changed.
std::vector<NOTIFYICONDATAW> notifyIcons();
// While set, every call fails.
void setNotifyIconFails(bool fails);
// The shell restarts: the area is empty, and the made windows hear "TaskbarCreated".
void restartExplorer();

} // namespace win32sim

#endif
