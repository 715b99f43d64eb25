// What a program asks of another program's windows to read its selection: whether a window still
// exists, which of its thread's windows has the keyboard focus, a message sent with a time limit
// (WM_COPY), and the clipboard's sequence number that tells whether the copy happened.
//
// On Windows these are the system's own. Elsewhere a window exists while it is listed
// (window_list.h), a child of a listed window, or made by CreateWindowExW; tests say which window
// of a thread has the focus and how a window answers a message (a reaction; without one a made
// window's procedure answers, any other window answers 0). The clipboard is Qt's, so its
// sequence number moves only when a test, or a reaction standing in for a program, says the
// clipboard changed. Reactions and focus start over on SimulatedDesktop::reset.
//
// GUI thread only.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/window_class.h"

#include <functional>
#include <vector>

using PDWORD_PTR = DWORD_PTR *;

inline constexpr UINT WM_COPY = 0x0301;

inline constexpr UINT SMTO_BLOCK = 0x0001;
inline constexpr UINT SMTO_ABORTIFHUNG = 0x0002;

BOOL IsWindow(HWND window);

struct GUITHREADINFO {
  DWORD cbSize;
  DWORD flags;
  HWND hwndActive;
  HWND hwndFocus;
  HWND hwndCapture;
  HWND hwndMenuOwner;
  HWND hwndMoveSize;
  HWND hwndCaret;
  RECT rcCaret;
};
using PGUITHREADINFO = GUITHREADINFO *;
using LPGUITHREADINFO = GUITHREADINFO *;

// The focus and active windows of a thread (0: the foreground window's). `cbSize` must hold the
// record's size, else ERROR_INVALID_PARAMETER. hwndActive is the foreground window when that
// belongs to the thread; hwndFocus is what the test set for the thread (null without one).
BOOL GetGUIThreadInfo(DWORD threadId, PGUITHREADINFO info);

// Sends the message and waits for the answer; the time limit is never reached here, since
// reactions answer at once. 0 with ERROR_INVALID_WINDOW_HANDLE for a window that does not exist.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags, UINT timeout,
                            PDWORD_PTR result);

// Moves whenever the clipboard's content changes; never 0.
DWORD GetClipboardSequenceNumber();

namespace win32sim {

// The window of the thread that has the keyboard focus; null: none has it.
void setThreadFocus(DWORD threadId, HWND focus);
// How the window answers sent messages; none removes the reaction.
void setMessageReaction(HWND window, std::function<LRESULT(UINT message, WPARAM wParam, LPARAM lParam)> reaction);
// The clipboard's content changed.
void bumpClipboardSequence();
// Messages sent with SendMessageTimeoutW since the last reset, oldest first.
struct SentMessage {
  HWND window = nullptr;
  UINT message = 0;
};
std::vector<SentMessage> sentMessages();

} // namespace win32sim

#endif
