// Synthesised input, the asynchronous key state, virtual-key codes and the tick clock that stamps
// input.
//
// On Windows this is the system's header. Elsewhere SendInput does not reach any real input
// queue: the simulated desktop records every record it is given, and hands keyboard records to
// the low-level keyboard hooks (keyboard.h) as injected input, with their extra information.
// GetAsyncKeyState answers from the keys held down: those that tests hold, and those whose
// events went past every hook. GetTickCount64 stands still until a test advances it. All of
// this lives in memory only; the desktop file does not hold it.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

#include <cstdint>
#include <vector>

inline constexpr DWORD INPUT_MOUSE = 0;
inline constexpr DWORD INPUT_KEYBOARD = 1;

inline constexpr DWORD KEYEVENTF_KEYUP = 0x0002;
// The record carries a UTF-16 code unit in wScan; it reaches the hooks as VK_PACKET.
inline constexpr DWORD KEYEVENTF_UNICODE = 0x0004;

struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

// A key by its virtual-key code, or a UTF-16 code unit (KEYEVENTF_UNICODE); extended-key records
// are not simulated and reach the hooks with the code as given.
struct KEYBDINPUT {
  WORD wVk;
  WORD wScan;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

// Hardware records join with their first caller.
struct INPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
    KEYBDINPUT ki;
  };
};
using LPINPUT = INPUT *;

// Queues `count` input records. `size` must be sizeof(INPUT), else nothing is sent and the call
// fails with ERROR_INVALID_PARAMETER. Returns the number of records sent. Keyboard records go
// through the hooks as win32sim::typeKey's keys do, flagged as injected, before the call returns:
// sent from inside a hook procedure, they reach the program before the event that hook handles.
UINT SendInput(UINT count, LPINPUT inputs, int size);

// The most significant bit is set while the key `virtualKey` (1 to 254) is down. The side-less
// VK_SHIFT, VK_CONTROL and VK_MENU are down while either side is.
SHORT GetAsyncKeyState(int virtualKey);

// The most significant bit is set while the key is down, the least while it is toggled on (only
// tests toggle keys, with setKeyToggled).
SHORT GetKeyState(int virtualKey);

// Milliseconds since the system started.
ULONGLONG GetTickCount64();

// --- Virtual-key codes -------------------------------------------------------------------------

inline constexpr int VK_BACK = 0x08;
inline constexpr int VK_TAB = 0x09;
inline constexpr int VK_RETURN = 0x0D;
inline constexpr int VK_SHIFT = 0x10;
inline constexpr int VK_CONTROL = 0x11;
inline constexpr int VK_MENU = 0x12;
inline constexpr int VK_CAPITAL = 0x14;
inline constexpr int VK_ESCAPE = 0x1B;
inline constexpr int VK_SPACE = 0x20;
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_LEFT = 0x25;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_RIGHT = 0x27;
inline constexpr int VK_DOWN = 0x28;
inline constexpr int VK_DELETE = 0x2E;
inline constexpr int VK_LWIN = 0x5B;
inline constexpr int VK_RWIN = 0x5C;
inline constexpr int VK_F1 = 0x70;
inline constexpr int VK_F10 = 0x79;
inline constexpr int VK_F12 = 0x7B;
inline constexpr int VK_LSHIFT = 0xA0;
inline constexpr int VK_RSHIFT = 0xA1;
inline constexpr int VK_LCONTROL = 0xA2;
inline constexpr int VK_RCONTROL = 0xA3;
inline constexpr int VK_LMENU = 0xA4;
inline constexpr int VK_RMENU = 0xA5;
inline constexpr int VK_OEM_1 = 0xBA;
inline constexpr int VK_PACKET = 0xE7;
inline constexpr int VK_OEM_PLUS = 0xBB;
inline constexpr int VK_OEM_COMMA = 0xBC;
inline constexpr int VK_OEM_MINUS = 0xBD;
inline constexpr int VK_OEM_PERIOD = 0xBE;
inline constexpr int VK_OEM_2 = 0xBF;
inline constexpr int VK_OEM_3 = 0xC0;
inline constexpr int VK_OEM_4 = 0xDB;
inline constexpr int VK_OEM_5 = 0xDC;
inline constexpr int VK_OEM_6 = 0xDD;
inline constexpr int VK_OEM_7 = 0xDE;

namespace win32sim {

// Every record SendInput was given, oldest first.
std::vector<INPUT> sentInputs();
// Forgets the recorded input, the keys delivered and the hot-key calls (keyboard.h), and lets go
// of every held key.
void resetInput();
// Holds a key down or lets it go, as GetAsyncKeyState then reports it.
void setKeyDown(int virtualKey, bool down);
// Toggles a key on or off (Caps Lock), as GetKeyState reports it; a reset turns every key off.
void setKeyToggled(int virtualKey, bool on);
// Moves GetTickCount64 on; it never goes back, not even at a reset.
void advanceTickCount(ULONGLONG milliseconds);

} // namespace win32sim

#endif
