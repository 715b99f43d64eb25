// Keys in the launcher window: the routing table checked case by case (who takes a key, given
// the focus and the window's state), then the same routing carrying presses out in a real window
// over the real controller: actions run, moves made, typed text kept, the keypad's keys, the
// navigation keys that an action may not take, the command hold that shows the quick-access
// hints, the back and escape operations, and Tab's Ask AI.
#include "server/launcher/ask_ai_availability.h"
#include "server/launcher/key_router.h"
#include "server/launcher/launcher_window.h"
#include "server/views/action_panel_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/list_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"
#include "tests/support/wait_until.h"

#include <QKeyEvent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>

using namespace launchertest;
using namespace Qt::StringLiterals;
using testsupport::HeadlessLauncher;
using testsupport::waitUntil;

namespace {

using F = KeyFocus;
using S = KeyState;
using R = KeyReceiver;
using T = KeyStep;

// Checks key routing first as a plain lookup and then with real events in a window. The lookup
// tests turn a Case into a KeyPress and KeyFacts and ask KeyRouter::route() which row takes it,
// searching on below a row whose receiver is meant to decline. The window tests send QKeyEvents to
// a launcher window and read back the log of run actions, the recorded moves, the search text or
// the launcher's state. Effects may arrive through the event loop, so results are often read after
// processing events or with waitUntil().
constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// One press of the table's cases: the key, what it types, where the keyboard is, the window's
// state, whether an action claims it and which moves the view makes; then who takes it.
struct Case {
  const char *name;
  int key;
  Qt::KeyboardModifiers modifiers;
  QString text;
  KeyFocus focus;
  // Also carries the emacs scheme and auto-repeat, which are copied from here into the facts and
  // the press, so a case states them once.
  KeyStates states;
  // A claim does not settle the matter alone: Ctrl+A and Ctrl+V in the search field stay with the
  // field although an action claims them.
  bool claimed;
  // The moves the view offers. A move key whose step is missing here falls through to a later row,
  // as Ctrl+Up does in a view that offers only MoveUp.
  std::set<KeyStep> moves;
  KeyReceiver receiver;
  KeyStep step;
};

// What three kinds of view can do. A list has no left or right, so Left there belongs to the field
// or to an action, while a grid takes it even with text typed. A detail has no page moves, so Page
// Down goes to an action or to the clicked text.
const std::set<KeyStep> kListMoves{T::MoveUp,       T::MoveDown,  T::MoveSectionUp, T::MoveSectionDown,
                                   T::MovePageUp,   T::MovePageDown, T::MoveFirst,  T::MoveLast};
const std::set<KeyStep> kGridMoves{T::MoveUp, T::MoveDown, T::MoveLeft, T::MoveRight};
const std::set<KeyStep> kDetailMoves{T::MoveUp, T::MoveDown, T::MoveSectionUp, T::MoveSectionDown};
// An empty, editable field in a view that can be left, where Backspace goes back. With FieldEmpty
// alone, as at the root, the same press stays with the field.
const KeyStates kEmptyView = S::FieldEmpty | S::BackAllowed | S::SearchEditable;

// Builds the router's view of a case. claimed and offers are functions there, so each closure
// holds its own copy of the value and does not depend on the Case living on. The emacs field comes
// from the same flag as the states, so the two cannot disagree.
KeyFacts factsOf(const Case &c) {
  KeyFacts facts;
  facts.focus = c.focus;
  facts.states = c.states;
  facts.emacs = c.states.testFlag(S::Emacs);
  facts.claimed = [claimed = c.claimed] { return claimed; };
  facts.offers = [moves = c.moves](KeyStep step) { return moves.contains(step); };
  return facts;
}

std::string describe(const KeyRow *row) {
  return row ? std::string(row->when) : std::string("no row");
}

// Tests the decision alone: no window exists, and neither the chosen receiver nor the step is
// carried out.
TEST(KeyRouting, TheTableSendsEachKeyWhereAPersonExpectsIt) {
  // Neighbouring cases often differ in one fact, which shows what decides. Left with an action
  // bound to it stays with the field while text is typed, runs the action once S::FieldEmpty is
  // set, and moves the selection in a grid despite typed text, because the grid offers MoveLeft.
  // In the same way Escape goes to the window, to the panel under S::Panel, and to whatever has
  // the focus under S::Alert, S::Popup or S::Overlay.
  const Case cases[] = {
      // The search field's own keys.
      {"a letter", Qt::Key_A, {}, u"a"_s, F::Search, kEmptyView, false, kListMoves, R::Field, T::Pass},
      {"Shift and a letter", Qt::Key_A, kShift, u"A"_s, F::Search, {}, false, kListMoves, R::Field, T::Pass},
      {"Ctrl+A with an action bound to it", Qt::Key_A, kCtrl, {}, F::Search, {}, true, kListMoves, R::Field, T::Pass},
      {"Ctrl+V with an action bound to it", Qt::Key_V, kCtrl, {}, F::Search, {}, true, kListMoves, R::Field, T::Pass},
      {"Ctrl+Shift+C with an action", Qt::Key_C, kCtrlShift, {}, F::Search, {}, true, kListMoves, R::Action, T::Run},
      {"Ctrl+Shift+C without one", Qt::Key_C, kCtrlShift, {}, F::Search, {}, false, kListMoves, R::Field, T::Pass},
      {"Left in typed text, an action on Left", Qt::Key_Left, {}, {}, F::Search, {}, true, kListMoves, R::Field,
       T::Pass},
      {"Left with nothing typed, an action on Left", Qt::Key_Left, {}, {}, F::Search, S::FieldEmpty, true,
       kListMoves, R::Action, T::Run},
      {"Home in typed text", Qt::Key_Home, {}, {}, F::Search, {}, false, kListMoves, R::Field, T::Pass},
      {"Home with nothing typed", Qt::Key_Home, {}, {}, F::Search, S::FieldEmpty, false, kListMoves, R::View,
       T::MoveFirst},
      {"Ctrl+End in typed text", Qt::Key_End, kCtrl, {}, F::Search, {}, false, kListMoves, R::View, T::MoveLast},
      {"Backspace on an empty field", Qt::Key_Backspace, {}, {}, F::Search, kEmptyView, false, kListMoves,
       R::Window, T::GoBack},
      {"Ctrl+Backspace on an empty field", Qt::Key_Backspace, kCtrl, {}, F::Search, kEmptyView, false, kListMoves,
       R::Window, T::GoBack},
      {"Backspace held down", Qt::Key_Backspace, {}, {}, F::Search, kEmptyView | S::AutoRepeat, false, kListMoves,
       R::Field, T::Pass},
      {"Backspace at the root", Qt::Key_Backspace, {}, {}, F::Search, S::FieldEmpty, false, kListMoves, R::Field,
       T::Pass},
      {"Tab with Ask AI", Qt::Key_Tab, {}, {}, F::Search, S::AskAI, false, kListMoves, R::Window, T::AskAI},
      {"Tab without it, to the arguments", Qt::Key_Tab, {}, {}, F::Search, {}, false, kListMoves, R::Field, T::Pass},
      {"Space, for an alias", Qt::Key_Space, {}, u" "_s, F::Search, {}, false, kListMoves, R::ViewFilter, T::Filter},
      {"emacs Ctrl+A moves the cursor", Qt::Key_A, kCtrl, {}, F::Search, S::Emacs, true, kListMoves, R::Field,
       T::Pass},
      {"emacs Ctrl+B is the panel's", Qt::Key_B, kCtrl, {}, F::Search, S::Emacs, false, kListMoves, R::Window,
       T::TogglePanel},

      // Moves.
      {"Up at the root's first row", Qt::Key_Up, {}, {}, F::Search, {}, false, kListMoves, R::ViewFilter, T::Filter},
      {"Down in a list", Qt::Key_Down, {}, {}, F::Search, {}, true, kListMoves, R::View, T::MoveDown},
      {"Ctrl+Down in a list", Qt::Key_Down, kCtrl, {}, F::Search, {}, false, kListMoves, R::View,
       T::MoveSectionDown},
      {"Ctrl+Up without section moves", Qt::Key_Up, kCtrl, {}, F::Search, {}, false, {T::MoveUp}, R::Field, T::Pass},
      {"Left in a grid, with text typed", Qt::Key_Left, {}, {}, F::Search, {}, true, kGridMoves, R::View,
       T::MoveLeft},
      {"Ctrl+J", Qt::Key_J, kCtrl, {}, F::Search, {}, false, kListMoves, R::View, T::Navigate},
      {"Ctrl+J in a view without moves", Qt::Key_J, kCtrl, {}, F::View, {}, false, {}, R::View, T::Navigate},
      {"emacs Ctrl+N", Qt::Key_N, kCtrl, {}, F::Search, S::Emacs, false, kListMoves, R::View, T::Navigate},
      {"Page Down in a list", Qt::Key_PageDown, {}, {}, F::Search, {}, false, kListMoves, R::View,
       T::MovePageDown},
      {"Page Down with an action on it", Qt::Key_PageDown, {}, {}, F::Search, {}, true, kListMoves, R::Action,
       T::Run},
      {"Down in an argument", Qt::Key_Down, {}, {}, F::Argument, {}, false, kListMoves, R::View, T::MoveDown},

      // Actions and quick access.
      {"Return", Qt::Key_Return, {}, {}, F::Search, {}, true, kListMoves, R::Action, T::Run},
      {"keypad Enter", Qt::Key_Enter, {}, {}, F::Search, {}, true, kListMoves, R::Action, T::Run},
      {"Return while compacted", Qt::Key_Return, {}, {}, F::Search, S::Compacted, true, kListMoves, R::Window,
       T::Expand},
      {"Ctrl+1 that an action claims", Qt::Key_1, kCtrl, {}, F::Search, {}, true, kListMoves, R::Action, T::Run},
      {"Ctrl+1 that no action claims", Qt::Key_1, kCtrl, {}, F::Search, {}, false, kListMoves, R::ViewFilter,
       T::Filter},
      {"Ctrl+2 in an argument", Qt::Key_2, kCtrl, {}, F::Argument, {}, false, kListMoves, R::ViewFilter, T::Filter},
      {"the settings key", Qt::Key_Comma, kCtrl, {}, F::Search, {}, false, kListMoves, R::Window, T::OpenSettings},
      {"Alt+G, which no action claims", Qt::Key_G, Qt::AltModifier, u"g"_s, F::Search, {}, false, kListMoves,
       R::Window, T::Swallow},
      {"Alt+G that an action claims", Qt::Key_G, Qt::AltModifier, u"g"_s, F::Search, {}, true, kListMoves, R::Action,
       T::Run},
      {"emacs Alt+F", Qt::Key_F, Qt::AltModifier, u"f"_s, F::Search, S::Emacs, false, kListMoves, R::Field,
       T::Pass},
      {"Ctrl+P with an accessory", Qt::Key_P, kCtrl, {}, F::Search, S::Accessory, false, kListMoves, R::Window,
       T::OpenAccessory},
      {"emacs Ctrl+P with an accessory", Qt::Key_P, kCtrl, {}, F::Search, S::Accessory | S::Emacs, false,
       kListMoves, R::Window, T::OpenAccessory},

      // A detail after the action panel: the page, or its text after a click, has the keyboard.
      {"Return on a detail's page", Qt::Key_Return, {}, {}, F::View, S::FieldEmpty, true, kDetailMoves, R::Action,
       T::Run},
      {"F2 on a detail's page", Qt::Key_F2, {}, {}, F::View, S::FieldEmpty, true, kDetailMoves, R::Action, T::Run},
      {"Right on a detail's page", Qt::Key_Right, {}, {}, F::View, S::FieldEmpty, true, kDetailMoves, R::Action,
       T::Run},
      {"Page Down on a detail's page", Qt::Key_PageDown, {}, {}, F::View, S::FieldEmpty, true, kDetailMoves,
       R::Action, T::Run},
      {"Down on a detail's page", Qt::Key_Down, {}, {}, F::View, S::FieldEmpty, false, kDetailMoves, R::View,
       T::MoveDown},
      {"Backspace on a detail's page", Qt::Key_Backspace, {}, {}, F::View, S::FieldEmpty | S::BackAllowed, false,
       kDetailMoves, R::Window, T::GoBack},
      {"Return in a clicked text", Qt::Key_Return, {}, {}, F::Viewer, S::FieldEmpty, true, kDetailMoves, R::Action,
       T::Run},
      {"F2 in a clicked text", Qt::Key_F2, {}, {}, F::Viewer, S::FieldEmpty, true, kDetailMoves, R::Action, T::Run},
      {"Page Down in a clicked text", Qt::Key_PageDown, {}, {}, F::Viewer, S::FieldEmpty, true, kDetailMoves,
       R::Field, T::Pass},
      {"Ctrl+C in a clicked text", Qt::Key_C, kCtrl, {}, F::Viewer, {}, true, kDetailMoves, R::Field, T::Pass},
      {"Ctrl+A in a clicked text", Qt::Key_A, kCtrl, {}, F::Viewer, {}, false, kDetailMoves, R::Field, T::Pass},
      {"Ctrl+Shift+X in a clicked text", Qt::Key_X, kCtrlShift, {}, F::Viewer, {}, true, kDetailMoves, R::Action,
       T::Run},
      {"Down in a list's clicked preview", Qt::Key_Down, {}, {}, F::Viewer, kEmptyView, false, kListMoves, R::View,
       T::MoveDown},
      {"a letter in a list's clicked preview", Qt::Key_Q, {}, u"q"_s, F::Viewer, kEmptyView, false, kListMoves,
       R::Window, T::FocusSearch},
      {"Left in a preview beside a typed search", Qt::Key_Left, {}, {}, F::Viewer, S::SearchEditable, true,
       kListMoves, R::Window, T::FocusSearch},
      {"a letter on a detail without a search field", Qt::Key_Q, {}, u"q"_s, F::View, S::FieldEmpty, false,
       kDetailMoves, R::Field, T::Pass},

      // The window's keys, the panel and what covers the page.
      {"Escape", Qt::Key_Escape, {}, {}, F::Search, {}, false, kListMoves, R::Window, T::Escape},
      {"Escape in a clicked text", Qt::Key_Escape, {}, {}, F::Viewer, {}, false, kListMoves, R::Window, T::Escape},
      {"Escape in a form's field", Qt::Key_Escape, {}, {}, F::Text, {}, false, {}, R::Window, T::Escape},
      {"Escape in a panel", Qt::Key_Escape, {}, {}, F::Text, S::Panel, false, kListMoves, R::Panel, T::PanelPop},
      {"Escape in a dropdown's choices", Qt::Key_Escape, {}, {}, F::View, S::Popup, false, kListMoves, R::Field,
       T::Pass},
      {"Escape under an alert", Qt::Key_Escape, {}, {}, F::Control, S::Alert, false, kListMoves, R::Field, T::Pass},
      {"Escape in an overlay", Qt::Key_Escape, {}, {}, F::View, S::Overlay, false, kListMoves, R::Field, T::Pass},
      {"Shift+Escape in a panel", Qt::Key_Escape, kShift, {}, F::Text, S::Panel, false, kListMoves, R::Window,
       T::PopToRoot},
      {"Shift+Escape under an alert", Qt::Key_Escape, kShift, {}, F::Control, S::Alert, false, kListMoves, R::Field,
       T::Pass},
      {"Ctrl+B", Qt::Key_B, kCtrl, {}, F::Viewer, {}, false, kListMoves, R::Window, T::TogglePanel},
      {"Ctrl+B in a panel", Qt::Key_B, kCtrl, {}, F::Text, S::Panel, false, kListMoves, R::Window, T::TogglePanel},
      {"Down in a panel", Qt::Key_Down, {}, {}, F::Text, S::Panel, false, kListMoves, R::Panel, T::PanelDown},
      {"Ctrl+K in a panel", Qt::Key_K, kCtrl, {}, F::Text, S::Panel, false, kListMoves, R::Panel, T::PanelUp},
      {"Return in a panel", Qt::Key_Return, {}, {}, F::Text, S::Panel, true, kListMoves, R::Panel,
       T::PanelActivate},
      {"Left in a submenu", Qt::Key_Left, {}, {}, F::Text, S::Panel | S::Submenu, false, kListMoves, R::Panel,
       T::PanelPop},
      {"Left in a panel's first page", Qt::Key_Left, {}, {}, F::Text, S::Panel, false, kListMoves, R::Field,
       T::Pass},
      {"a panel's shortcut", Qt::Key_X, kCtrl, {}, F::Text, S::Panel, true, kListMoves, R::Panel, T::PanelShortcut},
      {"a letter in a panel", Qt::Key_X, {}, u"x"_s, F::Text, S::Panel, false, kListMoves, R::Field, T::Pass},
      {"Tab in a panel", Qt::Key_Tab, {}, {}, F::Text, S::Panel, false, kListMoves, R::Field, T::Pass},
      {"the scheme's right in a panel", Qt::Key_L, kCtrl, {}, F::Text, S::Panel, false, kListMoves, R::Field,
       T::Pass},
      {"anything while the recorder listens", Qt::Key_B, kCtrl, {}, F::Control, S::Captures | S::Panel, true,
       kListMoves, R::Field, T::Pass},

      // Forms and controls.
      {"Return in a form of one text field", Qt::Key_Return, {}, {}, F::Text, S::ReturnSubmits, false, {},
       R::Window, T::Submit},
      {"Return in a form's text field", Qt::Key_Return, {}, {}, F::Text, {}, false, {}, R::Field, T::Pass},
      {"Ctrl+Return in a form", Qt::Key_Return, kCtrl, {}, F::Text, {}, true, {}, R::Action, T::Run},
      {"Return in a text area", Qt::Key_Return, {}, {}, F::TextArea, {}, true, {}, R::Field, T::Pass},
      {"Down in a text area", Qt::Key_Down, {}, {}, F::TextArea, {}, false, kListMoves, R::Field, T::Pass},
      {"Space on a checkbox", Qt::Key_Space, {}, u" "_s, F::Control, S::ReturnOpens, true, {}, R::Field, T::Pass},
      {"Return on a checkbox", Qt::Key_Return, {}, {}, F::Control, S::ReturnOpens, true, {}, R::Field, T::Pass},
      {"Return on an argument's chosen dropdown", Qt::Key_Return, {}, {}, F::ArgumentChoice, {}, true, kListMoves,
       R::Action, T::Run},
      {"Tab on a control", Qt::Key_Tab, {}, {}, F::Control, {}, false, {}, R::Field, T::Pass},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const KeyPress press{c.key, c.modifiers, 0, c.text, c.states.testFlag(S::AutoRepeat)};
    const KeyRow *row = KeyRouter::route(press, factsOf(c));
    // Asserted because the row is dereferenced next; a missing row ends the whole test, while a
    // wrong receiver or step lets the other cases run on.
    ASSERT_NE(row, nullptr);
    // The enumerators are compared as integers, so a failure prints numbers; describe() adds the
    // row's own words for its case.
    EXPECT_EQ(int(row->receiver), int(c.receiver)) << describe(row);
    EXPECT_EQ(int(row->step), int(c.step)) << describe(row);
  }
}

// A receiver that declines hands the press to the rows below: the root's history and quick
// access take only what they can, a move the view does not make leaves the key to an action.
TEST(KeyRouting, ARowWhoseReceiverDeclinesLeavesThePressToTheRowsBelow) {
  // steps lists the rows expected one after another, each searched for below the one before. The
  // receiver and step inside press are left at their defaults and not read; the case's name is the
  // one in Chain.
  struct Chain {
    const char *name;
    Case press;
    std::vector<KeyStep> steps;
  };
  // In the third chain Right first finds the grid's MoveRight. At the grid's edge the view would
  // decline, so the search goes on and reaches Run, because an action claims the key and nothing
  // is typed in the field.
  const Chain chains[] = {
      {"Up, not at the root's first row",
       {"", Qt::Key_Up, {}, {}, F::Search, {}, false, kListMoves, {}, {}},
       {T::Filter, T::MoveUp}},
      {"Ctrl+3 beyond the rows",
       {"", Qt::Key_3, kCtrl, {}, F::Search, {}, false, kListMoves, {}, {}},
       {T::Filter, T::Pass}},
      {"Right at a grid's edge, an action on Right",
       {"", Qt::Key_Right, {}, {}, F::Search, S::FieldEmpty, true, kGridMoves, {}, {}},
       {T::MoveRight, T::Run}},
      {"Space without an alias",
       {"", Qt::Key_Space, {}, u" "_s, F::Search, {}, false, kListMoves, {}, {}},
       {T::Filter, T::Pass}},
  };
  const std::span<const KeyRow> table = KeyRouter::table();
  for (const Chain &chain : chains) {
    SCOPED_TRACE(chain.name);
    const KeyPress press{chain.press.key, chain.press.modifiers, 0, chain.press.text, false};
    const KeyFacts facts = factsOf(chain.press);
    // Zero searches the whole table for the first step; later steps start further down.
    std::size_t from = 0;
    for (const KeyStep step : chain.steps) {
      const KeyRow *row = KeyRouter::route(press, facts, from);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(int(row->step), int(step)) << describe(row);
      // route() returns a pointer into the table, so the subtraction gives the row's index, and
      // adding one goes on just below it. A row at index 12 gives from = 13; without the one, the
      // same row would be found again.
      from = std::size_t(row - table.data()) + 1;
    }
  }
}

// Every row says its case, and the last one takes every press, so a press always has a route.
TEST(KeyRouting, EveryRowSaysItsCaseAndTheLastOneTakesAnyPress) {
  const std::span<const KeyRow> table = KeyRouter::table();
  std::set<std::string_view> cases;
  for (const KeyRow &row : table) {
    EXPECT_FALSE(row.when.empty());
    // insert() reports false in second when the text is already in the set, so two rows with the
    // same wording fail here.
    EXPECT_TRUE(cases.insert(row.when).second) << row.when << " twice";
  }
  // A row placed after this one could not be reached, and a state needed here would leave some
  // presses without any row.
  EXPECT_EQ(table.back().match, KeyMatch::Any);
  EXPECT_EQ(table.back().need, KeyStates());
}

// --- the routing in a window ---

// A window with a search field and a counted view over the real controller, whose root view has
// actions on the text field's keys, on Ctrl+Shift+C and on the scheme's moves.
struct KeyBench {
  // The window comes from a test QML file, and userConfig is the launcher's configuration as JSON
  // text, so a test can choose the key scheme or what Escape does.
  explicit KeyBench(const QString &userConfig = u"{}"_s)
      : fixture(QUrl(u"qrc:/launcher-tests/KeyBenchWindow.qml"_s), userConfig) {
    root = new TestView(u"root"_s, nullptr);
    fixture.nav().pushView(root);
    // Open has no shortcut of its own; it is the action that Return and the keypad's Enter run.
    std::vector<std::shared_ptr<AbstractAction>> actions{loggingAction(u"Open"_s, &log)};
    // Qt's codes for letter keys equal the capital letters, so QChar(key) makes the title:
    // Qt::Key_A gives "Ctrl+A", logged as "run Ctrl+A". Several of these keys also belong to the
    // text field or to a navigation scheme, which is what the tests play against each other.
    for (const int key : {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_Z, Qt::Key_K, Qt::Key_J, Qt::Key_N})
      actions.push_back(loggingAction(u"Ctrl+"_s + QChar(key), &log, {{key, Qt::ControlModifier}}));
    actions.push_back(loggingAction(u"Ctrl+Shift+C"_s, &log, {{Qt::Key_C, kCtrlShift}}));
    actions.push_back(loggingAction(u"F2"_s, &log, {{Qt::Key_F2, Qt::NoModifier}}));
    root->setActions(makeState({{{}, actions}}, 1));
    window = fixture.window();
    fixture.nav().showWindow();
    // Activation is asynchronous. The result is not checked here, so a test that depends on the
    // focus asserts it itself.
    waitUntil([this] { return window && window->isActive(); });
  }
  // Pending deletions are settled while the log and the fixture still exist.
  ~KeyBench() { settleDeletions(); }

