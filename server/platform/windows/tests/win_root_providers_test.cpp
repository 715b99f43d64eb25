/*
 * Checks how the Windows settings pages and the Control Panel's entries become root items of the
 * launcher, and what opening one does. The table and icon tests need no launcher; the others run
 * in a bench with a headless launcher and a RootItemManager. Its Control Panel contents, shell
 * results and recorded executions live in the one SimulatedDesktop of the process. An action test
 * seeds that desktop, loads the providers, finds an item by its id, builds its panel and executes
 * an action, then compares the executions, the toast and the window. Seeding has to come before
 * loading, as the items are read at that moment.
 */
#include "server/platform/windows/win_control_panel_root_provider.h"
#include "server/platform/windows/win_settings_root_provider.h"

#include "server/config/config_manager.h"
#include "server/core/toast_service.h"
#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"
#include "server/views/base_view.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/wait_until.h"

#include "win32/simulated_desktop.h"

#include <gtest/gtest.h>

#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using win32sim::SimulatedDesktop;

// A view whose search text the actions may clear.
class SearchView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(QStringLiteral("qrc:/Root.qml")); }
  QVariantMap qmlProperties() const override { return {}; }
};

// The launcher, toasts and a root item manager holding both providers.
class RootProvidersBench : public ::testing::Test {
protected:
  // The desktop is reset before the launcher exists, so nothing in the launcher can pick up state
  // of an earlier test. The pushed view gives the navigation a search text, which the opening
  // tests set and expect to be kept or cleared.
  void SetUp() override {
    SimulatedDesktop::instance().reset();
    launcher = std::make_unique<testsupport::HeadlessLauncher>();
    launcher->services().setRootItemManager(std::make_unique<RootItemManager>(launcher->config(), nullptr));
    launcher->nav().pushView(new SearchView);
  }
  // The launcher goes first: the manager, its providers and the view end while the desktop they
  // were using is still as the test left it.
  void TearDown() override {
    launcher.reset();
    SimulatedDesktop::instance().reset();
  }

  RootItemManager &manager() { return *launcher->services().rootItemManager(); }
  ApplicationContext *context() { return &launcher->context(); }

  // Both providers are registered before the one reload that fills the manager. Tests that call
  // loadItems() on a provider of their own do without this.
  void addProviders() {
    manager().addProvider(std::make_unique<WinSettingsRootProvider>());
    manager().addProvider(std::make_unique<WinControlPanelRootProvider>());
    manager().reloadProviders();
  }

  // The ids in ranking order, best match first. An id reads "provider:item", such as
  // "windows-settings:focus"; findItemById() takes the same two parts separately.
  std::vector<std::string> searchIds(const QString &query) {
    std::vector<std::string> ids;
    for (const ScoredRootItem &scored : manager().search(query, {}))
      ids.push_back(scored.entry->item->uniqueId().toString());
    return ids;
  }

  std::unique_ptr<testsupport::HeadlessLauncher> launcher;
};

// Flattens the sections in display order, so index 0 is the first action of the first section. The
// pointers are borrowed from the panel, which has to outlive them.
std::vector<AbstractAction *> panelActions(const ActionPanelState &panel) {
  std::vector<AbstractAction *> actions;
  for (const auto &section : panel.sections())
    for (const auto &action : section->actions())
      actions.push_back(action.get());
  return actions;
}

// The id has to be one of the table's. The check is an EXPECT because gtest's ASSERT macros work
// only in functions returning void. Wrapping the page's id in a std::string makes this a
// comparison of text, not of addresses.
const WinSettingsPage &pageById(const char *id) {
  const auto pages = winSettingsPages();
  const auto found = std::ranges::find_if(pages, [id](const WinSettingsPage &page) { return std::string(page.id) == id; });
  EXPECT_NE(found, pages.end()) << id;
  return *found;
}

