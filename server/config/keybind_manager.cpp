// The keybind table and the bindings over it. The table is the one place where the keybinds, their
// default shortcuts and the extensions' common names for them live; the default configuration's
// comments repeat the defaults in text form, and the extension API's Keyboard.Shortcut.Common the
// names (a test holds both against the table).
#include "server/config/keybind_manager.h"

#include <QCoreApplication>

namespace {

using BuiltinIcons::BuiltinIcon;

// Catalogue values of the icons shown beside the keybinds.
constexpr BuiltinIcon kIconSwitch{751};
constexpr BuiltinIcon kIconArrowUp{60};
constexpr BuiltinIcon kIconArrowDown{50};
constexpr BuiltinIcon kIconArrowClockwise{46};
constexpr BuiltinIcon kIconCog{183};
constexpr BuiltinIcon kIconCopyClipboard{195};
constexpr BuiltinIcon kIconSaveDocument{673};
constexpr BuiltinIcon kIconDuplicate{240};
constexpr BuiltinIcon kIconNewDocument{505};
constexpr BuiltinIcon kIconPin{572};
constexpr BuiltinIcon kIconTrash{786};
constexpr BuiltinIcon kIconShield01{683};
constexpr BuiltinIcon kIconPencil{555};

// One keybind: everything said about it, the extensions' common names for it among them.
struct Row {
  Keybind bind;
  const char *id;
  const char *title;
  const char *description;
  BuiltinIcon icon;
  Qt::KeyboardModifiers modifiers;
  int key;
  std::array<std::string_view, 2> commonNames = {};
};

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Titles and descriptions are translated in the context "keybind-manager".
constexpr Row kRows[] = {
    {Keybind::ToggleActionPanel, "toggle-action-panel", QT_TRANSLATE_NOOP("keybind-manager", "Toggle action panel"),
     QT_TRANSLATE_NOOP("keybind-manager", "Toggle the action panel to access and filter through the list of "
                                          "available actions for the currently selected item"),
     kIconSwitch, kCtrl, Qt::Key_B},
    {Keybind::OpenSearchFilter, "open-search-filter", QT_TRANSLATE_NOOP("keybind-manager", "Open Search Filter"),
     QT_TRANSLATE_NOOP("keybind-manager", "Open the search filter selector if present"), kIconArrowUp, kCtrl,
     Qt::Key_P},
    {Keybind::OpenSettings, "open-settings", QT_TRANSLATE_NOOP("keybind-manager", "Open settings window"),
     QT_TRANSLATE_NOOP("keybind-manager", "Open this settings window from the launcher window"), kIconCog, kCtrl,
     Qt::Key_Comma},
    {Keybind::OpenAction, "action.open", QT_TRANSLATE_NOOP("keybind-manager", "Open"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can open the selected item"), kIconArrowUp,
     kCtrl, Qt::Key_O, {"open", "open-with"}},
    {Keybind::CopyAction, "action.copy", QT_TRANSLATE_NOOP("keybind-manager", "Copy"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can copy the selected item"),
     kIconCopyClipboard, kCtrlShift, Qt::Key_C, {"copy", "copy-deeplink"}},
    {Keybind::CopyNameAction, "action.copy-name", QT_TRANSLATE_NOOP("keybind-manager", "Copy Name"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can copy the name of the selected item"),
     kIconCopyClipboard, kCtrlShift, Qt::Key_Period, {"copy-name"}},
    {Keybind::CopyPathAction, "action.copy-path", QT_TRANSLATE_NOOP("keybind-manager", "Copy Path"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can copy the path of the selected item"),
     kIconCopyClipboard, kCtrlShift, Qt::Key_Comma, {"copy-path"}},
    {Keybind::SaveAction, "action.save", QT_TRANSLATE_NOOP("keybind-manager", "Save"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can save the selected item"),
     kIconSaveDocument, kCtrl, Qt::Key_S, {"save"}},
    {Keybind::DuplicateAction, "action.duplicate", QT_TRANSLATE_NOOP("keybind-manager", "Duplicate"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can duplicate the selected item"),
     kIconDuplicate, kCtrl, Qt::Key_D, {"duplicate"}},
    {Keybind::NewAction, "action.new", QT_TRANSLATE_NOOP("keybind-manager", "Create New"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that create something"), kIconNewDocument, kCtrl,
     Qt::Key_N, {"new"}},
    {Keybind::PinAction, "action.pin", QT_TRANSLATE_NOOP("keybind-manager", "Pin"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can pin the selected item"), kIconPin,
     kCtrlShift, Qt::Key_P, {"pin"}},
    {Keybind::RemoveAction, "action.remove", QT_TRANSLATE_NOOP("keybind-manager", "Remove"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can remove the selected item. This is "
                                          "normally used for small, not too impactful removals."),
     kIconTrash, kCtrl, Qt::Key_X, {"remove"}},
    {Keybind::DangerousRemoveAction, "action.dangerous-remove",
     QT_TRANSLATE_NOOP("keybind-manager", "Remove Permanently"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that perform an impactful removal, generally "
                                          "accompanied by a confirmation dialog."),
     kIconTrash, kCtrlShift, Qt::Key_X, {"remove-all"}},
    {Keybind::RunAsAdministratorAction, "action.run-as-administrator",
     QT_TRANSLATE_NOOP("keybind-manager", "Run as Administrator"),
     QT_TRANSLATE_NOOP("keybind-manager", "Runs the application with elevated privileges"), kIconShield01,
     kCtrlShift, Qt::Key_Return},
    {Keybind::EditAction, "action.edit", QT_TRANSLATE_NOOP("keybind-manager", "Edit"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can edit the currently selected item"),
     kIconPencil, kCtrl, Qt::Key_E, {"edit"}},
    {Keybind::EditSecondaryAction, "action.edit-secondary",
     QT_TRANSLATE_NOOP("keybind-manager", "Edit Details"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can edit a secondary characteristic of the "
                                          "currently selected item"),
     kIconPencil, kCtrlShift, Qt::Key_E},
    {Keybind::MoveUpAction, "action.move-up", QT_TRANSLATE_NOOP("keybind-manager", "Move Up"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can move up the selected item. This does "
                                          "not affect list navigation controls."),
     kIconArrowUp, kCtrlShift, Qt::Key_Up, {"move-up"}},
    {Keybind::MoveDownAction, "action.move-down", QT_TRANSLATE_NOOP("keybind-manager", "Move Down"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can move down the selected item. This does "
                                          "not affect list navigation controls."),
     kIconArrowDown, kCtrlShift, Qt::Key_Down, {"move-down"}},
    {Keybind::RefreshAction, "action.refresh", QT_TRANSLATE_NOOP("keybind-manager", "Refresh"),
     QT_TRANSLATE_NOOP("keybind-manager", "Can be used by actions that can refresh the selected item"),
     kIconArrowClockwise, kCtrl, Qt::Key_R, {"refresh"}},
};

// Ascending values below Keybind::Count, each once: the bindings have a slot for every row, and
// allKeybinds() lists them in table order.
constexpr bool rowsAscend() {
  for (std::size_t i = 0; i < std::size(kRows); ++i)
    if (kRows[i].bind >= Keybind::Count || (i > 0 && kRows[i - 1].bind >= kRows[i].bind))
      return false;
  return true;
}
static_assert(rowsAscend());

constexpr std::size_t kCommonNameCount = [] {
  std::size_t count = 0;
  for (const Row &row : kRows)
    for (std::string_view name : row.commonNames)
      count += name.empty() ? 0 : 1;
  return count;
}();

// The rows' common names in one flat list: a scan of a few short names costs less than hashing
// the name, and an extension's actions come by the thousand.
constexpr auto kCommonNames = [] {
  std::array<CommonShortcutName, kCommonNameCount> names{};
  std::size_t next = 0;
  for (const Row &row : kRows)
    for (std::string_view name : row.commonNames)
      if (!name.empty())
        names[next++] = {name, row.bind};
  return names;
}();

// Equal in every field, the Keypad bit and validity included: what "changed" means for a reload.
bool sameBinding(const Keyboard::Shortcut &a, const Keyboard::Shortcut &b) {
  return a.key == b.key && a.modifiers == b.modifiers && a.valid == b.valid;
}

constexpr std::size_t kBindingSlots = std::size_t(Keybind::Count);

std::optional<std::size_t> slotOf(Keybind bind) {
  const auto slot = static_cast<std::size_t>(bind);
  return slot < kBindingSlots ? std::optional(slot) : std::nullopt;
}

std::shared_ptr<const KeybindBindings> defaultBindings() {
  static const std::shared_ptr<const KeybindBindings> defaults = [] {
    auto bindings = std::make_shared<KeybindBindings>();
    for (const auto &[bind, info] : keybindTable())
      if (const auto slot = slotOf(bind))
        bindings->shortcuts[*slot] = info.defaultShortcut;
    return bindings;
  }();
  return defaults;
}

// The manager instance() made, while it lives.
std::atomic<KeybindManager *> g_manager{nullptr};

} // namespace

Keyboard::Shortcut KeybindBindings::shortcutFor(Keybind bind) const {
  const auto slot = slotOf(bind);
  return slot ? shortcuts[*slot] : Keyboard::Shortcut();
}

std::span<const CommonShortcutName> commonShortcutNames() { return kCommonNames; }

std::optional<Keybind> keybindOfCommonShortcut(std::string_view name) {
  for (const CommonShortcutName &common : kCommonNames)
    if (common.name == name)
      return common.bind;
  return std::nullopt;
}

const std::unordered_map<Keybind, KeybindInfo> &keybindTable() {
  static const std::unordered_map<Keybind, KeybindInfo> table = [] {
    std::unordered_map<Keybind, KeybindInfo> map;
    for (const Row &row : kRows) {
      map.emplace(row.bind, KeybindInfo{
                                .id = QString::fromLatin1(row.id),
                                .title = QCoreApplication::translate("keybind-manager", row.title),
                                .description = QCoreApplication::translate("keybind-manager", row.description),
                                .icon = row.icon,
                                .defaultShortcut = Keyboard::Shortcut(row.key, row.modifiers),
                            });
    }
    return map;
  }();
  return table;
}

KeybindManager::KeybindManager() : m_bindings(defaultBindings()) {
  g_manager.store(this, std::memory_order_release);
}

KeybindManager::~KeybindManager() { g_manager.store(nullptr, std::memory_order_release); }

KeybindManager *KeybindManager::instance() {
  static KeybindManager manager;
  return &manager;
}

std::shared_ptr<const KeybindBindings> KeybindManager::bindings() {
  if (const KeybindManager *manager = g_manager.load(std::memory_order_acquire))
    return manager->m_bindings.load();
  return defaultBindings();
}

Keyboard::Shortcut KeybindManager::shortcutFor(Keybind bind) const { return m_bindings.load()->shortcutFor(bind); }

void KeybindManager::setShortcut(Keybind bind, const Keyboard::Shortcut &shortcut) {
  if (const auto slot = slotOf(bind)) {
    auto next = std::make_shared<KeybindBindings>(*m_bindings.load());
    next->shortcuts[*slot] = shortcut;
    m_bindings.store(std::move(next));
  }
  emit keybindChanged(bind, shortcut);
}

void KeybindManager::loadFromConfig(const std::map<std::string, std::string> &keybinds) {
  auto next = std::make_shared<KeybindBindings>(*m_bindings.load());
  bool changed = false;
  for (const auto &[bind, info] : keybindTable()) {
    Keyboard::Shortcut shortcut = info.defaultShortcut;
    if (auto it = keybinds.find(info.id.toStdString()); it != keybinds.end())
      shortcut = Keyboard::Shortcut::fromString(QString::fromStdString(it->second));
    const auto slot = slotOf(bind);
    if (slot && !sameBinding(next->shortcuts[*slot], shortcut)) {
      next->shortcuts[*slot] = shortcut;
      changed = true;
    }
  }
  if (changed) {
    m_bindings.store(std::move(next));
    emit keybindsReloaded();
  }
}

std::optional<KeybindInfo> KeybindManager::findConflict(const Keyboard::Shortcut &shortcut,
                                                        const QString &excludeId) const {
  // Cleared bindings are all the empty shortcut; they do not clash with one another.
  if (shortcut.key == Qt::Key_unknown)
    return std::nullopt;
  const auto bindings = m_bindings.load();
  for (std::size_t slot = 0; slot < kBindingSlots; ++slot) {
    const auto bind = static_cast<Keybind>(slot);
    if (!(bindings->shortcuts[slot] == shortcut))
      continue;
    auto row = keybindTable().find(bind);
    if (row == keybindTable().end() || row->second.id == excludeId)
      continue;
    return row->second;
  }
  return std::nullopt;
}

QString KeybindManager::keybindId(Keybind bind) {
  if (auto it = keybindTable().find(bind); it != keybindTable().end())
    return it->second.id;
  return {};
}

std::vector<std::pair<Keybind, std::reference_wrapper<const KeybindInfo>>> KeybindManager::allKeybinds() {
  std::vector<std::pair<Keybind, std::reference_wrapper<const KeybindInfo>>> result;
  for (const Row &row : kRows)
    result.emplace_back(row.bind, std::cref(keybindTable().at(row.bind)));
  return result;
}

// Any thread: reads the published snapshot.
Keyboard::Shortcut Keyboard::Shortcut::fromKeybind(Keybind bind) {
  return KeybindManager::bindings()->shortcutFor(bind);
}