  // A press and its release, as the window gets them.
  void press(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {}) {
    // sendEvent() delivers at once and skips the system's queue, so the press has been routed
    // before the release is made.
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &up);
  }
  // Lets queued actions run first, then hands over the log and leaves it empty, so each call
  // reports only what came since the last.
  Log take() {
    QCoreApplication::processEvents();
    return std::exchange(log, {});
  }
  // The QML window keeps this list itself and nothing here empties it, so the moves add up over a
  // whole test.
  QStringList moves() const { return window->property("moves").toStringList(); }
  QString searchText() const { return window->property("searchText").toString(); }
  // Calls a function of the QML window by its name, for example to move the focus into the viewer.
  void focus(const char *function) { QMetaObject::invokeMethod(window, function); }

  // Declared before the fixture, so it is destroyed after it: the actions on the root view hold a
  // pointer to this log.
  Log log;
  HeadlessLauncher fixture;
  // Bound to the fixture's launcher, so it has to stay below fixture in the declaration order.
  LauncherWindow &launcher = fixture.launcher();
  TestView *root = nullptr;
  QQuickWindow *window = nullptr;
};

TEST(LauncherKeys, PressesInTheWindowReachTheFieldTheViewOrAnAction) {
  KeyBench bench;
  ASSERT_NE(bench.window, nullptr);
  ASSERT_TRUE(bench.window->isActive());
  bench.press(Qt::Key_Z, {}, u"z"_s);
  bench.press(Qt::Key_A, kCtrl); // select all, not the action on Ctrl+A
  bench.press(Qt::Key_Y, {}, u"y"_s);
  // Only the y is left because Ctrl+A selected the z and typing replaced it. Had the action on
  // Ctrl+A taken the key, the text would be "zy" and the log would not be empty.
  EXPECT_EQ(bench.searchText(), u"y"_s);
  EXPECT_TRUE(bench.take().empty());

  bench.press(Qt::Key_Down);
  bench.press(Qt::Key_J, kCtrl); // the scheme's move, not the action bound to Ctrl+J
  bench.press(Qt::Key_PageDown);
  // Two downs, one from the arrow and one from Ctrl+J. The action bound to Ctrl+J did not run, or
  // it would show in the log taken below.
  EXPECT_EQ(bench.moves(), (QStringList{u"down"_s, u"down"_s, u"pageDown"_s}));
  // Ctrl+N is no move in the default scheme: its action runs.
  bench.press(Qt::Key_N, kCtrl);
  bench.press(Qt::Key_C, kCtrlShift);
  bench.press(Qt::Key_Return);
  // A keypad press carries KeypadModifier, and still runs the same action as Return.
  bench.press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(bench.take(), (Log{"run Ctrl+N", "run Ctrl+Shift+C", "run Open", "run Open"}));
}

