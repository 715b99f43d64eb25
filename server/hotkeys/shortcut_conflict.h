// The one check a recorded shortcut passes before it is bound, shared by the keybinds page and
// the recorder of global shortcuts. A shortcut needs a modifier unless it is a function key (or a
// bare modifier key, still being held down while recording), a key whose text form reads back as
// itself, and it may not be taken by another keybind, nor by another global shortcut. GUI thread
// only.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QString>

class GlobalShortcutService;

// The reason `shortcut` cannot be bound, or an empty text when it can. `excludeId` names the
// keybind or global shortcut being recorded, whose own binding is no conflict; `globals` holds the
// global shortcuts (none: only the keybinds can conflict).
QString checkShortcutConflict(const Keyboard::Shortcut &shortcut, const QString &excludeId,
                              const GlobalShortcutService *globals);
