// The "wm" and "power" extensions and "refresh-apps", launched as the root search launches them,
// over the test desktop, a power manager whose answers the test sets and an application index the
// test fills.
#include "server/system/power_management_extension.h"
#include "server/system/window_management_extension.h"

#include "server/root/command_root_item.h"

#include "tests/support/system/system_fixture.h"

#include "tests/support/log_capture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace systemtest;
using testsupport::makeWindow;

std::vector<std::string> commandIds(const AbstractCommandRepository &extension) {
  std::vector<std::string> ids;
  for (const std::shared_ptr<AbstractCmd> &command : extension.commands())
    ids.push_back(command->commandId().toStdString());
  return ids;
}

std::shared_ptr<AbstractCmd> findCommand(const AbstractCommandRepository &extension, const char *id) {
  for (const std::shared_ptr<AbstractCmd> &command : extension.commands())
    if (command->commandId() == QLatin1String(id))
      return command;
  ADD_FAILURE() << "no command " << id;
  return nullptr;
}

TEST(WindowManagementExtension, CommandsFollowTheWindowManagersCapabilities) {
  struct Case {
    bool workspaces;
    std::uint32_t capabilities;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {false, 0, {"switch-windows"}},
      {true, 0, {"switch-windows", "switch-workspaces"}},
      // Windows: the overview only.
      {true, 8, {"switch-windows", "switch-workspaces", "toggle-overview"}},
      {false, 1 | 4 | 8, {"switch-windows", "toggle-fullscreen", "toggle-floating", "toggle-overview"}},
  };
  for (const Case &c : cases) {
    SystemFixture bench;
    if (c.workspaces)
      bench.windows().setWorkspaces({std::make_shared<testsupport::TestWorkspace>("1", "Desk")}, "1");
    bench.windows().capabilityBits = c.capabilities;
    const WindowManagementExtension extension(bench.registry.windowManager());
    SCOPED_TRACE(c.capabilities);
    EXPECT_EQ(commandIds(extension), c.ids);
    EXPECT_EQ(extension.id(), "wm");
  }
}

TEST(WindowManagementExtension, VirtualDesktopsFindsSwitchDesktops) {
  SystemFixture bench;
  bench.windows().setWorkspaces({std::make_shared<testsupport::TestWorkspace>("1", "Desk")}, "1");
  RootItemManager &manager = *bench.registry.rootItemManager();
  manager.addProvider(std::make_unique<ExtensionRootProvider>(
      std::make_shared<WindowManagementExtension>(bench.registry.windowManager())));
  manager.reloadProviders();
  const std::vector<ScoredRootItem> found = manager.search(QStringLiteral("virtual desktops"), {});
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front().entry->item->displayName(), "Switch Desktops");
}

TEST(WindowManagementExtension, TogglesReportFailuresAndCloseOnlyAfterSuccess) {
  struct Case {
    const char *findCommand;
    bool hasWindow;
    bool otherWorkspace;
    bool succeeds;
    std::string toast;
    std::vector<std::string> calls;
    bool closed;
  };
  const Case cases[] = {
      {"toggle-fullscreen", false, false, true, "No window to fullscreen danger", {}, false},
      {"toggle-floating", false, false, true, "No window to toggle danger", {}, false},
      {"toggle-fullscreen", true, false, true, "", {"fullscreen w1"}, true},
      {"toggle-floating", true, false, true, "", {"floating w1"}, true},
      // A refused toggle is said, and the launcher stays to show it.
      {"toggle-fullscreen", true, false, false, "Failed to toggle fullscreen danger", {"fullscreen w1"}, false},
      {"toggle-floating", true, false, false, "Failed to toggle floating danger", {"floating w1"}, false},
      {"toggle-fullscreen", true, true, true, "Active window is not on the current workspace danger", {}, true},
      {"toggle-overview", false, false, true, "", {"overview"}, true},
      {"toggle-overview", false, false, false, "Failed to toggle overview danger", {"overview"}, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.findCommand) + (c.succeeds ? " works" : " fails"));
    SystemFixture bench;
    testsupport::TestWindowManager &windows = bench.windows();
    windows.capabilityBits = 1 | 4 | 8;
    windows.setWorkspaces({std::make_shared<testsupport::TestWorkspace>("1", "One"),
                           std::make_shared<testsupport::TestWorkspace>("2", "Two")},
                          "1");
    windows.togglesWindows = c.succeeds;
    if (c.hasWindow)
      windows.setFocusedWindow(makeWindow({.id = "w1", .title = "Editor", .workspaceId = c.otherWorkspace ? "2" : "1"}));
    const WindowManagementExtension extension(bench.registry.windowManager());
    windows.calls.clear();
    bench.navigation->launchCommand(findCommand(extension, c.findCommand), {});
    EXPECT_EQ(bench.toast(), c.toast);
    std::vector<std::string> calls = windows.calls;
    std::erase(calls, "refresh");
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(bench.navigation->isWindowVisible(), !c.closed);
  }
}

