// The stand-in's keyboard: hooks called on their own threads, input injected from inside a hook,
// the key state that follows only what the hooks let through, and registered hot keys.
#include "win32/input.h"
#include "win32/keyboard.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <ostream>
#include <thread>
#include <vector>

namespace win32sim {
// GoogleTest finds PrintTo by argument-dependent lookup, so both overloads must stay in the
// namespace of the types they print.
void PrintTo(const DeliveredKey &key, std::ostream *out) {
  *out << (key.down ? "+" : "-") << key.virtualKey << (key.injected ? " injected " : " ") << key.extraInfo;
}
void PrintTo(const HotKeyCall &call, std::ostream *out) {
  *out << (call.registering ? "RegisterHotKey(" : "UnregisterHotKey(") << call.id << ", " << call.modifiers << ", "
       << call.virtualKey << (call.succeeded ? ")" : ") refused");
}
} // namespace win32sim

namespace {

using win32sim::DeliveredKey;

// What the hook procedures saw, in order; they run on the hook's thread.
struct Seen {
  DWORD thread;
  WPARAM message;
  DWORD key;
  DWORD flags;
  ULONG_PTR extraInfo;
};
std::mutex seenMutex;
std::vector<Seen> seen;
// Zero stands for no key here and in the two values below; tests set them before typing and the
// fixture puts them back.
std::atomic<DWORD> swallowedKey{0};
std::atomic<DWORD> injectOnKey{0};
std::atomic<DWORD> injectingThread{0};

// Records the event first, then injects if asked, then swallows the key or passes it on, so even a
// swallowed key appears in `seen`.
LRESULT recordingHook(int code, WPARAM message, LPARAM lParam) {
  const auto *event = reinterpret_cast<const KBDLLHOOKSTRUCT *>(lParam);
  {
    // The lock must end before SendInput below: the injected keys come back through this procedure
    // while that call runs, and std::mutex cannot be locked again by its holder.
    std::lock_guard lock(seenMutex);
    seen.push_back({GetCurrentThreadId(), message, event->vkCode, event->flags, event->dwExtraInfo});
  }
  // Comparing the thread lets just one of several hooks inject. Injected keys carry extra info 7,
  // so they cannot set off another injection.
  if (event->vkCode == injectOnKey && GetCurrentThreadId() == injectingThread && event->dwExtraInfo == 0) {
    INPUT inputs[2]{};
    for (INPUT &input : inputs) {
      input.type = INPUT_KEYBOARD;
      input.ki.wVk = 0xFF;
      input.ki.dwExtraInfo = 7;
    }
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, int(sizeof(INPUT)));
  }
  // A nonzero result swallows the key; CallNextHookEx hands it to the next hook in the chain.
  if (event->vkCode == swallowedKey)
    return 1;
  return CallNextHookEx(nullptr, code, message, lParam);
}

// A thread that installs the recording hook and pumps until WM_QUIT.
class HookThread {
public:
  HookThread() {
    // The constructor waits on this promise, so the hook is in place before any key is typed and
    // two HookThreads install in the order they are declared. An id of 0 reports a refused hook.
    std::promise<DWORD> started;
    std::future<DWORD> id = started.get_future();
    m_thread = std::thread([&started] {
      const HHOOK hook = SetWindowsHookExW(WH_KEYBOARD_LL, recordingHook, GetModuleHandleW(nullptr), 0);
      started.set_value(hook ? GetCurrentThreadId() : 0);
      MSG message;
      // Low-level hooks are called through the message loop of the thread that installed them, so
      // the thread must keep pumping though it handles no message itself.
      while (GetMessageW(&message, nullptr, 0, 0) > 0) {
      }
    });
    m_id = id.get();
  }
  ~HookThread() {
    // A test may already have called stop(), which leaves the thread joined.
    if (m_thread.joinable())
      stop();
  }
  // Ends the thread without unhooking: its end takes the hook away.
  void stop() {
    PostThreadMessageW(m_id, WM_QUIT, 0, 0);
    m_thread.join();
  }
  DWORD id() const { return m_id; }

private:
  std::thread m_thread;
  // Kept after stop(), so that a test can still address the ended thread.
  DWORD m_id = 0;
};

// Keyboard and recording state outlive a single test, so the fixture resets them. HookThreads are
// locals of the test body and have been joined by the time its destructor runs.
class SimulatedKeyboard : public testing::Test {
protected:
  SimulatedKeyboard() { win32sim::resetInput(); }
  ~SimulatedKeyboard() override {
    win32sim::resetInput();
    swallowedKey = 0;
    injectOnKey = 0;
    injectingThread = 0;
    std::lock_guard lock(seenMutex);
    seen.clear();
  }
};

