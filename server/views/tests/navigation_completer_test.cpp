// The argument completer of the current view, and running actions through the controller: the
// check of required arguments before a primary action, sub-panels, and the close after an action.
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"

#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

using namespace launchertest;

namespace {

// Drives the controller through a NavigationBench: a root view is pushed, calls are made on nav,
// and the journal of signals and view hooks is compared with the expected entries. push leaves the
// journal empty, and tests clear it again once their setup has written to it. Actions log their
// runs in a separate Log, as some run at once and some on a later turn.
CommandArgument argument(const QString &name, bool required = false) {
  return CommandArgument{.name = name, .required = required};
}

TEST(ArgumentCompleter, KeepsThreeArgumentsAndResetsValuesOnCreate) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.setCompletionValues({{"a", "lost"}}); // no completer yet: nothing
  EXPECT_TRUE(bench.journal.empty());
  EXPECT_FALSE(bench.nav.hasCompletion());

  // Of the four arguments the first three are kept: d is dropped, and the signal carries the kept
  // count, 3.
  bench.nav.createCompletion({argument("a"), argument("b"), argument("c"), argument("d")}, {});
  EXPECT_EQ(bench.journal, (Journal{"completionCreated(3)"}));
  EXPECT_EQ(bench.nav.completionValues(), (ArgumentValues{{"a", ""}, {"b", ""}, {"c", ""}}));

  bench.nav.setCompletionValues({{"a", "1"}, {"b", "2"}, {"c", "3"}});
  EXPECT_EQ(bench.nav.argumentValues(), (QStringList{"1", "2", "3"}));
  // A second create replaces the completer instead of merging: a and b held 1 and 2, yet both read
  // empty afterwards and c is gone.
  bench.nav.createCompletion({argument("a"), argument("b")}, {});
  EXPECT_EQ(bench.nav.completionValues(), (ArgumentValues{{"a", ""}, {"b", ""}}));

  bench.journal.clear();
  bench.nav.destroyCompletion();
  bench.nav.destroyCompletion(); // announced even without a completer
  EXPECT_EQ(bench.journal, (Journal{"completionDestroyed", "completionDestroyed"}));
  EXPECT_TRUE(bench.nav.completionValues().empty());
}

// The completer is part of each view's own state. The new view has none, so hasCompletion turns
// false, while the typed value waits with the root.
TEST(ArgumentCompleter, APushedViewHidesItAndThePopBringsItBack) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.createCompletion({argument("q")}, {});
  bench.nav.setCompletionValues({{"q", "typed"}});
  bench.push("detail");
  EXPECT_FALSE(bench.nav.hasCompletion());
  bench.nav.popCurrentView();
  EXPECT_EQ(bench.nav.completionValues(), (ArgumentValues{{"q", "typed"}}));
}

// One row of the table below. The name becomes the suffix of the test's name, so it must be unique
// and hold only letters, digits and underscores.
struct CheckCase {
  const char *name;
  std::vector<CommandArgument> args;
  ArgumentValues values;
  bool primaryRuns;
};

class RequiredArguments : public testing::TestWithParam<CheckCase> {};

