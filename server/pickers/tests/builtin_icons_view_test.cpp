// The built-in icons browser: every icon, and copying a name.
#include "server/pickers/builtin_icons_view_host.h"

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

TEST(BuiltinIconsViewHost, EveryIconAndCopyingAName) {
  SystemFixture bench;
  auto *view = new BuiltinIconsViewHost;
  bench.navigation->pushView(view);
  view->pushed();
  EXPECT_EQ(bench.navigation->currentViewState()->searchPlaceholderText, "Search icons...");
  std::vector<std::string> rows = bench.rows();
  // One header row plus 868 icons gives 869 rows, so a changed icon set means changing both
  // numbers.
  ASSERT_EQ(rows.size(), 869u);
  EXPECT_EQ(rows.front(), "Icons (868)");

  bench.type("trash");
  rows = bench.rows();
  ASSERT_GE(rows.size(), 2u);
  EXPECT_NE(std::ranges::find(rows, "  trash"), rows.end());
  auto &section = const_cast<BuiltinIconsSection &>(view->section());
  // Other icon names may match the text too, so the row is found by its exact title instead of
  // being taken as the first.
  int trash = 0;
  while (section.itemTitle(trash) != "trash")
    ++trash;
  const std::unique_ptr<ActionPanelState> panel = SystemFixture::panel(section, trash);
  const Keyboard::Shortcut copyName = Keyboard::Shortcut::fromKeybind(Keybind::CopyNameAction);
  // The panel's first bound action and the one its shortcut finds must behave alike, so both go
  // through the same checks.
  for (AbstractAction *action : {SystemFixture::bound(*panel, 0), panel->findByShortcut(std::span(&copyName, 1))}) {
    ASSERT_TRUE(action);
    EXPECT_EQ(action->title(), "Copy Icon Name");
    // Emptied in each round so that front() is this round's first event: the window closes before
    // the notice shows.
    bench.journal.clear();
    bench.navigation->executeAction(action);
    EXPECT_EQ(bench.clipboardServer->written.back().text, "trash");
    EXPECT_EQ(bench.journal.front(), "closed");
    EXPECT_NE(std::ranges::find(bench.journal, "hud Copied to clipboard"), bench.journal.end());
    // The action closed the window, and the next round and the typing below need it open.
    bench.navigation->showWindow();
  }
  bench.type("zzzzqqqq");
  // With no hit the header row goes as well; there is no "Icons (0)".
  EXPECT_EQ(bench.rows(), std::vector<std::string>{});
}

} // namespace
