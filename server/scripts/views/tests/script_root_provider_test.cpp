// Script commands in the root search: what an item answers and offers, the provider's folders
// setting, reloads after scans, and a run from a fresh profile that stores its inline result.
#include "server/scripts/views/script_root_provider.h"

#include "server/apps/app_actions.h"
#include "server/config/keybind_manager.h"
#include "server/core/text_utils.h"
#include "server/scripts/views/script_executor_action.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"

#include "tests/support/scripts/script_fixture.h"

#include "tests/support/log_capture.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace scripttest;
using testsupport::waitUntil;

// Keeps the titles nested by section and in panel order, so one comparison covers both the
// grouping and the order of the actions: a panel with only the copy action in its middle section
// gives {"Copy path to script"} at index 1.
std::vector<std::vector<std::string>> sectionTitles(const ActionPanelState &panel) {
  std::vector<std::vector<std::string>> sections;
  for (const auto &section : panel.sections()) {
    std::vector<std::string> titles;
    for (const auto &action : section->actions())
      titles.push_back(action->title().toStdString());
    sections.push_back(std::move(titles));
  }
  return sections;
}

// The provider registered with the bench's root item manager, as start-up registers it.
ScriptRootProvider &registerProvider(ScriptFixture &bench) {
  auto made = std::make_unique<ScriptRootProvider>(bench.scripts());
  // The reference is taken before the pointer is moved. Moving a unique_ptr hands over ownership
  // but leaves the object where it is, so the reference stays good for as long as the manager
  // keeps the provider.
  ScriptRootProvider &provider = *made;
  bench.registry.rootItemManager()->addProvider(std::move(made));
  // The tests below count on this call having asked for the first scan: right after it they expect
  // a scanCount of 1, while the items themselves arrive later and have to be waited for.
  bench.registry.rootItemManager()->reloadProviders();
  return provider;
}

TEST(ScriptRootItem, ArgumentsNamesAndPlaceholders) {
  ScriptFixture bench;
  // The three declarations differ in what they leave out: argument1 has no placeholder, argument2
  // is optional, and argument3 brings choices of its own.
  const auto file = bench.script(
      "args.sh", bashScript("Args", {R"(argument1 {"type":"text"})",
                                     R"(argument2 {"type":"password","placeholder":"Token","optional":true})",
                                     R"(argument3 {"type":"dropdown","placeholder":"Env","data":[{"title":"Prod","value":"p"},{"title":"Staging","value":"s"}]})"},
                            "true"));
  const ScriptRootItem item(file);
  const std::vector<CommandArgument> arguments = item.arguments();
  ASSERT_EQ(arguments.size(), 3u);
  // A missing placeholder falls back to the argument's name, so argument1 shows "argument1" while
  // the other two show "Token" and "Env". An argument is required unless its header says
  // "optional":true, which only argument2 does.
  const struct {
    QString name;
    CommandArgument::Type type;
    QString placeholder;
    bool required;
  } expected[] = {
      {"argument1", CommandArgument::Type::Text, "argument1", true},
      {"argument2", CommandArgument::Type::Password, "Token", false},
      {"argument3", CommandArgument::Type::Dropdown, "Env", true},
  };
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(arguments[i].name, expected[i].name);
    EXPECT_EQ(arguments[i].type, expected[i].type);
    EXPECT_EQ(arguments[i].placeholder, expected[i].placeholder);
    EXPECT_EQ(arguments[i].required, expected[i].required);
    // Only the dropdown at index 2 carries choices. For text and password the optional is unset,
    // not an empty list.
    EXPECT_EQ(arguments[i].data.has_value(), i == 2);
  }
  // The dropdown's choices reach the completer in the script's order.
  ASSERT_TRUE(arguments[2].data.has_value());
  // The size is asserted, not merely expected, because the lines below index both entries.
  ASSERT_EQ(arguments[2].data->size(), 2u);
  EXPECT_EQ((*arguments[2].data)[0].title, "Prod");
  EXPECT_EQ((*arguments[2].data)[0].value, "p");
  EXPECT_EQ((*arguments[2].data)[1].title, "Staging");
  EXPECT_EQ((*arguments[2].data)[1].value, "s");
  EXPECT_TRUE(ScriptRootItem(bench.script("none.sh", bashScript("None", {}, "true"))).arguments().empty());
}

