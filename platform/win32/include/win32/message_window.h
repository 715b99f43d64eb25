// Message-only windows on any thread, data sent between windows with WM_COPYDATA, finding another
// program's window by its class, and the message pump of a thread that waits for a reply.
//
// On Windows these are the system's own. Elsewhere, unlike the GUI thread's windows of
// window_class.h, a message-only window (parent HWND_MESSAGE) may be made on any thread and belongs
// to it: messages for it queue on that thread until it pumps them (PeekMessageW, DispatchMessageW).
// Other programs' windows are scripted by tests (setScriptedWindow): FindWindowW finds them by
// class, and SendMessageW to one runs its script on the sending thread. Time passes only when told:
// a MsgWaitForMultipleObjectsEx that nothing can end advances GetTickCount64 (input.h) by its
// time-out and returns WAIT_TIMEOUT at once.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/input.h"
#include "win32/keyboard.h"
#include "win32/pipe_io.h"
#include "win32/window_class.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

inline const HWND HWND_MESSAGE = reinterpret_cast<HWND>(~std::uintptr_t(2)); // (HWND)-3

inline constexpr UINT WM_COPYDATA = 0x004A;

struct COPYDATASTRUCT {
  ULONG_PTR dwData;
  DWORD cbData;
  PVOID lpData;
};

inline constexpr DWORD QS_ALLINPUT = 0x04FF;
inline constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;
inline constexpr UINT PM_REMOVE = 0x0001;

// A scripted window of the class (ignoring ASCII case); `windowName` must be null.
HWND FindWindowW(LPCWSTR className, LPCWSTR windowName);

// To a scripted window: its script's answer; to a message-only window of the calling thread: its
// procedure's answer. Only WM_COPYDATA reaches a scripted window; 0 for unknown windows.
LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Only without handles: WAIT_OBJECT_0 when the calling thread has queued messages, else the
// simulated time-out as above. `wakeMask` QS_ALLINPUT.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE *handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags);

// Only PM_REMOVE with no window or filter: the calling thread's next queued message.
BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
BOOL TranslateMessage(const MSG *message);
// Runs the procedure of the message's window.
LRESULT DispatchMessageW(const MSG *message);

namespace win32sim {

// The request a scripted window received: its dwData and bytes, and the window to answer to.
struct CopyDataRequest {
  HWND sender = nullptr;
  ULONG_PTR tag = 0;
  std::vector<std::uint8_t> bytes{};
};

// A window of another program with the class name; its script runs on WM_COPYDATA and returns
// SendMessageW's answer. None removes it. A reset of the desktop removes all.
void setScriptedWindow(const std::u16string &className,
                       std::optional<std::function<LRESULT(const CopyDataRequest &)>> script);

// Queues WM_COPYDATA with the bytes for a message-only window, on its thread; false when there
// is no such window.
bool postCopyData(HWND window, ULONG_PTR tag, std::vector<std::uint8_t> bytes);

// The message-only windows that exist now.
std::size_t messageWindowCount();

// window_class.cpp's part: a message-only window with the procedure, or its end.
HWND makeMessageWindow(WNDPROC procedure, LPVOID param);
bool isMessageWindow(HWND window);
LONG_PTR messageWindowUserData(HWND window);
LONG_PTR setMessageWindowUserData(HWND window, LONG_PTR value);
bool destroyMessageWindow(HWND window);

} // namespace win32sim

#endif
