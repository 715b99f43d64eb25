// Message-only windows, their per-thread queues and the scripted windows of other programs. All of
// it sits behind one mutex, as any thread may make a window or post to one; procedures run
// without it.
#include "win32/message_window.h"
#include "win32/simulated_desktop.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"

#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace {

// The thread is the one that made the window: posts go to its queue, and SendMessageW runs the
// procedure only when called from it.
struct MessageWindow {
  WNDPROC procedure = nullptr;
  LONG_PTR userData = 0;
  DWORD thread = 0;
};

// Owns its bytes, so a posted message does not depend on the poster's buffer.
struct Queued {
  HWND window = nullptr;
  ULONG_PTR tag = 0;
  std::vector<std::uint8_t> bytes;
};

struct Windows {
  std::mutex mutex;
  // Starts at the largest value, so the first followReset sees a change unless the desktop's count
  // is that value too.
  unsigned generation = ~0u;
  std::uintptr_t made = 0;
  std::map<HWND, MessageWindow> messageWindows;
  std::map<DWORD, std::deque<Queued>> queues; // by thread
  std::map<std::u16string, std::function<LRESULT(const win32sim::CopyDataRequest &)>> scripted; // lower-cased class
  // Filled by FindWindowW alone, so SendMessageW recognises a scripted window only after it has
  // been looked up.
  std::map<HWND, std::u16string> scriptedHandles;
  // The message being dispatched on each thread, kept until its next PeekMessageW.
  std::map<DWORD, Queued> dispatching;

  // Called with the mutex held.
  void followReset() {
    // A new desktop generation forgets scripts and their handles; message windows, queues and
    // dispatch records stay.
    const unsigned now = win32sim::SimulatedDesktop::instance().generation();
    if (now != generation) {
      scripted.clear();
      scriptedHandles.clear();
      generation = now;
    }
  }
};

Windows &windows() {
  static Windows instance;
  return instance;
}

// Folds ASCII letters only: "MyClass" becomes "myclass", while a letter such as "É" keeps its
// case.
std::u16string folded(std::u16string_view text) {
  std::u16string lowered(text);
  for (char16_t &c : lowered)
    if (c >= u'A' && c <= u'Z')
      c = char16_t(c - u'A' + u'a');
  return lowered;
}

// Handles of scripted windows lie apart from made ones.
HWND scriptedHandle(const std::u16string &className) {
  // The remainder is at most 0xFFFFFE, so handles run from 0x5C000000 to 0x5CFFFFFE, and a class
  // gets the same one on each lookup.
  return reinterpret_cast<HWND>(std::uintptr_t(0x5C000000) + std::hash<std::u16string>{}(className) % 0xFFFFFF);
}

} // namespace

HWND FindWindowW(LPCWSTR className, LPCWSTR windowName) {
  // Only a search by class alone is supported; a window title is refused, even together with a
  // class.
  if (!className || windowName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  state.followReset();
  const std::u16string name = folded(win32sim::wideText(className));
  if (!state.scripted.contains(name))
    return nullptr;
  const HWND handle = scriptedHandle(name);
  state.scriptedHandles[handle] = name;
  return handle;
}

LRESULT SendMessageW(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Windows &state = windows();
  std::unique_lock lock(state.mutex);
  state.followReset();
  if (const auto handle = state.scriptedHandles.find(window); handle != state.scriptedHandles.end()) {
    const auto script = state.scripted.find(handle->second);
    // A handle can outlive its script, as setScriptedWindow erases only the script; sending to it
    // then gives 0.
    if (script == state.scripted.end() || message != WM_COPYDATA || !lParam)
      return 0;
    const auto *data = reinterpret_cast<const COPYDATASTRUCT *>(lParam);
    win32sim::CopyDataRequest request;
    request.sender = reinterpret_cast<HWND>(wParam);
    request.tag = data->dwData;
    const auto *bytes = static_cast<const std::uint8_t *>(data->lpData);
    request.bytes.assign(bytes, bytes + data->cbData);
    // Copied because another thread may replace or erase the entry once the mutex is released, and
    // the script may itself call functions that lock it.
    const auto run = script->second;
    lock.unlock();
    return run(request);
  }
  const auto found = state.messageWindows.find(window);
  if (found == state.messageWindows.end() || found->second.thread != GetCurrentThreadId())
    return 0;
  // Taken out before unlocking: the mutex is not recursive, and a procedure that asks for its user
  // data would lock it again.
  const WNDPROC procedure = found->second.procedure;
  lock.unlock();
  return procedure(window, message, wParam, lParam);
}

DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE *, DWORD milliseconds, DWORD wakeMask, DWORD) {
  if (count != 0 || wakeMask != QS_ALLINPUT) {
    win32sim::setLastError(ERROR_NOT_SUPPORTED);
    return WAIT_FAILED;
  }
  {
    Windows &state = windows();
    std::lock_guard lock(state.mutex);
    const auto queue = state.queues.find(GetCurrentThreadId());
    if (queue != state.queues.end() && !queue->second.empty())
      return WAIT_OBJECT_0;
  }
  // Nothing sleeps here. A wait of 50 ms on an empty queue passes 50 to advanceTickCount and times
  // out at once; INFINITE also returns at once, without advancing.
  if (milliseconds != INFINITE)
    win32sim::advanceTickCount(milliseconds);
  return WAIT_TIMEOUT;
}

BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage) {
  if (!message || window || filterMin || filterMax || removeMessage != PM_REMOVE)
    return win32sim::fail(ERROR_NOT_SUPPORTED);
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  const DWORD thread = GetCurrentThreadId();
  // Ends the life of the previous message's bytes, even when the queue turns out to be empty.
  state.dispatching.erase(thread);
  auto queue = state.queues.find(thread);
  if (queue == state.queues.end() || queue->second.empty())
    return FALSE;
  Queued &next = state.dispatching[thread];
  next = std::move(queue->second.front());
  queue->second.pop_front();
  *message = MSG{};
  message->hwnd = next.window;
  // Posted messages are all WM_COPYDATA. lParam stays zero here, as DispatchMessageW builds the
  // COPYDATASTRUCT from the thread's dispatch record.
  message->message = WM_COPYDATA;
  return TRUE;
}

BOOL TranslateMessage(const MSG *) { return FALSE; }

LRESULT DispatchMessageW(const MSG *message) {
  if (!message)
    return 0;
  Windows &state = windows();
  std::unique_lock lock(state.mutex);
  const DWORD thread = GetCurrentThreadId();
  const auto current = state.dispatching.find(thread);
  const auto found = state.messageWindows.find(message->hwnd);
  // Dispatches only what this thread peeked last, and gives 0 if the window was destroyed in
  // between.
  if (current == state.dispatching.end() || current->second.window != message->hwnd ||
      found == state.messageWindows.end())
    return 0;
  // The data stays with the dispatch record until the thread's next PeekMessageW.
  COPYDATASTRUCT data{current->second.tag, DWORD(current->second.bytes.size()), current->second.bytes.data()};
  // The bytes remain valid after unlocking because map entries do not move when other threads add
  // theirs. The procedure must be done with them before it calls PeekMessageW.
  const WNDPROC procedure = found->second.procedure;
  lock.unlock();
  return procedure(message->hwnd, WM_COPYDATA, 0, LPARAM(&data));
}

namespace win32sim {

void setScriptedWindow(const std::u16string &className,
                       std::optional<std::function<LRESULT(const CopyDataRequest &)>> script) {
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  // Done before the change; otherwise the next call after a desktop reset would wipe the script
  // just set.
  state.followReset();
  if (script)
    state.scripted[folded(className)] = std::move(*script);
  else
    state.scripted.erase(folded(className));
}

// Any thread may post; the message lands in the queue of the window's own thread, behind earlier
// ones. An unknown window gives false and the bytes are dropped.
bool postCopyData(HWND window, ULONG_PTR tag, std::vector<std::uint8_t> bytes) {
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  const auto found = state.messageWindows.find(window);
  if (found == state.messageWindows.end())
    return false;
  state.queues[found->second.thread].push_back({window, tag, std::move(bytes)});
  return true;
}

std::size_t messageWindowCount() {
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  return state.messageWindows.size();
}

HWND makeMessageWindow(WNDPROC procedure, LPVOID param) {
  HWND window = nullptr;
  {
    Windows &state = windows();
    std::lock_guard lock(state.mutex);
    // Counts up before use, so the first handle is 0x4D000001, and a destroyed window's handle is
    // not handed out again.
    window = reinterpret_cast<HWND>(std::uintptr_t(0x4D000000) + ++state.made);
    // Registered before the first message, so that the procedure can store user data while
    // handling WM_NCCREATE.
    state.messageWindows[window] = MessageWindow{procedure, 0, GetCurrentThreadId()};
  }
  CREATESTRUCTW creation{};
  creation.lpCreateParams = param;
  creation.hwndParent = HWND_MESSAGE;
  // A zero from WM_NCCREATE skips WM_CREATE. Either refusal goes through destroyMessageWindow, so
  // the procedure still gets WM_DESTROY and WM_NCDESTROY to clean up.
  if (procedure(window, WM_NCCREATE, 0, LPARAM(&creation)) == 0 ||
      procedure(window, WM_CREATE, 0, LPARAM(&creation)) == -1) {
    destroyMessageWindow(window);
    // Set after the teardown, so that calls made by the procedure cannot replace the error.
    setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return window;
}

bool isMessageWindow(HWND window) {
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  return state.messageWindows.contains(window);
}

LONG_PTR messageWindowUserData(HWND window) {
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  const auto found = state.messageWindows.find(window);
  // Zero means either an unknown window or user data that was never set.
  return found == state.messageWindows.end() ? 0 : found->second.userData;
}

LONG_PTR setMessageWindowUserData(HWND window, LONG_PTR value) {
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  const auto found = state.messageWindows.find(window);
  // Returns the previous value, as SetWindowLongPtrW does.
  return found == state.messageWindows.end() ? 0 : std::exchange(found->second.userData, value);
}

bool destroyMessageWindow(HWND window) {
  WNDPROC procedure = nullptr;
  {
    Windows &state = windows();
    std::lock_guard lock(state.mutex);
    const auto found = state.messageWindows.find(window);
    if (found == state.messageWindows.end())
      return false;
    procedure = found->second.procedure;
  }
  // The window is still registered during both messages, so the procedure can read its user data
  // to free what it points to.
  procedure(window, WM_DESTROY, 0, 0);
  procedure(window, WM_NCDESTROY, 0, 0);
  Windows &state = windows();
  std::lock_guard lock(state.mutex);
  // A message already peeked stays in its dispatch record; DispatchMessageW then finds no window
  // and returns 0.
  state.messageWindows.erase(window);
  // Messages still queued for it are dropped with it.
  for (auto &[thread, queue] : state.queues)
    std::erase_if(queue, [window](const Queued &queued) { return queued.window == window; });
  return true;
}

} // namespace win32sim

#endif
