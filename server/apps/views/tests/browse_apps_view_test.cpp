// The applications browser: what it lists and what its rows do.
#include "server/apps/views/browse_apps_view_host.h"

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

class BrowseAppsCommand : public TypedViewCommand<BrowseAppsViewHost, BrowseAppsPreferences, NoPreferences> {
public:
  QString id() const override { return QStringLiteral("browse-apps"); }
  QString name() const override { return QStringLiteral("Browse Apps"); }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::AppWindow); }
};

// Applications stored out of name order, one hidden.
class AppsFixture : public SystemFixture {
public:
  explicit AppsFixture(const std::string &preferences = "{}") : SystemFixture(preferences) {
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
  const std::vector<std::string> sorted = {"Applications (3)", "  Alpha", "  beta", "  zed"};
  const std::vector<std::string> stored = {"Applications (3)", "  zed", "  Alpha", "  beta"};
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
    testsupport::LogCapture log;
    AppsFixture bench(c.preferences);
    ASSERT_TRUE(bench.open());
    EXPECT_EQ(bench.rows(), c.rows);
    const std::vector<std::string> warnings = log.texts(QtWarningMsg);
    EXPECT_EQ(std::ranges::any_of(warnings, [](const std::string &line) { return line.starts_with("Ignoring preference"); }),
              c.warns);
  }
}

TEST(BrowseAppsViewHost, HiddenAppsAreMarkedAndAQueryCountsOnlyItsMatches) {
  AppsFixture bench(R"({"showHidden":true})");
  BrowseAppsViewHost *view = bench.open();
  ASSERT_TRUE(view);
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search apps...");
  auto &section = const_cast<BrowseAppsSection &>(view->section());
  EXPECT_EQ(section.itemAccessories(1).at(0).text, "Hidden");
  EXPECT_TRUE(section.itemAccessories(0).empty());
  bench.type("beta");
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Applications (1)", "  beta"}));
  bench.type("qqqq");
  EXPECT_EQ(bench.rows(), std::vector<std::string>{}) << "no header over no rows";
}

TEST(BrowseAppsViewHost, PanelWithWindowsVariantsAndCopies) {
  AppsFixture bench;
  bench.windows().changeWindows({testsupport::makeWindow({.id = "w", .title = "zed", .wmClass = "zed.exe"})});
  BrowseAppsViewHost *view = bench.open();
  ASSERT_TRUE(view);
  auto &section = const_cast<BrowseAppsSection &>(view->section());

  // "Alpha" has no window: opening it comes first.
  const std::unique_ptr<ActionPanelState> plain = SystemFixture::panel(section, 0);
  EXPECT_EQ(SystemFixture::titles(*plain), (std::vector<std::string>{"Open Application", "Copy App ID", "Copy App Location"}));
  EXPECT_EQ(SystemFixture::bound(*plain, 0)->title(), "Open Application");

  const std::unique_ptr<ActionPanelState> withWindow = SystemFixture::panel(section, 2);
  EXPECT_EQ(withWindow->title, "zed");
  EXPECT_EQ(SystemFixture::titles(*withWindow), (std::vector<std::string>{"Focus window", "Open Application",
                                                                         "Run as Administrator", "Copy App ID",
                                                                         "Copy App Location"}));
  EXPECT_EQ(SystemFixture::bound(*withWindow, 0)->title(), "Focus window");
  EXPECT_EQ(SystemFixture::bound(*withWindow, 1)->title(), "Open Application");
  const Keyboard::Shortcut first = Keyboard::Shortcut::fromString(u"ctrl+shift+1");
  ASSERT_TRUE(withWindow->findByShortcut(std::span(&first, 1)));
  EXPECT_EQ(withWindow->findByShortcut(std::span(&first, 1))->title(), "Run as Administrator");

  bench.navigation->executeAction(withWindow->sections()[1]->actions()[0].get());
  ASSERT_EQ(bench.clipboardServer->written.size(), 1u);
  EXPECT_EQ(bench.clipboardServer->written[0].text, "zed");
  bench.navigation->executeAction(SystemFixture::bound(*withWindow, 0));
  EXPECT_NE(std::ranges::find(bench.windows().calls, "focus w"), bench.windows().calls.end());
}

} // namespace
