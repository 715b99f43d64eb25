// The root view on the headless launcher, launched by the root command as the server does, over a
// real root item manager with test items: the history walk from the search bar, Space after an
// alias, what running an action records and when, the clock in the navigation title, and the
// selected row's panel coming back after a pushed view is popped.
#include "server/root/root_view_host.h"

#include "server/apps/app_service.h"
#include "server/calculator/views/calculator_answer_actions.h"
#include "server/config/config_manager.h"
#include "server/core/service_registry.h"
#include "server/root/root_command.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/root/root_search_model.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/actions.h"
#include "server/views/navigation_controller.h"
#include "server/views/view_command.h"

#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/root/fake_app_database.h"
#include "tests/support/root/test_root_items.h"
#include "tests/support/wait_until.h"

#include <QKeyEvent>
#include <QLocale>
#include <QSignalSpy>
#include <QTimeZone>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
using testsupport::TestRootProvider;
using testsupport::waitUntil;

// The least a view can be: a component URL and no properties. The tests need it to be on the
// stack, not to show anything.
class PushedView : public ViewHostBase {
public:
  QUrl qmlComponentUrl() const override { return QUrl(u"qrc:/qt/qml/Orvanta/TestView.qml"_s); }
  QVariantMap qmlProperties() const override { return {}; }
};

// A view command of the test provider: its item opens a view.
class JournalCommand : public BuiltinViewCommand<PushedView> {
public:
  JournalCommand() { stampRepository(u"test"_s, u"Test"_s); }
  QString id() const override { return u"journal"_s; }
  QString name() const override { return u"Open Journal"_s; }
  ImageURL iconUrl() const override { return ImageURL(BuiltinIcon::Hammer); }
};

// Only the name is set; the other fields keep their defaults.
CommandArgument argument(const QString &name) {
  CommandArgument made;
  made.name = name;
  return made;
}

// The first part must match the id given to the test provider in RootBench, otherwise lookups by
// this id miss the items added there.
EntrypointId testId(const std::string &id) { return EntrypointId{"test", id}; }

// The headless launcher with a root item manager over four test items, the root command launched
// as at start-up. `userConfig` is the user's settings file.
class RootBench {
public:
  // The order matters: services first, then the provider and its items, and the root command last,
  // so that the view opens over a filled manager.
  explicit RootBench(const QString &userConfig = {}) : fixture(HeadlessLauncher::minimalWindowUrl(), userConfig) {
    ServiceRegistry &services = fixture.services();
    services.setRootItemManager(std::make_unique<RootItemManager>(fixture.config(), nullptr));
    // AppService takes a factory rather than a database. The fake one keeps the applications
    // installed on the machine out of the results.
    services.setAppService(std::make_unique<AppService>(
        []() -> std::unique_ptr<AbstractAppDatabase> { return std::make_unique<testsupport::FakeAppDatabase>(); }));
    auto provider = std::make_unique<TestRootProvider>(u"test"_s);
    // The action's only effect is a line in `ran`, which is how tests see that it was run. It
    // captures `this`, so a bench must stay where it was built.
    alpha = provider->addItem("alpha", u"Alpha Notes"_s, [this](ApplicationContext *) { ran.push_back("alpha"); });
    beta = provider->addItem("beta", u"Beta Notes"_s, [this](ApplicationContext *) { ran.push_back("beta"); });
    // Has no action but two arguments, for the Space cases where the argument fields matter.
    gamma = provider->addItem("gamma", u"Gamma Tool"_s, {}, {argument(u"first"_s), argument(u"second"_s)});
    journal = provider->addCommand(std::make_shared<JournalCommand>());
    // The manager owns the provider from here on; the shared pointers kept above still reach its
    // items.
    manager().addProvider(std::move(provider));
    manager().reloadProviders();
    fixture.nav().launchCommandWithCurrentArguments(std::make_shared<RootCommand>());
    // Null when the current view is of another type. Selecting a row goes through `host`, hence
    // the check that follows.
    host = qobject_cast<RootViewHost *>(fixture.nav().currentView());
    if (host)
      selectFirst();
  }