TEST(WinSettingsPages, TableHoldsNinetyUniquePagesWithTheSevenBareRows) {
  const auto pages = winSettingsPages();
  ASSERT_EQ(pages.size(), 90u);
  QSet<QString> ids;
  QStringList bare;
  for (const WinSettingsPage &page : pages) {
    ids.insert(QString::fromUtf8(page.id));
    EXPECT_TRUE(QString::fromUtf8(page.uri).startsWith(QStringLiteral("ms-settings:"))) << page.id;
    if (QString::fromUtf8(page.keywords).isEmpty())
      bare.append(QString::fromUtf8(page.id));
  }
  // As many different ids as pages, so no id occurs twice. Ids identify the items in the manager,
  // where a duplicate would be ambiguous.
  EXPECT_EQ(ids.size(), 90);
  EXPECT_EQ(bare, (QStringList{"usb", "proxy", "themes", "lock-screen", "offline-maps", "apps-for-websites",
                               "activity-history"}));
  // Categories are contiguous, in the Settings app's order.
  QStringList categories;
  // A category is noted whenever it differs from the one before. One that came back later would be
  // noted twice: System, Apps, System gives three entries, and the comparison fails.
  for (const WinSettingsPage &page : pages)
    if (categories.isEmpty() || categories.last() != QString::fromUtf8(page.category))
      categories.append(QString::fromUtf8(page.category));
  EXPECT_EQ(categories, (QStringList{"System", "Bluetooth & Devices", "Network & Internet", "Personalization", "Apps",
                                     "Accounts", "Time & Language", "Gaming", "Accessibility", "Privacy & Security",
                                     "Windows Update"}));
}

TEST(WinSettingsPages, IconFontPrefersFluentAndIsChosenOnce) {
  const struct {
    QStringList installed;
    std::optional<QString> chosen;
  } cases[] = {
      {{u"Segoe Fluent Icons"_s, u"Segoe MDL2 Assets"_s}, u"Segoe Fluent Icons"_s},
      {{u"Segoe Fluent Icons"_s}, u"Segoe Fluent Icons"_s},
      {{u"Segoe MDL2 Assets"_s}, u"Segoe MDL2 Assets"_s},
      {{}, std::nullopt},
  };
  for (const auto &test : cases) {
    SCOPED_TRACE(test.installed.join(u", "_s).toStdString());
    // The choice asks a predicate which families exist, so each combination can be tried whatever
    // fonts the machine has. With both installed, Fluent wins.
    EXPECT_EQ(chooseSettingsIconFont([&](const QString &family) { return test.installed.contains(family); }),
              test.chosen);
  }
  // Neither font is installed here: a glyph of theirs would be drawn as a box in whatever font
  // stood in, so every page shows the cog, in the text colour, as the settings pages list it too.
  const std::optional<QString> first = settingsIconFontFamily();
  EXPECT_EQ(first, std::nullopt);
  for (const char *id : {"display", "about", "windows-update"}) {
    SCOPED_TRACE(id);
    WinSettingsPageRootItem page(pageById(id));
    EXPECT_EQ(page.iconUrl().type(), ImageURL::Type::Builtin);
    EXPECT_EQ(page.iconUrl(), ImageURL(BuiltinIcon::Cog).setFill(ColorLike(ThemeColorRole::CoreForeground)));
  }
  EXPECT_EQ(settingsIconFontFamily(), first);
}

// The glyphs are drawn in the theme's text colour, as the list receives them (as URL text): an
// untinted glyph is black, and vanishes on a dark theme.
TEST(WinSettingsPages, IconsKeepTheTextTintOnTheirWayToTheList) {
  for (const char *id : {"display", "bluetooth", "windows-update"}) {
    SCOPED_TRACE(id);
    WinSettingsPageRootItem page(pageById(id));
    const QString text = page.iconUrl().toString();
    EXPECT_TRUE(text.contains(QStringLiteral("fill=primary-text"))) << text.toStdString();
    // Reading the text back is the step the list takes. The tint has to return as the theme's role
    // and not as a fixed colour, or it would no longer follow a change of theme.
    const ImageURL listed = ImageURL::fromUrlString(text);
    ASSERT_TRUE(listed.fill().has_value());
    EXPECT_TRUE(sameColorLike(*listed.fill(), ColorLike(ThemeColorRole::CoreForeground)));
  }
}

