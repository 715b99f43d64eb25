// The simulated keyboard of keyboard.h: hook chains, per-thread message queues, the delivery of
// key events through the hooks and the registered hot keys.
//
// A delivery runs on the typing (or injecting) thread. It walks each event through the hooks,
// calling a hook on its own thread by leaving a call in that thread's queue and waiting for
// GetMessageW there to run it. A thread waiting for such a call runs the calls left for itself
// meanwhile, as a thread waiting on a sent message does, so input that a hook procedure injects
// goes through every hook, and reaches the program, before the event it is handling goes on.
#include "win32/keyboard.h"

#ifndef _WIN32

#include "platform/win32/src/key_delivery.h"
#include "platform/win32/src/last_error.h"
#include "win32/clipboard_owner.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <utility>

namespace {

using win32sim::KeyEvent;

struct HookRecord;

// A hook procedure to run on the hook's thread for one event.
struct HookCall {
  const HookRecord *hook = nullptr;
  WPARAM message = 0;
  KBDLLHOOKSTRUCT data{};
  LRESULT result = 0;
  bool done = false;
};

// Guarded by the calls mutex, like everything that crosses threads with a call.
struct ThreadQueue {
  DWORD threadId = 0;
  std::deque<MSG> posted;
  std::deque<HookCall *> calls;
  bool alive = true;
};

struct HookRecord {
  HHOOK handle = nullptr;
  HOOKPROC procedure = nullptr;
  std::shared_ptr<ThreadQueue> queue;
  // Cleared under the calls mutex when the hook goes, so no call is left for it after that.
  bool installed = true;
};

struct Keyboard {
  std::mutex mutex;
  std::vector<std::shared_ptr<HookRecord>> hooks; // oldest first
  std::map<DWORD, std::shared_ptr<ThreadQueue>> queues;
  std::uintptr_t hookCount = 0;
  std::vector<win32sim::DeliveredKey> delivered;
  std::vector<win32sim::HotKeyCall> hotKeyCalls;
  std::vector<win32sim::RegisteredHotKey> hotKeys;
  std::set<std::pair<UINT, UINT>> takenElsewhere;
  std::map<HWND, std::shared_ptr<std::function<void(const win32sim::KeyArrival &)>>> reactions;