// The navigation keys of the configured scheme move in the list even where an action is bound to
// them, and the panel does not list such a binding; the other scheme's keys are ordinary ones.
TEST(LauncherKeys, TheSchemesNavigationKeysAreNeverTakenByAnAction) {
  {
    // The inner block destroys the emacs bench before the scheme is switched back.
    KeyBench bench(uR"({"keybinding": "emacs"})"_s);
    // The scheme is static state of Keyboard, shared by the whole process, and not part of the
    // bench.
    Keyboard::setEmacsNavigation(true);
    bench.press(Qt::Key_N, kCtrl);
    bench.press(Qt::Key_J, kCtrl);
    // One move from two presses: Ctrl+N is a move in this scheme, while Ctrl+J is an ordinary key
    // and runs its action.
    EXPECT_EQ(bench.moves(), QStringList{u"down"_s});
    EXPECT_EQ(bench.take(), Log{"run Ctrl+J"});
    EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_N, kCtrl}));
    EXPECT_TRUE(Keyboard::isActionShortcut({Qt::Key_K, kCtrl}));
  }
  // Back to the default scheme, both for the checks that follow and for later tests in the
  // process.
  Keyboard::setEmacsNavigation(false);
  // The roles turn round with the scheme: Ctrl+K was free for an action under emacs and is a move
  // here. Shift+Escape and Ctrl+B are refused as well, being keys of the window itself. The
  // modifiers must match exactly, so Ctrl+Shift+K stays free.
  EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_K, kCtrl}));
  EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_Escape, kShift}));
  EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_B, kCtrl}));
  EXPECT_TRUE(Keyboard::isActionShortcut({Qt::Key_K, kCtrlShift}));
}

