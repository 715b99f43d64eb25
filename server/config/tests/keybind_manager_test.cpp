// The keybind table and the process-wide keybind manager: defaults, configuration overrides,
// conflicts, the change signals and the "Keybinds" QML singleton; and a cleared keybind saved
// through the configuration manager and read back.
#include "server/config/tests/shortcut_text.h"
#include "server/config/keybind_manager.h"

#include "server/config/config_codec.h"
#include "server/config/config_manager.h"
#include "server/config/keyboard_qml.h"
#include "tests/support/temp_profile.h"

#include <QFile>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QRegularExpression>
#include <QThread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using Keyboard::Shortcut;
using testing::HasSubstr;
using namespace Qt::StringLiterals;

namespace {

constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Enum values and icons are written as plain numbers, so renumbering an enum fails the test even
// when every name still compiles. Value 9 is absent, so from there on a row's index is one less
// than its value: index 9 holds value 10.
struct ExpectedRow {
  int value;
  const char *id;
  const char *title;
  int icon;
  Shortcut shortcut;
};

// The table as the settings window shows it, with catalogue values of the icons.
const ExpectedRow kExpectedRows[] = {
    {0, "toggle-action-panel", "Toggle action panel", 751, {Qt::Key_B, kCtrl}},
    {1, "open-search-filter", "Open Search Filter", 60, {Qt::Key_P, kCtrl}},
    {2, "open-settings", "Open settings window", 183, {Qt::Key_Comma, kCtrl}},
    {3, "action.open", "Open", 60, {Qt::Key_O, kCtrl}},
    {4, "action.copy", "Copy", 195, {Qt::Key_C, kCtrlShift}},
    {5, "action.copy-name", "Copy Name", 195, {Qt::Key_Period, kCtrlShift}},
    {6, "action.copy-path", "Copy Path", 195, {Qt::Key_Comma, kCtrlShift}},
    {7, "action.save", "Save", 673, {Qt::Key_S, kCtrl}},
    {8, "action.duplicate", "Duplicate", 240, {Qt::Key_D, kCtrl}},
    {10, "action.new", "Create New", 505, {Qt::Key_N, kCtrl}},
    {11, "action.pin", "Pin", 572, {Qt::Key_P, kCtrlShift}},
    {12, "action.remove", "Remove", 786, {Qt::Key_X, kCtrl}},
    {13, "action.dangerous-remove", "Remove Permanently", 786, {Qt::Key_X, kCtrlShift}},
    {14, "action.run-as-administrator", "Run as Administrator", 683, {Qt::Key_Return, kCtrlShift}},
    {15, "action.edit", "Edit", 555, {Qt::Key_E, kCtrl}},
    {16, "action.edit-secondary", "Edit Details", 555, {Qt::Key_E, kCtrlShift}},
    {17, "action.move-up", "Move Up", 60, {Qt::Key_Up, kCtrlShift}},
    {18, "action.move-down", "Move Down", 50, {Qt::Key_Down, kCtrlShift}},
    {19, "action.refresh", "Refresh", 46, {Qt::Key_R, kCtrl}},
};

// The manager is process-wide: every test leaves it at the defaults.
class KeybindManagerTest : public testing::Test {
protected:
  // An empty map is a complete configuration without overrides, so the table's rows go back to
  // their defaults. A shortcut stored for a value that has no row is not touched by this.
  void SetUp() override { manager()->loadFromConfig({}); }
  void TearDown() override { manager()->loadFromConfig({}); }

  static KeybindManager *manager() { return KeybindManager::instance(); }
};

} // namespace

