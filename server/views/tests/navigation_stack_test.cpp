// The navigation stack: the exact order of hooks and signals of a push, a replace and a pop, the
// per-view state kept below the top, the back request, and the command frames under the views.
#include "tests/support/views/navigation_fixtures.h"

#include "server/views/launch_guard.h"
#include "server/views/view_command.h"

#include "tests/support/log_capture.h"
#include "tests/support/wait_until.h"

#include <QPointer>

#include <algorithm>

#include <glaze/json.hpp>

#include <gtest/gtest.h>

using namespace launchertest;

namespace {

// Pins the stack's behaviour mostly by comparing whole journals, so a moved, missing or doubled
// signal fails a test. The controller keeps views with their own state, and beside them command
// frames that count the views pushed on top of them. A successful launch adds a frame, and pops
// count it down until the command is unloaded. Removed views and contexts are deleted on a later
// turn, which tests watch through QPointer or the journal. kActivation is the part that a push and
// a replace have in common for the view built by detailView.
const Journal kActivation = {
    "headerVisiblityChanged(1)", "searchVisibilityChanged(1)", "searchInteractiveChanged(1)",
    "searchRedactedChanged(0)",  "statusBarVisiblityChanged(1)", "backButtonVisibilityChanged(0)",
    "loadingChanged(0)",         "activeActionPanelChanged",     "searchPlaceholderTextChanged(Find)",
    "completionDestroyed",       "detail: initialize",           "currentViewChanged",
    "searchTextTampered()",      "navigationStatusChanged(Detail)",
};

// The caller hands the view to pushView or replaceView, which take it over. Its values show up in
// kActivation: placeholder Find, back button 0 and title Detail.
TestView *detailView(Journal &journal) {
  auto *view = new TestView("detail", &journal);
  view->placeholder = "Find";
  view->backButton = false;
  // The title is set from initialize, before the state is announced.
  view->onInitialize = [](TestView &self) { self.setNavigationTitle("Detail"); };
  return view;
}

TEST(NavigationStack, PushActivatesTheViewThenAnnouncesIt) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.setSearchText("typed"); // the new view starts empty whatever the root holds
  bench.journal.clear();

  TestView *view = detailView(bench.journal);
  bench.nav.pushView(view);
  // Entries 10 and 11 of kActivation are the initialize hook and currentViewChanged. Inserting at
  // 11 puts the title signal between them, since the title is set inside the hook; the one at the
  // end is the regular announcement of the state.
  Journal expected = kActivation;
  expected.insert(expected.begin() + 11, "navigationStatusChanged(Detail)"); // from initialize, view current
  expected.push_back("viewPushed");
  EXPECT_EQ(bench.journal, expected);
  EXPECT_EQ(bench.nav.currentView(), view);
  EXPECT_EQ(bench.nav.viewCount(), 2u);
  EXPECT_EQ(view->contextInInitialize, &bench.application);
}

// A view that finds its work done elsewhere as it starts pops itself from initialize: the push
// ends there, announcing nothing of the view that left, and the view below is current.
TEST(NavigationStack, AViewPoppingItselfAsItStartsEndsThePush) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.setNavigationTitle("Root");
  bench.journal.clear();

  auto *view = new TestView("leaving", &bench.journal);
  view->onInitialize = [&](TestView &self) {
    self.setNavigationTitle(QString(200, QLatin1Char('x'))); // a state of its own to free
    bench.nav.popCurrentView();
  };
  QPointer<TestView> leaving = view;
  bench.nav.pushView(view);

  const auto initialized = std::ranges::find(bench.journal, "leaving: initialize");
  // Must stop the test here: stepping past an end iterator on the next line would be undefined.
  ASSERT_NE(initialized, bench.journal.end());
  const Journal after(initialized + 1, bench.journal.end());
  EXPECT_EQ(std::ranges::count(after, "viewPushed"), 0);
  EXPECT_EQ(std::ranges::count(after, "navigationStatusChanged(Root)"), 1);
  EXPECT_EQ(after.back(), "searchTextSelected") << "the pop's announcements come last";
  EXPECT_EQ(bench.nav.viewCount(), 1u);
  EXPECT_TRUE(deletedSoon(leaving));
}