  // Every queue's messages and calls, and the waits on them.
  std::mutex callsMutex;
  std::condition_variable callsChanged;
};

// Never destroyed: threads may still end, and take their queues down, during the process's exit.
Keyboard &keyboard() {
  static Keyboard *instance = new Keyboard;
  return *instance;
}

// Completes, with "passed on", the calls left in a queue for `hook` (every call when null).
void dropCalls(ThreadQueue &queue, const HookRecord *hook) {
  for (auto call = queue.calls.begin(); call != queue.calls.end();) {
    if (hook && (*call)->hook != hook) {
      ++call;
      continue;
    }
    (*call)->result = 0;
    (*call)->done = true;
    call = queue.calls.erase(call);
  }
  keyboard().callsChanged.notify_all();
}

// A thread's end takes its hooks and its queue with it.
void endThread(const std::shared_ptr<ThreadQueue> &queue) {
  Keyboard &state = keyboard();
  {
    std::lock_guard lock(state.mutex);
    std::erase_if(state.hooks, [&](const std::shared_ptr<HookRecord> &hook) { return hook->queue == queue; });
    if (const auto found = state.queues.find(queue->threadId); found != state.queues.end() && found->second == queue)
      state.queues.erase(found);
  }
  std::lock_guard lock(state.callsMutex);
  queue->alive = false;
  dropCalls(*queue, nullptr);
}

struct QueueOwner {
  std::shared_ptr<ThreadQueue> queue;
  ~QueueOwner() {
    if (queue)
      endThread(queue);
  }
};

thread_local QueueOwner threadQueue;

// The calling thread's queue, made on first use.
const std::shared_ptr<ThreadQueue> &currentQueue() {
  if (!threadQueue.queue) {
    auto queue = std::make_shared<ThreadQueue>();
    queue->threadId = GetCurrentThreadId();
    Keyboard &state = keyboard();
    std::lock_guard lock(state.mutex);
    state.queues[queue->threadId] = queue;
    threadQueue.queue = std::move(queue);
  }
  return threadQueue.queue;
}

// Runs the oldest call left for `queue`, whose thread this is; `lock` holds the calls mutex.
void runOneCall(ThreadQueue &queue, std::unique_lock<std::mutex> &lock) {
  HookCall *call = queue.calls.front();
  queue.calls.pop_front();
  lock.unlock();
  const LRESULT result = call->hook->procedure(HC_ACTION, call->message, LPARAM(&call->data));
  lock.lock();
  call->result = result;
  call->done = true;
  keyboard().callsChanged.notify_all();
}

bool isAltKey(DWORD key) { return key == DWORD(VK_MENU) || key == DWORD(VK_LMENU) || key == DWORD(VK_RMENU); }
bool held(int key) { return GetAsyncKeyState(key) < 0; }

// The message and record of an event, from the key state before it, as the system makes them:
// with Alt held (and Control not) or for F10 the keys are "system" keys.
std::pair<WPARAM, KBDLLHOOKSTRUCT> describe(const KeyEvent &event) {
  const bool altDown = held(VK_MENU) || (isAltKey(event.virtualKey) && event.down);
  const bool system = ((altDown || isAltKey(event.virtualKey)) && !held(VK_CONTROL)) || event.virtualKey == VK_F10;
  const WPARAM message = event.down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
  KBDLLHOOKSTRUCT data{};
  data.vkCode = event.virtualKey;
  data.scanCode = event.scanCode;
  data.flags = (event.injected ? LLKHF_INJECTED : 0) | (altDown ? LLKHF_ALTDOWN : 0) | (event.down ? 0 : LLKHF_UP);
  data.time = DWORD(GetTickCount64());
  data.dwExtraInfo = event.extraInfo;
  return {message, data};
}

// One hook's answer to an event, asked on the hook's thread.
LRESULT callHook(const HookRecord &hook, WPARAM message, const KBDLLHOOKSTRUCT &data) {
  const std::shared_ptr<ThreadQueue> &own = threadQueue.queue;
  if (own == hook.queue) {
    KBDLLHOOKSTRUCT copy = data;
    return hook.procedure(HC_ACTION, message, LPARAM(&copy));
  }
  Keyboard &state = keyboard();
  HookCall call{&hook, message, data};
  std::unique_lock lock(state.callsMutex);
  if (!hook.queue->alive || !hook.installed)
    return 0;
  hook.queue->calls.push_back(&call);
  state.callsChanged.notify_all();
  for (;;) {
    state.callsChanged.wait(lock, [&] { return call.done || (own && !own->calls.empty()); });
    if (call.done)
      return call.result;
    runOneCall(*own, lock);
  }
}

bool walkHooks(const KeyEvent &event) {
  std::vector<std::shared_ptr<HookRecord>> newestFirst;
  {
    Keyboard &state = keyboard();
    std::lock_guard lock(state.mutex);
    newestFirst.assign(state.hooks.rbegin(), state.hooks.rend());
  }
  const auto [message, data] = describe(event);
  for (const std::shared_ptr<HookRecord> &hook : newestFirst) {
    if (callHook(*hook, message, data) != 0)
      return false;
  }
  return true;
}

UINT plainModifiers(UINT modifiers) { return modifiers & (MOD_ALT | MOD_CONTROL | MOD_SHIFT | MOD_WIN); }

} // namespace

namespace win32sim {

bool deliverKeys(const std::vector<KeyEvent> &events) {
  bool passed = true;
  for (const KeyEvent &event : events) {
    passed = walkHooks(event);
    if (!passed)
      continue;
    setKeyState(int(event.virtualKey), event.down);
    Keyboard &state = keyboard();
    std::shared_ptr<std::function<void(const KeyArrival &)>> reaction;
    {
      std::lock_guard lock(state.mutex);
      state.delivered.push_back({event.virtualKey, event.down, event.injected, event.extraInfo});
      if (const auto found = state.reactions.find(GetForegroundWindow()); found != state.reactions.end())
        reaction = found->second;
    }
    // Outside the lock: a program may type or inject in turn.
    if (reaction)
      (*reaction)(KeyArrival{event.virtualKey, event.scanCode, event.unicode, event.down, event.injected,
                             event.extraInfo});
  }
  return passed;
}

void resetKeyboard() {
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  state.delivered.clear();
  state.hotKeyCalls.clear();
  state.takenElsewhere.clear();
  state.reactions.clear();
}

void setKeyReaction(HWND window, std::function<void(const KeyArrival &)> reaction) {
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  if (reaction)
    state.reactions[window] = std::make_shared<std::function<void(const KeyArrival &)>>(std::move(reaction));
  else
    state.reactions.erase(window);
}

bool typeKey(DWORD virtualKey, bool down) { return deliverKeys({KeyEvent{virtualKey, 0, down, false, 0}}); }

std::vector<DeliveredKey> deliveredKeys() {
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  return state.delivered;
}

std::vector<HotKeyCall> hotKeyCalls() {
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  return state.hotKeyCalls;
}

std::vector<RegisteredHotKey> registeredHotKeys() {
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  return state.hotKeys;
}

void setHotKeyTakenElsewhere(UINT modifiers, UINT virtualKey, bool taken) {
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  const std::pair combination{plainModifiers(modifiers), virtualKey};
  if (taken)
    state.takenElsewhere.insert(combination);
  else
    state.takenElsewhere.erase(combination);
}

} // namespace win32sim

