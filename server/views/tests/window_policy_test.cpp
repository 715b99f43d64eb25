// Window visibility and the close policy: what the next show does after each kind of close, the
// toggle, focus loss with and without the anchor guard, and the HUD request.
#include "tests/support/views/navigation_fixtures.h"

#include "tests/support/wait_until.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace launchertest;

namespace {

// Focus lost while the left button is down on the anchor keeps the window; releasing the button
// anywhere while the window is still shown and inactive closes it.
void clickOffTheAnchor(NavigationBench &bench) {
  QQuickWindow window;
  window.setGeometry(100, 100, 200, 200);
  window.show();
  // The item belongs to the window's content item and goes with the local window when this
  // function returns.
  auto *anchor = new QQuickItem(window.contentItem());
  anchor->setPosition({10, 10});
  anchor->setSize({50, 50});
  bench.nav.setFocusAnchor(anchor);
  bench.nav.setCloseOnFocusLoss(true);

  // The anchor covers 10 to 60 on both axes, so (30, 30) lies on it, while the release at (150,
  // 150) is off it but still inside the 200 by 200 window.
  QCursor::setPos(window.mapToGlobal(QPoint(30, 30)));
  QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(30, 30));
  // Focus has to go while the button is still down; with close on focus loss set, it is the held
  // press that keeps the window.
  bench.nav.setWindowActive(false);
  EXPECT_TRUE(bench.nav.isWindowVisible()) << "the press on the anchor keeps the window";

  QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(150, 150));
  // The close may come some turns after the release. The result of the wait is not checked here:
  // the table row expects a hidden window and fails if it timed out.
  testsupport::waitUntil([&] { return !bench.nav.isWindowVisible(); }, std::chrono::seconds(2));
}

void showHudWithoutHudWindow(NavigationBench &bench) {
  // Set around this one call only, so that the variable does not reach other rows, such as the one
  // that expects a HUD request.
  qputenv("ORVANTA_DISABLE_HUD", ""); // set, even empty, counts
  bench.nav.showHud("Copied");
  qunsetenv("ORVANTA_DISABLE_HUD");
}

// One row of the policy. Every run starts with "detail" over "root", the window shown and active;
// the fields after run are the state expected afterwards. Two views mean the stack was kept, one
// that only the root is left.
struct PolicyCase {
  const char *name;
  bool popToRootOnClose;
  std::function<void(NavigationBench &)> run;
  bool visible;
  std::size_t views;
  const char *searchText;
  int huds = 0;
};

// These override the setting in both directions: Suspended keeps the stack though popToRootOnClose
// is on, Immediate pops though it is off. Default options leave the choice to the setting.
const CloseWindowOptions kSuspended{.popToRootType = PopToRootType::Suspended};
const CloseWindowOptions kImmediate{.popToRootType = PopToRootType::Immediate};
const CloseWindowOptions kClearRootSearch{.clearRootSearch = true};

// The state is compared after the show, because a close only records what is to happen and the
// next show carries it out.
void closeAndShow(NavigationBench &bench, CloseWindowOptions options = {}) {
  bench.nav.closeWindow(options);
  bench.nav.showWindow();
}

