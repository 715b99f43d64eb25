// The applications and icon browsers, the search narrowed to one root provider and the page after
// creating an extension: what each lists and what its rows do.
#include "server/apps/views/browse_apps_view_host.h"
#include "server/pickers/builtin_icons_view_host.h"
#include "server/scripts/create_extension_success_view_host.h"
#include "server/scripts/provider_search_view_host.h"

#include "server/commands/builtin_preferences.h"
#include "server/config/keybind_manager.h"
#include "server/views/action_panel_view.h"
#include "server/views/view_command.h"

#include "tests/support/system/system_fixture.h"

#include "tests/support/log_capture.h"
#include "tests/support/root/test_root_items.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace systemtest;
using testsupport::TestApplication;
using testsupport::TestApplicationTraits;

// The least a command needs to open the view through launchCommand(), which is how the preferences
// given to the bench reach it.
class BrowseAppsCommand : public TypedViewCommand<BrowseAppsViewHost, BrowseAppsPreferences, NoPreferences> {
public:
  QString id() const override { return QStringLiteral("browse-apps"); }
  QString name() const override { return QStringLiteral("Browse Apps"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::AppWindow); }
};

// Applications stored out of name order, one hidden.
class AppsBench : public SystemFixture {
public:
  // The preferences are JSON text. The admin entry hangs on "zed" as an action and is not in the
  // database's own list, so it adds no row.
  explicit AppsBench(const std::string &preferences = "{}") : SystemFixture(preferences) {
    admin = std::make_shared<TestApplication>("zed-admin", "Run as Administrator");
    database->applications = {
        std::make_shared<TestApplication>("zed", "zed", QStringList{"zed.exe"},
                                          TestApplicationTraits{.actions = {admin}}),
        std::make_shared<TestApplication>("alpha", "Alpha"),
        std::make_shared<TestApplication>("hidden", "Background Helper", QStringList{},
                                          TestApplicationTraits{.displayable = false}),
        std::make_shared<TestApplication>("beta", "beta"),
    };
    database->uninstallable = false;
  }

  // Launches the command and returns the view that became current. A view of another type is
  // recorded as a failure and gives null, so callers must assert the result before they use it.
  BrowseAppsViewHost *open() {
    auto command = std::make_shared<BrowseAppsCommand>();
    command->stampRepository(QStringLiteral("test"), QStringLiteral("Test"));
    navigation->launchCommand(command, {});
    auto *view = dynamic_cast<BrowseAppsViewHost *>(navigation->currentView());
    EXPECT_NE(view, nullptr);
    if (view)
      view->pushed();
    return view;
  }

  std::shared_ptr<TestApplication> admin;
};