// After a click in a text the keys go where they went before: Return and a bare F2 run their
// actions, Down moves the list, and a letter types into the search field; the text keeps only
// its copy, select-all and page keys. Escape never reaches a shortcut of the window's own.
TEST(LauncherKeys, AClickedTextKeepsOnlyItsOwnKeys) {
  KeyBench bench;
  bench.focus("focusViewer");
  QQuickItem *viewer = bench.window->findChild<QQuickItem *>(u"viewer"_s);
  ASSERT_NE(viewer, nullptr);
  // Without the focus in the viewer the presses below would be routed as search field keys, and
  // the test would check something else.
  ASSERT_TRUE(viewer->hasActiveFocus());
  bench.press(Qt::Key_PageDown);
  bench.press(Qt::Key_C, kCtrl);
  // Page Down and Ctrl+C, the two presses so far, both arrived at the text.
  EXPECT_EQ(viewer->property("kept").toList().size(), 2);
  bench.press(Qt::Key_F2);
  bench.press(Qt::Key_Return);
  bench.press(Qt::Key_Down);
  EXPECT_EQ(bench.take(), (Log{"run F2", "run Open"}));
  EXPECT_EQ(bench.moves(), QStringList{u"down"_s});
  bench.press(Qt::Key_Q, {}, u"q"_s);
  // The letter is not lost as the focus moves: the press that brings the search field back also
  // types its q there.
  EXPECT_EQ(bench.searchText(), u"q"_s);

  bench.press(Qt::Key_Escape);
  // A shortcut in the window would count itself here, so zero shows that the router took Escape
  // before any shortcut could.
  EXPECT_EQ(bench.window->property("escapeShortcuts").toInt(), 0);
}

