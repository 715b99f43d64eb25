// The two simulated keyboard layouts of keyboard_layout.h.
#include "win32/keyboard_layout.h"

#ifndef _WIN32

#include "win32/input.h"

#include <atomic>
#include <cstdint>
#include <span>
#include <vector>

namespace {

// Answers key translation calls from two built-in layout tables, US English and French. One
// process-wide setting picks the table, and the lookups go through layout(), so a switch shows in
// the next call on any thread. Letters are stored in upper case in both character columns; their
// case is settled only when a key is translated. Keys that are the same in both layouts sit in
// separate tables, which MapVirtualKeyW and ToUnicodeEx consult besides the active one. No dead
// key is remembered between calls.
struct KeyEntry {
  UINT scanCode;
  UINT virtualKey;
  char16_t unshifted;
  char16_t shifted;
  bool dead = false;
};

// Scan codes of the keys, as a PC keyboard sends them, by position.
constexpr UINT kDigitRow[] = {0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B};
constexpr UINT kTopRow[] = {0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16, 0x17, 0x18, 0x19};
constexpr UINT kHomeRow[] = {0x1E, 0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26};
constexpr UINT kBottomRow[] = {0x2C, 0x2D, 0x2E, 0x2F, 0x30, 0x31, 0x32};

struct Layout {
  std::vector<KeyEntry> keys;
};

// The letters must be upper-case ASCII, because each character doubles as its virtual key code.
// The loop ends at the shorter of the two inputs.
void addLetters(Layout &layout, std::span<const UINT> scanCodes, const char *letters) {
  for (std::size_t i = 0; i < scanCodes.size() && letters[i]; ++i) {
    const char16_t letter = char16_t(letters[i]);
    layout.keys.push_back({scanCodes[i], UINT(letter), letter, letter});
  }
}

Layout usEnglish() {
  Layout layout;
  const char16_t shifted[] = u"!@#$%^&*()";
  for (std::size_t i = 0; i < 10; ++i) {
    // The row runs 1 to 9 and then 0, so the last position is set apart; counting on from '1'
    // would give ':' there.
    const char16_t digit = i == 9 ? u'0' : char16_t(u'1' + i);
    layout.keys.push_back({kDigitRow[i], UINT(digit), digit, shifted[i]});
  }
  addLetters(layout, kTopRow, "QWERTYUIOP");
  addLetters(layout, kHomeRow, "ASDFGHJKL");
  addLetters(layout, kBottomRow, "ZXCVBNM");
  return layout;
}

Layout french() {
  Layout layout;
  // The digits need Shift; the unshifted characters are & é " ' ( - è _ ç à.
  const char16_t unshifted[] = u"&\u00E9\"'(-\u00E8_\u00E7\u00E0";
  for (std::size_t i = 0; i < 10; ++i) {
    const char16_t digit = i == 9 ? u'0' : char16_t(u'1' + i);
    layout.keys.push_back({kDigitRow[i], UINT(digit), unshifted[i], digit});
  }
  addLetters(layout, kTopRow, "AZERTYUIOP");
  addLetters(layout, kHomeRow, "QSDFGHJKL");
  // Six letters for seven scan codes: the string's end stops the loop, so 0x32 gets no entry in
  // this layout.
  addLetters(layout, kBottomRow, "WXCVBN");
  // M sits right of L; the comma key takes its old place.
  layout.keys.push_back({0x27, UINT('M'), u'M', u'M'});
  // Circumflex, and diaeresis with Shift: both dead.
  layout.keys.push_back({0x1A, UINT(VK_OEM_6), u'^', u'\u00A8', true});
  return layout;
}

// Atomic, so one thread can switch the layout while others translate keys without a lock.
std::atomic<win32sim::KeyboardLayout> activeLayout{win32sim::KeyboardLayout::UsEnglish};

// Both tables are built on the first call and never change afterwards, so the pointers the find
// functions return stay valid even after the layout is switched.
const Layout &layout() {
  static const Layout us = usEnglish();
  static const Layout fr = french();
  return activeLayout.load() == win32sim::KeyboardLayout::French ? fr : us;
}

const KeyEntry *findByScanCode(UINT scanCode) {
  for (const KeyEntry &key : layout().keys)
    if (key.scanCode == scanCode)
      return &key;
  return nullptr;
}

const KeyEntry *findByVirtualKey(UINT virtualKey) {
  for (const KeyEntry &key : layout().keys)
    if (key.virtualKey == virtualKey)
      return &key;
  return nullptr;
}

// Keys the two layouts share, as ToUnicodeEx reads them: virtual key, scan code, characters.
struct LayoutSharedKey {
  UINT virtualKey;
  UINT scanCode;
  char16_t unshifted;
  char16_t shifted;
};
constexpr LayoutSharedKey kLayoutSharedKeys[] = {
    {VK_SPACE, 0x39, u' ', u' '},      {VK_TAB, 0x0F, u'\t', u'\t'},     {VK_RETURN, 0x1C, u'\r', u'\r'},
    {VK_BACK, 0x0E, u'\b', u'\b'},     {VK_ESCAPE, 0x01, 0x1B, 0x1B},    {VK_OEM_1, 0x27, u';', u':'},
    {VK_OEM_PLUS, 0x0D, u'=', u'+'},   {VK_OEM_COMMA, 0x33, u',', u'<'}, {VK_OEM_MINUS, 0x0C, u'-', u'_'},
    {VK_OEM_PERIOD, 0x34, u'.', u'>'}, {VK_OEM_2, 0x35, u'/', u'?'},     {VK_OEM_7, 0x28, u'\'', u'"'},
};

// Scan codes of keys that type nothing.
struct FixedScanCode {
  UINT virtualKey;
  UINT scanCode;
};
// Left, right and neutral modifiers can share a code: VK_CONTROL, VK_LCONTROL and VK_RCONTROL all
// give 0x1D, so the scan code alone does not tell the sides apart.
constexpr FixedScanCode kFixedScanCodes[] = {
    {VK_SHIFT, 0x2A},  {VK_LSHIFT, 0x2A}, {VK_RSHIFT, 0x36}, {VK_CONTROL, 0x1D}, {VK_LCONTROL, 0x1D},
    {VK_RCONTROL, 0x1D}, {VK_MENU, 0x38},  {VK_LMENU, 0x38},  {VK_RMENU, 0x38},   {VK_LWIN, 0x5B},
    {VK_RWIN, 0x5C},   {VK_PRIOR, 0x49},  {VK_NEXT, 0x51},   {VK_END, 0x4F},     {VK_HOME, 0x47},
    {VK_LEFT, 0x4B},   {VK_UP, 0x48},     {VK_RIGHT, 0x4D},  {VK_DOWN, 0x50},    {VK_DELETE, 0x53},
    {VK_CAPITAL, 0x3A},
};

char16_t lowered(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

} // namespace

UINT MapVirtualKeyW(UINT code, UINT mapType) {
  if (mapType == MAPVK_VK_TO_VSC) {
    // The active layout decides first: 'A' gives 0x1E in the US layout and 0x10 in the French one.
    // The tables after it do not depend on the layout.
    if (const KeyEntry *key = findByVirtualKey(code))
      return key->scanCode;
    for (const LayoutSharedKey &key : kLayoutSharedKeys)
      if (key.virtualKey == code)
        return key.scanCode;
    for (const FixedScanCode &key : kFixedScanCodes)
      if (key.virtualKey == code)
        return key.scanCode;
    return 0;
  }
  if (mapType == MAPVK_VSC_TO_VK_EX) {
    const KeyEntry *key = findByScanCode(code);
    return key ? key->virtualKey : 0;
  }
  if (mapType == MAPVK_VK_TO_CHAR) {
    const KeyEntry *key = findByVirtualKey(code);
    if (!key)
      return 0;
    // The top bit marks a dead key beside its character: the French VK_OEM_6 gives 0x8000005E,
    // that is '^' with the bit set.
    return UINT(key->unshifted) | (key->dead ? 0x80000000u : 0u);
  }
  return 0;
}

// Knows only the active layout's own keys; others give 0 and leave the buffer alone. A dead key
// writes its character too but returns -1. The buffer gets one unit and no terminator, so callers
// must go by the count.
int ToUnicode(UINT virtualKey, UINT, const BYTE *keyState, LPWSTR buffer, int bufferSize, UINT) {
  const KeyEntry *key = findByVirtualKey(virtualKey);
  if (!key || !buffer || bufferSize < 1)
    return 0;
  // The high bit of a state byte means the key is held. A null state counts as no Shift.
  const bool shift = keyState && (keyState[VK_SHIFT] & 0x80);
  // Letters come out as typed: lower case without Shift.
  const bool letter = key->unshifted >= u'A' && key->unshifted <= u'Z';
  const char16_t character = shift ? key->shifted : (letter ? lowered(key->unshifted) : key->unshifted);
  buffer[0] = WCHAR(character);
  return key->dead ? -1 : 1;
}

HKL GetKeyboardLayout(DWORD) {
  // The language identifiers in the low word, as the system's handles carry them.
  return reinterpret_cast<HKL>(
      std::uintptr_t(activeLayout.load() == win32sim::KeyboardLayout::French ? 0x040C040C : 0x04090409));
}

// The layout handle is ignored and the active layout is used. Shared keys return before Control
// and Caps Lock are looked at, so Control with Space still types a space.
int ToUnicodeEx(UINT virtualKey, UINT scanCode, const BYTE *keyState, LPWSTR buffer, int bufferSize, UINT flags,
                HKL) {
  if (!buffer || bufferSize < 1)
    return 0;
  const auto bit = [&](int key, BYTE mask) { return keyState && (keyState[key] & mask); };
  const bool shift = bit(VK_SHIFT, 0x80);
  const bool control = bit(VK_CONTROL, 0x80);
  const bool alt = bit(VK_MENU, 0x80);
  // Caps Lock is read from the low bit, the toggle state, not from whether the key is held.
  const bool capsLock = bit(VK_CAPITAL, 0x01);
  for (const LayoutSharedKey &key : kLayoutSharedKeys) {
    if (key.virtualKey == virtualKey) {
      buffer[0] = WCHAR(shift ? key.shifted : key.unshifted);
      return 1;
    }
  }
  const int count = ToUnicode(virtualKey, scanCode, keyState, buffer, bufferSize, flags);
  if (count != 1)
    return count;
  const char16_t typed = buffer[0];
  const bool upper = typed >= u'A' && typed <= u'Z';
  const bool lower = typed >= u'a' && typed <= u'z';
  // Control turns a letter into its control code whatever its case: 'c' and 'C' both give 3. With
  // Alt held as well the letter is kept, and Caps Lock can still act on it.
  if (control && !alt && (upper || lower)) {
    buffer[0] = WCHAR(upper ? typed - u'A' + 1 : typed - u'a' + 1);
  } else if (capsLock && (upper || lower)) {
    // Caps Lock swaps the case that Shift chose, so both together give lower case. Digits and
    // signs are untouched.
    buffer[0] = WCHAR(upper ? typed - u'A' + u'a' : typed - u'a' + u'A');
  }
  return 1;
}

namespace win32sim {

void setKeyboardLayout(KeyboardLayout layout) { activeLayout = layout; }

UINT scanCodeFromNativeKey(std::uint32_t nativeScanCode) {
  constexpr std::uint32_t kXkbOffset = 8;
  // The main block ends with F12 (0x58); codes above it are not PC scan codes.
  constexpr std::uint32_t kLastMainBlockCode = 0x58;
  // The lower bound is tested first because the subtraction is unsigned and would wrap below 8.
  // Native code 38 becomes 0x1E, 96 becomes 0x58, and 97 gives 0.
  if (nativeScanCode <= kXkbOffset || nativeScanCode - kXkbOffset > kLastMainBlockCode)
    return 0;
  return UINT(nativeScanCode - kXkbOffset);
}

} // namespace win32sim

#endif
