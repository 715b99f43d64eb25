// The windows' answers of window_messages.h over SimulatedWindows.
#include "win32/window_messages.h"

#ifndef _WIN32

#include "platform/win32/src/last_error.h"
#include "win32/clipboard_owner.h"
#include "win32/simulated_desktop.h"
#include "win32/simulated_windows.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <vector>

namespace {

using win32sim::SimulatedWindows;

struct MessageState {
  // A desktop at generation 0 matches the fresh, empty instance, so nothing needs replacing then.
  unsigned generation = 0;
  std::map<DWORD, HWND> focus;
  // A reaction set here takes precedence over the window's own procedure.
  std::map<HWND, std::function<LRESULT(UINT, WPARAM, LPARAM)>> reactions;
  std::vector<win32sim::SentMessage> sent;
};

MessageState &messageState() {
  static MessageState instance;
  const unsigned generation = win32sim::SimulatedDesktop::instance().generation();
  if (instance.generation != generation)
    instance = MessageState{generation, {}, {}, {}};
  return instance;
}

// Kept outside MessageState, so a new generation does not set the sequence back.
std::atomic<DWORD> simulatedClipboardSequence{1};

// Searches all depths with a list of windows still to visit. The top-level windows themselves are
// not compared; IsWindow looks at them first.
bool isChildOfListedWindow(HWND window) {
  SimulatedWindows &windows = SimulatedWindows::instance();
  std::vector<HWND> pending = windows.topLevel();
  while (!pending.empty()) {
    const HWND parent = pending.back();
    pending.pop_back();
    for (HWND child : windows.window(parent).children) {
      if (child == window)
        return true;
      pending.push_back(child);
    }
  }
  return false;
}

} // namespace

BOOL IsWindow(HWND window) {
  if (!window)
    return FALSE;
  SimulatedWindows &windows = SimulatedWindows::instance();
  if (std::ranges::contains(windows.topLevel(), window))
    return TRUE;
  if (std::ranges::contains(windows.madeWindows(), window))
    return TRUE;
  return isChildOfListedWindow(window) ? TRUE : FALSE;
}

BOOL GetGUIThreadInfo(DWORD threadId, PGUITHREADINFO info) {
  // The caller must fill in cbSize beforehand, as with the system's call.
  if (!info || info->cbSize != sizeof(GUITHREADINFO))
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  const HWND foreground = GetForegroundWindow();
  // Thread 0 asks for the thread of the foreground window.
  const DWORD thread = threadId ? threadId : GetWindowThreadProcessId(foreground, nullptr);
  *info = GUITHREADINFO{};
  // The clearing above also wiped the size.
  info->cbSize = sizeof(GUITHREADINFO);
  // The foreground window is active for its own thread; another thread gets null here but may
  // still have a focus.
  if (foreground && GetWindowThreadProcessId(foreground, nullptr) == thread)
    info->hwndActive = foreground;
  const MessageState &messages = messageState();
  if (const auto found = messages.focus.find(thread); found != messages.focus.end())
    info->hwndFocus = found->second;
  return TRUE;
}

// Returns 1 once the message is delivered, whatever the answer; the answer itself goes to result.
// A window with neither reaction nor procedure answers 0.
LRESULT SendMessageTimeoutW(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT, UINT,
                            PDWORD_PTR result) {
  if (!IsWindow(window)) {
    win32sim::setLastError(ERROR_INVALID_WINDOW_HANDLE);
    return 0;
  }
  MessageState &messages = messageState();
  // Recorded before the delivery, so a reaction that asks for sentMessages() finds its own message
  // there.
  messages.sent.push_back({window, message});
  LRESULT answer = 0;
  if (const auto found = messages.reactions.find(window); found != messages.reactions.end()) {
    // A copy: the reaction may change the reactions.
    const auto reaction = found->second;
    answer = reaction(message, wParam, lParam);
  } else if (SimulatedWindows::instance().window(window).procedure) {
    answer = SimulatedWindows::instance().send(window, message, wParam, lParam);
  }
  if (result)
    *result = DWORD_PTR(answer);
  return 1;
}

DWORD GetClipboardSequenceNumber() { return simulatedClipboardSequence.load(); }

namespace win32sim {

// A null focus removes the entry, and GetGUIThreadInfo then reports no focus for the thread.
void setThreadFocus(DWORD threadId, HWND focus) {
  if (focus)
    messageState().focus[threadId] = focus;
  else
    messageState().focus.erase(threadId);
}

void setMessageReaction(HWND window, std::function<LRESULT(UINT, WPARAM, LPARAM)> reaction) {
  if (reaction)
    messageState().reactions[window] = std::move(reaction);
  else
    messageState().reactions.erase(window);
}

// From 0xFFFFFFFF the first step wraps to 0 and the second gives 1.
void bumpClipboardSequence() {
  // Skips 0, which the system never reports.
  if (++simulatedClipboardSequence == 0)
    ++simulatedClipboardSequence;
}

std::vector<SentMessage> sentMessages() { return messageState().sent; }

} // namespace win32sim

#endif