TEST(ScriptRootItem, WhatTheItemShows) {
  ScriptFixture bench;
  // The script lies one folder down because the path decides two answers: the id joins folder and
  // file name with a dot, "tools.deploy.sh" behind "scripts:", and the subtitle is the folder,
  // "tools".
  const auto file = bench.script(
      "tools/deploy.sh",
      "#!/bin/bash\n# @orvanta.schemaVersion 1\n# @orvanta.title Deploy\n# @orvanta.mode compact\n"
      "# @orvanta.keywords [\"ship\",\"release\"]\n# @orvanta.description Ships it\n# @orvanta.author Ada\n");
  const ScriptRootItem item(file);
  EXPECT_EQ(item.uniqueId().toString(), "scripts:tools.deploy.sh");
  EXPECT_EQ(item.displayName(), "Deploy");
  EXPECT_EQ(item.iconUrl(), defaultScriptIcon());
  EXPECT_EQ(item.typeDisplayName(), "Script");
  // The folder is the subtitle of a compact script. An inline script shows its stored result there
  // instead, or "No data" before its first run, as the last test of this group checks.
  EXPECT_EQ(item.subtitle(), "tools");
  ASSERT_EQ(item.accessories().size(), 1u);
  EXPECT_EQ(item.accessories()[0].text, "Script");
  EXPECT_FALSE(item.accessories()[0].color.has_value());
  EXPECT_EQ(item.keywords(), (QStringList{"ship", "release"}));
  EXPECT_EQ(item.description(), "Ships it");
  // Running a compact script pushes no view, so the item denies opening one and has no command to
  // offer.
  EXPECT_FALSE(item.opensView());
  EXPECT_EQ(item.command(), nullptr);

  // The path shown below the home folder as "~".
  const fs::path home(bench.profile.home().toStdString());
  // Parsed from bytes in memory, so nothing has to be written to the home folder. The header uses
  // the @raycast prefix, which is accepted just like @orvanta.
  auto atHome = ScriptCommandFile::fromBytes(home / "s" / "x.sh", "x.sh",
                                             "# @raycast.schemaVersion 1\n# @raycast.title X\n# @raycast.mode silent\n");
  ASSERT_TRUE(atHome);
  const std::vector<RootItemDetailRow> rows =
      ScriptRootItem(std::make_shared<ScriptCommandFile>(std::move(*atHome))).detailMetadata();
  ASSERT_EQ(rows.size(), 2u) << "no author, no row";
  EXPECT_EQ(rows[0].label, "Mode");
  EXPECT_EQ(rows[0].value, "silent");
  EXPECT_EQ(rows[1].label, "Path");
  EXPECT_EQ(rows[1].value, "~/s/x.sh");
  const std::vector<RootItemDetailRow> withAuthor = item.detailMetadata();
  // The author comes last, so Mode and Path keep the positions 0 and 1 whether or not a script
  // names one.
  ASSERT_EQ(withAuthor.size(), 3u);
  EXPECT_EQ(withAuthor[0].value, "compact");
  EXPECT_EQ(withAuthor[2].label, "Author");
  EXPECT_EQ(withAuthor[2].value, "Ada");
}

