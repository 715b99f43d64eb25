// What the keys of the active keyboard layout produce: scan codes to virtual keys, virtual keys
// to characters.
//
// On Windows these are the system's own. Elsewhere the simulated session has two layouts, US
// English (the default) and French, each knowing only the digit row and the letters, and the
// French also its circumflex dead key (the key right of P). Neither keeps dead-key state between
// calls. ToUnicodeEx knows a few keys more, the same on both: space, Tab, Return, Backspace,
// Escape and the US punctuation keys.
#pragma once

#ifdef _WIN32
#include <windows.h>
#else

#include "win32/win32.h"

using HKL = struct HKL__ *;

inline constexpr UINT MAPVK_VK_TO_VSC = 0;
inline constexpr UINT MAPVK_VK_TO_CHAR = 2;
inline constexpr UINT MAPVK_VSC_TO_VK_EX = 3;

// MAPVK_VK_TO_VSC: the scan code of a virtual key (of the layout, or a modifier, navigation or
// editing key); MAPVK_VSC_TO_VK_EX: the virtual key of a scan code; MAPVK_VK_TO_CHAR: the unshifted character
// of a virtual key (letters upper-case), with the top bit set for a dead key. 0 when the layout
// has no such key; other map types give 0 as well.
UINT MapVirtualKeyW(UINT code, UINT mapType);

// The characters of a key with the modifiers of `keyState` (only Shift, VK_SHIFT's top bit, is
// read). Returns the units written to `buffer` (at most `bufferSize`), -1 for a dead key (its
// character written), 0 for none.
int ToUnicode(UINT virtualKey, UINT scanCode, const BYTE *keyState, LPWSTR buffer, int bufferSize, UINT flags);

// The layout of a thread's input; every thread has the session's layout (never null).
HKL GetKeyboardLayout(DWORD threadId);

// As ToUnicode, in the layout given, also reading Control (VK_CONTROL), Alt (VK_MENU) and Caps
// Lock (VK_CAPITAL's low bit): Control without Alt turns a letter into its control character,
// Caps Lock swaps a letter's case, Control with Alt (AltGr) types as without them.
int ToUnicodeEx(UINT virtualKey, UINT scanCode, const BYTE *keyState, LPWSTR buffer, int bufferSize, UINT flags,
                HKL layout);

namespace win32sim {

enum class KeyboardLayout { UsEnglish, French };

// The PC scan code of a key as Qt names it on Linux: its native scan code there is the XKB
// keycode, the kernel's key code plus 8, and the kernel's codes of the main block are the PC
// scan codes. 0 for a code outside that block (or 0).
UINT scanCodeFromNativeKey(std::uint32_t nativeScanCode);

// The layout of the session's keyboard, until set again.
void setKeyboardLayout(KeyboardLayout layout);

} // namespace win32sim

#endif