// The primary action waits for every required argument; a secondary one never does.
TEST_P(RequiredArguments, BlockOnlyThePrimaryAction) {
  const CheckCase &row = GetParam();
  NavigationBench bench;
  TestView *root = bench.push("root");
  Log runs;
  auto primary = loggingAction("Open", &runs);
  auto secondary = loggingAction("Copy", &runs);
  bench.nav.setActions(makeState({{{}, {primary, secondary}}}));
  bench.nav.createCompletion(row.args, {});
  bench.nav.setCompletionValues(row.values);
  bench.journal.clear();

  bench.nav.executePrimaryAction();
  bench.nav.executeAction(secondary.get());
  // Actions the panel holds run on the next turn.
  ASSERT_TRUE(testsupport::waitUntil([&] { return !runs.empty(); }));
  // The wait above ends at the first run. Settling gives a second one time to arrive, either Copy
  // after Open or an Open that should have been held back.
  testsupport::settle(std::chrono::milliseconds(20));
  if (row.primaryRuns) {
    EXPECT_EQ(runs, (Log{"run Open", "run Copy"}));
    EXPECT_EQ(std::ranges::count(bench.journal, std::string("invalidCompletionFired")), 0);
  } else {
    EXPECT_EQ(runs, (Log{"run Copy"}));
    EXPECT_EQ(std::ranges::count(bench.journal, std::string("invalidCompletionFired")), 1);
  }
  // The view hears of both attempts first.
  EXPECT_EQ(std::ranges::count(bench.journal, std::string("root: executing")), 2);
  static_cast<void>(root);
}

// A key absent from the values counts like an empty one: in "missing" only a is filled, so the
// required b blocks. In "optional_empty" the empty b is not required and Open runs.
INSTANTIATE_TEST_SUITE_P(
    NavigationController, RequiredArguments,
    testing::Values(CheckCase{"filled", {argument("q", true)}, {{"q", "x"}}, true},
                    CheckCase{"empty", {argument("q", true)}, {{"q", ""}}, false},
                    CheckCase{"missing", {argument("a"), argument("b", true)}, {{"a", "x"}}, false},
                    CheckCase{"optional_empty", {argument("a", true), argument("b")}, {{"a", "x"}, {"b", ""}}, true},
                    CheckCase{"no_arguments", {}, {}, true}),
    [](const testing::TestParamInfo<CheckCase> &info) { return std::string(info.param.name); });

TEST(ExecuteAction, ASubPanelOpensOnceAndNeverRuns) {
  NavigationBench bench;
  bench.push("root");
  auto submenu = std::make_shared<TestSubmenu>("More", [] { return makeState({}); });
  bench.journal.clear();
  bench.nav.executeAction(submenu.get());
  // The panel is already open, so the second call tells the view but announces no visibility
  // change.
  bench.nav.executeAction(submenu.get());
  EXPECT_EQ(bench.journal,
            (Journal{"root: executing", "actionPanelVisibilityChanged(1)", "root: executing"}));
  EXPECT_TRUE(bench.nav.isActionPanelVisible());

  Log runs;
  auto run = loggingAction("Run", &runs);
  bench.journal.clear();
  bench.nav.executeAction(run.get()); // not held by a panel: at once
  EXPECT_EQ(runs, (Log{"run Run"}));
  EXPECT_EQ(bench.journal, (Journal{"root: executing", "actionPanelVisibilityChanged(0)"}));
}

TEST(ExecuteAction, AClosingActionHidesAndTheNextShowClearsTheRootSearch) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.showWindow();
  bench.nav.forwardSearchText("query");
  auto run = loggingAction("Paste", nullptr);
  run->closeWindowOnExecute = true;
  bench.nav.executeAction(run.get());
  EXPECT_FALSE(bench.nav.isWindowVisible());
  // Hiding leaves a record of the close behind; its clearRootSearch has the next showWindow drop
  // the query.
  ASSERT_TRUE(bench.nav.pendingClose());
  EXPECT_TRUE(bench.nav.pendingClose()->clearRootSearch);
  bench.nav.showWindow();
  EXPECT_EQ(bench.nav.searchText(), "");
}

TEST(ExecuteAction, SetActionsForAViewOffTheStackDropsTheState) {
  NavigationBench bench;
  bench.push("root");
  TestView stranger("stranger");
  // The view is named explicitly but was never pushed, so the controller keeps no state for it: no
  // panel view is made and nothing is announced.
  bench.nav.setActions(makeState({{{}, {action("Open")}}}), &stranger);
  EXPECT_EQ(stranger.actionPanelView(), nullptr);
  EXPECT_TRUE(bench.journal.empty());
}

} // namespace