  RootItemManager &manager() { return *fixture.services().rootItemManager(); }
  NavigationController &nav() { return fixture.nav(); }
  // Dereferences `host`, so it may only be used once the root view has been launched.
  RootSearchModel &model() const { return *host->searchModel(); }

  // As typed in the search bar; the list then selects its first row, as the view does.
  void type(const QString &text) {
    // Goes through the controller rather than straight to the model, so the search text and the
    // model's query both change as they do for a user.
    nav().forwardSearchText(text);
    selectFirst();
  }
  // Starting at -1 and stepping by 1 finds the first selectable row from the top: with a section
  // header in row 0 and an item in row 1, row 1 is selected.
  void selectFirst() { model().setSelectedIndex(model().nextSelectableIndex(-1, 1)); }
  QString text() const { return fixture.nav().searchText(); }

  // Hands the key straight to the view's filter, so no window or focus is needed. True means the
  // view consumed the key, false that it is left to the list or the search field.
  bool press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    QKeyEvent event(QEvent::KeyPress, key, modifiers, key == Qt::Key_Space ? u" "_s : QString());
    return host->inputFilter(&event);
  }

  // Section headers are passed over, so a header with the same title is not taken for an item. The
  // first match wins.
  int rowOf(const QString &title) const {
    for (int row = 0; row < model().rowCount(); ++row)
      if (!model().index(row).data(SectionListModel::IsSectionRole).toBool() &&
          model().index(row).data(SectionListModel::TitleRole).toString() == title)
        return row;
    // Fails the test without stopping it; the caller then goes on with -1.
    ADD_FAILURE() << "no row " << title.toStdString();
    return -1;
  }
  void select(const QString &title) { model().setSelectedIndex(rowOf(title)); }

  // The history, oldest recorded first.
  void recordHistory(const std::vector<std::string> &texts) {
    // The last text recorded becomes entry 0: after "alpha", "beta", "gamma" the first Up recalls
    // "gamma".
    for (const std::string &text : texts)
      manager().searchHistory().record(text);
  }

  // Declared before the launcher and so destroyed after it, since the items' actions write to this
  // vector.
  std::vector<std::string> ran;
  HeadlessLauncher fixture;
  std::shared_ptr<testsupport::TestPlainItem> alpha, beta, gamma;
  std::shared_ptr<testsupport::TestCommandItem> journal;
  // Not owned by the bench: it points at the view on the navigation stack and is valid while that
  // view stays there.
  RootViewHost *host = nullptr;
};

