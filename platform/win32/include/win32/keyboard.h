// Low-level keyboard hooks, registered hot keys and the message queue of the thread that holds a
// hook.
//
// On Windows these are the system's own. Elsewhere the simulated desktop has no keyboard: tests
// type keys with win32sim::typeKey, and SendInput's keyboard records (input.h) come the same way.
// Each event goes to the installed WH_KEYBOARD_LL hooks, newest first, each called on the thread
// that installed it while that thread waits in GetMessageW (or at once, when that is the typing
// thread; a thread waiting for a hook runs the calls for its own hooks meanwhile); the first
// procedure that returns non-zero swallows it. An event that no hook swallows
// reaches the foreground program: it is recorded, and the key state of GetAsyncKeyState follows
// it. No time-out is simulated, so a hook's thread that stops pumping holds the typist up. A
// thread's hooks and queue go when the thread ends, as on Windows.
//
// RegisterHotKey only records: no WM_HOTKEY is ever posted. A combination is refused when it is
// registered already or a test says another program holds it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/input.h"
#include "win32/win32.h"

#include <functional>
#include <vector>

using HHOOK = struct HHOOK__ *;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

inline constexpr int WH_KEYBOARD_LL = 13;
inline constexpr int HC_ACTION = 0;

inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_KEYDOWN = 0x0100;
inline constexpr UINT WM_KEYUP = 0x0101;
inline constexpr UINT WM_SYSKEYDOWN = 0x0104;
inline constexpr UINT WM_SYSKEYUP = 0x0105;

inline constexpr DWORD LLKHF_INJECTED = 0x10;
inline constexpr DWORD LLKHF_ALTDOWN = 0x20;
inline constexpr DWORD LLKHF_UP = 0x80;

inline constexpr DWORD ERROR_INVALID_HOOK_HANDLE = 1404;
inline constexpr DWORD ERROR_HOOK_NEEDS_HMOD = 1428;
inline constexpr DWORD ERROR_HOTKEY_ALREADY_REGISTERED = 1409;
inline constexpr DWORD ERROR_HOTKEY_NOT_REGISTERED = 1419;
inline constexpr DWORD ERROR_INVALID_THREAD_ID = 1444;

// What a low-level keyboard hook receives in lParam.
struct KBDLLHOOKSTRUCT {
  DWORD vkCode;
  DWORD scanCode;
  DWORD flags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

// Only WH_KEYBOARD_LL for all threads (`threadId` 0), with a module handle; anything else fails
// with ERROR_INVALID_PARAMETER, a null module with ERROR_HOOK_NEEDS_HMOD.
HHOOK SetWindowsHookExW(int idHook, HOOKPROC procedure, HMODULE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
// The rest of the chain runs after the procedure returns 0; this call itself answers 0.
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);

struct MSG {
  HWND hwnd;
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
  DWORD time;
  POINT pt;
};
using LPMSG = MSG *;

// Waits for a message posted to the calling thread, running the hook procedures it is asked to
// meanwhile. Only without a window or message filter. Returns 0 for WM_QUIT, else 1.
BOOL GetMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax);
// A thread that never made a queue (no hook, no GetMessageW) fails with ERROR_INVALID_THREAD_ID.
BOOL PostThreadMessageW(DWORD threadId, UINT message, WPARAM wParam, LPARAM lParam);

inline constexpr UINT MOD_ALT = 0x0001;
inline constexpr UINT MOD_CONTROL = 0x0002;
inline constexpr UINT MOD_SHIFT = 0x0004;
inline constexpr UINT MOD_WIN = 0x0008;
inline constexpr UINT MOD_NOREPEAT = 0x4000;

// Only without a window.
BOOL RegisterHotKey(HWND window, int id, UINT modifiers, UINT virtualKey);
BOOL UnregisterHotKey(HWND window, int id);

namespace win32sim {

// Types one key event into the hooks (scan code 0, not injected), on the calling thread. True when
// it went past them to the foreground program. Input the hook procedures inject meanwhile has
// gone through before it returns, ahead of this event.
bool typeKey(DWORD virtualKey, bool down);

// A key event that reached the foreground program.
struct DeliveredKey {
  DWORD virtualKey = 0;
  bool down = false;
  bool injected = false;
  ULONG_PTR extraInfo = 0;

  bool operator==(const DeliveredKey &) const = default;
};
// Oldest first, since the last resetInput.
std::vector<DeliveredKey> deliveredKeys();

// A key event as the program in front receives it: a Unicode record (KEYEVENTF_UNICODE) comes as
// VK_PACKET with its code unit in `scanCode`.
struct KeyArrival {
  DWORD virtualKey = 0;
  DWORD scanCode = 0;
  bool unicode = false;
  bool down = false;
  bool injected = false;
  ULONG_PTR extraInfo = 0;
};
// Runs for every key event that reaches the program while `window` is the foreground window, on
// the delivering thread, after the key state follows the event; none removes it. A reset of the
// input removes every reaction.
void setKeyReaction(HWND window, std::function<void(const KeyArrival &)> reaction);

struct HotKeyCall {
  bool registering = true; // else an UnregisterHotKey
  int id = 0;
  UINT modifiers = 0;      // registering only
  UINT virtualKey = 0;     // registering only
  bool succeeded = false;

  bool operator==(const HotKeyCall &) const = default;
};
// Every RegisterHotKey and UnregisterHotKey call since the last resetInput, oldest first.
std::vector<HotKeyCall> hotKeyCalls();

struct RegisteredHotKey {
  int id = 0;
  UINT modifiers = 0; // without MOD_NOREPEAT
  UINT virtualKey = 0;

  bool operator==(const RegisteredHotKey &) const = default;
};
// The hot keys registered now, in registration order.
std::vector<RegisteredHotKey> registeredHotKeys();
// Another program holds (or lets go of) the combination; a reset lets go of all.
void setHotKeyTakenElsewhere(UINT modifiers, UINT virtualKey, bool taken);

} // namespace win32sim

#endif
