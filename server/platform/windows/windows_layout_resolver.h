// The characters a physical key gives in the keyboard layout in force, without and with Shift, so
// that shortcuts typed on other layouts than US English match (Ctrl+1 on a French keyboard, whose
// key 1 types "&" unshifted). Stateless: it asks the system on every call, so a layout switched
// meanwhile is followed. Any thread.
#pragma once

#include "server/config/keyboard_shortcut.h"

namespace Keyboard {

class WindowsLayoutResolver final : public LayoutResolver {
public:
  // The Qt key is not used: the scan code names the physical key. It is Qt's native scan code:
  // the system's own on Windows, the XKB keycode on Linux. Each result is a character's
  // upper-cased UTF-16 unit; a dead key, a space, an unprintable character or scan code 0 give
  // none.
  LayoutKeys resolve(int key, quint32 nativeScanCode) const override;
};

} // namespace Keyboard
