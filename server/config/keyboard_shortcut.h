// The value of one key combination, with its three forms: the text form of configuration files
// and extensions ("control+shift+ARROWDOWN"), the display form of shortcut badges (tokens of
// text or icon) and the key-press form (the candidates a key press may match). Also the hook
// through which a physical key is looked up in the active keyboard layout.
//
// Name tables are built once and only read afterwards. Everything else runs on the GUI thread.
#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariantList>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

class QKeyEvent;

namespace BuiltinIcons {
// The built-in icon catalogue's enumeration, by value; its enumerators come with the catalogue.
enum class BuiltinIcon : std::uint16_t;
} // namespace BuiltinIcons

enum class Keybind : std::uint8_t;

namespace Keyboard {

// One part of a shortcut's display: a short text (possibly empty), an icon, or both.
struct ShortcutToken {
  QString text;
  std::optional<BuiltinIcons::BuiltinIcon> icon;

  bool operator==(const ShortcutToken &) const = default;
};

struct ShortcutCandidates;

class Shortcut {
public:
  // The empty shortcut: no key, no modifiers, not valid.
  Shortcut() = default;
  Shortcut(int key, Qt::KeyboardModifiers modifiers, bool valid = true)
      : key(key), modifiers(modifiers), valid(valid) {}

  // Reads the text form; a word that names neither a modifier nor a key gives a shortcut that is
  // not valid, holding what was read before it. The empty text is the empty shortcut.
  static Shortcut fromString(QStringView text);
  // The current binding of a named keybind (the keybind manager's).
  static Shortcut fromKeybind(Keybind bind); // any thread
  // The one or two shortcuts a key press stands for (Enter taken as Return; a printable key also
  // as the keyboard layout's unshifted and shifted characters of the physical key).
  static ShortcutCandidates fromKey(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode);
  static ShortcutCandidates fromKeyEvent(const QKeyEvent &event);

  // The text form: modifier words in the fixed order super, control, alt, shift, then the key's
  // name upper-cased ("?" for a key without a name). The empty shortcut gives the empty text, so
  // that a cleared binding reads back as no shortcut.
  QString toString() const;
  // At most five tokens: one per modifier (Meta, Control, Alt, Shift), then the key's. A shortcut
  // that is not valid shows nothing, unless its key is a modifier key.
  QList<ShortcutToken> displayTokens() const;
  // displayTokens() for QML: maps with "text" and, when there is one, "icon".
  QVariantList tokens() const;
  // Qt's portable key-sequence text ("Ctrl+B"); empty for a shortcut that is not valid unless
  // its key is a modifier key.
  QString sequenceText() const;

  bool isModifierKey() const;

  // Same key and same modifiers, the Keypad bit aside; validity is not compared.
  bool operator==(const Shortcut &other) const;

  int key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  bool valid = false;
};

struct ShortcutCandidates {
  std::array<Shortcut, 2> shortcuts;
  int count = 0;
};

bool containsShortcut(const ShortcutCandidates &candidates, const Shortcut &shortcut);

// A key name of the key-name table (any case), or a single printable character, upper-cased.
std::optional<int> keyFromName(QStringView name);
// A modifier name of the modifier-name table (any case).
std::optional<Qt::KeyboardModifier> modifierFromName(QStringView name);
// The key's lower-case name, or its printable character lower-cased (codes below 0x10000).
std::optional<QString> keyName(int key);
// The modifier bit of a modifier key (Shift, Control, Meta, Alt).
std::optional<Qt::KeyboardModifier> modifierForKey(int key);

// A key and the modifiers held with it, as numbers, for the constant tables of keys.
struct KeyChord {
  int key = 0;
  int modifiers = 0;
};

// Select all, copy, paste and undo: every field's own, which the key router hands to the field
// before any action is asked, whatever action declares them. The router's row and the panel's
// faint keys both read this one list.
inline constexpr KeyChord kFieldEditingChords[] = {{Qt::Key_A, Qt::ControlModifier},
                                                    {Qt::Key_C, Qt::ControlModifier},
                                                    {Qt::Key_V, Qt::ControlModifier},
                                                    {Qt::Key_Z, Qt::ControlModifier}};

// Whether an action may take `shortcut`: one with a modifier (the keypad's aside), or a key that
// neither types nor edits text without one: Return, the arrows, Page Up and Down and the function
// keys. A letter, a digit, Space, Tab, Escape, Backspace, Delete, Home or End alone stays with the
// search field, which types, edits and goes back with them. The launcher keeps for itself Escape
// with any modifiers, the action panel's key, the fields' editing chords and the moves of the
// navigation scheme in force, so that a shortcut an action shows is one its key runs. Not valid
// shortcuts are kept: they show nothing and match no key.
bool isActionShortcut(const Shortcut &shortcut);

// What the launcher keeps a key for, where isActionShortcut refuses it; None for a key an action
// may take.
enum class KeptKey : quint8 {
  None,
  Back,        // Escape, with any modifiers
  ActionPanel, // the key that opens the action panel
  Navigation,  // a move of the navigation scheme in force
  Typing,      // a key the search field types or edits with
  Editing,     // one of kFieldEditingChords: select all, copy, paste, undo
};
KeptKey keptKey(const Shortcut &shortcut);

// The navigation scheme whose moves isActionShortcut keeps for the launcher: the emacs one or the
// default one. Set from the configuration; read on any thread.
void setEmacsNavigation(bool emacs);
bool emacsNavigation();

// The tables behind the names, in table order.
std::span<const std::pair<std::string_view, Qt::KeyboardModifier>> modifierNameTable();
std::span<const std::pair<std::string_view, int>> keyNameTable();

// The characters of one physical key in the active keyboard layout, without and with Shift.
struct LayoutKeys {
  std::optional<int> unshifted;
  std::optional<int> shifted;
};

class LayoutResolver {
public:
  virtual ~LayoutResolver() = default;
  // `key` is what Qt reported; `nativeScanCode` names the physical key.
  virtual LayoutKeys resolve(int key, quint32 nativeScanCode) const = 0;
};

// Installs the process-wide resolver, destroying the one installed before; null removes it.
// Installed once during start-up; read on every key press.
void setLayoutResolver(std::unique_ptr<LayoutResolver> resolver);

// The unshifted key of the physical key, for a printable key the layout resolver knows; else
// `key` unchanged.
int resolveKey(int key, quint32 nativeScanCode);

// Whether the `keybinding` setting selects the emacs navigation scheme: only the exact text
// "emacs" does; every other text ("default" and "vim" included) selects the vim-style one.
bool isEmacsScheme(QStringView scheme);

// The list-navigation direction of a key press under a navigation scheme ("emacs", else the
// default one): 0 none, 1 up, 2 down, 3 left, 4 right.
int matchNavigationScheme(int key, Qt::KeyboardModifiers modifiers, QStringView scheme);

} // namespace Keyboard

Q_DECLARE_METATYPE(Keyboard::Shortcut)