TEST_F(KeybindManagerTest, TableRowsInValueOrder) {
  const auto all = KeybindManager::allKeybinds();
  // Has to stop the test on a mismatch, because the loop uses the same index for both arrays and
  // would read past the end of the expected rows.
  ASSERT_EQ(all.size(), std::size(kExpectedRows));
  // Values 0 to 19 without 9 make 19 rows.
  EXPECT_EQ(keybindTable().size(), 19u);
  for (size_t i = 0; i < all.size(); ++i) {
    const ExpectedRow &expected = kExpectedRows[i];
    // Each entry pairs the enum value with a reference wrapper, so get() reaches the record
    // without copying it.
    const auto &[bind, infoRef] = all[i];
    const KeybindInfo &info = infoRef.get();
    const std::string context = expected.id;
    EXPECT_EQ(int(bind), expected.value) << context;
    EXPECT_EQ(info.id, QLatin1StringView(expected.id)) << context;
    EXPECT_EQ(info.title, QLatin1StringView(expected.title)) << context;
    EXPECT_FALSE(info.description.isEmpty()) << context;
    EXPECT_EQ(int(info.icon), expected.icon) << context;
    expectSame(info.defaultShortcut, expected.shortcut, context);
    EXPECT_EQ(KeybindManager::keybindId(bind), info.id) << context;
    // With no override loaded, the record's default, the manager's current binding and the lookup
    // through Shortcut must agree. Once an override is loaded only the last two follow it.
    expectSame(manager()->shortcutFor(bind), expected.shortcut, context);
    expectSame(Shortcut::fromKeybind(bind), expected.shortcut, context);
  }
  // The gap in the numbering and the first value past the end both give an empty id, so callers
  // can ask about a value without checking it first.
  EXPECT_EQ(KeybindManager::keybindId(Keybind(9)), u"");
  EXPECT_EQ(KeybindManager::keybindId(Keybind(20)), u"");
  EXPECT_EQ(keybindTable().at(Keybind::RemoveAction).description,
            u"Can be used by actions that can remove the selected item. This is normally used for small, not too "
            u"impactful removals.");
}

// The default configuration's comments list the defaults in text form; they must agree.
TEST_F(KeybindManagerTest, DefaultConfigurationCommentsMatchTheTable) {
  QFile file(u":config.jsonc"_s);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  // The block runs from the member's name to the first closing brace after it. A brace inside one
  // of the comments would end it early, and the entries lost that way show up in the count at the
  // end.
  const qsizetype start = text.indexOf(u"\"keybinds\": {");
  ASSERT_GE(start, 0);
  const QString block = text.mid(start, text.indexOf(u'}', start) - start);

  // Matches commented entries only: // "action.open": "control+O" gives the id action.open and the
  // text control+O. The second group may be empty, the first may not.
  static const QRegularExpression entry(uR"re(//\s*"([^"]+)":\s*"([^"]*)")re"_s);
  int seen = 0;
  for (const QRegularExpressionMatch &match : entry.globalMatch(block)) {
    const QString id = match.captured(1);
    const QString shortcutText = match.captured(2);
    // The table is keyed by enum value, so finding a row by its id takes a search over the
    // records.
    const auto row = std::ranges::find_if(keybindTable(), [&](const auto &pair) { return pair.second.id == id; });
    ASSERT_NE(row, keybindTable().end()) << id.toStdString();
    // Compares text with toString(), so the comment must use the exact spelling the program
    // writes, including the order and the case of its parts; an equivalent spelling that parses to
    // the same shortcut is not enough.
    EXPECT_EQ(row->second.defaultShortcut.toString(), shortcutText) << id.toStdString();
    ++seen;
  }
  // The loop can only judge entries it finds. This count is what notices a keybind added to the
  // table without a line in the default configuration.
  EXPECT_EQ(seen, qsizetype(keybindTable().size()));
}

