// The user's top-level windows as a window manager sees them: enumeration, texts, classes,
// visibility, owners, minimised state, showing and fronting, the desktop window manager's cloak
// and frame bounds, a window's property store, win-event hooks, the virtual desktop manager, the
// shell's window switcher and the session of a process.
//
// On Windows these are the system's own. Elsewhere they act on the windows of SimulatedWindows
// (simulated_windows.h): tests place windows with addTopLevelWindow (topmost first, as
// EnumWindows reports them), give them children, change them and raise win events through the
// control calls below, which run the installed hooks' callback at once on the calling thread.
// Like the rest of the desktop it starts over on SimulatedDesktop::reset.
//
// GUI thread only.
#pragma once

#ifdef _WIN32
#include <windows.h>
#include <dwmapi.h>
#include <shldisp.h>
#include <shobjidl.h>
#include <propkey.h>
#else

#include "win32/shell.h"
#include "win32/window_class.h"

#include <optional>
#include <string>
#include <vector>

// --- Enumeration and window state -------------------------------------------------------------

using WNDENUMPROC = BOOL (*)(HWND window, LPARAM lParam);

// Calls `callback` for every listed top-level window, topmost first, until it answers FALSE.
BOOL EnumWindows(WNDENUMPROC callback, LPARAM lParam);
// Calls `callback` for every child of `parent`, in the order they were added.
BOOL EnumChildWindows(HWND parent, WNDENUMPROC callback, LPARAM lParam);

inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT GW_OWNER = 4;
inline constexpr UINT GA_ROOT = 2;

inline constexpr DWORD WS_POPUP = 0x80000000u;
inline constexpr DWORD WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr DWORD WS_EX_APPWINDOW = 0x00040000;

BOOL IsWindowVisible(HWND window);
// Only GW_OWNER: the window's owner, null for none.
HWND GetWindow(HWND window, UINT command);
// Only GA_ROOT: the top-level window a child belongs to; a top-level window is its own root.
HWND GetAncestor(HWND window, UINT flags);
int GetWindowTextLengthW(HWND window);
// Copies at most `maxCount` - 1 units and a zero; returns the units copied.
int GetWindowTextW(HWND window, LPWSTR text, int maxCount);
int GetClassNameW(HWND window, LPWSTR className, int maxCount);
BOOL IsIconic(HWND window);

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNOACTIVATE = 4;
inline constexpr int SW_RESTORE = 9;

// Recorded. SW_RESTORE ends the minimised and maximised states, SW_HIDE hides and
// SW_SHOWNOACTIVATE shows. Returns whether the window was visible before.
BOOL ShowWindow(HWND window, int command);

// --- Desktop window manager -------------------------------------------------------------------

inline constexpr DWORD DWMWA_EXTENDED_FRAME_BOUNDS = 9;
inline constexpr DWORD DWMWA_CLOAKED = 14;

// --- A window's property store ----------------------------------------------------------------

// The store's only property is PKEY_AppUserModel_ID, the one the test gave the window (VT_EMPTY
// without one).
HRESULT SHGetPropertyStoreForWindow(HWND window, REFIID iid, void **store);

// --- Win-event hooks --------------------------------------------------------------------------

using HWINEVENTHOOK = struct HWINEVENTHOOK__ *;
using WINEVENTPROC = void (*)(HWINEVENTHOOK hook, DWORD event, HWND window, LONG objectId, LONG childId,
                              DWORD eventThread, DWORD eventTime);

inline constexpr DWORD EVENT_SYSTEM_FOREGROUND = 0x0003;
inline constexpr DWORD EVENT_SYSTEM_MOVESIZEEND = 0x000B;
inline constexpr DWORD EVENT_SYSTEM_MINIMIZESTART = 0x0016;
inline constexpr DWORD EVENT_SYSTEM_MINIMIZEEND = 0x0017;
inline constexpr DWORD EVENT_OBJECT_DESTROY = 0x8001;
inline constexpr DWORD EVENT_OBJECT_SHOW = 0x8002;
inline constexpr DWORD EVENT_OBJECT_HIDE = 0x8003;
inline constexpr DWORD EVENT_OBJECT_NAMECHANGE = 0x800C;
inline constexpr DWORD WINEVENT_OUTOFCONTEXT = 0x0000;
inline constexpr DWORD WINEVENT_SKIPOWNPROCESS = 0x0002;
inline constexpr LONG OBJID_WINDOW = 0;
inline constexpr LONG CHILDID_SELF = 0;