const PolicyCase kPolicy[] = {
    {"kept_when_not_configured", false, [](auto &b) { closeAndShow(b); }, true, 2, "detail text"},
    {"root_when_configured", true, [](auto &b) { closeAndShow(b); }, true, 1, ""},
    {"suspended_keeps_the_stack", true, [](auto &b) { closeAndShow(b, kSuspended); }, true, 2, "detail text"},
    {"immediate_pops", false, [](auto &b) { closeAndShow(b, kImmediate); }, true, 1, ""},
    {"clear_root_search_away_from_root", false, [](auto &b) { closeAndShow(b, kClearRootSearch); }, true, 2,
     "detail text"},
    {"clear_root_search_at_root", false,
     [](auto &b) {
       // With "detail" popped the close happens at the root, so its "root text" is cleared. In the
       // row before, the close comes from "detail" and both the stack and its text stay.
       b.nav.popCurrentView();
       closeAndShow(b, kClearRootSearch);
     },
     true, 1, ""},
    {"direct_launch_returns_to_root", false,
     [](auto &b) {
       // A direct launch outweighs even a suspended close, which would otherwise keep both views.
       b.nav.setDirectLaunch(true);
       closeAndShow(b, kSuspended);
     },
     true, 1, ""},
    {"toggle_while_inactive_comes_back", true,
     [](auto &b) {
       // A shown but inactive window is not simply left as it is: the single view left shows that
       // the toggle went through a close and a show, with the setting applied.
       b.nav.setWindowActive(false);
       b.nav.toggleWindow();
     },
     true, 1, ""},
    {"toggle_while_active_hides", false, [](auto &b) { b.nav.toggleWindow(); }, false, 2, "detail text"},
    {"closing_a_hidden_window_records_nothing", false,
     [](auto &b) {
       // The first close hides the window and records Suspended. The second finds it hidden and
       // must not replace that record; if it did, the show would pop to one view instead of two.
       b.nav.closeWindow(kSuspended);
       b.nav.closeWindow(kImmediate);
       b.nav.showWindow();
     },
     true, 2, "detail text"},
    {"released_suspended_close_follows_the_setting", true,
     [](auto &b) {
       b.nav.closeWindow(kSuspended);
       // Drops the suspension before the show, so the setting decides again. Without this call the
       // row would end like suspended_keeps_the_stack, with two views.
       b.nav.releaseSuspendedClose();
       b.nav.showWindow();
     },
     true, 1, ""},
    {"focus_loss_closes_when_configured", false,
     [](auto &b) {
       b.nav.setCloseOnFocusLoss(true);
       b.nav.setWindowActive(false);
     },
     false, 2, "detail text"},
    {"focus_loss_kept_otherwise", false, [](auto &b) { b.nav.setWindowActive(false); }, true, 2, "detail text"},
    {"close_later", false,
     [](auto &b) {
       // Even a delay of zero does not close within the call, hence the check that the window is
       // still visible before waiting.
       b.nav.closeWindowLater({}, 0);
       EXPECT_TRUE(b.nav.isWindowVisible());
       testsupport::waitUntil([&] { return !b.nav.isWindowVisible(); }, std::chrono::seconds(2));
     },
     false, 2, "detail text"},
    {"hud_hides_and_asks", false, [](auto &b) { b.nav.showHud("Copied"); }, false, 2, "detail text", 1},
    {"hud_variable_only_hides", false, showHudWithoutHudWindow, false, 2, "detail text", 0},
    {"anchor_guard", false, clickOffTheAnchor, false, 2, "detail text"},
};

class WindowPolicy : public testing::TestWithParam<PolicyCase> {};

TEST_P(WindowPolicy, NextShow) {
  const PolicyCase &row = GetParam();
  NavigationBench bench;
  bench.push("root");
  // The two views get different texts, so the search text alone tells which of them is current at
  // the end.
  bench.nav.forwardSearchText("root text");
  bench.push("detail");
  bench.nav.forwardSearchText("detail text");
  bench.nav.setPopToRootOnClose(row.popToRootOnClose);
  bench.nav.showWindow();
  // Needed after the show, since the toggle and focus-loss rows depend on starting from an active
  // window.
  bench.nav.setWindowActive(true);
  bench.journal.clear();

  row.run(bench);
  EXPECT_EQ(bench.nav.isWindowVisible(), row.visible);
  EXPECT_EQ(bench.nav.viewCount(), row.views);
  EXPECT_EQ(bench.nav.searchText().toStdString(), row.searchText);
  EXPECT_EQ(std::ranges::count(bench.journal, std::string("showHudRequested(Copied)")), row.huds);
  // Rows that end hidden are left out, because their close may rightly still be waiting for the
  // next show.
  if (row.visible) {
    EXPECT_FALSE(bench.nav.pendingClose()) << "a show consumes the pending close";
  }
}

