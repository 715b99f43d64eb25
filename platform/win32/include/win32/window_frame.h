// The calls through which a window asks for its frame: window styles, subclass procedures, the
// desktop window manager's attributes and frame extension, per-window DPI and metrics, client
// coordinates and the system menu.
//
// On Windows these are the system's headers. Elsewhere the calls act on the windows of
// SimulatedWindows (simulated_windows.h), which records per window handle what was asked and
// lets tests send messages through the installed procedures.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <commctrl.h>
#include <dwmapi.h>
#else

#include "win32/win32.h"

#include <cstdint>

using HMENU = struct HMENU__ *;



// --- Messages -------------------------------------------------------------------------------

inline constexpr UINT WM_SIZE = 0x0005;
inline constexpr UINT WM_SHOWWINDOW = 0x0018;
inline constexpr UINT WM_WINDOWPOSCHANGING = 0x0046;
inline constexpr UINT WM_STYLECHANGING = 0x007C;
inline constexpr UINT WM_NCCALCSIZE = 0x0083;
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr UINT WM_NCACTIVATE = 0x0086;
inline constexpr UINT WM_NCRBUTTONUP = 0x00A5;
inline constexpr UINT WM_SYSCOMMAND = 0x0112;
inline constexpr UINT WM_DPICHANGED = 0x02E0;

// Hit-test codes of WM_NCHITTEST.
inline constexpr LRESULT HTCLIENT = 1;
inline constexpr LRESULT HTCAPTION = 2;
inline constexpr LRESULT HTLEFT = 10;
inline constexpr LRESULT HTRIGHT = 11;
inline constexpr LRESULT HTTOP = 12;
inline constexpr LRESULT HTTOPLEFT = 13;
inline constexpr LRESULT HTTOPRIGHT = 14;
inline constexpr LRESULT HTBOTTOM = 15;
inline constexpr LRESULT HTBOTTOMLEFT = 16;
inline constexpr LRESULT HTBOTTOMRIGHT = 17;

struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x;
  int y;
  int cx;
  int cy;
  UINT flags;
};

struct NCCALCSIZE_PARAMS {
  RECT rgrc[3];
  WINDOWPOS *lppos;
};

struct STYLESTRUCT {
  DWORD styleOld;
  DWORD styleNew;
};

// --- Window styles ----------------------------------------------------------------------------

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

inline constexpr DWORD WS_CAPTION = 0x00C00000;
inline constexpr DWORD WS_SYSMENU = 0x00080000;
inline constexpr DWORD WS_THICKFRAME = 0x00040000;
inline constexpr DWORD WS_MINIMIZEBOX = 0x00020000;
inline constexpr DWORD WS_MAXIMIZEBOX = 0x00010000;
inline constexpr DWORD WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr DWORD WS_EX_LAYERED = 0x00080000;

// A style value of a window; 0 for another index.
LONG_PTR GetWindowLongPtrW(HWND window, int index);
// Stores a style value and returns the previous one. Setting GWL_STYLE first sends
// WM_STYLECHANGING (wParam GWL_STYLE, lParam a STYLESTRUCT the procedures may change).
LONG_PTR SetWindowLongPtrW(HWND window, int index, LONG_PTR value);

inline constexpr UINT SWP_NOSIZE = 0x0001;
inline constexpr UINT SWP_NOMOVE = 0x0002;
inline constexpr UINT SWP_NOZORDER = 0x0004;
inline constexpr UINT SWP_NOACTIVATE = 0x0010;
inline constexpr UINT SWP_FRAMECHANGED = 0x0020;
inline constexpr UINT SWP_NOCOPYBITS = 0x0100;

// Moves and sizes the simulated window's rectangle (unless SWP_NOMOVE, SWP_NOSIZE), its frame
// bounds following at the same insets; with SWP_FRAMECHANGED the window counts one refresh.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// --- Window procedures ------------------------------------------------------------------------

using SUBCLASSPROC = LRESULT (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                 DWORD_PTR refData);