// Rows whose panels tag them on Ctrl+1, as a tag picker's do.
class TaggingSection : public NamedSection {
public:
  using NamedSection::NamedSection;
  // Extends the panel of the base class instead of replacing it, so a row keeps its open action
  // next to the tag. Each row gets a tag action named after itself, which shows in the log whose
  // panel was used.
  std::unique_ptr<ActionPanelState> actionPanel(int item) override {
    std::unique_ptr<ActionPanelState> state = NamedSection::actionPanel(item);
    state->sections().front()->addAction(
        loggingAction(u"tag "_s + itemTitle(item), log, {{Qt::Key_1, Qt::ControlModifier}}));
    return state;
  }
  // The inherited constructors cannot set this field, so it has to be assigned after construction
  // and before the first panel is built.
  Log *log = nullptr;
};

// Ctrl and a digit that an action declares runs that action; the digits no action claims keep
// picking rows, and the lists leave the claimed ones without a hint.
TEST(LauncherKeys, ADigitAnActionClaimsRunsItsActionAndTheOthersPickRows) {
  // The log and the section come before the fixture, so they are still there while the launcher
  // and its views are torn down.
  Log log;
  TaggingSection section(u"Items"_s, {u"first"_s, u"second"_s}, &log);
  section.log = &log;
  HeadlessLauncher fixture;
  QSignalSpy claims(&fixture.launcher(), &LauncherWindow::quickAccessClaimsChanged);
  auto *host = new SectionsHost({&section});
  fixture.nav().pushView(host);
  QQuickWindow *window = fixture.window();
  ASSERT_NE(window, nullptr);
  KeyRouter &keys = *fixture.launcher().keys();
  // The list view selects the first row as it shows; this window has none.
  host->listModel()->setSelectedIndex(host->listModel()->nextSelectableIndex(-1, 1));
  // The claims follow the selection with some delay, so the digit may be pressed only once they
  // have arrived.
  ASSERT_TRUE(waitUntil([&] { return fixture.launcher().quickAccessClaims() == 1; }));
  EXPECT_GE(claims.count(), 1);
  // Drops what the setup logged, so that the comparison below can be exact.
  log.clear();

  QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
  // Goes straight to the router, whose return value tells that the press was taken; the second
  // digit is sent through the window instead.
  EXPECT_TRUE(keys.press(window, &one));
  QCoreApplication::processEvents();
  // Ctrl+1 ran the selected row's tag action and did not open the row, which quick access would
  // have done.
  EXPECT_EQ(log, Log{"run tag first"});
  log.clear();
  QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier);
  QCoreApplication::sendEvent(window, &two);
  // No action claims Ctrl+2, so it picks the second row. The log is searched rather than compared,
  // as other lines may stand beside this one.
  EXPECT_TRUE(waitUntil([&] { return std::ranges::find(log, "run open second") != log.end(); }))
      << testing::PrintToString(log);
  settleDeletions();
}