// The extension API offers the common shortcut names as Keyboard.Shortcut.Common, each under the
// name's words run together ("copy-deeplink" as CopyDeeplink); it must offer exactly the table's.
TEST_F(KeybindManagerTest, ExtensionApiCommonNamesMatchTheTable) {
  // QStringLiteral accepts nothing but a literal, so the macro must expand to a quoted path.
  QFile file(QStringLiteral(ORVANTA_EXTENSION_API_ENUMS));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << ORVANTA_EXTENSION_API_ENUMS;
  const QString text = QString::fromUtf8(file.readAll());
  const qsizetype start = text.indexOf(u"Common: Object.freeze({");
  ASSERT_GE(start, 0);
  const QString block = text.mid(start, text.indexOf(u'}', start) - start);

  // Entries look like RemoveAll: 'remove-all', with the value in single quotes, which may be
  // empty.
  static const QRegularExpression entry(uR"re((\w+):\s*'([^']*)')re"_s);
  std::vector<std::string> offered;
  for (const QRegularExpressionMatch &match : entry.globalMatch(block)) {
    // Only the first letter of each word is raised and the rest is kept: 'remove-all' splits into
    // "remove" and "all" and gives RemoveAll.
    QString key;
    for (const QString &word : match.captured(2).split(u'-'))
      key += word.left(1).toUpper() + word.mid(1);
    EXPECT_EQ(match.captured(1), key) << match.captured(2).toStdString();
    offered.push_back(match.captured(2).toStdString());
  }
  std::vector<std::string> table;
  for (const CommonShortcutName &common : commonShortcutNames())
    table.emplace_back(common.name);
  // Order is not part of the agreement, so both lists are sorted first. Comparing them whole then
  // catches a name that is missing, extra or repeated on either side.
  std::ranges::sort(offered);
  std::ranges::sort(table);
  EXPECT_EQ(offered, table);
  // Several common names can lead to one keybind, so the mapping cannot be reversed. The lookup is
  // case-sensitive and gives nullopt for a name it does not know.
  EXPECT_EQ(keybindOfCommonShortcut("copy-deeplink"), Keybind::CopyAction);
  EXPECT_EQ(keybindOfCommonShortcut("remove-all"), Keybind::DangerousRemoveAction);
  EXPECT_EQ(keybindOfCommonShortcut("Copy"), std::nullopt);
}

TEST_F(KeybindManagerTest, LoadFromConfig) {
  // An expected value of {} is the default-built, empty Shortcut. The optional third member of the
  // braces is the validity flag: "control+foo" keeps the Control modifier it recognised, has an
  // unknown key and is marked invalid.
  struct Case {
    std::string name;
    std::map<std::string, std::string> keybinds;
    Keybind bind;
    Shortcut expected;
  };
  const Case cases[] = {
      {"no keybinds member", {}, Keybind::RunAsAdministratorAction, {Qt::Key_Return, kCtrlShift}},
      {"an override", {{"action.copy", "control+alt+c"}}, Keybind::CopyAction, {Qt::Key_C, kCtrl | Qt::AltModifier}},
      // Not the default: the invalid shortcut the text reads as.
      {"a text that does not parse", {{"action.copy", "control+foo"}}, Keybind::CopyAction,
       {Qt::Key_unknown, kCtrl, false}},
      // A cleared keybind is stored as the empty text: no shortcut.
      {"an empty text", {{"action.copy", ""}}, Keybind::CopyAction, {}},
      {"an unknown id", {{"action.unknown", "control+q"}}, Keybind::CopyAction, {Qt::Key_C, kCtrlShift}},
      {"ids are case-sensitive", {{"Action.Copy", "control+q"}}, Keybind::CopyAction, {Qt::Key_C, kCtrlShift}},
      {"other rows keep their defaults", {{"action.copy", "control+q"}}, Keybind::SaveAction, {Qt::Key_S, kCtrl}},
  };
  for (const Case &c : cases) {
    manager()->loadFromConfig(c.keybinds);
    expectSame(manager()->shortcutFor(c.bind), c.expected, c.name);
    // Every case begins from the defaults, so none can pass because of an override the previous
    // one left.
    manager()->loadFromConfig({});
  }

  manager()->loadFromConfig({{"action.copy", "control+foo"}});
  // An invalid shortcut still carries its modifier, yet yields no tokens at all, so a label built
  // from tokens stays empty and does not show a lone Control.
  EXPECT_TRUE(manager()->shortcutFor(Keybind::CopyAction).tokens().isEmpty());

  // Dropping an entry brings the default back.
  manager()->loadFromConfig({{"action.copy", "control+q"}, {"action.save", "alt+s"}});
  // Each load replaces the whole set of overrides and is not merged with the last. The copy action
  // is missing from this map and returns to Control+Shift+C, while save is repeated and stays at
  // Alt+S.
  manager()->loadFromConfig({{"action.save", "alt+s"}});
  expectSame(manager()->shortcutFor(Keybind::CopyAction), {Qt::Key_C, kCtrlShift}, "dropped");
  expectSame(manager()->shortcutFor(Keybind::SaveAction), {Qt::Key_S, Qt::AltModifier}, "kept");
}