HHOOK SetWindowsHookExW(int idHook, HOOKPROC procedure, HMODULE module, DWORD threadId) {
  if (idHook != WH_KEYBOARD_LL || !procedure || threadId != 0) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!module) {
    win32sim::setLastError(ERROR_HOOK_NEEDS_HMOD);
    return nullptr;
  }
  auto hook = std::make_shared<HookRecord>();
  hook->procedure = procedure;
  hook->queue = currentQueue();
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  hook->handle = reinterpret_cast<HHOOK>(std::uintptr_t(0x4B00) + 16 * ++state.hookCount);
  state.hooks.push_back(hook);
  return hook->handle;
}

BOOL UnhookWindowsHookEx(HHOOK handle) {
  Keyboard &state = keyboard();
  std::shared_ptr<HookRecord> hook;
  {
    std::lock_guard lock(state.mutex);
    const auto found = std::ranges::find(state.hooks, handle, [](const auto &record) { return record->handle; });
    if (found == state.hooks.end())
      return win32sim::fail(ERROR_INVALID_HOOK_HANDLE);
    hook = *found;
    state.hooks.erase(found);
  }
  std::lock_guard lock(state.callsMutex);
  hook->installed = false;
  dropCalls(*hook->queue, hook.get());
  return TRUE;
}

LRESULT CallNextHookEx(HHOOK, int, WPARAM, LPARAM) { return 0; }

BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax) {
  if (!message || window || filterMin || filterMax) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  ThreadQueue &queue = *currentQueue();
  Keyboard &state = keyboard();
  std::unique_lock lock(state.callsMutex);
  for (;;) {
    state.callsChanged.wait(lock, [&] { return !queue.calls.empty() || !queue.posted.empty(); });
    if (!queue.calls.empty()) {
      runOneCall(queue, lock);
      continue;
    }
    *message = queue.posted.front();
    queue.posted.pop_front();
    return message->message == WM_QUIT ? FALSE : TRUE;
  }
}

BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam) {
  Keyboard &state = keyboard();
  std::shared_ptr<ThreadQueue> queue;
  {
    std::lock_guard lock(state.mutex);
    if (const auto found = state.queues.find(threadId); found != state.queues.end())
      queue = found->second;
  }
  if (!queue)
    return win32sim::fail(ERROR_INVALID_THREAD_ID);
  std::lock_guard lock(state.callsMutex);
  if (!queue->alive)
    return win32sim::fail(ERROR_INVALID_THREAD_ID);
  queue->posted.push_back(MSG{nullptr, message, wParam, lParam, DWORD(GetTickCount64()), POINT{0, 0}});
  state.callsChanged.notify_all();
  return TRUE;
}

BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey) {
  if (window)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  const UINT plain = plainModifiers(modifiers);
  const bool taken = state.takenElsewhere.contains({plain, virtualKey}) ||
                     std::ranges::any_of(state.hotKeys, [&](const win32sim::RegisteredHotKey &hotKey) {
                       return hotKey.modifiers == plain && hotKey.virtualKey == virtualKey;
                     });
  state.hotKeyCalls.push_back({true, id, modifiers, virtualKey, !taken});
  if (taken)
    return win32sim::fail(ERROR_HOTKEY_ALREADY_REGISTERED);
  state.hotKeys.push_back({id, plain, virtualKey});
  return TRUE;
}

BOOL UnregisterHotKey(HWND window, int id) {
  if (window)
    return win32sim::fail(ERROR_INVALID_PARAMETER);
  Keyboard &state = keyboard();
  std::lock_guard lock(state.mutex);
  const auto found = std::ranges::find(state.hotKeys, id, &win32sim::RegisteredHotKey::id);
  const bool registered = found != state.hotKeys.end();
  state.hotKeyCalls.push_back({false, id, 0, 0, registered});
  if (!registered)
    return win32sim::fail(ERROR_HOTKEY_NOT_REGISTERED);
  state.hotKeys.erase(found);
  return TRUE;
}

#endif
