// Shortcut text forms, display tokens and key-press candidates. The name tables are plain
// constant arrays; the lookups built from them are function-local statics, so the first use
// from any thread builds them once.
#include "server/config/keyboard_shortcut.h"

#include "server/config/keybind_manager.h"

#include <QHash>
#include <QKeyEvent>
#include <QKeySequence>
#include <QStringList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>

namespace Keyboard {

namespace {

using BuiltinIcons::BuiltinIcon;

// Catalogue values of the icons that shortcut badges show.
constexpr BuiltinIcon kIconWindows11{844};
constexpr BuiltinIcon kIconKeyboardShift{406};
constexpr BuiltinIcon kIconSpaceKey{702};
constexpr BuiltinIcon kIconEnterKey{257};

// Some of these words ("super", "control", "alt", "shift") also stand in kKeyNames.
// Shortcut::fromString looks here first, so they read as modifiers, and as keys only by its rule
// for texts without a key.
constexpr std::pair<std::string_view, Qt::KeyboardModifier> kModifierNames[] = {
    {"cmd", Qt::ControlModifier},   {"command", Qt::ControlModifier}, {"ctrl", Qt::ControlModifier},
    {"control", Qt::ControlModifier}, //
    {"super", Qt::MetaModifier},    {"meta", Qt::MetaModifier},       {"windows", Qt::MetaModifier},
    {"option", Qt::AltModifier},    {"opt", Qt::AltModifier},         {"alt", Qt::AltModifier},
    {"shift", Qt::ShiftModifier},
};

// "delete" is Backspace and "deleteForward" the Delete key, as extension authors know them.
// Backspace thus has two names; the code-to-name lookup keeps "backspace".
constexpr std::pair<std::string_view, int> kKeyNames[] = {
    {"a", Qt::Key_A},
    {"b", Qt::Key_B},
    {"c", Qt::Key_C},
    {"d", Qt::Key_D},
    {"e", Qt::Key_E},
    {"f", Qt::Key_F},
    {"g", Qt::Key_G},
    {"h", Qt::Key_H},
    {"i", Qt::Key_I},
    {"j", Qt::Key_J},
    {"k", Qt::Key_K},
    {"l", Qt::Key_L},
    {"m", Qt::Key_M},
    {"n", Qt::Key_N},
    {"o", Qt::Key_O},
    {"p", Qt::Key_P},
    {"q", Qt::Key_Q},
    {"r", Qt::Key_R},
    {"s", Qt::Key_S},
    {"t", Qt::Key_T},
    {"u", Qt::Key_U},
    {"v", Qt::Key_V},
    {"w", Qt::Key_W},
    {"x", Qt::Key_X},
    {"y", Qt::Key_Y},
    {"z", Qt::Key_Z},
    {"0", Qt::Key_0},
    {"1", Qt::Key_1},
    {"2", Qt::Key_2},
    {"3", Qt::Key_3},
    {"4", Qt::Key_4},
    {"5", Qt::Key_5},
    {"6", Qt::Key_6},
    {"7", Qt::Key_7},
    {"8", Qt::Key_8},
    {"9", Qt::Key_9},
    {".", Qt::Key_Period},
    {",", Qt::Key_Comma},
    {";", Qt::Key_Semicolon},
    {"=", Qt::Key_Equal},
    {"+", Qt::Key_Plus},
    {"-", Qt::Key_Minus},
    {"[", Qt::Key_BracketLeft},
    {"]", Qt::Key_BracketRight},
    {"{", Qt::Key_BraceLeft},
    {"}", Qt::Key_BraceRight},
    {"(", Qt::Key_ParenLeft},
    {")", Qt::Key_ParenRight},
    {"/", Qt::Key_Slash},
    {"'", Qt::Key_Apostrophe},
    {"^", Qt::Key_AsciiCircum},
    {"$", Qt::Key_Dollar},
    {"@", Qt::Key_At},
    {"\\", Qt::Key_Backslash},
    {"`", Qt::Key_QuoteLeft},
    {"return", Qt::Key_Return},
    {"delete", Qt::Key_Backspace},
    {"deleteForward", Qt::Key_Delete},
    {"tab", Qt::Key_Tab},
    {"arrowup", Qt::Key_Up},
    {"arrowdown", Qt::Key_Down},
    {"arrowleft", Qt::Key_Left},
    {"arrowright", Qt::Key_Right},
    {"pageup", Qt::Key_PageUp},
    {"pagedown", Qt::Key_PageDown},
    {"home", Qt::Key_Home},
    {"end", Qt::Key_End},
    {"space", Qt::Key_Space},
    {"escape", Qt::Key_Escape},
    {"enter", Qt::Key_Enter},
    {"backspace", Qt::Key_Backspace},
    {"super", Qt::Key_Meta},
    {"control", Qt::Key_Control},
    {"alt", Qt::Key_Alt},
    {"shift", Qt::Key_Shift},
    {"f1", Qt::Key_F1},
    {"f2", Qt::Key_F2},
    {"f3", Qt::Key_F3},
    {"f4", Qt::Key_F4},
    {"f5", Qt::Key_F5},
    {"f6", Qt::Key_F6},
    {"f7", Qt::Key_F7},
    {"f8", Qt::Key_F8},
    {"f9", Qt::Key_F9},
    {"f10", Qt::Key_F10},
    {"f11", Qt::Key_F11},
    {"f12", Qt::Key_F12},
    {"f13", Qt::Key_F13},
    {"f14", Qt::Key_F14},
    {"f15", Qt::Key_F15},
    {"f16", Qt::Key_F16},
    {"f17", Qt::Key_F17},
    {"f18", Qt::Key_F18},
    {"f19", Qt::Key_F19},
    {"f20", Qt::Key_F20},
    {"f21", Qt::Key_F21},
    {"f22", Qt::Key_F22},
    {"f23", Qt::Key_F23},
    {"f24", Qt::Key_F24},
};
// Adding or removing a name stops the build until the count here is changed as well.
static_assert(std::size(kModifierNames) == 11);
static_assert(std::size(kKeyNames) == 99);

// The modifier bits that shortcuts name, in the order the text form writes them.
constexpr std::pair<Qt::KeyboardModifier, std::string_view> kModifierWords[] = {
    {Qt::MetaModifier, "super"},
    {Qt::ControlModifier, "control"},
    {Qt::AltModifier, "alt"},
    {Qt::ShiftModifier, "shift"},
};

QString lowerName(std::string_view name) { return QString::fromLatin1(name).toLower(); }

// Names are stored in lower case because keyFromName lowers what it looks up; "deleteForward"
// would otherwise never be found.
const QHash<QString, int> &keysByName() {
  static const QHash<QString, int> table = [] {
    QHash<QString, int> map;
    for (const auto &[name, key] : kKeyNames)
      map.insert(lowerName(name), key);
    return map;
  }();
  return table;
}

const QHash<int, QString> &namesByKey() {
  static const QHash<int, QString> table = [] {
    QHash<int, QString> map;
    for (const auto &[name, key] : kKeyNames) {
      // Skipping "delete" keeps the result independent of the row order, since a later insert for
      // the same key replaces the earlier one.
      if (key == Qt::Key_Backspace && name != "backspace")
        continue;
      map.insert(key, lowerName(name));
    }
    return map;
  }();
  return table;
}

// Whitespace is excluded, so the space key is reachable only through its table name "space".
bool isPrintableChar(QChar c) { return c.isPrint() && !c.isSpace(); }

// A key code that is one printable character of the basic plane.
bool isPrintableKey(int key) { return key >= 0 && key < 0x10000 && isPrintableChar(QChar(char16_t(key))); }

// Drops the bit that marks a key of the numeric keypad, so that it plays no part in comparing
// shortcuts.
Qt::KeyboardModifiers withoutKeypad(Qt::KeyboardModifiers modifiers) {
  return modifiers.setFlag(Qt::KeypadModifier, false);
}

// The process-wide layout resolver; empty until start-up installs one.
std::unique_ptr<LayoutResolver> &resolverOwner() {
  // Handed out by reference so that setLayoutResolver can replace the content; readers must test
  // it for null.
  static std::unique_ptr<LayoutResolver> resolver;
  return resolver;
}

// A token carries either a text or an icon. Return and Enter share one icon, while keys without a
// case of their own show their name in capitals, such as "F5". A key that has no name either gives
// nothing, and displayTokens decides what to show then.
std::optional<ShortcutToken> keyToken(int key) {
  switch (key) {
  case Qt::Key_Space:
    return ShortcutToken{{}, kIconSpaceKey};
  case Qt::Key_Escape:
    return ShortcutToken{QStringLiteral("Esc"), {}};
  case Qt::Key_Tab:
    return ShortcutToken{QStringLiteral("Tab"), {}};
  case Qt::Key_Backspace:
    return ShortcutToken{QString(QChar(0x232B)), {}};
  case Qt::Key_Return:
  case Qt::Key_Enter:
    return ShortcutToken{{}, kIconEnterKey};
  case Qt::Key_Delete:
    return ShortcutToken{QString(QChar(0x2326)), {}};
  case Qt::Key_Home:
    return ShortcutToken{QStringLiteral("Home"), {}};
  case Qt::Key_End:
    return ShortcutToken{QStringLiteral("End"), {}};
  case Qt::Key_Left:
    return ShortcutToken{QString(QChar(0x2190)), {}};
  case Qt::Key_Up:
    return ShortcutToken{QString(QChar(0x2191)), {}};
  case Qt::Key_Right:
    return ShortcutToken{QString(QChar(0x2192)), {}};
  case Qt::Key_Down:
    return ShortcutToken{QString(QChar(0x2193)), {}};
  case Qt::Key_PageUp:
    return ShortcutToken{QStringLiteral("PgUp"), {}};
  case Qt::Key_PageDown:
    return ShortcutToken{QStringLiteral("PgDn"), {}};
  default:
    if (auto name = keyName(key))
      return ShortcutToken{name->toUpper(), {}};
    return std::nullopt;
  }
}

QString portableText(QKeyCombination combination) {
  return QKeySequence(combination).toString(QKeySequence::PortableText);
}

} // namespace

std::span<const std::pair<std::string_view, Qt::KeyboardModifier>> modifierNameTable() { return kModifierNames; }

std::span<const std::pair<std::string_view, int>> keyNameTable() { return kKeyNames; }

// The table is tried first, then any single printable character, whose capital form serves as the
// key code because Qt numbers letters by their capitals: "é" gives U+00C9. The size counts UTF-16
// units, so a character outside the basic plane, which takes two, is not accepted.
std::optional<int> keyFromName(QStringView name) {
  const QString lower = name.toString().toLower();
  if (auto it = keysByName().constFind(lower); it != keysByName().cend())
    return *it;
  if (lower.size() == 1 && isPrintableChar(lower.front()))
    return lower.front().toUpper().unicode();
  return std::nullopt;
}

std::optional<Qt::KeyboardModifier> modifierFromName(QStringView name) {
  const QString lower = name.toString().toLower();
  for (const auto &[modifierName, modifier] : kModifierNames) {
    if (lower == QLatin1StringView(modifierName.data(), qsizetype(modifierName.size())))
      return modifier;
  }
  return std::nullopt;
}

// The reverse of keyFromName, in lower case: Key_F5 gives "f5", and a printable key missing from
// the table, such as Key_Exclam, gives its own character.
std::optional<QString> keyName(int key) {
  if (auto it = namesByKey().constFind(key); it != namesByKey().cend())
    return *it;
  if (isPrintableKey(key))
    return QString(QChar(char16_t(key)).toLower());
  return std::nullopt;
}

// Knows just the four general modifier keys; others, such as AltGr, count as ordinary keys.
std::optional<Qt::KeyboardModifier> modifierForKey(int key) {
  switch (key) {
  case Qt::Key_Shift:
    return Qt::ShiftModifier;
  case Qt::Key_Control:
    return Qt::ControlModifier;
  case Qt::Key_Meta:
    return Qt::MetaModifier;
  case Qt::Key_Alt:
    return Qt::AltModifier;
  default:
    return std::nullopt;
  }
}

// Reads words joined by "+", in any letter case and with the modifiers in any order. If several
// keys are named, the last one stays: "a+b" gives B.
Shortcut Shortcut::fromString(QStringView text) {
  Shortcut result;
  if (text.isEmpty())
    return result;

  // An empty part is the plus key that the split cut out; the part after it is the rest of
  // that key, so it is skipped.
  const QList<QStringView> parts = text.split(u'+', Qt::KeepEmptyParts);
  // "control++" splits into "control", "" and "": the first empty part becomes the plus key and
  // the second is skipped, leaving "control" and "+". A lone "+" splits into two empty parts and
  // gives the plus key in the same way.
  QList<QStringView> tokens;
  for (qsizetype i = 0; i < parts.size(); ++i) {
    if (parts[i].isEmpty()) {
      tokens.append(u"+");
      ++i;
    } else {
      tokens.append(parts[i]);
    }
  }

  bool haveKey = false;
  std::optional<Qt::KeyboardModifier> lastModifier;
  for (QStringView token : tokens) {
    // Modifiers must be tested before keys, or "control" in "control+c" would be taken as the
    // Control key.
    if (auto modifier = modifierFromName(token)) {
      result.modifiers |= *modifier;
      lastModifier = modifier;
      continue;
    }
    auto key = keyFromName(token);
    if (!key)
      return result; // not valid; keeps what was read so far
    result.key = *key;
    haveKey = true;
  }

  // A modifier word at the end of a text without key names the modifier key itself.
  if (!haveKey && lastModifier) {
    switch (*lastModifier) {
    case Qt::ShiftModifier:
      result.key = Qt::Key_Shift;
      break;
    case Qt::ControlModifier:
      result.key = Qt::Key_Control;
      break;
    case Qt::AltModifier:
      result.key = Qt::Key_Alt;
      break;
    default:
      result.key = Qt::Key_Meta;
      break;
    }
    // The word now stands for the key, so its bit goes: "control+shift" ends as the Shift key with
    // only the Control modifier, and "shift" as the Shift key with none.
    result.modifiers.setFlag(*lastModifier, false);
    haveKey = true;
  }
  result.valid = haveKey;
  return result;
}

// Modifier words come in a fixed order, so the same shortcut always gets the same text, followed
// by the key name in capitals: "control+shift+C". fromString ignores case and reads this back. The
// Shift key held with Control is written "control+SHIFT", which its rule for texts without a key
// restores.
QString Shortcut::toString() const {
  QStringList parts;
  for (const auto &[modifier, word] : kModifierWords) {
    if (modifiers.testFlag(modifier))
      parts.append(QString::fromLatin1(word));
  }
  // An unknown key without modifiers gives an empty text; with modifiers it is written as "?"
  // after them, like other keys without a name.
  if (key == Qt::Key_unknown && parts.isEmpty())
    return {};
  parts.append(keyName(key).value_or(QStringLiteral("?")).toUpper());
  return parts.join(u'+');
}

bool Shortcut::isModifierKey() const { return modifierForKey(key).has_value(); }

namespace {
std::atomic<bool> g_emacsNavigation{false};
} // namespace

// Relaxed order is enough because the flag stands alone: no other data is published along with it.
void setEmacsNavigation(bool emacs) { g_emacsNavigation.store(emacs, std::memory_order_relaxed); }

bool emacsNavigation() { return g_emacsNavigation.load(std::memory_order_relaxed); }

// An invalid shortcut also passes, because keptKey returns None for it.
bool isActionShortcut(const Shortcut &shortcut) { return keptKey(shortcut) == KeptKey::None; }

// Tells which use of the launcher's own, if any, already claims a shortcut. The first match
// decides, so the order of the tests matters: Escape is Back with any modifiers, even if the
// action panel were bound to it.
KeptKey keptKey(const Shortcut &shortcut) {
  if (!shortcut.valid)
    return KeptKey::None;
  if (shortcut.key == Qt::Key_Escape)
    return KeptKey::Back;
  // Compares with the binding now in force, so the answer for a given shortcut can change when the
  // user rebinds the panel.
  if (shortcut == Shortcut::fromKeybind(Keybind::ToggleActionPanel))
    return KeptKey::ActionPanel;
  // The chords are compared for exact equality, so a keypad bit left in would make a keypad key
  // miss its chord.
  const Qt::KeyboardModifiers held = shortcut.modifiers & ~Qt::KeypadModifier;
  if (std::ranges::any_of(kFieldEditingChords, [&](const KeyChord &chord) {
        return chord.key == shortcut.key && Qt::KeyboardModifiers::fromInt(chord.modifiers) == held;
      }))
    return KeptKey::Editing;
  // Depends on the process-wide flag: Ctrl+K is Navigation under the default scheme but passes
  // this test under emacs, where Ctrl+P is caught instead.
  if (matchNavigationScheme(shortcut.key, held, emacsNavigation() ? u"emacs" : u"default") != 0)
    return KeptKey::Navigation;
  // From here on any modifier, Shift included, leaves the shortcut free; only bare keys go
  // further.
  if (held != Qt::NoModifier)
    return KeptKey::None;
  switch (shortcut.key) {
  case Qt::Key_Return:
  case Qt::Key_Enter:
  case Qt::Key_Up:
  case Qt::Key_Down:
  case Qt::Key_Left:
  case Qt::Key_Right:
  case Qt::Key_PageUp:
  case Qt::Key_PageDown:
    return KeptKey::None;
  default:
    // Of the bare keys, F1 to F35 and those listed above are free. All the rest, such as A, Tab or
    // Home, count as typing.
    return shortcut.key >= Qt::Key_F1 && shortcut.key <= Qt::Key_F35 ? KeptKey::None : KeptKey::Typing;
  }
}

QList<ShortcutToken> Shortcut::displayTokens() const {
  QList<ShortcutToken> result;
  // An invalid shortcut still shows its badges if its key is a modifier key; otherwise it shows
  // nothing.
  if (!valid && !isModifierKey())
    return result;

  // A modifier key is merged into the modifiers, so it appears once and in the usual place: the
  // Shift key with Control shows Ctrl, then Shift, whether or not the Shift bit is set as well.
  Qt::KeyboardModifiers shown = modifiers;
  const auto keyModifier = modifierForKey(key);
  if (keyModifier)
    shown |= *keyModifier;

  if (shown.testFlag(Qt::MetaModifier))
    result.append({{}, kIconWindows11});
  if (shown.testFlag(Qt::ControlModifier))
    result.append({QStringLiteral("Ctrl"), {}});
  if (shown.testFlag(Qt::AltModifier))
    result.append({QStringLiteral("Alt"), {}});
  if (shown.testFlag(Qt::ShiftModifier))
    result.append({{}, kIconKeyboardShift});

  // A modifier key already has its badge. For a key that has no token, "?" appears only if nothing
  // else does: with Control held, the result is just "Ctrl".
  if (!keyModifier) {
    if (auto token = keyToken(key))
      result.append(*token);
    else if (result.isEmpty())
      result.append({QStringLiteral("?"), {}});
  }
  return result;
}

// Each map has "text", empty for an icon badge, while "icon" is present only when the token has
// one; QML can test for that member.
QVariantList Shortcut::tokens() const {
  QVariantList list;
  for (const ShortcutToken &token : displayTokens()) {
    QVariantMap map{{QStringLiteral("text"), token.text}};
    if (token.icon)
      map.insert(QStringLiteral("icon"), int(*token.icon));
    list.append(map);
  }
  return list;
}

// Gives Qt's portable form, such as "Ctrl+C", which does not vary with the user's language. Unlike
// toString, it gives nothing for an invalid shortcut unless the key is a modifier key.
QString Shortcut::sequenceText() const {
  const auto keyModifier = modifierForKey(key);
  if (!valid && !keyModifier)
    return {};
  if (keyModifier) {
    const Qt::KeyboardModifiers all = modifiers | *keyModifier;
    // A modifier key on its own is passed as its bit without a key code, so the Shift key gives
    // the same text with and without the Shift bit set.
    if (all == *keyModifier)
      return portableText(QKeyCombination::fromCombined(int(*keyModifier)));
    return portableText(QKeyCombination(all, Qt::Key(key)));
  }
  return portableText(QKeyCombination(modifiers, Qt::Key(key)));
}

// Ctrl+5 from the keypad equals Ctrl+5 from the main row. The valid flag is not compared, so
// callers that care must test it themselves.
bool Shortcut::operator==(const Shortcut &other) const {
  return key == other.key && withoutKeypad(modifiers) == withoutKeypad(other.modifiers);
}

// Returns the one or two shortcuts a key press may stand for, so that a binding matches whether it
// names the plain or the shifted character of the key.
ShortcutCandidates Shortcut::fromKey(int key, Qt::KeyboardModifiers modifiers, quint32 nativeScanCode) {
  // Keypad Enter is folded into Return, so a shortcut on Return answers to both keys.
  if (key == Qt::Key_Enter)
    key = Qt::Key_Return;

  LayoutKeys layout;
  // Only printable keys depend on the layout. For others, or before a resolver is installed, the
  // layout stays empty and the key itself is the only candidate.
  if (const auto &resolver = resolverOwner(); resolver && isPrintableKey(key))
    layout = resolver->resolve(key, nativeScanCode);

  ShortcutCandidates candidates;
  candidates.shortcuts[0] = Shortcut(layout.unshifted.value_or(key), modifiers);
  candidates.count = 1;
  // If the resolver gives "1" and "!" for a press with Shift, the candidates are Shift+1 and
  // Shift+!. A shifted key equal to the first candidate is not added twice.
  if (layout.shifted && *layout.shifted != candidates.shortcuts[0].key) {
    candidates.shortcuts[1] = Shortcut(*layout.shifted, modifiers);
    candidates.count = 2;
  }
  return candidates;
}

ShortcutCandidates Shortcut::fromKeyEvent(const QKeyEvent &event) {
  return fromKey(event.key(), event.modifiers(), event.nativeScanCode());
}

// Only the first count entries are candidates; the slots after them must not be compared.
bool containsShortcut(const ShortcutCandidates &candidates, const Shortcut &shortcut) {
  for (int i = 0; i < candidates.count; ++i) {
    if (candidates.shortcuts[i] == shortcut)
      return true;
  }
  return false;
}

// Takes ownership and destroys the resolver set before; null returns lookups to the key as
// pressed. The owner has no lock, so this must not overlap a call to fromKey or resolveKey on
// another thread.
void setLayoutResolver(std::unique_ptr<LayoutResolver> resolver) { resolverOwner() = std::move(resolver); }

// Returns the unshifted key alone, or the key unchanged when the resolver has none. Enter is not
// turned into Return here, unlike in fromKey.
int resolveKey(int key, quint32 nativeScanCode) {
  if (const auto &resolver = resolverOwner(); resolver && isPrintableKey(key)) {
    if (auto unshifted = resolver->resolve(key, nativeScanCode).unshifted)
      return *unshifted;
  }
  return key;
}

bool isEmacsScheme(QStringView scheme) { return scheme == u"emacs"; }

int matchNavigationScheme(int key, Qt::KeyboardModifiers modifiers, QStringView scheme) {
  // The keypad and group-switch bits are ignored, but the other modifiers must match exactly:
  // Ctrl+Shift+K is no navigation and gives 0.
  const Qt::KeyboardModifiers pressed = modifiers & ~(Qt::KeypadModifier | Qt::GroupSwitchModifier);
  struct Binding {
    int key;
    Qt::KeyboardModifiers modifiers;
    int direction;
  };
  // These numbers reach QML unchanged through KeyboardBridge::matchNavigation, so a change here
  // must be made in the views as well.
  static constexpr int kUp = 1, kDown = 2, kLeft = 3, kRight = 4;
  // Left and right need Alt as well as Ctrl; Ctrl+B and Ctrl+F alone give 0 and stay free for
  // other uses.
  static const Binding kEmacs[] = {
      {Qt::Key_P, Qt::ControlModifier, kUp},
      {Qt::Key_N, Qt::ControlModifier, kDown},
      {Qt::Key_B, Qt::ControlModifier | Qt::AltModifier, kLeft},
      {Qt::Key_F, Qt::ControlModifier | Qt::AltModifier, kRight},
  };
  static const Binding kDefault[] = {
      {Qt::Key_K, Qt::ControlModifier, kUp},
      {Qt::Key_J, Qt::ControlModifier, kDown},
      {Qt::Key_H, Qt::ControlModifier, kLeft},
      {Qt::Key_L, Qt::ControlModifier, kRight},
  };
  // Any scheme text other than exactly "emacs", the empty one included, selects the default
  // bindings.
  const std::span<const Binding> bindings = isEmacsScheme(scheme) ? std::span<const Binding>(kEmacs) : kDefault;
  for (const Binding &binding : bindings) {
    if (binding.key == key && binding.modifiers == pressed)
      return binding.direction;
  }
  return 0;
}

} // namespace Keyboard
