// The window and desktop switchers over the test desktop: what they list at once and after the
// window manager reports a change, what a row reads and offers.
#include "server/system/switch_windows_view_host.h"
#include "server/system/window_management_extension.h"

#include "tests/support/system/system_fixture.h"

#include <QCoreApplication>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

using namespace systemtest;
using testsupport::makeWindow;

class SwitcherBench : public SystemFixture {
public:
  SwitcherBench() {
    notepad = std::make_shared<testsupport::TestApplication>("notepad", "Notepad", QStringList{"notepad.exe"});
    database->applications = {notepad};
    database->byKey[QStringLiteral("notepad.exe")] = notepad;
    windows().setWorkspaces({std::make_shared<testsupport::TestWorkspace>("1", "Work"),
                             std::make_shared<testsupport::TestWorkspace>("2", "2")},
                            "1");
  }

  template <typename View> View *open(const char *commandId) {
    const WindowManagementExtension extension(registry.windowManager());
    for (const std::shared_ptr<AbstractCmd> &command : extension.commands())
      if (command->commandId() == QLatin1String(commandId))
        navigation->launchCommand(command, {});
    auto *view = dynamic_cast<View *>(navigation->currentView());
    EXPECT_NE(view, nullptr);
    if (view)
      view->pushed();
    return view;
  }

  std::shared_ptr<testsupport::TestApplication> notepad;
};

TEST(SwitchWindowsViewHost, ListsAtOnceAndAgainAfterAChange) {
  SwitcherBench bench;
  bench.windows().changeWindows({makeWindow({.id = "a", .title = "notes.txt", .wmClass = "notepad.exe", .workspaceId = "1"}),
                                 makeWindow({.id = "b", .title = "Unknown tool", .wmClass = "c:\\tools\\tool.exe",
                                             .workspaceId = "9"})});
  bench.windows().calls.clear();
  SwitchWindowsViewHost *view = bench.open<SwitchWindowsViewHost>("switch-windows");
  ASSERT_TRUE(view);
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search open window...");
  EXPECT_EQ(bench.windows().calls, std::vector<std::string>{"refresh"}) << "a fresh enumeration is asked for";
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Open Windows", "  notes.txt | Notepad",
                                                     "  Unknown tool | c:\\tools\\tool.exe"}));

  SwitchWindowsSection &section = const_cast<SwitchWindowsSection &>(view->section());
  // A desktop with a name of its own shows it; one the facade does not know shows its id.
  EXPECT_EQ(section.itemAccessories(0).at(0).text, "Work");
  EXPECT_EQ(section.itemAccessories(1).at(0).text, "WS 9");
  // No application: the class as subtitle, the window icon, no quit actions.
  EXPECT_EQ(section.itemIcon(1)->toString(), ImageURL(BuiltinIcon::AppWindow).toString());
  EXPECT_EQ(SystemFixture::titles(*SystemFixture::panel(section, 1)),
            (std::vector<std::string>{"Focus window", "Bring to current workspace", "Close window"}));
  EXPECT_EQ(SystemFixture::titles(*SystemFixture::panel(section, 0)),
            (std::vector<std::string>{"Focus window", "Bring to current workspace", "Close window", "Quit Application",
                                      "Force Quit Application"}));
  // Pinning only where the backend offers it.
  bench.windows().capabilityBits = AbstractWindowManager::kCanPinWindows;
  EXPECT_EQ(SystemFixture::titles(*SystemFixture::panel(section, 1)).at(1), "Pin to all workspaces");

  bench.windows().changeWindows({makeWindow({.id = "c", .title = "Fresh", .wmClass = "x"})});
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Open Windows", "  Fresh | x"}));
}

TEST(SwitchWindowsViewHost, AWindowClosingUnderATypedFilterLeavesTheFilterApplied) {
  SwitcherBench bench;
  const auto notes = makeWindow({.id = "a", .title = "notes.txt", .wmClass = "notepad.exe"});
  const auto todo = makeWindow({.id = "b", .title = "notes-todo.txt", .wmClass = "notepad.exe"});
  const auto mail = makeWindow({.id = "c", .title = "Mail", .wmClass = "mail.exe"});
  bench.windows().changeWindows({notes, todo, mail});
  ASSERT_TRUE(bench.open<SwitchWindowsViewHost>("switch-windows"));
  bench.type("notes");
  EXPECT_EQ(bench.rows().size(), 3u) << "header and the two notes";
  bench.windows().changeWindows({todo, mail});
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Open Windows", "  notes-todo.txt | Notepad"}));
  EXPECT_EQ(bench.navigation->searchText(), "notes");
}