TEST_F(RootProvidersBench, SettingsPagesAreFoundByNameAndKeywords) {
  addProviders();
  const std::vector<std::string> dnd = searchIds(QStringLiteral("dnd"));
  ASSERT_FALSE(dnd.empty());
  EXPECT_EQ(dnd.front(), "windows-settings:focus");
  // The usb page is one of the seven without keywords, so this match cannot come from them.
  const std::vector<std::string> usb = searchIds(QStringLiteral("usb"));
  ASSERT_FALSE(usb.empty());
  EXPECT_EQ(usb.front(), "windows-settings:usb");

  // Wi-Fi shows where each column of a page ends up: the category becomes the subtitle, and the
  // URI is the last of the three details.
  const auto item = manager().findItemById({"windows-settings", "wifi"});
  ASSERT_TRUE(item);
  EXPECT_EQ(item->displayName(), QStringLiteral("Wi-Fi"));
  EXPECT_EQ(item->subtitle(), QStringLiteral("Network & Internet"));
  EXPECT_EQ(item->keywords(), (QStringList{"wireless", "wlan"}));
  EXPECT_EQ(item->typeDisplayName(), QStringLiteral("System Settings"));
  const auto details = item->detailMetadata();
  ASSERT_EQ(details.size(), 3u);
  EXPECT_EQ(details[2].label, QStringLiteral("URL"));
  EXPECT_EQ(details[2].value, QStringLiteral("ms-settings:network-wifi"));
}

// The same action is executed twice, first failing and then succeeding, so the two outcomes differ
// only in what the shell answers.
TEST_F(RootProvidersBench, OpeningASettingsPageClosesTheWindowOnlyOnSuccess) {
  addProviders();
  const auto item = manager().findItemById({"windows-settings", "focus"});
  ASSERT_TRUE(item);
  std::unique_ptr<ActionPanelState> panel = item->actionPanel(context());
  // The primary action is asked for only after prepare(); the tests below that just walk the
  // sections go without it.
  panel->prepare();
  const std::vector<AbstractAction *> actions = panelActions(*panel);
  // At least two, as the actions shared by all root items may follow the page's own.
  ASSERT_GE(actions.size(), 2u);
  EXPECT_EQ(panel->primaryAction(), actions[0]);
  EXPECT_EQ(actions[0]->title(), QStringLiteral("Open Focus Settings"));
  auto *copy = dynamic_cast<CopyToClipboardAction *>(actions[1]);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->content(), ClipboardContent(ClipboardText{QStringLiteral("ms-settings:quiethours")}));

  // A failing page: toast, and the window and its text stay.
  launcher->nav().showWindow();
  launcher->nav().setSearchText(QStringLiteral("dnd"));
  // Sets the answer for this one URI. It holds until the std::nullopt below takes it away again.
  SimulatedDesktop::instance().setShellExecuteResult("ms-settings:quiethours", 2);
  actions[0]->execute(context());
  Toast *toast = launcher->services().toastService()->current();
  ASSERT_TRUE(toast);
  EXPECT_EQ(toast->title(), QStringLiteral("Failed to open settings"));
  EXPECT_EQ(toast->style(), ToastStyle::danger);
  EXPECT_TRUE(launcher->nav().isWindowVisible());
  EXPECT_EQ(launcher->nav().searchText(), QStringLiteral("dnd"));

  SimulatedDesktop::instance().setShellExecuteResult("ms-settings:quiethours", std::nullopt);
  actions[0]->execute(context());
  const auto executions = SimulatedDesktop::instance().shellExecutions();
  // The failed attempt is recorded too, so the successful one is at index 1.
  ASSERT_EQ(executions.size(), 2u);
  EXPECT_EQ(executions[1], (win32sim::ShellExecution{"open", "ms-settings:quiethours", std::nullopt, std::nullopt, 1}));
  // Success hides the window and clears the search text, the two things the failure had to leave
  // alone.
  EXPECT_FALSE(launcher->nav().isWindowVisible());
  EXPECT_EQ(launcher->nav().searchText(), QString());
}