TEST(NavigationStack, ReplaceWaitsForTheNextTurn) {
  NavigationBench bench;
  bench.push("root");
  QPointer<TestView> old = bench.push("old");

  TestView *view = detailView(bench.journal);
  bench.nav.replaceView(view);
  // Nothing may happen until the loop turns; a caller running inside the old view would otherwise
  // lose it in the middle of its work.
  EXPECT_TRUE(bench.journal.empty());
  EXPECT_EQ(bench.nav.currentView(), old.data()); // still usable inside the caller

  ASSERT_TRUE(testsupport::waitUntil([&] { return bench.nav.currentView() == view; }));
  // A replace announces itself first where a push does so last, so every activation entry moves by
  // one and the title signal goes in at 12 instead of 11.
  Journal expected = {"viewReplaced"};
  expected.insert(expected.end(), kActivation.begin(), kActivation.end());
  expected.insert(expected.begin() + 12, "navigationStatusChanged(Detail)");
  EXPECT_EQ(bench.journal, expected);
  EXPECT_EQ(bench.nav.viewCount(), 2u);
  EXPECT_TRUE(deletedSoon(old)); // on a later turn
}

// The server's controllers go after its last turn of the loop: the views left on the stack go
// with the deletions delivered then, with no timer of theirs still to run first.
TEST(NavigationStack, AControllerGoingLeavesItsViewsToTheDeliveredDeletions) {
  NavigationBench bench;
  const QPointer<TestView> root = bench.push("root");
  const QPointer<TestView> detail = bench.push("detail");
  bench.owned.reset();
  EXPECT_TRUE(root && detail) << "not from inside the controller's destructor";
  // Delivers the pending deleteLater events of all objects without running the loop. A deletion
  // that waited for a timer would leave the views alive here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_FALSE(root);
  EXPECT_FALSE(detail);
}

TEST(NavigationStack, PopRestoresTheViewBelowInOrder) {
  NavigationBench bench;
  TestView *root = bench.push("root");
  bench.nav.setNavigationTitle("Root");
  bench.nav.forwardSearchText("abc");
  bench.nav.createCompletion({CommandArgument{.name = "q"}}, ImageURL(BuiltinIcon::Hammer));
  bench.nav.setCompletionValues({{"q", "typed"}});
  QPointer<TestView> detail = bench.push("detail");

  bench.nav.popCurrentView();
  // currentViewChanged precedes the replayed state, so a listener reading the current view already
  // gets the root. The completer is created before its values are set, as values without a
  // completer are dropped. The text returns through searchTextTampered(abc) alone: unlike
  // setSearchText, the pop does not run the root's text hook.
  const Journal expected = {
      "detail: deactivate",
      "viewPoped",
      "currentViewChanged",
      "searchTextTampered(abc)",
      "searchPlaceholderTextChanged(Search...)",
      "navigationStatusChanged(Root)",
      "headerVisiblityChanged(1)",
      "searchVisibilityChanged(1)",
      "searchInteractiveChanged(1)",
      "searchRedactedChanged(0)",
      "statusBarVisiblityChanged(1)",
      "loadingChanged(0)",
      "backButtonVisibilityChanged(1)",
      "completionCreated(1)",
      "root: arguments(1)",
      "completionValuesChanged(q=typed)",
      "activeActionPanelChanged",
      "searchTextSelected",
  };
  EXPECT_EQ(bench.journal, expected);
  EXPECT_EQ(bench.nav.currentView(), root);
  EXPECT_EQ(bench.nav.completionValues(), (ArgumentValues{{"q", "typed"}}));
  EXPECT_FALSE(detail.isNull()); // not inside the call that removed it
  EXPECT_TRUE(deletedSoon(detail));
}

TEST(NavigationStack, PopAtTheRootDoesNothing) {
  NavigationBench bench;
  bench.nav.popCurrentView(); // empty
  bench.push("root");
  bench.nav.popCurrentView();
  bench.nav.popToRoot(false);
  EXPECT_TRUE(bench.journal.empty());
  EXPECT_EQ(bench.nav.viewCount(), 1u);
}

TEST(NavigationStack, StateBelowTheTopIsStoredSilentlyAndReplayedOnPop) {
  NavigationBench bench;
  TestView *root = bench.push("root");
  bench.push("detail");

  // These calls address the root while detail is current: each value goes into the root's state,
  // and neither a signal nor the root's text hook follows.
  bench.nav.setLoading(true, root);
  root->setNavigationTitle("quiet");
  bench.nav.setSearchPlaceholderText("later", root);
  bench.nav.setSearchText("kept", root);
  EXPECT_TRUE(bench.journal.empty());
  EXPECT_TRUE(root->isLoading());
  EXPECT_EQ(root->searchText(), "kept");

  bench.nav.popCurrentView();
  const auto has = [&](const std::string &entry) {
    return std::ranges::find(bench.journal, entry) != bench.journal.end();
  };
  EXPECT_TRUE(has("loadingChanged(1)"));
  EXPECT_TRUE(has("navigationStatusChanged(quiet)"));
  EXPECT_TRUE(has("searchPlaceholderTextChanged(later)"));
  EXPECT_TRUE(has("searchTextTampered(kept)"));
}