// As the only view on the stack it has nothing to go back to, hence one view and no back button.
TEST(RootView, RootCommandPutsTheRootViewAtTheBottom) {
  RootBench bench;
  ASSERT_NE(bench.host, nullptr);
  EXPECT_EQ(bench.nav().viewCount(), 1u);
  const NavigationController::ViewState *state = bench.nav().currentViewState();
  EXPECT_EQ(state->searchPlaceholderText, u"Search for anything..."_s);
  EXPECT_FALSE(state->backButtonVisible);
  EXPECT_EQ(bench.host->qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/launcher/RootSearchList.qml"_s));
  const QVariantMap properties = bench.host->qmlProperties();
  // The QML list and the host must share one model; a second instance would leave the selection
  // and the shown rows apart.
  EXPECT_EQ(properties.value(u"cmdModel"_s).value<QObject *>(), bench.host->searchModel());
  EXPECT_EQ(bench.host->listModel(), bench.host->searchModel());
  EXPECT_EQ(bench.nav().activeCommand()->commandId(), u"root"_s);

  // Typed text reaches the model.
  bench.type(u"Notes"_s);
  EXPECT_EQ(bench.model().query(), "Notes");
  EXPECT_GE(bench.rowOf(u"Beta Notes"_s), 0);
}

// One walk through the keys of the search bar, each step on the state the earlier ones left.
struct HistoryStep {
  const char *name;
  std::function<void(RootBench &)> before; // typing, selecting
  int key;
  Qt::KeyboardModifiers modifiers;
  // True when the root view takes the key, false when it goes on to the list.
  bool consumed;
  QString text; // the search text afterwards
};

void runSteps(RootBench &bench, const std::vector<HistoryStep> &steps) {
  // One bench serves the whole sequence, so the position in the history carries over and
  // reordering the steps changes their expected texts.
  for (const HistoryStep &step : steps) {
    SCOPED_TRACE(step.name);
    // The list selects its first row whenever its rows are rebuilt.
    bench.selectFirst();
    // Runs after the selection was reset, so a step can leave a lower row selected. A step without
    // it goes on from the text the last key left.
    if (step.before)
      step.before(bench);
    EXPECT_EQ(bench.press(step.key, step.modifiers), step.consumed);
    EXPECT_EQ(bench.text(), step.text);
    // The search that a recalled text runs.
    EXPECT_EQ(bench.model().query(), step.text.toStdString());
  }
}

// With "gamma" the newest, repeated Up gives gamma, beta, alpha and then stays at alpha. Typing
// "betax" puts the walk back at the start, so the next Up gives gamma again. When the typed text
// is already the newest entry, recalling it would change nothing, so the walk goes straight to
// beta.
TEST(RootView, UpWalksBackThroughTheSearchHistory) {
  RootBench bench;
  bench.recordHistory({"alpha", "beta", "gamma"});
  // The text is captured by value because the returned function is stored in a step and runs
  // later.
  const auto typing = [](const QString &text) { return [text](RootBench &b) { b.type(text); }; };
  runSteps(bench, {
                      {"empty bar: the newest", {}, Qt::Key_Up, Qt::NoModifier, true, u"gamma"_s},
                      {"then the next older", {}, Qt::Key_Up, Qt::NoModifier, true, u"beta"_s},
                      {"a letter typed starts again", typing(u"betax"_s), Qt::Key_Up, Qt::NoModifier, true,
                       u"gamma"_s},
                      {"on with the walk", {}, Qt::Key_Up, Qt::NoModifier, true, u"beta"_s},
                      {"the oldest", {}, Qt::Key_Up, Qt::NoModifier, true, u"alpha"_s},
                      {"end of history: consumed, unchanged", {}, Qt::Key_Up, Qt::NoModifier, true, u"alpha"_s},
                      {"and again", {}, Qt::Key_Up, Qt::ShiftModifier, true, u"alpha"_s},
                      {"the newest typed is skipped", typing(u"gamma"_s), Qt::Key_Up, Qt::NoModifier, true,
                       u"beta"_s},
                      {"a lower row selected: the list moves",
                       [](RootBench &b) {
                         // "Notes" matches both Alpha Notes and Beta Notes. Recall applies on the
                         // first row only; from the lower one, Up has to move the selection.
                         b.type(u"Notes"_s);
                         b.select(u"Beta Notes"_s);
                       },
                       Qt::Key_Up, Qt::NoModifier, false, u"Notes"_s},
                  });
}

// With nothing to recall the key is consumed all the same, just as at the end of a history, and
// the search text stays empty.
TEST(RootView, EmptyHistoryStillTakesTheKey) {
  RootBench bench;
  EXPECT_TRUE(bench.press(Qt::Key_Up));
  EXPECT_EQ(bench.text(), QString());
}

// With wrapping on, Up on the first row is a move of the list, so neither Up nor the scheme's own
// up key may be consumed. The recorded entry shows that recall is off, not merely without anything
// to recall.
TEST(RootView, WrapNavigationLeavesUpToTheList) {
  RootBench bench(uR"({"wrap_navigation": true})"_s);
  bench.recordHistory({"alpha"});
  EXPECT_FALSE(bench.press(Qt::Key_Up));
  EXPECT_FALSE(bench.press(Qt::Key_K, Qt::ControlModifier));
  EXPECT_EQ(bench.text(), QString());
}

// Ctrl+P is the up key for emacs and Ctrl+K for the others, an unknown scheme name included. The
// keypad modifier is ignored, while an added Shift or Alt makes it a different shortcut.
TEST(RootView, TheSchemesUpKeyRecallsToo) {
  struct Case {
    const char *scheme;
    int key;
    Qt::KeyboardModifiers modifiers;
    bool recalls;
  };
  const Case cases[] = {
      {"default", Qt::Key_K, Qt::ControlModifier, true},
      {"vim", Qt::Key_K, Qt::ControlModifier, true},
      {"unknown", Qt::Key_K, Qt::ControlModifier, true},
      {"emacs", Qt::Key_P, Qt::ControlModifier, true},
      {"default", Qt::Key_K, Qt::ControlModifier | Qt::KeypadModifier, true},
      {"default", Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier, false},
      {"default", Qt::Key_P, Qt::ControlModifier, false},
      {"emacs", Qt::Key_K, Qt::ControlModifier, false},
      {"emacs", Qt::Key_P, Qt::ControlModifier | Qt::AltModifier, false},
  };
  // A new bench for each case, since the scheme comes from the configuration and a recall moves
  // the position in the history.
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.scheme) + " key " + std::to_string(c.key) + " modifiers " +
                 std::to_string(c.modifiers.toInt()));
    RootBench bench(uR"({"keybinding": "%1"})"_s.arg(QString::fromUtf8(c.scheme)));
    // Two entries, so that recalling the wrong end of the history would show.
    bench.recordHistory({"older", "newest"});
    EXPECT_EQ(bench.press(c.key, c.modifiers), c.recalls);
    EXPECT_EQ(bench.text(), c.recalls ? u"newest"_s : QString());
  }
}