TEST(LauncherKeys, TheKeypadsModifierIsGoneForEveryReceiver) {
  Log log;
  // A plain NamedSection puts no tag on Ctrl+1, so here the digit is free to pick the first row.
  NamedSection section(u"Items"_s, {u"first"_s, u"second"_s}, &log);
  HeadlessLauncher fixture;
  auto *host = new SectionsHost({&section});
  fixture.nav().pushView(host);
  QQuickWindow *window = fixture.window();
  ASSERT_NE(window, nullptr);
  log.clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
  QCoreApplication::sendEvent(window, &press);
  // The modifier is removed from the event itself, so whoever gets the event later sees plain
  // Control as well.
  EXPECT_EQ(press.modifiers(), Qt::ControlModifier);
  EXPECT_TRUE(waitUntil([&] { return std::ranges::find(log, "run open first") != log.end(); }));
  settleDeletions();
}

TEST(LauncherKeys, APanelThatCapturesAllKeysGetsEveryKey) {
  KeyBench bench;
  ActionPanelController &panel = *bench.launcher.actionPanel();
  panel.open();
  ASSERT_TRUE(panel.isOpen());
  QObject recorder;
  // The controller learns from this dynamic property that the pushed panel wants every key, so a
  // bare QObject can stand for a shortcut recorder.
  recorder.setProperty("capturesAllKeys", true);
  panel.onPanelPushed(&recorder);
  bench.press(Qt::Key_C, kCtrlShift);
  bench.press(Qt::Key_Return);
  // Both presses would normally run an action: Ctrl+Shift+C its own and Return the Open one. An
  // empty log shows that neither the root view's actions nor the panel took them.
  EXPECT_TRUE(bench.take().empty());
  EXPECT_TRUE(panel.isOpen());
}