TEST(NavigationStack, SearchTextPaths) {
  NavigationBench bench;
  TestView *root = bench.push("root");
  bench.nav.setSearchText("a");
  bench.nav.forwardSearchText("b"); // typed: stored and handed on, nothing announced
  bench.nav.clearSearchText();
  // Setting and clearing both announce the text and then tell the view. Typed text is already in
  // the search field, so it is not echoed back; the hook still gets b.
  EXPECT_EQ(bench.journal, (Journal{"searchTextTampered(a)", "root: text(a)", "root: text(b)", "searchTextTampered()",
                                    "root: text()"}));
  EXPECT_EQ(root->searchText(), "");
}

TEST(NavigationStack, EscapeAtTheRootClearsTextThenHides) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.showWindow();
  bench.nav.forwardSearchText("abc");
  bench.journal.clear();

  bench.nav.goBack();
  EXPECT_EQ(bench.journal, (Journal{"searchTextTampered()", "root: text()"}));
  EXPECT_TRUE(bench.nav.isWindowVisible());

  bench.journal.clear();
  // With the text gone the second request hides the window. Hiding clears the search once more, so
  // the view hears of an empty text although it was empty already.
  bench.nav.goBack();
  EXPECT_EQ(bench.journal, (Journal{"windowVisiblityChanged(0)", "searchTextTampered()", "root: text()"}));
  EXPECT_FALSE(bench.nav.isWindowVisible());
}

TEST(NavigationStack, BackFromADirectLaunchClosesTheWindow) {
  NavigationBench bench;
  bench.push("root");
  bench.push("command");
  bench.nav.showWindow();
  // Turns the back request into a close: the window hides and the stack drops from two views to
  // one in the same call, with Immediate recorded in the pending close.
  bench.nav.setDirectLaunch(true);
  bench.nav.goBack();
  EXPECT_FALSE(bench.nav.isWindowVisible());
  EXPECT_EQ(bench.nav.viewCount(), 1u);
  ASSERT_TRUE(bench.nav.pendingClose());
  EXPECT_EQ(bench.nav.pendingClose()->popToRootType, PopToRootType::Immediate);
}

// --- command frames ---

TEST(NavigationFrames, ANoViewCommandIsUnloadedBeforeTheNextContextExists) {
  NavigationBench bench;
  bench.push("root");
  auto calc = std::make_shared<RecordingCommand>("calc", &bench.journal);
  bench.nav.launchCommand(calc, {});
  EXPECT_EQ(bench.nav.frameCount(), 1u); // still loaded, no view
  bench.nav.launchCommand(calc, {});
  // The old frame is unloaded before the second context is created, so the two instances are not
  // loaded at the same time. The deletion comes later and is missing from the journal until
  // deletions are settled.
  EXPECT_EQ(bench.journal, (Journal{"create calc 1", "load calc 1", "unload calc 1", "create calc 2", "load calc 2"}));
  EXPECT_EQ(bench.nav.frameCount(), 1u);
  settleDeletions();
  EXPECT_EQ(bench.journal.back(), "delete calc 1");
}

TEST(NavigationFrames, ALaunchTheGuardRefusesCreatesNothing) {
  struct NamedGuard : AbstractLaunchGuard {
    // A false answer ends the launch before a frame or a context exists, so there is nothing to
    // unload.
    bool admit(const std::shared_ptr<AbstractCmd> &command, ApplicationContext &) override {
      return command->commandId() != "refused";
    }
  };
  NavigationBench bench;
  bench.push("root");
  bench.nav.setLaunchGuard(std::make_shared<NamedGuard>());
  bench.nav.launchCommand(std::make_shared<RecordingCommand>("refused", &bench.journal), {});
  EXPECT_EQ(bench.nav.frameCount(), 0u);
  EXPECT_TRUE(bench.journal.empty()) << "no context is made";
  bench.nav.launchCommand(std::make_shared<RecordingCommand>("calc", &bench.journal), {});
  EXPECT_EQ(bench.nav.frameCount(), 1u);
  EXPECT_EQ(std::ranges::count(bench.journal, std::string("load calc 1")), 1);
}

