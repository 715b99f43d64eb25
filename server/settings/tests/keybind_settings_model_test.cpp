// The keybinds page's model and the shortcut conflict check it shares with the global-shortcut
// recorder: which shortcuts may be bound and why not, the filter over titles and descriptions,
// binding and clearing a row, and the selection.
#include "server/config/keybind_manager.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/settings/keybind_settings_model.h"
#include "server/hotkeys/shortcut_conflict.h"
#include "server/settings/tests/settings_fixtures.h"
#include "tests/support/desktop/test_global_shortcut_backend.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using settingstest::ConfigBench;

// Puts every keybind back to its default, before and after: the manager is the process's.
class KeybindsReset {
public:
  KeybindsReset() { KeybindManager::instance()->loadFromConfig({}); }
  // Runs as well when an ASSERT_ leaves the test early, so a failed test passes no changed
  // shortcut on to the next.
  ~KeybindsReset() { KeybindManager::instance()->loadFromConfig({}); }
};

// The configuration and a global-shortcut service whose scripted backend binds anything.
class ConflictBench {
public:
  // Members are built before this body runs, so the registry exists when the service is handed to
  // it. The service takes over the backend, and the registry takes over the service.
  ConflictBench() {
    auto backend = std::make_unique<testsupport::TestGlobalShortcutBackend>();
    config.registry().setGlobalShortcuts(
        std::make_unique<GlobalShortcutService>(config.config(), nullptr, std::move(backend)));
  }
  // The callback is empty, as these tests ask about conflicts and trigger nothing. With an empty
  // name, the conflict text falls back to the id.
  GlobalShortcutHandle bindGlobal(const QString &id, const QString &shortcut, const QString &name) {
    return config.registry().globalShortcuts()->bind(id, {Keyboard::Shortcut::fromString(shortcut), name, [] {}, {}});
  }

  // Declared before the configuration, so the keybinds are reset before it is built and again
  // after it is destroyed.
  KeybindsReset keybinds;
  ConfigBench config;
};

// Finds the row by its id role, since row numbers depend on the current filter. A miss is reported
// with ADD_FAILURE, because ASSERT_ can't be used in a function that returns a value; the -1 is
// then a row outside the list.
int rowOf(const KeybindSettingsModel &model, Keybind keybind) {
  for (int row = 0; row < model.rowCount(); ++row)
    if (model.index(row).data(KeybindSettingsModel::KeybindIdRole).toInt() == int(keybind))
      return row;
  ADD_FAILURE() << "no row for keybind " << int(keybind);
  return -1;
}

// Titles in row order, so one comparison checks both which rows passed the filter and how they
// were ranked.
std::vector<QString> namesOf(const KeybindSettingsModel &model) {
  std::vector<QString> names;
  for (int row = 0; row < model.rowCount(); ++row)
    names.push_back(model.index(row).data(KeybindSettingsModel::NameRole).toString());
  return names;
}

QString titleOf(Keybind keybind) { return keybindTable().at(keybind).title; }