TEST(PowerManagementExtension, ConfirmationFollowsThePreference) {
  struct Case {
    const char *findCommand;
    std::string preferences;
    bool asks;
  };
  const Case cases[] = {
      {"power-off", "{}", true},   {"reboot", "{}", true},   {"sleep", "{}", true},  {"logout", "{}", true},
      {"hibernate", "{}", true},   {"lock", "{}", false},    {"power-off", R"({"confirm":false})", false},
      {"lock", R"({"confirm":true})", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.findCommand) + " " + c.preferences);
    SystemFixture bench(c.preferences);
    const PowerManagementExtension extension;
    bench.navigation->launchCommand(findCommand(extension, c.findCommand), {});
    if (c.asks) {
      ASSERT_EQ(bench.journal, std::vector<std::string>{"alert"});
      // Asked as every other confirmation asks.
      EXPECT_EQ(bench.alert->title(), QStringLiteral("Are you sure?"));
      EXPECT_TRUE(bench.power->calls.empty()) << "nothing runs before the answer";
      bench.alert->confirm();
    }
    EXPECT_EQ(bench.power->calls, std::vector<std::string>{c.findCommand});
    EXPECT_FALSE(bench.navigation->isWindowVisible());
    EXPECT_EQ(bench.toast(), "");
  }
}

TEST(PowerManagementExtension, CancellingRunsNothingAndKeepsTheWindow) {
  SystemFixture bench;
  const PowerManagementExtension extension;
  bench.navigation->launchCommand(findCommand(extension, "reboot"), {});
  ASSERT_TRUE(bench.alert);
  bench.alert->cancel();
  EXPECT_TRUE(bench.power->calls.empty());
  EXPECT_TRUE(bench.navigation->isWindowVisible());
  EXPECT_EQ(bench.journal, std::vector<std::string>{"alert"});
}

TEST(PowerManagementExtension, RefusalsAndFailuresShowWithTheWindowOpen) {
  struct Case {
    const char *findCommand;
    bool hibernates;
    bool succeeds;
    std::string toast;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"hibernate", false, true, "System can't hibernate danger", {}},
      {"hibernate", true, false, "Failed to hibernate danger", {"hibernate"}},
      {"power-off", true, false, "Failed to power off danger", {"power-off"}},
      {"logout", true, false, "Failed to log out danger", {"logout"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.toast);
    SystemFixture bench(R"({"confirm":false})");
    bench.power->hibernates = c.hibernates;
    bench.power->succeeds = c.succeeds;
    const PowerManagementExtension extension;
    bench.navigation->launchCommand(findCommand(extension, c.findCommand), {});
    EXPECT_EQ(bench.toast(), c.toast);
    EXPECT_EQ(bench.power->calls, c.calls);
    EXPECT_TRUE(bench.navigation->isWindowVisible());
  }
}

TEST(PowerManagementExtension, AStoredConfirmThatIsNoBooleanKeepsTheDefault) {
  testsupport::LogCapture log;
  SystemFixture bench(R"({"confirm":0})");
  const PowerManagementExtension extension;
  bench.navigation->launchCommand(findCommand(extension, "lock"), {});
  EXPECT_EQ(bench.power->calls, std::vector<std::string>{"lock"}) << "lock asks nothing by default";
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  EXPECT_TRUE(std::ranges::any_of(warnings, [](const std::string &line) { return line.starts_with("Ignoring preference"); }));
}

TEST(PowerManagementExtension, KeywordsFindTheirCommands) {
  SystemFixture bench;
  RootItemManager &manager = *bench.registry.rootItemManager();
  manager.addProvider(std::make_unique<ExtensionRootProvider>(std::make_shared<PowerManagementExtension>()));
  manager.reloadProviders();
  for (const auto &[query, title] : {std::pair{"shutdown", "Power Off System"}, std::pair{"restart", "Reboot System"}}) {
    const std::vector<ScoredRootItem> found = manager.search(QString::fromLatin1(query), {});
    ASSERT_FALSE(found.empty()) << query;
    EXPECT_EQ(found.front().entry->item->displayName(), title);
  }
  const PowerManagementExtension extension;
  EXPECT_TRUE(findCommand(extension, "sleep")->keywords().isEmpty());
}

TEST(RefreshAppsCommand, ToastsWithTheWindowOpen) {
  for (const bool found : {true, false}) {
    SystemFixture bench;
    if (found)
      bench.database->applications = {testsupport::app("notepad", "Notepad")};
    auto refresh = std::make_shared<RefreshAppsCommand>();
    refresh->stampRepository(QStringLiteral("core"), QStringLiteral("Orvanta"));
    const int scans = bench.database->scans;
    bench.navigation->launchCommand(refresh, {});
    EXPECT_EQ(bench.database->scans, scans + 1);
    EXPECT_EQ(bench.toast(), found ? "Apps successfully refreshed success" : "Failed to refresh apps danger");
    EXPECT_TRUE(bench.navigation->isWindowVisible());
  }
}

} // namespace