// The command hold: the test reads the hold timer and waits for it to fire.
TEST(LauncherKeys, HoldingControlAloneSetsTheHoldAndAnythingElseClearsIt) {
  KeyBench bench;
  QQuickWindow *window = bench.window;
  ASSERT_NE(window, nullptr);
  // Sends a single event, unlike KeyBench::press(), whose release would follow at once and end the
  // hold before its timer fires.
  const auto key = [window](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(window, &event);
  };
  // The first half runs with the launcher closed; the events are sent directly to the window
  // object and arrive all the same.
  bench.fixture.nav().closeWindow();
  QSignalSpy changed(&bench.launcher, &LauncherWindow::commandHeldChanged);

  // The press of Control carries no modifier yet, while its release further down still carries
  // Control. The hold has to cope with both.
  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  EXPECT_TRUE(bench.launcher.commandHoldTimer().isActive());
  EXPECT_EQ(bench.launcher.commandHoldTimer().interval(), 250);
  // The press only starts the timer; the hold is set when its 250 ms have passed.
  EXPECT_FALSE(bench.launcher.commandHeld());
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  // A digit with it clears the hold before the view gets the digit.
  key(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHeld());

  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHeld());
  // Two holds, each set once and cleared once: by the digit the first time, by the release the
  // second.
  EXPECT_EQ(changed.count(), 4);

  // Control and Shift together never start it.
  key(QEvent::KeyPress, Qt::Key_Shift, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHoldTimer().isActive());
  EXPECT_FALSE(bench.launcher.commandHeld());
  key(QEvent::KeyRelease, Qt::Key_Shift, Qt::ControlModifier | Qt::ShiftModifier);
  key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);

  // Another window taking the focus clears it, and so does hiding.
  bench.fixture.nav().showWindow();
  ASSERT_TRUE(waitUntil([&] { return window->isActive(); }));
  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  QWindow other;
  other.resize(10, 10);
  other.show();
  other.requestActivate();
  // The hold has to go as the window loses activation, since the release of Control would then be
  // delivered to the other window.
  ASSERT_TRUE(waitUntil([&] { return !window->isActive(); }));
  EXPECT_FALSE(bench.launcher.commandHeld());
  other.hide();
  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  // Hiding has to clear the hold by itself here, as no release is sent.
  bench.fixture.nav().closeWindow();
  EXPECT_FALSE(bench.launcher.commandHeld());
}