// The first rule that applies gives the answer. The modifier rule comes before the bindings and
// the unsupported keys, and keybinds come before global shortcuts. So "b", though bound globally,
// answers "Modifier required", and the panel's shortcut names the keybind and not "Shadow".
TEST(ShortcutConflict, TheChecksAnswerInTheirOrder) {
  ConflictBench bench;
  const GlobalShortcutHandle toggle = bench.bindGlobal(u"toggle"_s, u"alt+space"_s, u"Toggle Orvanta"_s);
  const GlobalShortcutHandle nameless = bench.bindGlobal(u"clipboard.history"_s, u"control+alt+v"_s, QString());
  // Taken from the manager instead of spelled out, so the test follows a changed default.
  const Keyboard::Shortcut panel = KeybindManager::instance()->shortcutFor(Keybind::ToggleActionPanel);
  // A global binding on a keybind's shortcut: the keybind is named.
  const GlobalShortcutHandle shadow = bench.bindGlobal(u"shadow"_s, panel.toString(), u"Shadow"_s);
  // And one on a plain letter: the modifier rule comes first.
  const GlobalShortcutHandle letter = bench.bindGlobal(u"letter"_s, u"b"_s, u"Letter"_s);

  const QString panelTaken = uR"(Already bound to "%1")"_s.arg(titleOf(Keybind::ToggleActionPanel));
  struct Case {
    const char *name;
    Keyboard::Shortcut shortcut;
    // The id whose own binding is skipped, be it a keybind's or a global shortcut's. The search
    // goes on after the skip: with the panel's keybind excluded, its shortcut still meets
    // "Shadow".
    QString excludeId;
    QString answer;
  };
  // The rows mark the limits of the modifier rule. F5 and F24 may stand alone and F25 may not; a
  // lone Control passes; the keypad flag counts as a modifier, so 1 with that flag passes where a
  // plain letter fails. An empty answer means the shortcut is free.
  const std::vector<Case> cases = {
      {"letter", {Qt::Key_A, Qt::NoModifier}, QString(), u"Modifier required"_s},
      {"space", {Qt::Key_Space, Qt::NoModifier}, QString(), u"Modifier required"_s},
      {"return", {Qt::Key_Return, Qt::NoModifier}, QString(), u"Modifier required"_s},
      {"letter bound globally", {Qt::Key_B, Qt::NoModifier}, QString(), u"Modifier required"_s},
      {"F5 alone", {Qt::Key_F5, Qt::NoModifier}, QString(), QString()},
      {"F24 alone", {Qt::Key_F24, Qt::NoModifier}, QString(), QString()},
      {"F25 alone", {Qt::Key_F25, Qt::NoModifier}, QString(), u"Modifier required"_s},
      {"lone modifier", {Qt::Key_Control, Qt::NoModifier}, QString(), QString()},
      {"keypad flag alone", {Qt::Key_1, Qt::KeypadModifier}, QString(), QString()},
      {"free combination", {Qt::Key_J, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier}, QString(),
       QString()},
      {"keybind's own", panel, KeybindManager::keybindId(Keybind::ToggleActionPanel), u"Already bound to \"Shadow\""_s},
      {"keybind over global", panel, QString(), panelTaken},
      {"launcher toggle", {Qt::Key_Space, Qt::AltModifier}, QString(), u"Already bound to \"Toggle Orvanta\""_s},
      {"toggle's own", {Qt::Key_Space, Qt::AltModifier}, u"toggle"_s, QString()},
      {"nameless global", {Qt::Key_V, Qt::ControlModifier | Qt::AltModifier}, QString(),
       u"Already bound to \"clipboard.history\""_s},
      // Stored, these would read back as another key.
      {"unknown key", {Qt::Key_unknown, Qt::ControlModifier}, QString(), u"unsupported or invalid trigger"_s},
      {"unnamed media key", {Qt::Key_VolumeUp, Qt::ControlModifier}, QString(), u"unsupported or invalid trigger"_s},
      {"unknown key alone", {Qt::Key_unknown, Qt::NoModifier}, QString(), u"Modifier required"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(checkShortcutConflict(c.shortcut, c.excludeId, bench.config.registry().globalShortcuts()), c.answer);
  }
}

// A null service leaves out the global shortcuts: alt+space, taken by the toggle in the test
// above, is free here, while keybinds are still compared.
TEST(ShortcutConflict, WithoutGlobalShortcutsOnlyKeybindsConflict) {
  KeybindsReset keybinds;
  ConfigBench bench;
  EXPECT_EQ(checkShortcutConflict({Qt::Key_Space, Qt::AltModifier}, QString(), nullptr), QString());
  const Keyboard::Shortcut settings = KeybindManager::instance()->shortcutFor(Keybind::OpenSettings);
  EXPECT_EQ(checkShortcutConflict(settings, QString(), nullptr),
            uR"(Already bound to "%1")"_s.arg(titleOf(Keybind::OpenSettings)));
}

// The row tells which keybind to leave out of the conflict check, so a row may keep its own
// shortcut while another row may not take it.
TEST(KeybindSettingsModel, ValidatesForARowAgainstTheOtherRows) {
  KeybindsReset keybinds;
  ConfigBench bench;
  KeybindSettingsModel model;
  const int panelRow = rowOf(model, Keybind::ToggleActionPanel);
  const int settingsRow = rowOf(model, Keybind::OpenSettings);
  const Keyboard::Shortcut panel = KeybindManager::instance()->shortcutFor(Keybind::ToggleActionPanel);
  const int key = panel.key;
  const int modifiers = panel.modifiers.toInt();

  EXPECT_EQ(model.validateShortcut(panelRow, key, modifiers), QString());
  EXPECT_EQ(model.validateShortcut(settingsRow, key, modifiers),
            uR"(Already bound to "%1")"_s.arg(titleOf(Keybind::ToggleActionPanel)));
  // Outside the rows nothing is excluded, so the shortcut's own keybind conflicts.
  EXPECT_EQ(model.validateShortcut(99, key, modifiers),
            uR"(Already bound to "%1")"_s.arg(titleOf(Keybind::ToggleActionPanel)));
  // Leaving the row's keybind out lifts only the conflict with itself; the modifier rule still
  // holds.
  EXPECT_EQ(model.validateShortcut(panelRow, Qt::Key_A, 0), u"Modifier required"_s);
}

TEST(KeybindSettingsModel, FilterWeighsTitlesOverDescriptions) {
  KeybindsReset keybinds;
  ConfigBench bench;
  KeybindSettingsModel model;
  QSignalSpy selected(&model, &KeybindSettingsModel::selectedChanged);
  std::vector<QString> tableOrder;
  for (const auto &[keybind, info] : KeybindManager::allKeybinds())
    tableOrder.push_back(info.get().title);
  EXPECT_EQ(namesOf(model), tableOrder);
  EXPECT_EQ(model.selectedRow(), 0);

  // "Filter" is in one title and in another keybind's description, which comes first in the table.
  model.setFilter(u"filter"_s);
  EXPECT_EQ(namesOf(model), (std::vector<QString>{titleOf(Keybind::OpenSearchFilter),
                                                  titleOf(Keybind::ToggleActionPanel)}));
  // Descriptions alone can keep a row.
  model.setFilter(u"elevated"_s);
  EXPECT_EQ(namesOf(model), std::vector<QString>{titleOf(Keybind::RunAsAdministratorAction)});
  EXPECT_EQ(model.selectedName(), titleOf(Keybind::RunAsAdministratorAction));

  // Drops the signals of the earlier filters, so the counts below start at 0.
  selected.clear();
  // Blanks are not trimmed: three spaces are a search text that matches nothing, unlike the empty
  // filter, which shows the whole table.
  model.setFilter(u"   "_s);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.selectedRow(), -1);
  EXPECT_FALSE(model.hasSelection());
  EXPECT_EQ(model.selectedIcon(), BuiltinIcon::QuestionMarkCircle);
  // Losing the selection to the filter is silent. The one signal counted at the end comes when the
  // emptied filter puts the selection back on row 0.
  EXPECT_EQ(selected.count(), 0);
  model.moveDown();
  EXPECT_EQ(model.selectedRow(), -1);

  model.setFilter(QString());
  EXPECT_EQ(namesOf(model), tableOrder);
  EXPECT_EQ(model.selectedRow(), 0);
  EXPECT_EQ(selected.count(), 1);
}

