// Who owns what on the desktop: the window owning the clipboard, the foreground window, and the
// thread and process behind a window, as the clipboard server asks them to name a copy's source
// and the keyboard hook to tell whether one of the program's own windows is in front.
//
// On Windows these are the system's own. Elsewhere the clipboard itself is Qt's, and the simulated
// desktop only answers these questions: tests say which window owns the clipboard or is in front
// and which process a window belongs to (in memory only; the desktop file does not hold them).
// Windows that CreateWindowExW makes (window_class.h) belong to the thread and process that made
// them. Handles are never windows of their own here, so any non-null value names one.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

#include <optional>

// The window that last put data on the clipboard; null when none did (or it is gone).
HWND GetClipboardOwner();
// The window the user works in; null when none.
HWND GetForegroundWindow();
// Puts the window in front; granted unless a test refuses it (window_list.h).
BOOL SetForegroundWindow(HWND window);
// The id of the thread that made the window, and in `processId` (when given) its process's id;
// 0 for a window the desktop does not know.
DWORD GetWindowThreadProcessId(HWND window, LPDWORD processId);

namespace win32sim {

void setClipboardOwner(HWND window);
void setForegroundWindow(HWND window);
// The process of a window (its thread id is then the process id); none forgets the window.
void setWindowProcess(HWND window, std::optional<DWORD> processId);
// Forgets the owner, the foreground window and every window's process.
void resetWindowOwnership();

} // namespace win32sim

#endif