TEST(ScriptRootItem, ThePanelRunsOpensCopiesThenShares) {
  struct Case {
    const char *name;
    bool editor;
    bool browser;
    std::vector<std::string> second;
  };
  // The editor is whatever is associated with .txt and the file browser whatever is associated
  // with "Directory". Each missing association removes its own action and nothing else, and
  // copying the path needs neither, so it is there in all four cases.
  const Case cases[] = {
      {"editor and file browser", true, true, {"Open with Notepad", "Open script directory", "Copy path to script"}},
      {"no editor", false, true, {"Open script directory", "Copy path to script"}},
      {"no file browser", true, false, {"Open with Notepad", "Copy path to script"}},
      {"neither", false, false, {"Copy path to script"}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(test.name);
    // The cases rely on a new bench starting without associations: "no editor" would otherwise
    // still find the Notepad set up by the case before it.
    ScriptFixture bench;
    if (test.editor)
      ScriptFixture::desktop().setAssociation(".txt", win32sim::Association{"/apps/notepad.exe", "Notepad"});
    if (test.browser)
      ScriptFixture::desktop().setAssociation("Directory", win32sim::Association{"/apps/files.exe", "Files"});
    const auto file = bench.script("tools/x.sh", bashScript("X", {}, "true"));
    const ScriptRootItem item(file);
    std::unique_ptr<ActionPanelState> panel = item.actionPanel(&bench.context);
    ASSERT_TRUE(panel);
    const auto sections = sectionTitles(*panel);
    // Asserted because the three sections are indexed below, here and again in the loop over the
    // file actions.
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0], std::vector<std::string>{"Run script"});
    EXPECT_EQ(sections[1], test.second);
    EXPECT_FALSE(sections[2].empty()) << "the shared root item actions";

    const auto &files = panel->sections()[1]->actions();
    // The loop checks what each action does, by its type. It would pass over an action of another
    // type in silence, so the comparison of titles above is what proves that the expected actions
    // are there.
    for (const auto &action : files) {
      if (auto *open = dynamic_cast<OpenFileAction *>(action.get())) {
        EXPECT_EQ(open->arguments(), QStringList{QString::fromStdString(file->path().string())});
        EXPECT_EQ(open->shortcuts, QList{Keyboard::Shortcut::fromKeybind(Keybind::OpenAction)});
      } else if (auto *folder = dynamic_cast<OpenFileInAppAction *>(action.get())) {
        // The folder action gets the folder that holds the script, "tools", and not the root of
        // the scripts folder.
        EXPECT_EQ(folder->arguments(), QStringList{QString::fromStdString((ScriptFixture::scriptsDir() / "tools").string())});
        EXPECT_TRUE(folder->shortcuts.isEmpty());
      } else if (auto *copy = dynamic_cast<CopyToClipboardAction *>(action.get())) {
        // Asserted first, since std::get throws when the variant holds another alternative.
        ASSERT_TRUE(std::holds_alternative<ClipboardText>(copy->content()));
        EXPECT_EQ(std::get<ClipboardText>(copy->content()).text, QString::fromStdString(file->path().string()));
      }
    }
    // The panel's first action runs on Return.
    panel->prepare();
    // The cast result is checked for null here because the next line dereferences the same cast.
    ASSERT_NE(dynamic_cast<ScriptExecutorAction *>(panel->primaryAction()), nullptr);
    EXPECT_EQ(dynamic_cast<ScriptExecutorAction *>(panel->primaryAction())->file(), file);
  }
}

TEST(ScriptRootProvider, WhatTheProviderAnswers) {
  ScriptFixture bench;
  // This provider is not registered with the manager, so nothing has asked for a scan. That is why
  // loadItems is still empty at the end of the test.
  ScriptRootProvider provider(bench.scripts());
  EXPECT_EQ(provider.uniqueId(), "scripts");
  EXPECT_EQ(provider.displayName(), "Script Commands");
  // The settings page tells where scripts go.
  ASSERT_FALSE(bench.scripts().defaultDirectories().empty());
  // Only the start of the description is compared, up to the comma after the first default folder.
  // The wording behind it may change without breaking the test.
  EXPECT_TRUE(provider.description().startsWith(
      "Scripts saved in " + core::pathText(bench.scripts().defaultDirectories().front()) + ","))
      << provider.description().toStdString();
  EXPECT_EQ(provider.icon(), defaultScriptIcon());
  EXPECT_TRUE(provider.isGroup());
  EXPECT_FALSE(provider.isTransient());
  const std::vector<Preference> preferences = provider.preferences();
  ASSERT_EQ(preferences.size(), 1u);
  EXPECT_EQ(preferences[0].name, "customDirs");
  EXPECT_TRUE(provider.loadItems().empty()) << "nothing scanned yet";
}