TEST_F(SimulatedKeyboard, HooksRunOnTheirThreadAndOnlyWhatPassesChangesTheKeyState) {
  HookThread hook;
  ASSERT_NE(hook.id(), 0u);
  swallowedKey = 'K';
  EXPECT_TRUE(win32sim::typeKey(VK_LMENU, true));
  EXPECT_FALSE(win32sim::typeKey('K', true));
  EXPECT_TRUE(win32sim::typeKey('J', true));
  // The high bit of the result means the key is down, which makes the SHORT negative.
  EXPECT_LT(GetAsyncKeyState(VK_MENU), 0) << "either Alt holds the side-less key";
  EXPECT_EQ(GetAsyncKeyState('K'), 0) << "a swallowed press never reached the key state";
  EXPECT_LT(GetAsyncKeyState('J'), 0);
  EXPECT_TRUE(win32sim::typeKey('J', false));
  EXPECT_TRUE(win32sim::typeKey(VK_LMENU, false));
  {
    std::lock_guard lock(seenMutex);
    // All five typed events reach the hook, the swallowed K at index 1 included, while the
    // delivered list below holds four.
    ASSERT_EQ(seen.size(), 5u);
    for (const Seen &event : seen)
      EXPECT_EQ(event.thread, hook.id());
    // Keys pressed while Alt is down are system keys, Alt's own too.
    EXPECT_EQ(seen[0].message, WM_SYSKEYDOWN);
    EXPECT_EQ(seen[1].message, WM_SYSKEYDOWN);
    // Index 3 is the release of J, typed while the left Alt is still down.
    EXPECT_EQ(seen[3].message, WM_SYSKEYUP);
    EXPECT_EQ(seen[3].flags & LLKHF_UP, LLKHF_UP);
    EXPECT_EQ(seen[0].flags & LLKHF_INJECTED, 0u);
  }
  EXPECT_EQ(win32sim::deliveredKeys(), (std::vector<DeliveredKey>{
                                           {VK_LMENU, true}, {'J', true}, {'J', false}, {VK_LMENU, false}}));

  // The thread's end takes its hook along.
  hook.stop();
  // `swallowedKey` is still K, so this press passes only because no hook is left to refuse it.
  EXPECT_TRUE(win32sim::typeKey('K', true));
  EXPECT_FALSE(PostThreadMessageW(hook.id(), WM_QUIT, 0, 0));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(SimulatedKeyboard, InputInjectedInsideAHookReachesTheProgramFirst) {
  HookThread older;
  HookThread newer;
  injectOnKey = 'E';
  injectingThread = newer.id();
  EXPECT_TRUE(win32sim::typeKey('E', false));
  EXPECT_EQ(win32sim::deliveredKeys(), (std::vector<DeliveredKey>{
                                           {0xFF, true, true, 7}, {0xFF, false, true, 7}, {'E', false, false, 0}}));
  std::lock_guard lock(seenMutex);
  // Newest hook first; the injected keys go through both hooks inside the newer one's call.
  ASSERT_EQ(seen.size(), 6u);
  EXPECT_EQ(seen[0].thread, newer.id());
  EXPECT_EQ(seen[1].extraInfo, 7u);
  EXPECT_EQ(seen[1].flags & LLKHF_INJECTED, LLKHF_INJECTED);
  EXPECT_EQ(seen[1].thread, newer.id());
  EXPECT_EQ(seen[2].thread, older.id());
  EXPECT_EQ(seen[5].thread, older.id());
  EXPECT_EQ(seen[5].key, DWORD('E'));
}

TEST_F(SimulatedKeyboard, HotKeysAreRefusedWhenTakenAndRecorded) {
  win32sim::setHotKeyTakenElsewhere(MOD_WIN, 'E', true);
  EXPECT_TRUE(RegisterHotKey(nullptr, 1, MOD_ALT, VK_SPACE));
  // MOD_NOREPEAT does not make a different hot key: Alt+Space is already held by id 1.
  EXPECT_FALSE(RegisterHotKey(nullptr, 2, MOD_ALT | MOD_NOREPEAT, VK_SPACE));
  EXPECT_EQ(GetLastError(), ERROR_HOTKEY_ALREADY_REGISTERED);
  EXPECT_FALSE(RegisterHotKey(nullptr, 3, MOD_WIN, 'E'));
  EXPECT_TRUE(UnregisterHotKey(nullptr, 1));
  EXPECT_FALSE(UnregisterHotKey(nullptr, 1));
  EXPECT_EQ(GetLastError(), ERROR_HOTKEY_NOT_REGISTERED);
  EXPECT_TRUE(win32sim::registeredHotKeys().empty());
  // Refused calls are recorded too. Unregistering takes only an id, so its entries have zero
  // modifiers and key.
  EXPECT_EQ(win32sim::hotKeyCalls(),
            (std::vector<win32sim::HotKeyCall>{{true, 1, MOD_ALT, VK_SPACE, true},
                                               {true, 2, MOD_ALT | MOD_NOREPEAT, VK_SPACE, false},
                                               {true, 3, MOD_WIN, 'E', false},
                                               {false, 1, 0, 0, true},
                                               {false, 1, 0, 0, false}}));
}

} // namespace
