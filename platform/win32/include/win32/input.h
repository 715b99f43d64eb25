// Synthesised input and the asynchronous key state.
//
// On Windows this is the system's header. Elsewhere SendInput does not reach any real input
// queue: the simulated desktop records every event it is given, and GetAsyncKeyState answers from
// keys that tests hold down. Both live in memory only; the desktop file does not hold them.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

#include <cstdint>
#include <vector>

using SHORT = std::int16_t;
using ULONG_PTR = std::uintptr_t;

inline constexpr DWORD INPUT_MOUSE = 0;

struct MOUSEINPUT {
  LONG dx;
  LONG dy;
  DWORD mouseData;
  DWORD dwFlags;
  DWORD time;
  ULONG_PTR dwExtraInfo;
};

// Only the mouse record is simulated; keyboard and hardware records join with their first caller.
struct INPUT {
  DWORD type;
  union {
    MOUSEINPUT mi;
  };
};
using LPINPUT = INPUT *;

// Queues `count` input records. `size` must be sizeof(INPUT), else nothing is sent and the call
// fails with ERROR_INVALID_PARAMETER. Returns the number of records sent.
UINT SendInput(UINT count, LPINPUT inputs, int size);

// The most significant bit is set while the key `virtualKey` (1 to 254) is down.
SHORT GetAsyncKeyState(int virtualKey);

namespace win32sim {

// Every record SendInput was given, oldest first.
std::vector<INPUT> sentInputs();
// Forgets the recorded input and lets go of every held key.
void resetInput();
// Holds a key down or lets it go, as GetAsyncKeyState then reports it.
void setKeyDown(int virtualKey, bool down);

} // namespace win32sim

#endif