TEST(LauncherKeys, EscapeThatClosesTheWindowHidesAtAnyDepthWithoutGoingBack) {
  KeyBench bench(uR"({"escape_key_behavior": "close_window"})"_s);
  QSignalSpy back(&bench.launcher, &LauncherWindow::viewNavigatedBack);
  bench.fixture.nav().pushView(new TestView(u"a"_s, nullptr));
  bench.fixture.nav().showWindow();
  bench.press(Qt::Key_Escape);
  EXPECT_FALSE(bench.fixture.nav().isWindowVisible());
  // The root and the pushed view are both still there: the window was hidden and the stack left
  // alone.
  EXPECT_EQ(bench.fixture.nav().viewCount(), 2u);
  EXPECT_EQ(back.count(), 0);

  // The new configuration takes effect in the running launcher. Escape is then called directly,
  // since the window is hidden, and the default behaviour goes back one view and reports it once.
  ASSERT_TRUE(bench.fixture.writeUserConfig(u"{}"_s));
  bench.launcher.handleEscape();
  EXPECT_EQ(bench.fixture.nav().viewCount(), 1u);
  EXPECT_EQ(back.count(), 1);
}

TEST(LauncherKeys, PopToRootClearsTheRootsTextAndGoBackAtTheRootOnlyClearsIt) {
  KeyBench bench;
  QSignalSpy back(&bench.launcher, &LauncherWindow::viewNavigatedBack);
  NavigationController &nav = bench.fixture.nav();
  nav.setSearchText(u"query"_s);
  nav.pushView(new TestView(u"a"_s, nullptr));
  nav.pushView(new TestView(u"b"_s, nullptr));
  // From three views down to the root in one step. The signal comes once for the whole jump, not
  // once per popped view.
  bench.press(Qt::Key_Escape, kShift);
  EXPECT_EQ(nav.viewCount(), 1u);
  // The text "query" was typed at the root before the other views came, so it would return with
  // the root if it were not cleared.
  EXPECT_TRUE(nav.searchText().isEmpty());
  EXPECT_EQ(back.count(), 1);

  nav.showWindow();
  nav.setSearchText(u"again"_s);
  // There is no view left to pop. The text goes, the window stays open, and the signal is still
  // sent, which makes the count 2.
  bench.launcher.goBack();
  EXPECT_TRUE(nav.searchText().isEmpty());
  EXPECT_TRUE(nav.isWindowVisible());
  EXPECT_EQ(back.count(), 2);
}

} // namespace

namespace {

// Answers yes without condition, so that whether Ask AI is offered depends only on the launcher's
// own rules in the test below.
class AvailableAskAI : public AbstractAskAIAvailability {
public:
  bool available() const override { return true; }
};

} // namespace

// Tab belongs to the fields of a selection with arguments: Ask AI is offered, and Tab asks it,
// only while the selection has none, however the text came.
TEST(LauncherKeys, AskAIGivesWayToTheArgumentsOfTheSelection) {
  KeyBench bench;
  NavigationController &nav = bench.fixture.nav();
  bench.launcher.setAskAIAvailability(std::make_shared<AvailableAskAI>());
  bench.launcher.forwardSearchText(u"greet"_s);
  // The starting point: with text typed and no arguments Ask AI is offered, so each refusal below
  // comes from the completion.
  ASSERT_TRUE(bench.launcher.canAskAI());

  // The headless launcher has no Quick AI to open: asking it is said in the log.
  const auto tabAsks = [&bench] {
    // A new capture for each call, so a warning from an earlier Tab cannot count for this one.
    testsupport::LogCapture log;
    bench.press(Qt::Key_Tab);
    const auto warnings = log.texts(QtWarningMsg);
    return std::ranges::any_of(warnings, [](const std::string &line) { return line.contains("ai:quick"); });
  };
  // One argument is enough: the selection now has a field that Tab must be able to reach.
  nav.createCompletion({CommandArgument{.name = u"name"_s}}, ImageURL());
  EXPECT_FALSE(bench.launcher.canAskAI());
  EXPECT_FALSE(tabAsks());
  // The text is changed along both paths, as forwarded from the window and as set in the
  // controller, since either one could bring the offer back while the arguments are still there.
  bench.launcher.forwardSearchText(u"greet someone"_s);
  EXPECT_FALSE(bench.launcher.canAskAI());
  nav.setSearchText(u"greet anyone"_s);
  EXPECT_FALSE(bench.launcher.canAskAI());

  // With the arguments gone the offer returns without the text being touched, and the same Tab now
  // asks.
  nav.destroyCompletion();
  EXPECT_TRUE(bench.launcher.canAskAI());
  EXPECT_TRUE(tabAsks());
}