TEST(NavigationFrames, ACommandOfTwoViewsIsUnloadedAfterBothPops) {
  NavigationBench bench;
  bench.push("root");
  auto wizard = std::make_shared<RecordingCommand>(
      "wizard", &bench.journal,
      [](ApplicationContext *context) {
        // Both pushes happen while the command loads, with its frame on top, so both are counted
        // there: viewCount goes from 0 to 2.
        context->navigation->pushView(new TestView("one"));
        context->navigation->pushView(new TestView("two"));
      },
      CommandMode::View);
  bench.nav.launchCommand(wizard, {});
  ASSERT_EQ(bench.nav.topFrame()->viewCount, 2u);

  bench.journal.clear();
  // The first pop takes the count from 2 to 1 and the command stays loaded. The second takes it to
  // 0, which unloads the command and removes the frame.
  bench.nav.popCurrentView();
  EXPECT_EQ(std::ranges::count(bench.journal, std::string("unload wizard 1")), 0);
  EXPECT_EQ(bench.nav.topFrame()->viewCount, 1u);
  bench.nav.popCurrentView();
  EXPECT_EQ(bench.journal.back(), "unload wizard 1");
  EXPECT_EQ(bench.nav.frameCount(), 0u);
  EXPECT_EQ(bench.nav.activeCommand(), nullptr);
}

TEST(NavigationFrames, AViewPushedUnderANoViewFrameGetsItsController) {
  NavigationBench bench;
  bench.push("root");
  auto calc = std::make_shared<RecordingCommand>("calc", &bench.journal);
  // The launch leaves a frame with no views. The view pushed afterwards is counted in it and gets
  // its controller, and through that the arguments x=1.
  bench.nav.launchCommand(calc, {.arguments = {{"x", "1"}}});
  auto *view = new TestView("late");
  bench.nav.pushView(view);
  ASSERT_NE(view->commandController(), nullptr);
  EXPECT_EQ(view->commandController(), bench.nav.topFrame()->controller());
  EXPECT_EQ(view->commandController()->command(), calc.get());
  EXPECT_EQ(view->commandController()->launchProps().arguments, (ArgumentValues{{"x", "1"}}));
  EXPECT_EQ(bench.nav.currentViewState()->navigationTitle, "Command calc"); // the command's name
  EXPECT_EQ(bench.nav.topFrame()->viewCount, 1u);
}

// A command without view launched from a view of another command: popping that view first ends
// the empty frame, then counts down the frame the view belongs to, which ends too.
TEST(NavigationFrames, PopOverAnEmptyFrameEndsItThenCountsTheFrameBelow) {
  NavigationBench bench;
  bench.push("root");
  auto viewer = std::make_shared<RecordingCommand>(
      "viewer", &bench.journal, [](ApplicationContext *context) { context->navigation->pushView(new TestView("v")); },
      CommandMode::View);
  auto calc = std::make_shared<RecordingCommand>("calc", &bench.journal);
  bench.nav.launchCommand(viewer, {});
  // The frames are now viewer with one view and, above it, calc with none; the current view still
  // belongs to viewer.
  bench.nav.launchCommand(calc, {});
  ASSERT_EQ(bench.nav.frameCount(), 2u);

  bench.journal.clear();
  bench.nav.popCurrentView();
  // Whatever else the pop writes, the two unloads are its last entries, upper frame first, the
  // reverse of the launch order.
  const Journal ends(bench.journal.end() - 2, bench.journal.end());
  EXPECT_EQ(ends, (Journal{"unload calc 1", "unload viewer 1"}));
  EXPECT_EQ(bench.nav.frameCount(), 0u);
}

TEST(NavigationFrames, ACommandWithoutContextIsNotLaunched) {
  NavigationBench bench;
  bench.push("root");
  auto broken = std::make_shared<RecordingCommand>("broken", &bench.journal);
  broken->makesNoContext = true;
  // Has to exist before the launch to catch the warning. A failed context is not fatal: the launch
  // leaves no frame and one warning naming the command.
  testsupport::LogCapture log;
  bench.nav.launchCommand(broken, {});
  EXPECT_EQ(bench.nav.frameCount(), 0u);
  const std::vector<std::string> warnings = log.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("test:broken"), std::string::npos) << warnings[0];
}