// The start of the parsing names of the panel's items. The escaped text ends in a backslash and
// the digit 0, not in a null character, so appending to it works as usual.
constexpr const char *kPanel = "::{26EE0668-A00A-44D7-9371-BEB064C98683}\\0";
// The entry with this parsing name is missing from the loaded tasks, although its name can be read
// and is no applet's.
constexpr const char *kExcludedTask = "{E9C71548-B580-43B2-ACDB-1BA924002754}";

// Of the four panel items two become applets, Mouse and Sound: Readme is a file, and the last one
// has no name. Of the four tasks only the clock is left: MOUSE is named like an applet apart from
// its case, one is excluded, and one fails to give its name.
void seedControlPanel(bool withTasks) {
  auto &desktop = SimulatedDesktop::instance();
  desktop.setControlPanelItems(std::vector<win32sim::ControlPanelItem>{
      {"Mouse", std::string(kPanel) + "\\::{6C8EEC18-8D75-41B2-A177-8831D59D2D50}"},
      {"Sound", std::string(kPanel) + "\\::{F2DDFC82-8F12-4CDD-B7DC-D4FE1425AA4D}"},
      // A file system item of the folder is no applet.
      {"Readme", "C:\\Windows\\readme.txt"},
      {"", std::string(kPanel) + "\\::{00000000-0000-0000-0000-000000000001}"},
  });
  // Without this call the tasks folder stays as the reset left it, which is missing and not merely
  // empty.
  if (withTasks)
    desktop.setAllTasksItems(std::vector<win32sim::AllTasksItem>{
        {.parsingName = "::{BB06C0E4-D293-4F75-8A90-CB05B6477EEE}\\mouse", .displayName = "MOUSE"},
        {.parsingName = "::{BB06C0E4-D293-4F75-8A90-CB05B6477EEE}\\clock", .displayName = "Change the time"},
        {.parsingName = kExcludedTask, .displayName = "All Tasks"},
        {.parsingName = "broken", .nameFails = true, .displayName = "Broken"},
    });
}

// Like searchIds(), but for the items straight from a provider, in the order it loaded them and
// without any ranking.
std::vector<std::string> ids(const std::vector<std::shared_ptr<RootItem>> &items) {
  std::vector<std::string> result;
  for (const auto &item : items)
    result.push_back(item->uniqueId().toString());
  return result;
}

// An applet's id is "cpl." and the last part of its parsing name, a task's is "task." and its
// whole parsing name. The prefixes keep the two kinds apart within one provider.
TEST_F(RootProvidersBench, ControlPanelListsAppletsThenTasksNotNamedLikeAnApplet) {
  seedControlPanel(true);
  WinControlPanelRootProvider provider;
  EXPECT_EQ(ids(provider.loadItems()),
            (std::vector<std::string>{"control-panel:cpl.::{6C8EEC18-8D75-41B2-A177-8831D59D2D50}",
                                      "control-panel:cpl.::{F2DDFC82-8F12-4CDD-B7DC-D4FE1425AA4D}",
                                      "control-panel:task.::{BB06C0E4-D293-4F75-8A90-CB05B6477EEE}\\clock"}));
  // Read anew on every load.
  SimulatedDesktop::instance().setControlPanelItems(std::vector<win32sim::ControlPanelItem>{});
  // No applets are left, and MOUSE joins the clock: two tasks in all. The excluded and the
  // nameless one stay out, as neither depends on the applets.
  EXPECT_EQ(provider.loadItems().size(), 2u) << "the mouse task is no longer shadowed";
}

TEST_F(RootProvidersBench, ControlPanelAppletsStayWithoutTheTasksFolder) {
  seedControlPanel(false);
  WinControlPanelRootProvider provider;
  EXPECT_EQ(provider.loadItems().size(), 2u);
  // Here std::nullopt stands for a panel folder that is not there, unlike the empty list above. It
  // gives no items and is no error.
  SimulatedDesktop::instance().setControlPanelItems(std::nullopt);
  EXPECT_TRUE(provider.loadItems().empty());
}

