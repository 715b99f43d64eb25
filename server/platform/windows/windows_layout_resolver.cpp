#include "server/platform/windows/windows_layout_resolver.h"

#include "win32/input.h"
#include "win32/keyboard_layout.h"

#include <QChar>

#include <array>

namespace Keyboard {

namespace {

// A key of MAPVK_VK_TO_CHAR whose top bit is set does not type by itself (a dead key).
constexpr UINT kDeadKeyFlag = 0x80000000u;
// ToUnicode leaves the keyboard's dead-key state as it was.
constexpr UINT kKeepKeyboardState = 4;

std::optional<int> printableUpper(char16_t unit) {
  const QChar character(unit);
  if (!character.isPrint() || character.isSpace())
    return std::nullopt;
  return int(character.toUpper().unicode());
}

} // namespace

LayoutKeys WindowsLayoutResolver::resolve(int, quint32 nativeScanCode) const {
  LayoutKeys keys;
#ifdef _WIN32
  const UINT scanCode = nativeScanCode;
#else
  // Qt's native code is the X server's number of the key, not a PC scan code: read as one, the
  // K key would be X (and Ctrl+K a removal).
  const UINT scanCode = win32sim::scanCodeFromNativeKey(nativeScanCode);
#endif
  if (scanCode == 0)
    return keys;
  const UINT virtualKey = MapVirtualKeyW(scanCode, MAPVK_VSC_TO_VK_EX);
  if (virtualKey == 0)
    return keys;

  const UINT character = MapVirtualKeyW(virtualKey, MAPVK_VK_TO_CHAR);
  if (character != 0 && !(character & kDeadKeyFlag))
    keys.unshifted = printableUpper(char16_t(character & 0xFFFF));

  std::array<BYTE, 256> keyState{};
  keyState[VK_SHIFT] = 0x80;
  std::array<WCHAR, 4> buffer{};
  const int produced =
      ToUnicode(virtualKey, scanCode, keyState.data(), buffer.data(), int(buffer.size()), kKeepKeyboardState);
  if (produced == 1)
    keys.shifted = printableUpper(char16_t(buffer[0]));
  return keys;
}

} // namespace Keyboard