// Space is taken when the text equals the selected item's alias, whatever the case of either, and
// there is something to go to: a view to open, or argument fields that are all still empty.
// Otherwise it stays an ordinary space in the search text.
TEST(RootView, SpaceAfterAnAlias) {
  struct Case {
    const char *name;
    std::string id;     // the aliased item, selected
    std::string alias;  // empty: none
    QString typed;
    std::optional<QString> filled; // a value in the first argument field
    bool handled;
    bool opened;      // a view was pushed
    bool focusAsked;  // the argument fields were asked for focus
  };
  // The last two fields tell apart the two ways of handling Space. "jo" opens the journal and asks
  // for no focus; "gt" asks for focus and pushes nothing; with "x" already in the first field, the
  // same "gt" leaves Space alone.
  const std::vector<Case> cases{
      {"item opens a view", "journal", "jo", u"jo"_s, std::nullopt, true, true, false},
      {"typed in capitals", "journal", "jo", u"JO"_s, std::nullopt, true, true, false},
      {"alias saved in capitals", "journal", "GH", u"gh"_s, std::nullopt, true, true, false},
      {"arguments all empty", "gamma", "gt", u"gt"_s, std::nullopt, true, false, true},
      {"one argument filled", "gamma", "gt", u"gt"_s, u"x"_s, false, false, false},
      {"item opens no view", "alpha", "al", u"al"_s, std::nullopt, false, false, false},
      {"text is not the alias", "journal", "jo", u"jou"_s, std::nullopt, false, false, false},
      {"no alias", "journal", "", u"jo"_s, std::nullopt, false, false, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RootBench bench;
    // The journal item is made from a command, so its id is asked of the item instead of being
    // built from the short name.
    const EntrypointId id = c.id == "journal" ? bench.journal->uniqueId() : testId(c.id);
    if (!c.alias.empty())
      ASSERT_TRUE(bench.manager().setAlias(id, c.alias));
    bench.type(c.typed);
    // Typing selected the first row, which need not be the aliased item, so the row is chosen by
    // its title.
    bench.select(bench.manager().findItemById(id)->displayName());
    if (c.filled) {
      // The values belong to the selected item's arguments, so they can be read only after the
      // selection. One is changed and the whole set is put back, leaving the second argument
      // empty.
      ArgumentValues values = bench.nav().completionValues();
      ASSERT_FALSE(values.empty());
      values[0].second = *c.filled;
      bench.nav().setCompletionValues(values);
    }
    // Created after typing and selecting, so that it counts only the requests Space itself causes.
    QSignalSpy focus(&bench.nav(), &NavigationController::completerFocusedRequested);

    EXPECT_EQ(bench.press(Qt::Key_Space), c.handled);
    EXPECT_EQ(focus.size(), c.focusAsked ? 1 : 0);
    // A pushed view may appear only after the event loop has run, hence the wait.
    if (c.opened)
      EXPECT_TRUE(waitUntil([&] { return bench.nav().viewCount() == 2; }));
    else
      EXPECT_EQ(bench.nav().viewCount(), 1u);
  }
}

TEST(RootView, ShiftSpaceCountsAsSpaceButControlSpaceDoesNot) {
  RootBench bench;
  ASSERT_TRUE(bench.manager().setAlias(bench.journal->uniqueId(), "jo"));
  bench.type(u"jo"_s);
  bench.select(u"Open Journal"_s);
  // The refused key comes first: it changes nothing, whereas an accepted one opens the journal and
  // would spoil the second check.
  EXPECT_FALSE(bench.press(Qt::Key_Space, Qt::ControlModifier));
  EXPECT_TRUE(bench.press(Qt::Key_Space, Qt::ShiftModifier));
}

// Both rows that "Notes" finds write to `ran`, so the test holds whichever of them comes first.
TEST(RootView, ControlDigitStillRunsAQuickAccessRow) {
  RootBench bench;
  bench.type(u"Notes"_s);
  ASSERT_TRUE(bench.press(Qt::Key_1, Qt::ControlModifier));
  EXPECT_TRUE(waitUntil([&] { return !bench.ran.empty(); }));
}

// What the history and the visit store hold when an action runs, whatever the row.
struct Recorded {
  // Empty when the history has no entry, which differs from an entry with an empty text.
  std::optional<std::string> newestQuery;
  int alphaVisits = 0;
  bool operator==(const Recorded &) const = default;
};

// A probe is executed in place of the selected row's own action and notes what the stores hold
// while it runs. Seeing the new query and visit there proves that they were recorded before the
// action, not after it.
TEST(RootView, RunningAnActionRecordsTheQueryAndAVisitFirst) {
  struct Case {
    const char *name;
    std::function<void(RootBench &)> prepare;
    QString typed;
    QString selected; // empty: the first row
    Recorded expected;
  };
  // An empty search text is not recorded, so the favourite leaves no query but still counts a
  // visit. The calculator answer is the reverse: "1+1" is recorded, and Alpha stays at 0 visits
  // because the row is not an item.
  const std::vector<Case> cases{
      {"a result", {}, u"alp"_s, u"Alpha Notes"_s, {"alp", 1}},
      {"a favourite", [](RootBench &b) { b.manager().setFavorite(testId("alpha"), true); }, QString(),
       u"Alpha Notes"_s, {std::nullopt, 1}},
      {"a fallback", [](RootBench &b) { b.manager().enableFallback(testId("alpha")); }, u"zzqx"_s,
       u"Alpha Notes"_s, {"zzqx", 1}},
      {"a calculator answer",
       [](RootBench &b) {
         // Answers 2 to whatever is typed. That is enough to get an answer row, since only the
         // recording is under test.
         struct Adds : AbstractRootCalculator {
           std::expected<RootCalculatorAnswer, RootCalculatorError> compute(const QString &expression) override {
             RootCalculatorAnswer answer;
             answer.question = expression;
             answer.answer = u"2"_s;
             return answer;
           }
           QFuture<core::WriteResult> addRecord(const RootCalculatorAnswer &) override { return QtFuture::makeReadyValueFuture(core::WriteResult()); }
           std::unique_ptr<ActionPanelState> answerPanel(const RootCalculatorAnswer &answer,
                                                         std::weak_ptr<AbstractRootCalculator> history) override {
             // The panel comes from the production function, so the row carries the actions it has
             // in the launcher.
             return calculatorAnswerPanel(answer, std::move(history));
           }
         };
         b.model().setCalculator(std::make_shared<Adds>());
       },
       u"1+1"_s, QString(), {"1+1", 0}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RootBench bench;
    // Comes before typing, because the rows are built for the typed text: a favourite, fallback or
    // calculator set up later might not be among them.
    if (c.prepare)
      c.prepare(bench);
    bench.type(c.typed);
    if (!c.selected.isEmpty())
      bench.select(c.selected);
    // What gets recorded depends on the selected row, so without a selection the case would test
    // nothing.
    ASSERT_GE(bench.model().selectedIndex(), 0);

    std::optional<Recorded> seen;
    // It lives on the stack and is passed as a plain pointer, so the test waits for it to run
    // before the scope ends.
    StaticAction probe(u"Probe"_s, std::nullopt, [&] {
      seen = Recorded{};
      if (auto entry = bench.manager().searchHistory().entryAt(0))
        seen->newestQuery = entry->q;
      seen->alphaVisits = bench.manager().itemMetadata(testId("alpha")).visitCount;
    });
    bench.nav().executeAction(&probe);
    ASSERT_TRUE(waitUntil([&] { return seen.has_value(); }));
    EXPECT_EQ(*seen, c.expected);
  }
}

// The actions that manage an item (its alias, a favourite, its ranking and the rest) record the
// query but no visit: an edit of the item is no use of it, so it does not outrank what was used.
TEST(RootView, ManagingAnItemFromItsPanelRecordsNoVisit) {
  RootBench bench;
  bench.type(u"alpha"_s);
  bench.select(u"Alpha Notes"_s);
  // The vector shares ownership of the actions, which keeps the one executed below alive while the
  // controller works with a plain pointer.
  const std::vector<std::shared_ptr<AbstractAction>> panel =
      RootSearchActionGenerator::generateActionPanel(*bench.alpha, bench.manager());
  // This flag decides whether an action counts as a visit, so one management action with it set
  // would raise the item's rank.
  for (const std::shared_ptr<AbstractAction> &action : panel)
    EXPECT_FALSE(action->usesItem) << action->title().toStdString();
  const auto favorite = std::ranges::find_if(panel, [](const auto &a) { return a->title() == u"Add to favorites"_s; });
  ASSERT_NE(favorite, panel.end());
  bench.nav().executeAction(favorite->get());
  // The favourite index is the action's own effect; once it is there the action has run, and a
  // visit recorded ahead of it would show in the checks below.
  ASSERT_TRUE(waitUntil([&] { return bench.manager().itemMetadata(testId("alpha")).favoriteIndex.has_value(); }));
  EXPECT_EQ(bench.manager().searchHistory().entryAt(0)->q, "alpha");
  EXPECT_EQ(bench.manager().itemMetadata(testId("alpha")).visitCount, 0);

  // Its own primary action is a use.
  bench.nav().executePrimaryAction();
  // The same row and query now raise the count from 0 to 1, so the 0 above was due to the kind of
  // action and not to the row.
  ASSERT_TRUE(waitUntil([&] { return !bench.ran.empty(); }));
  EXPECT_EQ(bench.manager().itemMetadata(testId("alpha")).visitCount, 1);
}

// Unlike the probe test, this runs the row's own action, found through the panel that the
// selection set up.
TEST(RootView, ThePanelsPrimaryActionRecordsBeforeItRuns) {
  RootBench bench;
  bench.type(u"beta"_s);
  bench.select(u"Beta Notes"_s);
  bench.nav().executePrimaryAction();
  ASSERT_TRUE(waitUntil([&] { return !bench.ran.empty(); }));
  // Comparing the whole list also shows that the action ran once and that Alpha's did not.
  EXPECT_EQ(bench.ran, std::vector<std::string>{"beta"});
  EXPECT_EQ(bench.manager().searchHistory().entryAt(0)->q, "beta");
  EXPECT_EQ(bench.manager().itemMetadata(testId("beta")).visitCount, 1);
}

TEST(RootView, ThePanelOfTheSelectedRowComesBackAfterAPop) {
  RootBench bench;
  bench.type(u"Notes"_s);
  bench.select(u"Beta Notes"_s);
  // Selecting the row has already built panels, so only the difference from this count is checked.
  const int panels = bench.beta->panelsMade();
  // The controller takes charge of the view; the test does not delete it.
  bench.nav().pushView(new PushedView);
  ASSERT_EQ(bench.nav().viewCount(), 2u);
  bench.nav().popCurrentView();
  EXPECT_EQ(bench.nav().currentView(), bench.host);
  // Exactly one more: the pop rebuilds the panel, and does so once. None would leave Enter without
  // an action, and two would mean needless work.
  EXPECT_EQ(bench.beta->panelsMade(), panels + 1);
  ActionPanelView *panel = bench.host->actionPanelView();
  ASSERT_NE(panel, nullptr);
  // Enter runs that row's action again.
  bench.nav().executePrimaryAction();
  ASSERT_TRUE(waitUntil([&] { return !bench.ran.empty(); }));
  EXPECT_EQ(bench.ran, std::vector<std::string>{"beta"});
}

// The clock reads a fixed time; the timer is read, never waited for.
class ClockBench {
public:
  // The argument is placed in the JSON as it stands, so it must be a whole object, braces
  // included.
  explicit ClockBench(const QString &clock)
      : fixture(HeadlessLauncher::minimalWindowUrl(), uR"({"launcher_window": {"clock": %1}})"_s.arg(clock)) {
    // Captures the bench and reads `now` at each call, so a test moves the clock by assigning to
    // `now` and then firing the timer.
    host = new RootViewHost([this] { return now; });
    fixture.nav().pushView(host);
  }
  QString title() const { return fixture.nav().currentViewState()->navigationTitle; }

  // In UTC, so that the epoch's minutes are the clock's minutes.
  QDateTime now{QDate(2026, 12, 17), QTime(10, 20, 30, 250), QTimeZone::UTC};
  HeadlessLauncher fixture;
  RootViewHost *host = nullptr;
};

// The timer is single-shot and set anew at each tick for what is left of the current second. A
// late tick therefore shortens the next wait instead of shifting all later ones.
TEST(RootViewClock, EverySecondWithItsFormat) {
  ClockBench bench(uR"({"format": "hh:mm:ss", "interval": 1})"_s);
  EXPECT_EQ(bench.title(), u"10:20:30"_s);
  QTimer *timer = bench.host->clockTimer();
  EXPECT_TRUE(timer->isActive());
  EXPECT_TRUE(timer->isSingleShot());
  EXPECT_EQ(timer->interval(), 750); // to the next whole second

  // A tick that arrives 2 ms late, so 1000 - 2 = 998 ms remain until the next second.
  bench.now = QDateTime(QDate(2026, 12, 17), QTime(10, 20, 31, 2), QTimeZone::UTC);
  // The signal is private to QTimer and cannot be emitted from here, so it is invoked by name.
  ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
  EXPECT_EQ(bench.title(), u"10:20:31"_s);
  EXPECT_EQ(timer->interval(), 998);
}

TEST(RootViewClock, OnTheMinuteByDefault) {
  ClockBench bench(uR"({"format": "hh:mm"})"_s);
  EXPECT_EQ(bench.title(), u"10:20"_s);
  // 60000 - 30250 = 29750 ms to the next full minute.
  EXPECT_EQ(bench.host->clockTimer()->interval(), 29750); // 30.25 s into the minute
}

// A title never shows a unit finer than its refresh: seconds shown are refreshed each second and
// minutes each minute, whatever the interval; quoted text shows no unit. 10:20:30.25 is 30.25 s
// into its minute and 1230.25 s into its hour.
TEST(RootViewClock, RefreshedAsOftenAsItShows) {
  struct Case {
    const char *clock;
    const char16_t *title;
    // Milliseconds until the first refresh after the view is shown.
    int timer;
  };
  // The interval of 3600 is cut to a second by ss and to a minute by mm. In the fourth format only
  // the hour stands outside the quotes, so the hour remains: 3600000 - 1230250 = 2369750 ms. The
  // doubled quote there prints one apostrophe. An interval of 0 still gives the wait for one
  // second.
  const Case cases[] = {
      {R"({"format": "hh:mm:ss"})", u"10:20:30", 750},
      {R"({"format": "hh:mm:ss.zzz", "interval": 3600})", u"10:20:30.250", 750},
      {R"({"format": "hh:mm", "interval": 3600})", u"10:20", 29750},
      {R"({"format": "hh 'o''clock, mins and secs'", "interval": 3600})", u"10 o'clock, mins and secs", 2369750},
      {R"({"format": "hh:mm:ss", "interval": 0})", u"10:20:30", 750},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.clock);
    ClockBench bench(QString::fromUtf8(c.clock));
    EXPECT_EQ(bench.title(), QString::fromUtf16(c.title));
    EXPECT_EQ(bench.host->clockTimer()->interval(), c.timer);
  }
}

// Without a format the locale's short time is shown; where that has seconds (the C locale's
// "HH:mm:ss"), the default interval of a minute would leave them standing.
TEST(RootViewClock, TheLocalesShortTimeIsNeverStale) {
  ClockBench bench(uR"({"enabled": true})"_s);
  // The expected title and wait are both worked out from the machine's own locale, so the test
  // holds under any of them.
  const QLocale locale = QLocale::system();
  EXPECT_EQ(bench.title(), locale.toString(bench.now.time(), QLocale::ShortFormat));
  // Seconds in the format mean 750 ms to the next second; without them the wait is 29750 ms to the
  // next minute.
  const bool seconds = locale.timeFormat(QLocale::ShortFormat).contains(u's');
  EXPECT_EQ(bench.host->clockTimer()->interval(), seconds ? 750 : 29750);
}

TEST(RootViewClock, DisabledGivesAnEmptyTitleAndNoTimer) {
  ClockBench bench(uR"({"enabled": false, "format": "hh:mm:ss"})"_s);
  EXPECT_EQ(bench.title(), QString());
  // The timer object exists even when the clock is off; it is just not running.
  EXPECT_FALSE(bench.host->clockTimer()->isActive());

  // A change of the configuration takes effect at once.
  ASSERT_TRUE(bench.fixture.writeUserConfig(uR"({"launcher_window": {"clock": {"format": "hh:mm:ss", "interval": 1}}})"_s));
  // The change is picked up through the event loop, so the title is waited for. `now` has not
  // moved, so the text is known exactly.
  ASSERT_TRUE(waitUntil([&] { return bench.title() == u"10:20:30"_s; }));
  EXPECT_TRUE(bench.host->clockTimer()->isActive());
  // Switching off has to stop the running timer as well as clear the title, or a later tick could
  // bring the clock back.
  ASSERT_TRUE(bench.fixture.writeUserConfig(uR"({"launcher_window": {"clock": {"enabled": false}}})"_s));
  ASSERT_TRUE(waitUntil([&] { return bench.title().isEmpty(); }));
  EXPECT_FALSE(bench.host->clockTimer()->isActive());
}

} // namespace