TEST(SwitchWindowsViewHost, FocusAndCloseReachTheBackend) {
  SwitcherBench bench;
  bench.windows().changeWindows({makeWindow({.id = "a", .title = "notes.txt", .wmClass = "notepad.exe"})});
  SwitchWindowsViewHost *view = bench.open<SwitchWindowsViewHost>("switch-windows");
  ASSERT_TRUE(view);
  SwitchWindowsSection &section = const_cast<SwitchWindowsSection &>(view->section());
  bench.windows().calls.clear();
  const std::unique_ptr<ActionPanelState> panel = SystemFixture::panel(section, 0);
  bench.navigation->executeAction(panel->sections().front()->actions().front().get());
  const Keyboard::Shortcut ctrlQ = Keyboard::Shortcut::fromString(u"ctrl+q");
  AbstractAction *close = panel->findByShortcut(std::span(&ctrlQ, 1));
  ASSERT_TRUE(close);
  EXPECT_EQ(close->title(), "Close window");
  bench.navigation->executeAction(close);
  EXPECT_EQ(bench.windows().calls, (std::vector<std::string>{"focus a", "close a"}));
}

TEST(SwitchWorkspacesViewHost, DesktopsWithTheirWindowsAndApplications) {
  SwitcherBench bench;
  bench.windows().changeWindows({makeWindow({.id = "a", .title = "notes.txt", .wmClass = "notepad.exe", .workspaceId = "1"}),
                                 makeWindow({.id = "b", .title = "todo.txt", .wmClass = "notepad.exe", .workspaceId = "1"})});
  SwitchWorkspacesViewHost *view = bench.open<SwitchWorkspacesViewHost>("switch-workspaces");
  ASSERT_TRUE(view);
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search desktops...");
  EXPECT_EQ(bench.rows(), (std::vector<std::string>{"Open Workspaces", "  Work | 2 window(s)", "  2 | empty"}));
  SwitchWorkspacesSection &section = const_cast<SwitchWorkspacesSection &>(view->section());
  const std::vector<ListItemAccessory> apps = section.itemAccessories(0);
  ASSERT_EQ(apps.size(), 1u) << "each application once";
  EXPECT_EQ(apps[0].tooltip, "Notepad");

  bench.windows().calls.clear();
  const std::unique_ptr<ActionPanelState> panel = SystemFixture::panel(section, 1);
  bench.navigation->executeAction(SystemFixture::bound(*panel, 0));
  EXPECT_EQ(bench.windows().calls, std::vector<std::string>{"focus workspace 2"});
  EXPECT_FALSE(bench.navigation->isWindowVisible());
}

// Answers the plural forms of the workspace rows as an English catalogue would.
class WindowCountTranslator final : public QTranslator {
public:
  QString translate(const char *context, const char *sourceText, const char *, int n) const override {
    if (QLatin1String(context) != QLatin1String("SwitchWorkspacesSection") ||
        QLatin1String(sourceText) != QLatin1String("%n window(s)"))
      return {};
    return n == 1 ? QStringLiteral("%n window") : QStringLiteral("%n windows");
  }
  bool isEmpty() const override { return false; }
};

TEST(SwitchWorkspacesViewHost, RowsCountWindowsInThePluralForm) {
  SwitcherBench bench;
  WindowCountTranslator translator;
  QCoreApplication::installTranslator(&translator);
  bench.windows().changeWindows({makeWindow({.id = "a", .title = "notes.txt", .wmClass = "notepad.exe", .workspaceId = "1"})});
  SwitchWorkspacesViewHost *view = bench.open<SwitchWorkspacesViewHost>("switch-workspaces");
  ASSERT_TRUE(view);
  const std::vector<std::string> rows = bench.rows();
  QCoreApplication::removeTranslator(&translator);
  // Desktops that name no screen never read " - <screen>".
  EXPECT_EQ(rows, (std::vector<std::string>{"Open Workspaces", "  Work | 1 window", "  2 | empty"}));
  const std::unique_ptr<ActionPanelState> panel =
      SystemFixture::panel(const_cast<SwitchWorkspacesSection &>(view->section()), 0);
  ASSERT_NE(SystemFixture::bound(*panel, 0), nullptr);
  EXPECT_EQ(SystemFixture::bound(*panel, 0)->title(), QStringLiteral("Switch to desktop")) << "Return runs it";
}

} // namespace