TEST_F(KeybindManagerTest, ReloadSignalsOnlyChanges) {
  int reloaded = 0;
  int changed = 0;
  // Declared after the counters, so it is destroyed before them and takes its connections along.
  // The manager lives on past this test, and a connection without such a context would later call
  // a lambda whose references are dead.
  QObject context;
  QObject::connect(manager(), &KeybindManager::keybindsReloaded, &context, [&] { ++reloaded; });
  QObject::connect(manager(), &KeybindManager::keybindChanged, &context, [&] { ++changed; });

  // Shortcuts are compared as parsed, not as text. Control+Q differs from the default and counts
  // 1, the same binding in capitals counts nothing, and going back to the written-out default
  // counts 2.
  manager()->loadFromConfig({{"action.copy", "control+q"}});
  EXPECT_EQ(reloaded, 1);
  manager()->loadFromConfig({{"action.copy", "CONTROL+Q"}}); // same binding
  EXPECT_EQ(reloaded, 1);
  manager()->loadFromConfig({{"action.copy", "control+shift+c"}}); // the default, written out
  EXPECT_EQ(reloaded, 2);
  // Leaving the entry out binds the same shortcut as the default spelled out in the load before,
  // so there is nothing to announce.
  manager()->loadFromConfig({});
  EXPECT_EQ(reloaded, 2);
  EXPECT_EQ(changed, 0); // a reload is never taken for a change to save
}

TEST_F(KeybindManagerTest, SetShortcutAlwaysEmits) {
  std::vector<std::pair<Keybind, Shortcut>> emitted;
  QObject context;
  QObject::connect(manager(), &KeybindManager::keybindChanged, &context,
                   [&](Keybind bind, const Shortcut &shortcut) { emitted.emplace_back(bind, shortcut); });

  const Shortcut recorded(Qt::Key_K, kCtrl);
  manager()->setShortcut(Keybind::EditAction, recorded);
  // Sets what is already bound and must be announced all the same, unlike a reload. Code that
  // listens to keybindChanged therefore cannot take the signal as proof that the binding differs
  // from before.
  manager()->setShortcut(Keybind::EditAction, recorded);
  manager()->setShortcut(Keybind::EditAction, Shortcut());
  // Stops the test on a wrong count, since the lines below index the vector.
  ASSERT_EQ(emitted.size(), 3u);
  EXPECT_EQ(emitted[0].first, Keybind::EditAction);
  expectSame(emitted[1].second, recorded, "second emission");
  expectSame(emitted[2].second, Shortcut(), "cleared");
  expectSame(manager()->shortcutFor(Keybind::EditAction), Shortcut(), "cleared binding");
}