// Only out-of-context hooks for all processes and threads (module null, ids 0).
HWINEVENTHOOK SetWinEventHook(DWORD eventMin, DWORD eventMax, HMODULE module, WINEVENTPROC callback,
                              DWORD processId, DWORD threadId, DWORD flags);
BOOL UnhookWinEvent(HWINEVENTHOOK hook);

// --- Virtual desktops -------------------------------------------------------------------------

inline const GUID GUID_NULL{};

struct IVirtualDesktopManager : IUnknown {
  virtual HRESULT IsWindowOnCurrentVirtualDesktop(HWND window, BOOL *onCurrentDesktop) = 0;
  virtual HRESULT GetWindowDesktopId(HWND window, GUID *desktopId) = 0;
  virtual HRESULT MoveWindowToDesktop(HWND window, REFGUID desktopId) = 0;
};

extern const CLSID CLSID_VirtualDesktopManager;
extern const IID IID_IVirtualDesktopManager;

// --- The shell's window switcher --------------------------------------------------------------

struct IShellDispatch5 : IUnknown {
  // Shows the task switcher; counted (windowSwitcherCalls).
  virtual HRESULT WindowSwitcher() = 0;
};

extern const CLSID CLSID_Shell;
extern const IID IID_IShellDispatch5;

// --- GUID texts -------------------------------------------------------------------------------

// The braced upper-case form, 38 characters and a zero; returns the units written with the zero,
// 0 when `size` is too small.
int StringFromGUID2(REFGUID guid, LPWSTR text, int size);
// Parses the braced form (any case); CO_E_CLASSSTRING for anything else.
inline constexpr HRESULT CO_E_CLASSSTRING = HRESULT(0x800401F3u);
HRESULT CLSIDFromString(LPCOLESTR text, CLSID *classId);

// --- Sessions ---------------------------------------------------------------------------------

// The Terminal Services session of a process: the simulated session (1 unless a test says
// otherwise) for every process.
BOOL ProcessIdToSessionId(DWORD processId, DWORD *sessionId);

namespace win32sim {

// A window a test puts on the desktop.
struct TopLevelWindow {
  std::string title{};
  std::string className{};
  DWORD processId = 0;
  bool visible = true;
  HWND owner = nullptr;
  LONG_PTR exStyle = 0;
  DWORD cloaked = 0; // DWMWA_CLOAKED
  bool minimized = false;
  bool maximized = false;
  RECT rect{0, 0, 800, 600};       // GetWindowRect, in physical pixels
  std::optional<RECT> frameBounds{}; // DWMWA_EXTENDED_FRAME_BOUNDS; none makes the read fail
  std::optional<GUID> desktop{};     // the virtual desktop; none: GetWindowDesktopId fails
  std::optional<std::string> appUserModelId{}; // the window's own property
};

// Lists a new top-level window below those listed so far.
void addTopLevelWindow(HWND handle, const TopLevelWindow &window);
// Gives `parent` a child window (not listed by EnumWindows).
void addChildWindow(HWND parent, HWND child, const TopLevelWindow &window);
// Takes the window off the list; its state stays for calls that still name it.
void removeTopLevelWindow(HWND handle);
void setWindowTitle(HWND handle, const std::string &title);
void setWindowMinimized(HWND handle, bool minimized);
void setWindowDesktop(HWND handle, std::optional<GUID> desktop);

// Runs the callback of every hook whose range holds `event`, on the calling thread.
void raiseWinEvent(DWORD event, HWND window, LONG objectId = OBJID_WINDOW, LONG childId = CHILDID_SELF);
// Hooks installed and not yet removed.
std::size_t winEventHookCount();

// Whether CoCreateInstance makes the virtual desktop manager (on at a reset).
void setVirtualDesktopManagerAvailable(bool available);
// The desktop IsWindowOnCurrentVirtualDesktop compares with; none: every window is on it.
void setCurrentVirtualDesktop(std::optional<GUID> desktop);
// MoveWindowToDesktop succeeds only for the desktops listed in the registry's
// "VirtualDesktopIDs" value; each successful move is recorded.
struct DesktopMove {
  HWND window = nullptr;
  GUID desktop{};
};
std::vector<DesktopMove> desktopMoves();

// Whether SetForegroundWindow is refused (with ERROR_ACCESS_DENIED); off at a reset.
void setForegroundRefused(bool refused);
// Every ShowWindow call, oldest first.
struct ShowWindowCall {
  HWND window = nullptr;
  int command = 0;
};
std::vector<ShowWindowCall> showWindowCalls();
unsigned windowSwitcherCalls();
// None makes ProcessIdToSessionId fail.
void setSessionId(std::optional<DWORD> sessionId);

} // namespace win32sim

#endif