TEST(NavigationFrames, PopToRootEndsAnEmptyFrameAndEveryViewFrame) {
  NavigationBench bench;
  bench.push("root");
  auto viewer = std::make_shared<RecordingCommand>(
      "viewer", &bench.journal, [](ApplicationContext *context) { context->navigation->pushView(new TestView("v")); },
      CommandMode::View);
  bench.nav.launchCommand(viewer, {});
  // The same command can be loaded twice, each launch with its own frame and view. With calc there
  // are three frames, of 1, 1 and 0 views, hence the three unloads below.
  bench.nav.launchCommand(viewer, {});
  bench.nav.launchCommand(std::make_shared<RecordingCommand>("calc", &bench.journal), {});
  bench.nav.forwardSearchText("abc", bench.nav.currentView());
  bench.journal.clear();

  bench.nav.popToRoot(true);
  EXPECT_EQ(bench.nav.viewCount(), 1u);
  EXPECT_EQ(bench.nav.frameCount(), 0u);
  EXPECT_EQ(std::ranges::count_if(bench.journal, [](const std::string &e) { return e.starts_with("unload"); }), 3);
  EXPECT_EQ(bench.nav.searchText(), "");
}

TEST(NavigationFrames, LaunchWithCurrentArgumentsPassesTheCompleterValues) {
  NavigationBench bench;
  bench.push("root");
  bench.nav.createCompletion({CommandArgument{.name = "from"}, CommandArgument{.name = "to"}}, {});
  bench.nav.setCompletionValues({{"from", "eur"}, {"to", "usd"}});
  bench.journal.clear();
  // No launch properties are passed: the arguments come from the completer of the current view, by
  // name, and reach the command as it loads.
  bench.nav.launchCommandWithCurrentArguments(std::make_shared<RecordingCommand>("fx", &bench.journal));
  EXPECT_EQ(bench.journal, (Journal{"create fx 1", "load fx 1 from=eur to=usd"}));
}

// --- view commands ---

class SearchCommand : public BuiltinViewCommand<TestView> {
public:
  QString id() const override { return "search"; }
  QString name() const override { return "Search Files"; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::MagnifyingGlass); }
};

TEST(ViewCommand, EachLaunchPushesOneViewOfItsOwnFrame) {
  NavigationBench bench;
  bench.push("root");
  auto search = std::make_shared<SearchCommand>();
  EXPECT_EQ(search->mode(), CommandMode::View);
  LaunchProps props;
  props.fallbackText = "ignored";
  bench.nav.launchCommand(search, props);
  ASSERT_EQ(bench.nav.viewCount(), 2u);
  EXPECT_EQ(bench.nav.topFrame()->viewCount, 1u);
  EXPECT_EQ(bench.nav.searchText(), ""); // the launch properties do not reach the view
  EXPECT_EQ(bench.nav.currentViewState()->navigationTitle, "Search Files");
  EXPECT_EQ(bench.nav.currentViewState()->navigationIcon, ImageURL(BuiltinIcon::MagnifyingGlass));

  // The pop must end the first frame along with its view; otherwise frameCount would be 2 after
  // the second launch.
  bench.nav.popCurrentView();
  bench.nav.launchCommand(search, props);
  EXPECT_EQ(bench.nav.viewCount(), 2u);
  EXPECT_EQ(bench.nav.frameCount(), 1u);
}

// The member initializers are the defaults: the schema pairs each member with its key, and the
// default reported for confirm is the true set here.
struct ConfirmPreferences {
  bool confirm = true;
  QString label = "default";
  static PreferenceSchema<ConfirmPreferences> preferenceSchema() {
    return {{&ConfirmPreferences::confirm, "confirm"}, {&ConfirmPreferences::label, "label"}};
  }
};

class ConversationsCommand : public TypedViewCommand<TestView, ConfirmPreferences, NoPreferences> {
public:
  QString id() const override { return "conversations"; }
  QString name() const override { return "Conversations"; }
  ImageURL iconUrl() const override { return {}; }
  void preferencesChanged(const ConfirmPreferences &preferences) override { changed.push_back(preferences); }
  std::vector<ConfirmPreferences> changed;
};

TEST(ViewCommand, TypedViewCommandReadsItsRecordOverADefaultOne) {
  ConversationsCommand command;
  EXPECT_EQ(command.mode(), CommandMode::View);
  ASSERT_EQ(command.preferences().size(), 2u);
  EXPECT_EQ(command.preferences()[0].defaultValue->dump().value(), "true");
  glz::generic values;
  // read_json returns an error that converts to true on failure, so false means the text was
  // parsed.
  ASSERT_FALSE(glz::read_json(values, std::string_view(R"({"label":"mine","confirm":7})")));
  // The keys that fit are laid over a default record: label becomes mine, while 7 cannot be read
  // as a bool, so confirm keeps true without spoiling the rest.
  command.preferenceValuesChanged(values.get_object());
  ASSERT_EQ(command.changed.size(), 1u);
  EXPECT_TRUE(command.changed[0].confirm); // 7 is no bool: the default stays
  EXPECT_EQ(command.changed[0].label, "mine");
}

} // namespace