// One call shows up in two places: the manager holds the new shortcut and emits keybindChanged,
// and the model emits dataChanged for the row concerned.
TEST(KeybindSettingsModel, SettingAndClearingUpdateTheRowAndTheManager) {
  KeybindsReset keybinds;
  ConfigBench bench;
  KeybindSettingsModel model;
  QSignalSpy changedRows(&model, &QAbstractItemModel::dataChanged);
  QSignalSpy managerChanges(KeybindManager::instance(), &KeybindManager::keybindChanged);
  const int row = rowOf(model, Keybind::PinAction);

  model.setShortcut(row, Qt::Key_K, (Qt::ControlModifier | Qt::ShiftModifier).toInt());
  const Keyboard::Shortcut bound(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(KeybindManager::instance()->shortcutFor(Keybind::PinAction), bound);
  EXPECT_EQ(model.index(row).data(KeybindSettingsModel::ShortcutTokensRole).toList(), bound.tokens());
  // ASSERT_ and not EXPECT_, because the next lines index into the recorded signals.
  ASSERT_EQ(changedRows.count(), 1);
  EXPECT_EQ(changedRows.at(0).at(0).toModelIndex().row(), row);
  // The third argument of dataChanged lists the changed roles. Naming the tokens alone tells views
  // that title, icon and description still hold.
  EXPECT_EQ(changedRows.at(0).at(2).value<QList<int>>(), QList<int>{KeybindSettingsModel::ShortcutTokensRole});

  model.clearShortcut(row);
  EXPECT_EQ(model.index(row).data(KeybindSettingsModel::ShortcutTokensRole).toList(), QVariantList());
  EXPECT_FALSE(KeybindManager::instance()->shortcutFor(Keybind::PinAction).valid);
  // One signal for the binding and one for the clearing.
  EXPECT_EQ(managerChanges.count(), 2);

  // Rows outside the list change nothing.
  model.setShortcut(-1, Qt::Key_K, Qt::ControlModifier);
  model.clearShortcut(model.rowCount());
  EXPECT_EQ(managerChanges.count(), 2);
  EXPECT_EQ(model.shortcutDisplayTokens(Qt::Key_K, Qt::ControlModifier), Keyboard::Shortcut(Qt::Key_K, Qt::ControlModifier).tokens());
}

// select() stores whatever row it is given, while moveUp() and moveDown() stop at the ends. Only
// real changes signal: 7, 2, 1 and 0 make the four counted at the end; the repeated 7, the step
// down from row 2 and the step up from row 0 add none.
TEST(KeybindSettingsModel, SelectionStoresAnyRowAndStepsWithinTheList) {
  KeybindsReset keybinds;
  ConfigBench bench;
  KeybindSettingsModel model;
  model.setFilter(u"copy"_s);
  ASSERT_EQ(model.rowCount(), 3);
  QSignalSpy selected(&model, &KeybindSettingsModel::selectedChanged);

  model.select(7);
  EXPECT_FALSE(model.hasSelection());
  EXPECT_EQ(model.selectedRow(), 7);
  EXPECT_EQ(model.selectedName(), QString());
  EXPECT_EQ(model.selectedDescription(), QString());
  model.select(7);
  EXPECT_EQ(selected.count(), 1);

  model.select(2);
  model.moveDown();
  EXPECT_EQ(model.selectedRow(), 2);
  model.moveUp();
  EXPECT_EQ(model.selectedRow(), 1);
  EXPECT_TRUE(model.hasSelection());
  EXPECT_EQ(model.selectedName(), model.index(1).data(KeybindSettingsModel::NameRole).toString());
  model.select(0);
  model.moveUp();
  EXPECT_EQ(model.selectedRow(), 0);
  EXPECT_EQ(selected.count(), 4);
}

// The role numbers are written out instead of using the enum's names, so a reordered enum fails
// here.
TEST(KeybindSettingsModel, RolesAndOutOfRangeData) {
  KeybindsReset keybinds;
  ConfigBench bench;
  KeybindSettingsModel model;
  const QHash<int, QByteArray> roles = model.roleNames();
  EXPECT_EQ(roles.value(Qt::UserRole + 1), "name");
  EXPECT_EQ(roles.value(Qt::UserRole + 2), "icon");
  EXPECT_EQ(roles.value(Qt::UserRole + 3), "description");
  EXPECT_EQ(roles.value(Qt::UserRole + 4), "shortcutTokens");
  EXPECT_EQ(roles.value(Qt::UserRole + 5), "keybindId");
  // The row one past the end has to answer with an invalid QVariant instead of reading beyond the
  // list. So does a valid row asked for the display role, which this model doesn't serve.
  EXPECT_FALSE(model.data(model.index(model.rowCount()), KeybindSettingsModel::NameRole).isValid());
  EXPECT_FALSE(model.data(model.index(0), Qt::DisplayRole).isValid());
  const int row = rowOf(model, Keybind::SaveAction);
  EXPECT_EQ(model.index(row).data(KeybindSettingsModel::IconRole).value<BuiltinIcon>(),
            keybindTable().at(Keybind::SaveAction).icon);
}

} // namespace
