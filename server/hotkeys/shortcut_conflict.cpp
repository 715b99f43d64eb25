#include "server/hotkeys/shortcut_conflict.h"

#include "server/config/keybind_manager.h"
#include "server/desktop/global_shortcut_service.h"

#include <QCoreApplication>

namespace {

bool isFunctionKey(int key) { return key >= Qt::Key_F1 && key <= Qt::Key_F24; }

} // namespace

QString checkShortcutConflict(const Keyboard::Shortcut &shortcut, const QString &excludeId,
                              const GlobalShortcutService *globals) {
  // The keypad flag counts as a modifier here: a keypad key is no letter typed into a field.
  if (shortcut.modifiers == Qt::NoModifier && !isFunctionKey(shortcut.key) &&
      !Keyboard::modifierForKey(shortcut.key))
    return QCoreApplication::translate("shortcut-conflict", "Modifier required");

  // A key without a name (the hook's Qt::Key_unknown for keypad and media keys) would be stored
  // as "?" and read back as another key.
  if (!Keyboard::keyName(shortcut.key) && !Keyboard::modifierForKey(shortcut.key))
    return QCoreApplication::translate("WindowsGlobalShortcutBackend", "unsupported or invalid trigger");

  if (const std::optional<KeybindInfo> keybind = KeybindManager::instance()->findConflict(shortcut, excludeId))
    return QCoreApplication::translate("shortcut-conflict", "Already bound to \"%1\"").arg(keybind->title);

  if (globals) {
    if (const std::optional<QString> name = globals->findConflict(shortcut, excludeId))
      return QCoreApplication::translate("shortcut-conflict", "Already bound to \"%1\"").arg(*name);
  }
  return {};
}