TEST_F(RootProvidersBench, CopyPathCopiesWhatOpenAppletOpens) {
  seedControlPanel(false);
  addProviders();
  // The id carries only the item's own part, so the path that gets opened has to come from the
  // full parsing name.
  const auto item = manager().findItemById({"control-panel", "cpl.::{F2DDFC82-8F12-4CDD-B7DC-D4FE1425AA4D}"});
  ASSERT_TRUE(item);
  std::unique_ptr<ActionPanelState> panel = item->actionPanel(context());
  const std::vector<AbstractAction *> actions = panelActions(*panel);
  ASSERT_GE(actions.size(), 2u);
  EXPECT_EQ(actions[0]->title(), QStringLiteral("Open Applet"));
  auto *copy = dynamic_cast<CopyToClipboardAction *>(actions[1]);
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->title(), QStringLiteral("Copy Path"));
  launcher->nav().showWindow();
  actions[0]->execute(context());
  const auto executions = SimulatedDesktop::instance().shellExecutions();
  ASSERT_EQ(executions.size(), 1u);
  // The copied text is compared with what the shell was really given, so the two actions cannot
  // drift apart. The next check pins the form: "shell:" before the full parsing name.
  EXPECT_EQ(copy->content(), ClipboardContent(ClipboardText{QString::fromStdString(executions[0].file)}));
  EXPECT_EQ(executions[0].file, std::string("shell:") + kPanel + "\\::{F2DDFC82-8F12-4CDD-B7DC-D4FE1425AA4D}");
  EXPECT_FALSE(launcher->nav().isWindowVisible());
}

TEST_F(RootProvidersBench, OpeningATaskRunsItsIdListAndReportsAFailure) {
  seedControlPanel(true);
  addProviders();
  const auto item = manager().findItemById({"control-panel", "task.::{BB06C0E4-D293-4F75-8A90-CB05B6477EEE}\\clock"});
  ASSERT_TRUE(item);
  std::unique_ptr<ActionPanelState> panel = item->actionPanel(context());
  const std::vector<AbstractAction *> actions = panelActions(*panel);
  ASSERT_FALSE(actions.empty());
  EXPECT_EQ(actions[0]->title(), QStringLiteral("Open"));
  // No copy section: the open action, then the shared root-item actions.
  ASSERT_EQ(panel->sections().size(), 2u);
  // An applet has Copy Path next to its open action; a task has nothing beside Open.
  EXPECT_EQ(panel->sections()[0]->actions().size(), 1u);

  // What the shell receives is longer than the parsing name in the item's id: another "::{...}"
  // part stands in front. The failure below is set for exactly this text, so it also takes effect
  // only if the task is opened under it.
  const std::string file = "::{ED7BA470-8E54-465E-825C-99712043E01C}\\::{BB06C0E4-D293-4F75-8A90-CB05B6477EEE}\\clock";
  launcher->nav().showWindow();
  SimulatedDesktop::instance().setShellExecuteResult(file, 5);
  actions[0]->execute(context());
  ASSERT_TRUE(launcher->services().toastService()->current());
  // A failing task shows the same toast as a failing settings page.
  EXPECT_EQ(launcher->services().toastService()->current()->title(), QStringLiteral("Failed to open settings"));
  EXPECT_TRUE(launcher->nav().isWindowVisible());

  SimulatedDesktop::instance().setShellExecuteResult(file, std::nullopt);
  actions[0]->execute(context());
  const auto executions = SimulatedDesktop::instance().shellExecutions();
  // Both attempts are recorded, the failed one first, as with the settings pages.
  ASSERT_EQ(executions.size(), 2u);
  EXPECT_EQ(executions[1].file, file);
  EXPECT_EQ(executions[1].showCommand, 1);
  EXPECT_FALSE(launcher->nav().isWindowVisible());
}

} // namespace