// Value 9 has no row: the empty shortcut until something is stored for it.
TEST_F(KeybindManagerTest, ValueWithoutRow) {
  // Holds only while nothing in the process has stored a shortcut for value 9: a reload, and so
  // the fixture's reset, does not clear one.
  expectSame(manager()->shortcutFor(Keybind(9)), Shortcut(), "before");
  manager()->setShortcut(Keybind(9), Shortcut(Qt::Key_Y, kCtrl));
  expectSame(manager()->shortcutFor(Keybind(9)), Shortcut(Qt::Key_Y, kCtrl), "after");
  manager()->loadFromConfig({}); // leaves it alone
  expectSame(manager()->shortcutFor(Keybind(9)), Shortcut(Qt::Key_Y, kCtrl), "after a reload");
  // The search covers the table's rows, so a shortcut stored for a value without a row clashes
  // with nothing, although shortcutFor returns it.
  EXPECT_EQ(manager()->findConflict(Shortcut(Qt::Key_Y, kCtrl), QString()), std::nullopt);
  EXPECT_EQ(KeybindManager::allKeybinds().size(), 19u);
  expectSame(manager()->shortcutFor(Keybind(20)), Shortcut(), "above 19");
}

TEST_F(KeybindManagerTest, FindConflict) {
  const Shortcut ctrlShiftX(Qt::Key_X, kCtrlShift);
  // The second argument names the keybind being edited, which is left out of the search.
  // Control+Shift+X belongs to action.dangerous-remove, so editing action.remove finds a clash,
  // while editing action.dangerous-remove itself finds none. An empty id leaves no row out.
  auto found = manager()->findConflict(ctrlShiftX, u"action.remove"_s);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, u"action.dangerous-remove");
  EXPECT_EQ(found->title, u"Remove Permanently");
  EXPECT_EQ(manager()->findConflict(ctrlShiftX, u"action.dangerous-remove"_s), std::nullopt);

  // The Keypad bit and validity do not matter.
  found = manager()->findConflict(Shortcut(Qt::Key_X, kCtrlShift | Qt::KeypadModifier, false), QString());
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, u"action.dangerous-remove");
  // The remaining modifiers do count: Shift+X is not Control+Shift+X.
  EXPECT_EQ(manager()->findConflict(Shortcut(Qt::Key_X, Qt::ShiftModifier), QString()), std::nullopt);

  // Current bindings are searched; the record carries the default shortcut.
  manager()->loadFromConfig({{"action.save", "control+alt+k"}});
  found = manager()->findConflict(Shortcut::fromString(u"control+alt+k"), u"open-settings"_s);
  ASSERT_TRUE(found);
  EXPECT_EQ(found->id, u"action.save");
  // The result is the table's record, so its shortcut is the default Control+S and not the
  // Control+Alt+K that caused the clash. To show the current binding, ask shortcutFor.
  expectSame(found->defaultShortcut, Shortcut(Qt::Key_S, kCtrl), "default");
  // Once save has moved away, its default Control+S is free for another keybind.
  EXPECT_EQ(manager()->findConflict(Shortcut(Qt::Key_S, kCtrl), QString()), std::nullopt);

  // Cleared keybinds share the empty shortcut but never clash.
  manager()->loadFromConfig({{"action.save", ""}, {"action.copy", ""}});
  EXPECT_EQ(manager()->findConflict(Shortcut(), u"action.save"_s), std::nullopt);
}