TEST(ScriptRootProvider, CustomFoldersReachTheServiceAndAScanReloadsTheItems) {
  // Declared before the bench and so destroyed after it: the custom folder exists for as long as
  // the service may scan it.
  QTemporaryDir custom;
  const fs::path customDir(custom.path().toStdString());
  testsupport::writeFile(customDir / "mine.sh", bashScript("Mine", {}, "true"));
  ScriptFixture bench(R"({"providers":{"scripts":{"preferences":{"customDirs":[")" + customDir.string() + R"("]}}}})");
  // Both scripts are on disk before the provider is registered, so the first scan can find one in
  // the custom folder and one in the default folder.
  testsupport::writeFile(ScriptFixture::scriptsDir() / "user.sh", bashScript("User", {}, "true"));
  QSignalSpy reloaded(bench.registry.rootItemManager(), &RootItemManager::itemsChanged);
  ScriptRootProvider &provider = registerProvider(bench);
  // Registration asks for one scan that covers both folders, not one for the defaults and another
  // once the setting is read.
  EXPECT_EQ(bench.scripts().scanCount(), 1);
  // The provider sees the scanned files first. The manager's lookup is waited for separately, as
  // it answers only after the manager has reloaded its items.
  ASSERT_TRUE(waitUntil([&] { return provider.loadItems().size() == 2; }));
  ASSERT_TRUE(waitUntil([&] { return bench.registry.rootItemManager()->findItemById({"scripts", "mine.sh"}) != nullptr; }));
  EXPECT_NE(bench.registry.rootItemManager()->findItemById({"scripts", "user.sh"}), nullptr);

  // A rescan finds a new script, and the manager reloads.
  testsupport::writeFile(ScriptFixture::scriptsDir() / "new.sh", bashScript("New", {}, "true"));
  // Read after the items of the first scan have arrived and before the rescan, so that the
  // comparison below speaks of the reload that the rescan causes.
  const int before = reloaded.count();
  bench.scripts().rescan();
  ASSERT_TRUE(waitUntil([&] { return bench.registry.rootItemManager()->findItemById({"scripts", "new.sh"}) != nullptr; }));
  // At least one more signal is asked for, not exactly one: how many reloads a scan causes is left
  // open.
  EXPECT_GT(reloaded.count(), before);
}

TEST(ScriptRootProvider, AFoldersSettingThatIsNoListIsIgnoredOnce) {
  // The capture starts before the bench, so a warning given while the configuration is loaded
  // counts as well as one given at registration.
  testsupport::LogCapture log;
  ScriptFixture bench(R"({"providers":{"scripts":{"preferences":{"customDirs":"/not/a/list"}}}})");
  registerProvider(bench);
  // Counting, instead of looking for any match, is what catches a warning repeated on each read of
  // the setting. Other warnings are filtered out by the two text conditions.
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_EQ(std::ranges::count_if(warnings, [](const std::string &line) {
              return line.starts_with("Ignoring preference") && line.find("customDirs") != std::string::npos;
            }),
            1);
  // The default, no extra folder, is scanned.
  EXPECT_EQ(bench.scripts().scanCount(), 1);
}

TEST(ScriptRootProvider, AnInlineScriptOfAFreshProfileShowsNoDataUntilItRuns) {
  ScriptFixture bench;
  testsupport::writeFile(ScriptFixture::scriptsDir() / "tools/hi.sh", bashScript("Hi", {"mode inline"}, "echo abc"));
  registerProvider(bench);
  RootItemManager &manager = *bench.registry.rootItemManager();
  ASSERT_TRUE(waitUntil([&] { return manager.findItemById({"scripts", "tools.hi.sh"}) != nullptr; }));
  // The same item object is kept to the end of the test. Its subtitle is asked for again after the
  // run without a new lookup, so the item has to read the stored result afresh and must not keep a
  // copy.
  const std::shared_ptr<RootItem> item = manager.findItemById({"scripts", "tools.hi.sh"});
  EXPECT_EQ(item->subtitle(), "No data");
  // The metadata file is already there before any run, in its empty form, so a fresh profile has a
  // readable store from the start.
  EXPECT_EQ(testsupport::readFile(core::dataDir() / "script-metadata.json"), R"({"inlineRuns":{}})");

  std::unique_ptr<ActionPanelState> panel = item->actionPanel(&bench.context);
  // The panel has to be prepared before its primary action is asked for. The run then goes through
  // the navigation, not straight to the action as in the executor tests.
  panel->prepare();
  bench.navigation->executeAction(panel->primaryAction());
  ASSERT_TRUE(waitUntil([&] { return item->subtitle() == "abc"; }));
  const std::string stored = testsupport::readFile(core::dataDir() / "script-metadata.json");
  // The time of the run differs on every run, so only the text before it and after it is compared.
  EXPECT_TRUE(stored.starts_with(R"({"inlineRuns":{"tools.hi.sh":{"last_run_at":)")) << stored;
  EXPECT_TRUE(stored.ends_with(R"(,"output":"YWJj"}}})")) << stored;
}

} // namespace