// Installs `procedure` under `id` in front of the window's chain; installing the same procedure
// and id again only replaces its data.
BOOL SetWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id, DWORD_PTR refData);
BOOL RemoveWindowSubclass(HWND window, SUBCLASSPROC procedure, UINT_PTR id);
// From inside a procedure: hands the message to the next one in the chain, at the end of the
// chain to DefWindowProcW.
LRESULT DefSubclassProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// The default handling: the window's simulated default hit-test code for WM_NCHITTEST, TRUE for
// WM_NCCREATE, else 0.
// Every call is recorded.
LRESULT DefWindowProcW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Records the message; the simulated window handles none.
BOOL PostMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// --- Metrics, DPI and coordinates --------------------------------------------------------------

inline constexpr int SM_CXSIZEFRAME = 32;
inline constexpr int SM_CXPADDEDBORDER = 92;

inline constexpr int SM_CXSMICON = 49;
inline constexpr int SM_CYSMICON = 50;

// 96 unless the simulated window says otherwise.
UINT GetDpiForWindow(HWND window);
// At 96 DPI: SM_CXSMICON and SM_CYSMICON 16 pixels; other metrics 0.
int GetSystemMetrics(int index);
// SM_CXSIZEFRAME and SM_CXPADDEDBORDER: 4 pixels at 96 DPI, scaled; other metrics 0.
int GetSystemMetricsForDpi(int index, UINT dpi);
// The simulated window's rectangle on the screen; its client area covers all of it.
BOOL GetWindowRect(HWND window, RECT *rect);
BOOL GetClientRect(HWND window, RECT *rect);
BOOL ScreenToClient(HWND window, POINT *point);
BOOL IsZoomed(HWND window);

// --- System menu ------------------------------------------------------------------------------

inline constexpr UINT TPM_RIGHTBUTTON = 0x0002;
inline constexpr UINT TPM_RETURNCMD = 0x0100;

// A menu handle standing for the window's system menu.
HMENU GetSystemMenu(HWND window, BOOL revert);
// With TPM_RETURNCMD: for a menu of CreatePopupMenu the command the test chose (window_class.h),
// for the system menu the one the window sets for it (0: none).
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND window, const RECT *reserved2);

// --- Desktop window manager --------------------------------------------------------------------

inline constexpr DWORD DWMWA_CAPTION_BUTTON_BOUNDS = 5;
inline constexpr DWORD DWMWA_USE_IMMERSIVE_DARK_MODE = 20;
inline constexpr DWORD DWMWA_WINDOW_CORNER_PREFERENCE = 33;
inline constexpr DWORD DWMWA_BORDER_COLOR = 34;
inline constexpr DWORD DWMWA_CAPTION_COLOR = 35;
inline constexpr DWORD DWMWA_TEXT_COLOR = 36;
inline constexpr DWORD DWMWA_SYSTEMBACKDROP_TYPE = 38;

inline constexpr DWORD DWMWA_COLOR_DEFAULT = 0xFFFFFFFF;
inline constexpr DWORD DWMWCP_DEFAULT = 0;
inline constexpr DWORD DWMWCP_ROUND = 2;
inline constexpr DWORD DWMSBT_AUTO = 0;
inline constexpr DWORD DWMSBT_NONE = 1;
inline constexpr DWORD DWMSBT_MAINWINDOW = 2;
inline constexpr DWORD DWMSBT_TRANSIENTWINDOW = 3;

struct MARGINS {
  int cxLeftWidth;
  int cxRightWidth;
  int cyTopHeight;
  int cyBottomHeight;
};

// Attributes are written as 4-byte values (other sizes: E_INVALIDARG) and recorded per window.
HRESULT DwmSetWindowAttribute(HWND window, DWORD attribute, const void *value, DWORD size);
// Reads DWMWA_CAPTION_BUTTON_BOUNDS (a RECT relative to the window rectangle),
// DWMWA_EXTENDED_FRAME_BOUNDS (a RECT on the screen) and DWMWA_CLOAKED (a DWORD, window_list.h);
// E_FAIL while the simulated window has no such rectangle.
HRESULT DwmGetWindowAttribute(HWND window, DWORD attribute, void *value, DWORD size);
HRESULT DwmExtendFrameIntoClientArea(HWND window, const MARGINS *margins);
// Whether DWM handled the message itself (for its caption buttons); the simulated DWM never does.
BOOL DwmDefWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result);

#endif