// The "Keybinds" singleton's labels follow both a recorded shortcut and a configuration reload.
TEST_F(KeybindManagerTest, KeybindsQmlSingleton) {
  // Must come before the component is given its source, which imports the Orvanta module and fails
  // to compile if the types are not registered.
  registerKeyboardQmlTypes();
  QQmlEngine engine;
  QQmlComponent component(&engine);
  // The properties are bindings on the singleton, so they are evaluated again when it notifies,
  // and the tests below read them without asking the singleton. The Connections object sits in a
  // property because QtObject has no default property to hold children.
  component.setData(R"(import QtQml
import Orvanta
QtObject {
  property int changes: 0
  property string sequence: Keybinds.toggleActionPanelSequence
  property int tokenCount: Keybinds.toggleActionPanelTokens.length
  property string searchSequence: Keybinds.openSearchAccessorySequence
  property var searchTokens: Keybinds.openSearchAccessoryTokens
  property var connections: Connections {
    target: Keybinds
    function onKeybindsChanged() { changes++ }
  }
})",
                    QUrl(u"qrc:/keybinds_test.qml"_s));
  // create() hands the object to the caller. Being declared after the engine, it is destroyed
  // before it.
  std::unique_ptr<QObject> object(component.create());
  ASSERT_TRUE(object) << component.errorString().toStdString();

  EXPECT_EQ(object->property("sequence").toString(), u"Ctrl+B");
  // One token for each part of the shortcut: Ctrl and B make two, and Alt, Shift and B further
  // down make three.
  EXPECT_EQ(object->property("tokenCount").toInt(), 2);
  EXPECT_EQ(object->property("searchSequence").toString(), u"Ctrl+P");
  EXPECT_EQ(object->property("searchTokens").toList().size(), 2);

  // An edit of the configuration file.
  manager()->loadFromConfig({{"toggle-action-panel", "alt+shift+b"}});
  EXPECT_EQ(object->property("changes").toInt(), 1);
  EXPECT_EQ(object->property("sequence").toString(), u"Alt+Shift+B");
  EXPECT_EQ(object->property("tokenCount").toInt(), 3);

  // A shortcut recorded in the settings window, then cleared.
  manager()->setShortcut(Keybind::OpenSearchFilter, Shortcut(Qt::Key_F, kCtrl));
  EXPECT_EQ(object->property("changes").toInt(), 2);
  EXPECT_EQ(object->property("searchSequence").toString(), u"Ctrl+F");
  manager()->setShortcut(Keybind::OpenSearchFilter, Shortcut());
  EXPECT_EQ(object->property("searchSequence").toString(), u"");
  EXPECT_TRUE(object->property("searchTokens").toList().isEmpty());

  // An invalid binding shows nothing.
  manager()->loadFromConfig({{"toggle-action-panel", "control+foo"}});
  EXPECT_EQ(object->property("sequence").toString(), u"");
  EXPECT_EQ(object->property("tokenCount").toInt(), 0);
}