TEST(BrowseAppsViewHost, SortingFollowsThePreference) {
  struct Case {
    std::string preferences;
    std::vector<std::string> rows;
    bool warns;
  };
  // Rows are compared as text: the section header with its count first, then each item indented by
  // two spaces. The hidden application is missing from both lists and from the count of 3.
  const std::vector<std::string> sorted = {"Applications (3)", "  Alpha", "  beta", "  zed"};
  const std::vector<std::string> stored = {"Applications (3)", "  zed", "  Alpha", "  beta"};
  // The string "0" turns sorting off just as false does, while the string "no" leaves it on
  // without a warning. Showing hidden applications raises the count to 4 and sorts the helper in
  // among the others.
  const Case cases[] = {
      {"{}", sorted, false},
      {R"({"sortAlphabetically":false})", stored, false},
      {R"({"sortAlphabetically":"0"})", stored, false},
      // A number is no boolean: sorting stays on, and that is said.
      {R"({"sortAlphabetically":0})", sorted, true},
      {R"({"sortAlphabetically":"no"})", sorted, false},
      {R"({"showHidden":true})", {"Applications (4)", "  Alpha", "  Background Helper", "  beta", "  zed"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.preferences);
    // Created before the bench, so that warnings logged while the command is launched are caught,
    // and anew for each case, so that none carries over.
    testsupport::LogCapture log;
    AppsBench bench(c.preferences);
    ASSERT_TRUE(bench.open());
    EXPECT_EQ(bench.rows(), c.rows);
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    // Only the wording about preferences is looked for; other warnings do not affect the case.
    EXPECT_EQ(std::ranges::any_of(warnings, [](const std::string &line) { return line.starts_with("Ignoring preference"); }),
              c.warns);
  }
}

TEST(BrowseAppsViewHost, HiddenAppsAreMarkedAndAQueryCountsOnlyItsMatches) {
  AppsBench bench(R"({"showHidden":true})");
  BrowseAppsViewHost *view = bench.open();
  ASSERT_TRUE(view);
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search apps...");
  auto &section = const_cast<BrowseAppsSection &>(view->section());
  // Item indexes leave out the header: with hidden applications shown, 0 is "Alpha" and 1 is
  // "Background Helper".
  EXPECT_EQ(section.itemAccessories(1).at(0).text, "Hidden");
  EXPECT_TRUE(section.itemAccessories(0).empty());
  bench.type("beta");
  // The count in the header follows the query, from 4 down to 1.
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Applications (1)", "  beta"}));
  bench.type("qqqq");
  EXPECT_EQ(bench.rows(), std::vector<std::string>{}) << "no header over no rows";
}

TEST(BrowseAppsViewHost, PanelWithWindowsVariantsAndCopies) {
  AppsBench bench;
  // The window's class equals the "zed.exe" given to the zed application, which ties the two
  // together. No other application here has a window.
  bench.windows().changeWindows({testsupport::makeWindow({.id = "w", .title = "zed", .wmClass = "zed.exe"})});
  BrowseAppsViewHost *view = bench.open();
  ASSERT_TRUE(view);
  auto &section = const_cast<BrowseAppsSection &>(view->section());

  // "Alpha" has no window: opening it comes first.
  const std::unique_ptr<ActionPanelState> plain = SystemFixture::panel(section, 0);
  EXPECT_EQ(SystemFixture::titles(*plain), (std::vector<std::string>{"Open Application", "Copy App ID", "Copy App Location"}));
  EXPECT_EQ(SystemFixture::bound(*plain, 0)->title(), "Open Application");

  // Sorted and without the hidden one, the items are Alpha, beta, zed, so index 2 is the
  // application with the window.
  const std::unique_ptr<ActionPanelState> withWindow = SystemFixture::panel(section, 2);
  EXPECT_EQ(withWindow->title, "zed");
  EXPECT_EQ(SystemFixture::titles(*withWindow), (std::vector<std::string>{"Focus window", "Open Application",
                                                                         "Run as Administrator", "Copy App ID",
                                                                         "Copy App Location"}));
  // With a window present, focusing takes the first bound place and opening moves to the second.
  // Without one, opening holds the first, as checked above.
  EXPECT_EQ(SystemFixture::bound(*withWindow, 0)->title(), "Focus window");
  EXPECT_EQ(SystemFixture::bound(*withWindow, 1)->title(), "Open Application");
  // The application's own action also answers to a numbered shortcut. The lookup takes a span of
  // shortcuts, so the single one is passed as a span of length 1.
  const Keyboard::Shortcut first = Keyboard::Shortcut::fromString(u"ctrl+shift+1");
  ASSERT_TRUE(withWindow->findByShortcut(std::span(&first, 1)));
  EXPECT_EQ(withWindow->findByShortcut(std::span(&first, 1))->title(), "Run as Administrator");

  // titles() runs through the sections in a row, but here the action is reached by section: the
  // first one of the second section copies the application's id.
  bench.navigation->executeAction(withWindow->sections()[1]->actions()[0].get());
  ASSERT_EQ(bench.clipboardServer->written.size(), 1u);
  EXPECT_EQ(bench.clipboardServer->written[0].text, "zed");
  bench.navigation->executeAction(SystemFixture::bound(*withWindow, 0));
  // The fake window manager writes down its calls, and "focus w" names the id given to the window
  // above.
  EXPECT_NE(std::ranges::find(bench.windows().calls, "focus w"), bench.windows().calls.end());
}

TEST(BuiltinIconsViewHost, EveryIconAndCopyingAName) {
  SystemFixture bench;
  auto *view = new BuiltinIconsViewHost;
  bench.navigation->pushView(view);
  view->pushed();
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search icons...");
  std::vector<std::string> rows = bench.rows();
  // One header row and 868 icons make 869 rows. Adding or removing an icon changes both this
  // number and the one in the header text.
  ASSERT_EQ(rows.size(), 869u);
  EXPECT_EQ(rows.front(), "Icons (868)");

  bench.type("trash");
  rows = bench.rows();
  // At least the header and one match; the query may find other icons too, so the exact number is
  // left open.
  ASSERT_GE(rows.size(), 2u);
  EXPECT_NE(std::ranges::find(rows, "  trash"), rows.end());
  auto &section = const_cast<BuiltinIconsSection &>(view->section());
  int trash = 0;
  // The position of "trash" among the matches is not fixed, so it is searched by title. The index
  // counts items without the header.
  while (section.itemTitle(trash) != "trash")
    ++trash;
  const std::unique_ptr<ActionPanelState> panel = SystemFixture::panel(section, trash);
  const Keyboard::Shortcut copyName = Keyboard::Shortcut::fromKeybind(Keybind::CopyNameAction);
  // The action must be reachable in two ways, as the first bound one and by the copy-name
  // shortcut, and each way is run in full.
  for (AbstractAction *action : {SystemFixture::bound(*panel, 0), panel->findByShortcut(std::span(&copyName, 1))}) {
    ASSERT_TRUE(action);
    EXPECT_EQ(action->title(), "Copy Icon Name");
    // Emptied on each pass, so that the front entry checked below belongs to this run.
    bench.journal.clear();
    bench.navigation->executeAction(action);
    EXPECT_EQ(bench.clipboardServer->written.back().text, "trash");
    // Closing the window comes first in the journal; the message may come anywhere after it.
    EXPECT_EQ(bench.journal.front(), "closed");
    EXPECT_NE(std::ranges::find(bench.journal, "hud Copied to clipboard"), bench.journal.end());
    // The action closed the window, so it is opened again for the next pass.
    bench.navigation->showWindow();
  }
  bench.type("zzzzqqqq");
  EXPECT_EQ(bench.rows(), std::vector<std::string>{});
}

TEST(CreateExtensionSuccessViewHost, TitleAndFolderReadLiterally) {
  // The title holds markdown marks and a "%2", which a chained QString::arg() would take for a
  // placeholder. The folder holds a quote, backticks, a hash and an underscore, each with a
  // meaning in markdown or in the shell.
  const QString markdown = CreateExtensionSuccessViewHost::pageMarkdown(
      QStringLiteral("My *great* [ext] %2"), QStringLiteral("/home/me/it's `a` #dir_x"));
  EXPECT_TRUE(markdown.contains(u"# Extension successfully created\n"));
  // The title is escaped with backslashes. The folder goes into a code span fenced by two
  // backticks, because it contains single ones and backslashes do not escape inside a span.
  EXPECT_TRUE(markdown.contains(u"Your new extension My \\*great\\* \\[ext\\] \\%2 has been successfully created at "
                                u"`` /home/me/it's `a` #dir_x ``."))
      << markdown.toStdString();
  // A quote in the folder cannot end the quoted word of the cd line.
  EXPECT_TRUE(markdown.contains(u"```bash\ncd '/home/me/it'\\''s `a` #dir_x'\nnpm install\nnpm run dev\n```\n"))
      << markdown.toStdString();
  EXPECT_FALSE(markdown.contains(u"succesfully"));
}

TEST(CreateExtensionSuccessViewHost, OneActionPerFolderOpener) {
  // No opener is a case of its own: the panel still has its one section, with no actions in it.
  for (const int openers : {0, 1, 2}) {
    SCOPED_TRACE(openers);
    SystemFixture bench;
    std::vector<ApplicationPtr> apps;
    for (int i = 0; i < openers; ++i)
      apps.push_back(testsupport::app(QStringLiteral("files%1").arg(i), QStringLiteral("Files %1").arg(i)));
    // inode/directory is the MIME type of folders, so these applications stand for the ones that
    // can open the new extension's folder.
    bench.database->mimeOpeners[QStringLiteral("inode/directory")] = apps;
    auto *view = new CreateExtensionSuccessViewHost(QStringLiteral("Ext"), bench.root() / "ext");
    bench.navigation->pushView(view);
    EXPECT_EQ(view->qmlProperties().value(QStringLiteral("markdown")).toString(), view->markdown());
    auto *list = qobject_cast<ActionListView *>(view->actionPanelView());
    ASSERT_TRUE(list);
    const ActionPanelState *panel = list->state();
    ASSERT_TRUE(panel);
    ASSERT_EQ(panel->sections().size(), 1u);
    std::vector<std::string> expected;
    for (int i = 0; i < openers; ++i)
      expected.push_back("Open in Files " + std::to_string(i));
    EXPECT_EQ(SystemFixture::titles(*panel), expected);
    if (openers == 2) {
      const std::string folder = (bench.root() / "ext").string();
      // Index 1 is the second opener, so the launch must name files1 and not the first
      // application.
      bench.navigation->executeAction(SystemFixture::bound(*panel, 1));
      QCoreApplication::processEvents(); // an action of the view's own panel runs on the next turn
      EXPECT_EQ(bench.database->calls, std::vector<std::string>{"launch files1 [" + folder + "]"});
    }
  }
}

// Two providers, one of whose items is disabled.
class ProviderBench : public SystemFixture {
public:
  ProviderBench() {
    auto owned = std::make_unique<testsupport::TestRootProvider>("tools", "Tools");
    // The manager takes ownership below, so this plain pointer is kept to reach the provider
    // later. It is valid as long as the manager keeps the provider.
    tools = owned.get();
    tools->addItem("hammer", "Hammer");
    tools->addItem("saw", "Saw");
    tools->addItem("drill", "Drill");
    auto other = std::make_unique<testsupport::TestRootProvider>("other", "Other");
    // The same id and title as an item of the first provider, so a search that is not narrowed
    // would show two hammers.
    other->addItem("hammer", "Hammer");
    RootItemManager &manager = *registry.rootItemManager();
    manager.addProvider(std::move(owned));
    manager.addProvider(std::move(other));
    manager.reloadProviders();
    // An item is named by provider and entry together, so this disables the drill of "tools" only.
    manager.disableItem(EntrypointId{"tools", "drill"});
  }

  // Opens the search narrowed to the first provider and types the text if there is one. With an
  // empty text the view is left as it first appears.
  ProviderSearchViewHost *open(const QString &text = {}) {
    auto *view = new ProviderSearchViewHost(*tools);
    navigation->pushView(view);
    view->pushed();
    if (!text.isEmpty())
      type(text);
    return view;
  }

  testsupport::TestRootProvider *tools = nullptr;
};

TEST(ProviderSearchViewHost, OnlyTheProvidersEnabledItems) {
  ProviderBench bench;
  ASSERT_TRUE(bench.open());
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search Tools");
  EXPECT_EQ(bench.navigation->currentViewState()->navigationTitle, "Tools");
  std::vector<std::string> rows = bench.rows();
  // The order without a query is left open. Sorting puts the header last, since a space sorts
  // before the "R" of "Results".
  std::ranges::sort(rows);
  EXPECT_EQ(rows, (std::vector<std::string>{"  Hammer", "  Saw", "Results (2)"}));
  bench.type("hammer");
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Results (1)", "  Hammer"})) << "the other provider's never";
  bench.type("drill");
  // The disabled drill is not found even by its exact name, and no header stays behind.
  EXPECT_EQ(bench.rows(), std::vector<std::string>{});
}

TEST(ProviderSearchViewHost, AReloadRefreshesWithTheTextAsTyped) {
  ProviderBench bench;
  ASSERT_TRUE(bench.open(QStringLiteral("ham")));
  // The new item reaches the manager with the reload. Its id differs from that of the disabled
  // "drill", so it is enabled.
  bench.tools->addItem("hammer-drill", "Hammer Drill");
  bench.registry.rootItemManager()->reloadProviders();
  std::vector<std::string> rows = bench.rows();
  std::ranges::sort(rows);
  // Nothing is typed again after the reload: "ham" still applies, so both hammers are listed and
  // the saw is not.
  EXPECT_EQ(rows, (std::vector<std::string>{"  Hammer", "  Hammer Drill", "Results (2)"}));
}

} // namespace