// Row names become part of the test names, so they must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(NavigationController, WindowPolicy, testing::ValuesIn(kPolicy),
                         [](const testing::TestParamInfo<PolicyCase> &info) { return std::string(info.param.name); });

TEST(WindowPolicyEdges, ShowingAVisibleWindowAndClosingAHiddenOneSayNothing) {
  NavigationBench bench;
  bench.push("root");
  // The window has not been shown yet, so this close is dropped whole: nothing is left pending and
  // nothing is written to the journal.
  bench.nav.closeWindow(kImmediate);
  EXPECT_FALSE(bench.nav.pendingClose());
  bench.nav.showWindow();
  bench.nav.showWindow();
  EXPECT_EQ(bench.journal, (Journal{"windowVisiblityChanged(1)"}));
}

TEST(WindowPolicyEdges, AnEmptyFrameEndsWhenTheShowPopsToTheRoot) {
  NavigationBench bench;
  bench.push("root");
  // This command pushes no view, so its frame is empty. Popping to the root must end it all the
  // same and unload the command.
  bench.nav.launchCommand(std::make_shared<RecordingCommand>("calc", &bench.journal), {});
  bench.nav.showWindow();
  closeAndShow(bench, kImmediate);
  EXPECT_EQ(bench.nav.frameCount(), 0u);
  EXPECT_NE(std::ranges::find(bench.journal, std::string("unload calc 1")), bench.journal.end());
}

// A close asked for while a request runs (an action, a launch, a key) lands as the outermost one
// ends, with the options of the first asked, so that a window the request opens shows first; a
// show asked for meanwhile lands the close before it, as the two came.
TEST(WindowPolicyEdges, ACloseAskedForWhileARequestRunsLandsAsItEnds) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.showWindow();
  bench.journal.clear();
  {
    // A request lasts as long as its object, so the braces decide when each one ends: the inner
    // first, then the outer.
    const NavigationController::Request outer(&bench.nav);
    {
      const NavigationController::Request inner(&bench.nav);
      bench.nav.closeWindow(kImmediate);
      // The second close does not replace the first. The pending type is still Immediate once the
      // outer request has ended.
      bench.nav.closeWindow({});
    }
    EXPECT_TRUE(bench.nav.isWindowVisible()) << "an inner request's end lands nothing";
    EXPECT_TRUE(bench.journal.empty());
  }
  EXPECT_FALSE(bench.nav.isWindowVisible());
  EXPECT_EQ(bench.journal, (Journal{"windowVisiblityChanged(0)"}));
  ASSERT_TRUE(bench.nav.pendingClose());
  EXPECT_EQ(bench.nav.pendingClose()->popToRootType, kImmediate.popToRootType);

  bench.nav.showWindow();
  bench.journal.clear();
  {
    const NavigationController::Request request(&bench.nav);
    bench.nav.closeWindow({});
    bench.nav.showWindow();
    // Checked while the request is still open: the show itself brought the waiting close forward,
    // so none is left to hide the window when the scope ends.
    EXPECT_EQ(bench.journal, (Journal{"windowVisiblityChanged(0)", "windowVisiblityChanged(1)"}));
  }
  EXPECT_TRUE(bench.nav.isWindowVisible()) << "the close landed before the show, not after it";
}

TEST(WindowPolicyEdges, ALateCloseDiesWithTheController) {
  // Held by pointer so that the controller can be destroyed while the late close is still waiting.
  auto bench = std::make_unique<NavigationBench>();
  bench->nav.showWindow();
  bench->nav.closeWindowLater({}, 0);
  bench.reset(); // its timer must not reach the deleted controller
  // Gives a leftover timer time to fire. There is nothing to compare; the test passes by getting
  // through this wait.
  testsupport::settle(std::chrono::milliseconds(50));
}

} // namespace