// The application saves a changed keybind under the id of the bind that changed; a cleared one
// comes back from the file as no shortcut, not as the "?" key.
TEST_F(KeybindManagerTest, ClearedKeybindSurvivesTheConfigurationRoundTrip) {
  testsupport::TempProfile profile;
  const std::filesystem::path userFile = std::filesystem::path(profile.root().toStdString()) / "settings.json";
  config::Manager config(userFile);
  // These two connections close a circle: setShortcut emits keybindChanged, the handler merges the
  // change into the user's file, configChanged follows and the manager loads the result. It ends
  // there because a reload emits keybindsReloaded and never keybindChanged.
  QObject::connect(&config, &config::Manager::configChanged, &config,
                   [](const config::ConfigValue &next, const config::ConfigValue &) {
                     KeybindManager::instance()->loadFromConfig(next.keybinds);
                   });
  // With config as the context the connection ends when config is destroyed. Without it the
  // process-wide manager would keep a lambda that refers to a dead local.
  QObject::connect(manager(), &KeybindManager::keybindChanged, &config,
                   [&config](Keybind bind, const Shortcut &shortcut) {
                     config::PartialConfig change;
                     // Only the changed entry is put into the change. The merge must keep the
                     // entries already in the file, which the last check relies on: action.open is
                     // still there after action.copy has been saved.
                     change.keybinds = std::map<std::string, std::string>{
                         {KeybindManager::keybindId(bind).toStdString(), shortcut.toString().toStdString()}};
                     ASSERT_TRUE(config.mergeWithUser(change));
                   });
  auto fileText = [&userFile] {
    std::ifstream in(userFile, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  };

  // Recorded: the same shortcut as another keybind's, still saved under the edited one.
  manager()->setShortcut(Keybind::OpenAction, Shortcut(Qt::Key_B, kCtrl));
  EXPECT_EQ(config.value().keybinds.at("action.open"), "control+B");
  // Both keybinds now hold Control+B. Looking the changed row up by its shortcut could have picked
  // the panel's, so the id has to come from the bind in the signal.
  EXPECT_FALSE(config.value().keybinds.contains("toggle-action-panel"));
  expectSame(manager()->shortcutFor(Keybind::OpenAction), Shortcut(Qt::Key_B, kCtrl), "recorded");

  manager()->setShortcut(Keybind::CopyAction, Shortcut());
  // The entry has to be written with an empty text and not removed: a missing entry means the
  // default, so Control+Shift+C would return at the next load. The match includes the single space
  // the writer puts after the colon.
  EXPECT_THAT(fileText(), HasSubstr(R"("action.copy": "")"));
  const Shortcut cleared = manager()->shortcutFor(Keybind::CopyAction);
  expectSame(cleared, Shortcut(), "cleared after the reload");
  EXPECT_TRUE(cleared.tokens().isEmpty());
  EXPECT_EQ(manager()->findConflict(Shortcut('?', kNone), QString()), std::nullopt);

  // A fresh start reads the same.
  manager()->loadFromConfig({});
  config::Manager restarted(userFile);
  manager()->loadFromConfig(restarted.value().keybinds);
  expectSame(manager()->shortcutFor(Keybind::CopyAction), Shortcut(), "after a restart");
  expectSame(manager()->shortcutFor(Keybind::OpenAction), Shortcut(Qt::Key_B, kCtrl), "after a restart");
}

// Other threads read the bindings as published snapshots: one taken before a change keeps what it
// held, and every change publishes a new one.
TEST_F(KeybindManagerTest, PublishedBindingsAreSnapshots) {
  // Keep the returned snapshot when several reads must agree with each other; each new call to
  // bindings() may return a later one.
  const auto before = KeybindManager::bindings();
  expectSame(before->shortcutFor(Keybind::CopyAction), Shortcut(Qt::Key_C, kCtrlShift), "default");

  manager()->setShortcut(Keybind::CopyAction, Shortcut(Qt::Key_Q, kCtrl));
  expectSame(before->shortcutFor(Keybind::CopyAction), Shortcut(Qt::Key_C, kCtrlShift), "old snapshot");
  expectSame(KeybindManager::bindings()->shortcutFor(Keybind::CopyAction), Shortcut(Qt::Key_Q, kCtrl), "set");
  // Shortcut::fromKeybind reads the latest published bindings, so it follows both a single change
  // and a reload.
  expectSame(Shortcut::fromKeybind(Keybind::CopyAction), Shortcut(Qt::Key_Q, kCtrl), "fromKeybind");

  manager()->loadFromConfig({{"action.copy", "alt+w"}});
  expectSame(Shortcut::fromKeybind(Keybind::CopyAction), Shortcut(Qt::Key_W, Qt::AltModifier), "reloaded");
  const auto reloaded = KeybindManager::bindings();
  manager()->loadFromConfig({{"action.copy", "alt+w"}}); // nothing changes: nothing is published
  // Compares the pointers, not the contents: equal contents could also come from a newly published
  // copy, while the same address shows that none was made.
  EXPECT_EQ(KeybindManager::bindings(), reloaded);
}

// Reading a binding on another thread never makes the manager there.
TEST(KeybindManagerThreads, FromKeybindNeverMakesTheManager) {
  Shortcut seen;
  // The join comes before seen is read, so the two threads never touch it at the same time.
  std::thread([&seen] { seen = Shortcut::fromKeybind(Keybind::CopyAction); }).join();
  // A QObject belongs to the thread that created it. Had the read made the manager, it would
  // belong to the finished thread and not to this one.
  EXPECT_EQ(KeybindManager::instance()->thread(), QThread::currentThread());
  expectSame(seen, KeybindManager::instance()->shortcutFor(Keybind::CopyAction), "read on a thread");
}
