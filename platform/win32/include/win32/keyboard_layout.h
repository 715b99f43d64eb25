// What the keys of the active keyboard layout produce: scan codes to virtual keys, virtual keys
// to characters.
//
// On Windows these are the system's own. Elsewhere the simulated session has two layouts, US
// English (the default) and French, each knowing only the digit row and the letters, and the
// French also its circumflex dead key (the key right of P). Neither keeps dead-key state between
// calls.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

inline constexpr UINT MAPVK_VK_TO_CHAR = 2;
inline constexpr UINT MAPVK_VSC_TO_VK_EX = 3;

// MAPVK_VSC_TO_VK_EX: the virtual key of a scan code; MAPVK_VK_TO_CHAR: the unshifted character
// of a virtual key (letters upper-case), with the top bit set for a dead key. 0 when the layout
// has no such key; other map types give 0 as well.
UINT MapVirtualKeyW(UINT code, UINT mapType);

// The characters of a key with the modifiers of `keyState` (only Shift, VK_SHIFT's top bit, is
// read). Returns the units written to `buffer` (at most `bufferSize`), -1 for a dead key (its
// character written), 0 for none.
int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE *keyState, LPWSTR buffer, int bufferSize, UINT flags);

namespace win32sim {

enum class KeyboardLayout { UsEnglish, French };

// The layout of the session's keyboard, until set again.
void setKeyboardLayout(KeyboardLayout layout);

} // namespace win32sim

#endif
