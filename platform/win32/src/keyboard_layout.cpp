// The two simulated keyboard layouts of keyboard_layout.h.
#include "win32/keyboard_layout.h"

#ifndef _WIN32

#include "win32/input.h"

#include <atomic>
#include <span>
#include <vector>

namespace {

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
  addLetters(layout, kBottomRow, "WXCVBN");
  // M sits right of L; the comma key takes its old place.
  layout.keys.push_back({0x27, UINT('M'), u'M', u'M'});
  // Circumflex, and diaeresis with Shift: both dead.
  layout.keys.push_back({0x1A, UINT(VK_OEM_6), u'^', u'\u00A8', true});
  return layout;
}

std::atomic<win32sim::KeyboardLayout> activeLayout{win32sim::KeyboardLayout::UsEnglish};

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

char16_t lowered(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

} // namespace

UINT MapVirtualKeyW(UINT code, UINT mapType) {
  if (mapType == MAPVK_VSC_TO_VK_EX) {
    const KeyEntry *key = findByScanCode(code);
    return key ? key->virtualKey : 0;
  }
  if (mapType == MAPVK_VK_TO_CHAR) {
    const KeyEntry *key = findByVirtualKey(code);
    if (!key)
      return 0;
    return UINT(key->unshifted) | (key->dead ? 0x80000000u : 0u);
  }
  return 0;
}

int ToUnicode(UINT virtualKey, UINT, const BYTE *keyState, LPWSTR buffer, int bufferSize, UINT) {
  const KeyEntry *key = findByVirtualKey(virtualKey);
  if (!key || !buffer || bufferSize < 1)
    return 0;
  const bool shift = keyState && (keyState[VK_SHIFT] & 0x80);
  // Letters come out as typed: lower case without Shift.
  const bool letter = key->unshifted >= u'A' && key->unshifted <= u'Z';
  const char16_t character = shift ? key->shifted : (letter ? lowered(key->unshifted) : key->unshifted);
  buffer[0] = WCHAR(character);
  return key->dead ? -1 : 1;
}

namespace win32sim {

void setKeyboardLayout(KeyboardLayout layout) { activeLayout = layout; }

} // namespace win32sim

#endif
