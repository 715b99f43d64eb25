// How keyboard input travels in the stand-in: typed and injected key events go through the
// low-level keyboard hooks (keyboard.cpp); those that pass change the key state (input.cpp).
#pragma once

#ifndef _WIN32

#include "win32/win32.h"

#include <vector>

namespace win32sim {

struct KeyEvent {
  DWORD virtualKey = 0;
  DWORD scanCode = 0;
  bool down = true;
  bool injected = false;
  ULONG_PTR extraInfo = 0;
  bool unicode = false; // a code unit in scanCode, VK_PACKET as the key
};

// Hands the events, in order, to the hooks, on the calling thread, and returns whether the last
// went past them.
bool deliverKeys(const std::vector<KeyEvent> &events);
// Forgets the delivered keys, the hot-key calls and the combinations other programs hold.
void resetKeyboard();
// A key's state as the events that passed left it.
void setKeyState(int virtualKey, bool down);

} // namespace win32sim

#endif
