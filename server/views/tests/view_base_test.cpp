// The view bases as the controller registers them, and the overlay controller.
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"

#include "server/views/overlay_controller.h"

#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace launchertest;

namespace {

TEST(BaseView, ContextIsNullBeforeRegistrationAndSetInInitialize) {
  NavigationBench bench;
  auto *view = new TestView("early");
  {
    // The capture covers only the call to context(), so its single critical line cannot be mixed
    // with output from the helper calls that follow.
    testsupport::LogCapture log;
    EXPECT_EQ(view->context(), nullptr);
    const std::vector<std::string> critical = log.texts(QtCriticalMsg);
    // An assertion that stops the test, because the next line reads the first element.
    ASSERT_EQ(critical.size(), 1u);
    EXPECT_EQ(critical[0], "BaseView::context() was called before the view was registered by the navigation "
                           "controller. This is not supported and will most likely cause a crash. If you need to "
                           "access the application context when a view is first shown, you should implement the "
                           "`initialize` method and do what you need in there.");
  }
  // The helpers do nothing before registration.
  view->setLoading(true);
  view->popSelf();
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->searchText(), "");

  bench.nav.pushView(view);
  // The view noted this context from inside initialize, so the context is in place before that
  // method runs, not merely once pushView has returned.
  EXPECT_EQ(view->contextInInitialize, &bench.application);
}

TEST(BaseView, SetActionsReusesTheListPanelUntilCleared) {
  NavigationBench bench;
  TestView *view = bench.push("root");
  view->setActions(makeState({{{}, {action("Open")}}}));
  ActionPanelView *first = view->actionPanelView();
  ASSERT_NE(qobject_cast<ActionListView *>(first), nullptr);
  EXPECT_EQ(first->parent(), view);
  view->setActions(makeState({{{}, {action("Copy")}}}));
  EXPECT_EQ(view->actionPanelView(), first);
  // Reusing the panel does not silence the signal: each of the two setActions calls announces a
  // change, though the panel object is the same.
  EXPECT_EQ(std::ranges::count(bench.journal, std::string("activeActionPanelChanged")), 2);

  // After clearActions the view no longer returns this panel, so the guarded pointer is the only
  // way left to see that it is really deleted.
  QPointer<ActionPanelView> cleared = first;
  view->clearActions();
  EXPECT_EQ(view->actionPanelView(), nullptr);
  view->setActions(makeState({{{}, {action("Paste")}}}));
  EXPECT_NE(view->actionPanelView(), nullptr);
  EXPECT_TRUE(deletedSoon(cleared));
}

TEST(BaseView, ALowerViewRetitlesItselfButReiconsTheTop) {
  NavigationBench bench;
  TestView *root = bench.push("root");
  bench.push("top");
  // The root is covered by "top" here. Its new title stays out of the journal, whereas its new
  // icon below is announced and ends up in the state of the current view, which is the top one.
  root->setNavigationTitle("Lower");
  EXPECT_TRUE(bench.journal.empty());
  root->setNavigationIcon(ImageURL(BuiltinIcon::Trash));
  EXPECT_EQ(bench.journal, (Journal{"navigationStatusChanged()"}));
  EXPECT_EQ(bench.nav.currentViewState()->navigationIcon, ImageURL(BuiltinIcon::Trash));
}

TEST(OverlayController, ReplacedAndLeftHostsGoLater) {
  // Declared before the controller's scope, so both can be watched while the controller replaces
  // and drops them.
  QPointer<OverlayHost> first = new OverlayHost(QUrl());
  QPointer<OverlayHost> second = new OverlayHost(QUrl());
  {
    OverlayController overlay(nullptr);
    QSignalSpy changed(&overlay, &OverlayController::overlayChanged);
    EXPECT_EQ(overlay.host(), nullptr);
    overlay.setHost(first);
    overlay.setHost(second);
    EXPECT_EQ(overlay.host(), second.data());
    EXPECT_EQ(changed.count(), 2);
    EXPECT_FALSE(first.isNull()); // not inside the call that replaced it
    ASSERT_TRUE(deletedSoon(first));
    overlay.clear();
    // Clearing counts as a change like the two setHost calls, which makes three signals.
    EXPECT_EQ(changed.count(), 3);
    ASSERT_TRUE(deletedSoon(second));
    // Left in place on purpose, so that the controller is destroyed while it still holds a host.
    overlay.setHost(new OverlayHost(QUrl()));
  }
  // The host still held when the controller went is deleted on a later turn; nothing is left over.
  settleDeletions();
}

} // namespace
