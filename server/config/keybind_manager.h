// The launcher's named key bindings ("keybinds"): fixed roles such as toggling the action panel
// or the generic copy action, each with a text id, a title for the settings window, an icon and
// a default shortcut. The manager holds the shortcut bound to each: the defaults, replaced by
// the user's overrides from the configuration's "keybinds" member. Code asks it rather than
// hard-coding a shortcut.
//
// GUI thread only, but for bindings() and Keyboard::Shortcut::fromKeybind, which any thread may
// call; the manager and the table are created on first use.
#pragma once

#include "server/config/keyboard_shortcut.h"

#include <QObject>
#include <QString>

#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// Value 9 is reserved: it has no row, no id and no default.
enum class Keybind : std::uint8_t {
  ToggleActionPanel = 0,
  OpenSearchFilter = 1,
  OpenSettings = 2,
  OpenAction = 3,
  CopyAction = 4,
  CopyNameAction = 5,
  CopyPathAction = 6,
  SaveAction = 7,
  DuplicateAction = 8,
  NewAction = 10,
  PinAction = 11,
  RemoveAction = 12,
  DangerousRemoveAction = 13,
  RunAsAdministratorAction = 14,
  EditAction = 15,
  EditSecondaryAction = 16,
  MoveUpAction = 17,
  MoveDownAction = 18,
  RefreshAction = 19,
  // Not a keybind: one past the last value, the number of slots the bindings have.
  Count,
};

struct KeybindInfo {
  QString id; // also the key in the configuration's "keybinds" member
  QString title;
  QString description;
  BuiltinIcons::BuiltinIcon icon;
  Keyboard::Shortcut defaultShortcut;
};

// The rows, built (and their texts translated) on the first call; never changed afterwards.
const std::unordered_map<Keybind, KeybindInfo> &keybindTable();

// A name that an extension gives an action's shortcut instead of keys ("copy", "open-with"), and
// the keybind it stands for; several names may stand for one keybind. The extension API offers
// the same names as Keyboard.Shortcut.Common.
struct CommonShortcutName {
  std::string_view name;
  Keybind bind;
};

// Every common name, in the keybind table's order.
std::span<const CommonShortcutName> commonShortcutNames();

// The keybind of a common name, compared byte for byte; any thread.
std::optional<Keybind> keybindOfCommonShortcut(std::string_view name);

// The binding of every keybind at one moment. Never changed once published: a reader on any
// thread keeps the snapshot it loaded as long as it likes, whatever is rebound meanwhile.
struct KeybindBindings {
  std::array<Keyboard::Shortcut, std::size_t(Keybind::Count)> shortcuts; // by Keybind value

  // The empty shortcut for a value without a binding.
  Keyboard::Shortcut shortcutFor(Keybind bind) const;
};

class KeybindManager : public QObject {
  Q_OBJECT

public:
  static KeybindManager *instance();
  ~KeybindManager() override;

  // The bindings in force: those the manager published last, or the defaults while it has not
  // been made. Safe on any thread, and never makes the manager (a QObject made on a pool thread
  // would belong to it).
  static std::shared_ptr<const KeybindBindings> bindings();

  // The binding; else the row's default; else the empty shortcut.
  Keyboard::Shortcut shortcutFor(Keybind bind) const;

  // Stores the binding and always emits keybindChanged, also when nothing changed. The settings
  // window sets a recorded shortcut this way, and clears one with the empty shortcut.
  void setShortcut(Keybind bind, const Keyboard::Shortcut &shortcut);

  // Rebinds every row from the configuration's map (id to shortcut text): a missing id gets the
  // default, a text that does not parse the invalid shortcut it reads as. Unknown ids are
  // ignored. Emits keybindsReloaded when a binding changed, never keybindChanged.
  void loadFromConfig(const std::map<std::string, std::string> &keybinds);

  // A keybind other than `excludeId` bound to `shortcut`, as its table row (with the default
  // shortcut). A shortcut without a key conflicts with nothing.
  std::optional<KeybindInfo> findConflict(const Keyboard::Shortcut &shortcut, const QString &excludeId) const;

  // The row's id, or an empty text for a value without a row.
  static QString keybindId(Keybind bind);

  // The rows in ascending value order (value 9 has none).
  static std::vector<std::pair<Keybind, std::reference_wrapper<const KeybindInfo>>> allKeybinds();

signals:
  // A binding set through setShortcut; the application writes it into the user's file.
  void keybindChanged(Keybind bind, const Keyboard::Shortcut &shortcut);
  // Bindings replaced from the configuration (a file edit, or a write coming back).
  void keybindsReloaded();

private:
  KeybindManager();

  // Changes are made on a copy that then replaces the published snapshot.
  std::atomic<std::shared_ptr<const KeybindBindings>> m_bindings;
};
