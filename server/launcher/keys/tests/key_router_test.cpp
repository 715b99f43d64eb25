// The launcher window's key router: its table checked case by case (who takes a key, given the
// focus and the window's state), and against the keyboard as each place of the window states it;
// a held key's repeats told by their timing; then the same routing carrying presses out in a real window
// over the real controller: actions run, moves made, typed text kept, the keypad's keys, the
// navigation keys that an action may not take, the command hold that shows the quick-access
// hints, the back and escape operations, Tab's Ask AI, and the keys typed while a view opens kept
// for it.
#include "server/core/toast_service.h"
#include "server/desktop/abstract_desktop_notification_client.h"
#include "server/launcher/abstract_ask_ai_availability.h"
#include "server/launcher/ask_ai_offer.h"
#include "server/launcher/compact_form.h"
#include "server/launcher/keys/key_route.h"
#include "server/launcher/keys/key_router.h"
#include "server/launcher/launcher_search.h"
#include "server/launcher/launcher_window.h"
#include "server/launcher/keys/type_ahead.h"
#include "server/launcher/view_leaving.h"
#include "server/quick/key_target.h"
#include "server/views/action_panel_controller.h"
#include "server/views/section_list_model.h"
#include "tests/support/launcher/headless_launcher.h"
#include "tests/support/log_capture.h"
#include "tests/support/views/action_fixtures.h"
#include "tests/support/views/list_fixtures.h"
#include "tests/support/views/navigation_fixtures.h"
#include "tests/support/wait_until.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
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
  KeyStates states;
  bool claimed;
  std::set<KeyStep> moves;
  KeyReceiver receiver;
  KeyStep step;
};

const std::set<KeyStep> kListMoves{T::MoveUp,       T::MoveDown,  T::MoveSectionUp, T::MoveSectionDown,
                                   T::MovePageUp,   T::MovePageDown, T::MoveFirst,  T::MoveLast};
const std::set<KeyStep> kGridMoves{T::MoveUp, T::MoveDown, T::MoveLeft, T::MoveRight};
const std::set<KeyStep> kDetailMoves{T::MoveUp, T::MoveDown, T::MoveSectionUp, T::MoveSectionDown};
const KeyStates kEmptyView = S::FieldEmpty | S::BackAllowed | S::SearchEditable;

KeyFacts factsOf(const Case &c) {
  KeyFacts facts;
  facts.focus = c.focus;
  facts.states = c.states;
  facts.emacs = c.states.testFlag(S::Emacs);
  facts.claimed = [claimed = c.claimed] { return claimed; };
  facts.offers = [moves = c.moves](KeyStep step) { return moves.contains(step); };
  facts.caretAtStart = [states = c.states] { return states.testFlag(S::CaretAtStart); };
  facts.hotKey = Keyboard::Shortcut::fromString(u"alt+space"_s);
  return facts;
}

std::string describe(const KeyRow *row) {
  return row ? std::string(row->when) : std::string("no row");
}

TEST(KeyRouterTable, TheTableSendsEachKeyWhereAPersonExpectsIt) {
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
      {"Ctrl+Up, for the root's history first", Qt::Key_Up, kCtrl, {}, F::Search, {}, false, {T::MoveUp},
       R::ViewFilter, T::Filter},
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
      {"the hot key", Qt::Key_Space, Qt::AltModifier, {}, F::Search, {}, false, kListMoves, R::Window,
       T::ToggleWindow},
      {"the hot key in a panel, an action bound to it", Qt::Key_Space, Qt::AltModifier, {}, F::Text, S::Panel, true,
       kListMoves, R::Window, T::ToggleWindow},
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
      {"Escape in an overlay", Qt::Key_Escape, {}, {}, F::Overlay, S::Overlay, false, kListMoves, R::Window,
       T::LeaveOverlay},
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
      {"Left in a submenu", Qt::Key_Left, {}, {}, F::Text, S::Panel | S::Submenu | S::CaretAtStart, false, kListMoves,
       R::Panel, T::PanelPop},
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

      // An overlay has the keyboard as a whole.
      {"Shift+Escape in an overlay", Qt::Key_Escape, kShift, {}, F::Overlay, S::Overlay, false, {}, R::Window,
       T::LeaveOverlay},
      {"Escape in the search field under an overlay", Qt::Key_Escape, {}, {}, F::Search, S::Overlay, false, {},
       R::Window, T::LeaveOverlay},
      {"a letter in the search field under an overlay", Qt::Key_A, {}, u"a"_s, F::Search, S::Overlay, false,
       kListMoves, R::Window, T::FocusOverlay},
      {"Return in the search field under an overlay", Qt::Key_Return, {}, {}, F::Search, S::Overlay, true, kListMoves,
       R::Window, T::FocusOverlay},
      {"the panel key under an overlay", Qt::Key_B, kCtrl, {}, F::Overlay, S::Overlay, false, {}, R::Field, T::Pass},
      {"Return on the overlay's button", Qt::Key_Return, {}, {}, F::Overlay, S::Overlay, true, {}, R::Field, T::Pass},
      {"Escape under an alert over an overlay", Qt::Key_Escape, {}, {}, F::Control, S::Alert | S::Overlay, false, {},
       R::Field, T::Pass},

      // Backspace held, or repeated faster than a person taps, never goes back.
      {"a repeated Backspace on an empty field", Qt::Key_Backspace, {}, {}, F::Search, kEmptyView | S::AutoRepeat,
       false, kListMoves, R::Field, T::Pass},
      {"a repeated Backspace on a detail's page", Qt::Key_Backspace, {}, {}, F::View,
       S::FieldEmpty | S::BackAllowed | S::AutoRepeat, false, kDetailMoves, R::Field, T::Pass},
      {"Backspace in a picker, which has no way back", Qt::Key_Backspace, {}, {}, F::Search,
       S::FieldEmpty | S::SearchEditable, false, kListMoves, R::Field, T::Pass},

      // A submenu's filter keeps Left for its caret while it holds text.
      {"Left in a submenu's typed filter", Qt::Key_Left, {}, {}, F::Text, S::Panel | S::Submenu, false, kListMoves,
       R::Field, T::Pass},
      {"Ctrl+H in a submenu's typed filter", Qt::Key_H, kCtrl, {}, F::Text, S::Panel | S::Submenu, false, kListMoves,
       R::Panel, T::PanelPop},

      // Select all, copy, paste and undo are never an action's, whatever has the focus.
      {"Ctrl+Z on a checkbox with an action on it", Qt::Key_Z, kCtrl, {}, F::Control, {}, true, {}, R::Field,
       T::Pass},
      {"Ctrl+C on a checkbox with an action on it", Qt::Key_C, kCtrl, {}, F::Control, {}, true, {}, R::Field,
       T::Pass},
      {"Ctrl+V on a detail's page with an action on it", Qt::Key_V, kCtrl, {}, F::View, {}, true, kDetailMoves,
       R::Field, T::Pass},
      {"Ctrl+C in a panel, the panel's own shortcut", Qt::Key_C, kCtrl, {}, F::Text, S::Panel, true, kListMoves,
       R::Panel, T::PanelShortcut},

      // A form's file picker keeps its keys: Backspace never leaves the form, Return opens the
      // chooser.
      {"Backspace on a form's file picker", Qt::Key_Backspace, {}, {}, F::Control, S::FieldEmpty | S::BackAllowed,
       false, {}, R::Field, T::Pass},
      {"Return on a form's file picker", Qt::Key_Return, {}, {}, F::Control, S::ReturnOpens, true, {}, R::Field,
       T::Pass},

      // A detail's Home and End scroll it; in its clicked text they move the caret, and beside a
      // search field they are the search's or the list's.
      {"Home on a detail's page", Qt::Key_Home, {}, {}, F::View, S::FieldEmpty, false,
       {T::MoveUp, T::MoveDown, T::MoveFirst, T::MoveLast}, R::View, T::MoveFirst},
      {"End on a detail's page", Qt::Key_End, {}, {}, F::View, S::FieldEmpty, false,
       {T::MoveUp, T::MoveDown, T::MoveFirst, T::MoveLast}, R::View, T::MoveLast},
      {"Home in a detail's clicked text", Qt::Key_Home, {}, {}, F::Viewer, S::FieldEmpty, false,
       {T::MoveUp, T::MoveDown, T::MoveFirst, T::MoveLast}, R::Field, T::Pass},
      {"End in a detail's clicked text", Qt::Key_End, {}, {}, F::Viewer, S::FieldEmpty, false,
       {T::MoveUp, T::MoveDown, T::MoveFirst, T::MoveLast}, R::Field, T::Pass},
      {"Shift+End in a detail's clicked text", Qt::Key_End, kShift, {}, F::Viewer, S::FieldEmpty, false,
       {T::MoveFirst, T::MoveLast}, R::Field, T::Pass},
      {"Ctrl+End in a detail's clicked text", Qt::Key_End, kCtrl, {}, F::Viewer, S::FieldEmpty, false,
       {T::MoveFirst, T::MoveLast}, R::View, T::MoveLast},
      {"Home in a list's clicked preview", Qt::Key_Home, {}, {}, F::Viewer, kEmptyView, false, kListMoves, R::View,
       T::MoveFirst},

      // A closed dropdown among the arguments keeps the selection.
      {"Down on an argument's closed dropdown", Qt::Key_Down, {}, {}, F::ArgumentChoice, {}, false, kListMoves,
       R::Window, T::Swallow},
      {"Up on an argument's closed dropdown", Qt::Key_Up, {}, {}, F::ArgumentChoice, {}, false, kListMoves,
       R::Window, T::Swallow},

      // The root's history answers Up under any modifiers.
      {"Shift+Up at the root", Qt::Key_Up, kShift, {}, F::Search, {}, false, kListMoves, R::ViewFilter, T::Filter},

      // A detail pages from the start; a clicked text extends its selection with Shift.
      {"Page Up on a detail's page", Qt::Key_PageUp, {}, {}, F::View, S::FieldEmpty, false,
       {T::MoveUp, T::MoveDown, T::MovePageUp, T::MovePageDown}, R::View, T::MovePageUp},
      {"Shift+Down in a clicked text", Qt::Key_Down, kShift, {}, F::Viewer, kEmptyView, false, kListMoves, R::Field,
       T::Pass},
      {"Shift+Left in a clicked text", Qt::Key_Left, kShift, {}, F::Viewer, kEmptyView, true, kListMoves, R::Field,
       T::Pass},

      // Tab where the window's chain would go wrong.
      {"Tab in a form that steps its focus", Qt::Key_Tab, {}, {}, F::Text, S::StepsFocus, false, {}, R::Window,
       T::StepFocus},
      {"Shift+Tab in a form's password field", Qt::Key_Backtab, kShift, {}, F::Text, S::StepsFocus, false, {},
       R::Window, T::StepFocus},
      {"Tab on the last argument", Qt::Key_Tab, {}, {}, F::Argument, S::TabTarget, false, kListMoves, R::Window,
       T::FocusTabTarget},
      {"Shift+Tab on the last argument, along the chain", Qt::Key_Backtab, kShift, {}, F::Argument, S::TabTarget,
       false, kListMoves, R::Field, T::Pass},
      {"a letter on Quick AI's answer", Qt::Key_Q, {}, u"q"_s, F::View, S::TypingTarget, false, {}, R::Window,
       T::FocusTypingTarget},
      {"Ctrl+V on Quick AI's answer", Qt::Key_V, kCtrl, {}, F::View, S::TypingTarget, true, {}, R::Window,
       T::FocusTypingTarget},
      {"a dead key on Quick AI's answer", Qt::Key_Dead_Acute, {}, {}, F::View, S::TypingTarget, false, {}, R::Window,
       T::FocusTypingTarget},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const KeyPress press{c.key, c.modifiers, 0, c.text, c.states.testFlag(S::AutoRepeat)};
    const KeyRow *row = KeyRouter::route(press, factsOf(c));
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(int(row->receiver), int(c.receiver)) << describe(row);
    EXPECT_EQ(int(row->step), int(c.step)) << describe(row);
  }
}

// Select all, copy, paste and undo are the focused item's wherever the keyboard is, an action
// bound to them or not; only the open panel's filter offers a shortcut to its own actions first.
TEST(KeyRouterTable, SelectAllCopyPasteAndUndoAreNeverAnActionsWhateverHasTheFocus) {
  const struct {
    const char *name;
    KeyFocus focus;
    KeyStates states;
    std::set<KeyStep> moves;
  } places[] = {
      {"a detail's page", F::View, S::FieldEmpty | S::BackAllowed, kDetailMoves},
      {"a list", F::View, kEmptyView, kListMoves},
      {"the search field", F::Search, kEmptyView, kListMoves},
      {"an argument", F::Argument, {}, kListMoves},
      {"an argument's dropdown", F::ArgumentChoice, S::ReturnOpens, kListMoves},
      {"a form's text field", F::Text, {}, {}},
      {"a text area", F::TextArea, {}, {}},
      {"a form's control", F::Control, S::ReturnOpens, {}},
      {"a detail's clicked text", F::Viewer, S::FieldEmpty, kDetailMoves},
      {"a list's clicked preview", F::Viewer, kEmptyView, kListMoves},
      {"the sign-in overlay", F::Overlay, S::Overlay, {}},
      {"the compacted window's search", F::Search, S::Compacted, kListMoves},
  };
  const int keys[] = {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_Z};
  for (const auto &place : places) {
    for (const int key : keys) {
      SCOPED_TRACE(std::string(place.name) + ", Ctrl+" + char(key));
      const Case c{"", key, kCtrl, {}, place.focus, place.states, true, place.moves, R::Field, T::Pass};
      const KeyRow *row = KeyRouter::route(KeyPress{key, kCtrl, 0, {}, false}, factsOf(c));
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(int(row->receiver), int(R::Field)) << describe(row);
      EXPECT_EQ(int(row->step), int(T::Pass)) << describe(row);
    }
  }
  // The panel's filter: the key goes to its actions first, and to the filter when none takes it.
  for (const int key : keys) {
    SCOPED_TRACE(std::string("the panel's filter, Ctrl+") + char(key));
    const Case c{"", key, kCtrl, {}, F::Text, S::Panel, true, kListMoves, R::Field, T::Pass};
    const KeyPress press{key, kCtrl, 0, {}, false};
    const KeyFacts facts = factsOf(c);
    const KeyRow *row = KeyRouter::route(press, facts);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(int(row->step), int(T::PanelShortcut)) << describe(row);
    row = KeyRouter::route(press, facts, std::size_t(row - KeyRouter::table().data()) + 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(int(row->receiver), int(R::Field)) << describe(row);
  }
}

// A receiver that declines hands the press to the rows below: the root's history and quick
// access take only what they can, a move the view does not make leaves the key to an action.
TEST(KeyRouterTable, ARowWhoseReceiverDeclinesLeavesThePressToTheRowsBelow) {
  struct Chain {
    const char *name;
    Case press;
    std::vector<KeyStep> steps;
  };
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
    std::size_t from = 0;
    for (const KeyStep step : chain.steps) {
      const KeyRow *row = KeyRouter::route(press, facts, from);
      ASSERT_NE(row, nullptr);
      EXPECT_EQ(int(row->step), int(step)) << describe(row);
      from = std::size_t(row - table.data()) + 1;
    }
  }
}

// Every row says its case, and the last one takes every press, so a press always has a route.
TEST(KeyRouterTable, EveryRowSaysItsCaseAndTheLastOneTakesAnyPress) {
  const std::span<const KeyRow> table = KeyRouter::table();
  std::set<std::string_view> cases;
  for (const KeyRow &row : table) {
    EXPECT_FALSE(row.when.empty());
    EXPECT_TRUE(cases.insert(row.when).second) << row.when << " twice";
  }
  EXPECT_EQ(table.back().match, KeyMatch::Any);
  EXPECT_EQ(table.back().need, KeyStates());
}

// What a press does to the keys kept while a view opens or its rows come, as the table's rows
// say: a key that acts on the rows waits for them (the moves, Return, Tab, the panel key, an
// action's keys, Alt and a letter), Escape and Shift+Escape leave at once, and typing, the fields'
// editing chords and the caret's keys act on the text; Backspace, Delete and a modifier alone
// neither wait nor leave.
TEST(KeyRouterTable, TheTableSaysWhichKeysWaitForTheRowsAndWhichLeaveAtOnce) {
  using W = KeyWait;
  struct WaitCase {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    KeyWait wait;
  };
  const WaitCase cases[] = {
      {"Escape", Qt::Key_Escape, {}, {}, W::LeavesAtOnce},
      {"Shift+Escape", Qt::Key_Escape, kShift, {}, W::LeavesAtOnce},
      {"Up", Qt::Key_Up, {}, {}, W::ActsOnRows},
      {"Shift+Up", Qt::Key_Up, kShift, {}, W::ActsOnRows},
      {"Down", Qt::Key_Down, {}, {}, W::ActsOnRows},
      {"Ctrl+Down", Qt::Key_Down, kCtrl, {}, W::ActsOnRows},
      {"Page Up", Qt::Key_PageUp, {}, {}, W::ActsOnRows},
      {"Page Down", Qt::Key_PageDown, {}, {}, W::ActsOnRows},
      {"Return", Qt::Key_Return, {}, u"\r"_s, W::ActsOnRows},
      {"the keypad's Enter", Qt::Key_Enter, Qt::KeypadModifier, u"\r"_s, W::ActsOnRows},
      {"Shift+Return", Qt::Key_Return, kShift, u"\r"_s, W::ActsOnRows},
      {"Tab", Qt::Key_Tab, {}, u"\t"_s, W::ActsOnRows},
      {"Shift+Tab", Qt::Key_Backtab, kShift, {}, W::ActsOnRows},
      {"the panel key", Qt::Key_K, kCtrl, {}, W::ActsOnRows},
      {"quick access", Qt::Key_1, kCtrl, {}, W::ActsOnRows},
      {"an action's Ctrl+Shift+C", Qt::Key_C, kCtrlShift, {}, W::ActsOnRows},
      {"an action's F2", Qt::Key_F2, {}, {}, W::ActsOnRows},
      {"Alt and a letter", Qt::Key_X, Qt::AltModifier, u"x"_s, W::ActsOnRows},
      {"a letter", Qt::Key_A, {}, u"a"_s, W::ActsOnText},
      {"a capital", Qt::Key_A, kShift, u"A"_s, W::ActsOnText},
      {"Space", Qt::Key_Space, {}, u" "_s, W::ActsOnText},
      {"select all", Qt::Key_A, kCtrl, {}, W::ActsOnText},
      {"copy", Qt::Key_C, kCtrl, {}, W::ActsOnText},
      {"paste", Qt::Key_V, kCtrl, {}, W::ActsOnText},
      {"undo", Qt::Key_Z, kCtrl, {}, W::ActsOnText},
      {"Left", Qt::Key_Left, {}, {}, W::ActsOnText},
      {"Right", Qt::Key_Right, {}, {}, W::ActsOnText},
      {"Home", Qt::Key_Home, {}, {}, W::ActsOnText},
      {"End", Qt::Key_End, {}, {}, W::ActsOnText},
      {"Backspace", Qt::Key_Backspace, {}, u"\b"_s, W::Unsaid},
      {"Delete", Qt::Key_Delete, {}, {}, W::Unsaid},
      {"Control alone", Qt::Key_Control, kCtrl, {}, W::Unsaid},
      {"Shift alone", Qt::Key_Shift, kShift, {}, W::Unsaid},
  };
  for (const WaitCase &c : cases) {
    const KeyPress press{c.key, c.modifiers & ~Qt::KeypadModifier, 0, c.text};
    EXPECT_EQ(KeyRouter::waitOf(press), c.wait) << c.name;
  }
}

// Every key the table takes before any action is asked, wherever the focus is and whatever the
// window's state, is one the action panel shows as the launcher's (faint), read from the same
// lists: select all, copy, paste and undo among them, which an action declared on Ctrl+A or Ctrl+Z
// showed as its own and never ran.
TEST(KeyRouterTable, TheKeysTakenBeforeTheActionsAreTheOnesThePanelShowsAsTheLaunchers) {
  const std::span<const KeyRow> table = KeyRouter::table();
  const auto actions = std::ranges::find(table, T::Run, &KeyRow::step);
  ASSERT_NE(actions, table.end());
  std::set<std::pair<int, int>> taken;
  for (const KeyRow &row : std::span(table.begin(), actions)) {
    if (row.focus != KeyFocusSet::fromInt(0xffff) || row.need != KeyStates() || row.match != KeyMatch::Chords)
      continue;
    for (const KeyChord &chord : row.chords) {
      const Keyboard::Shortcut shortcut(chord.key, Qt::KeyboardModifiers::fromInt(chord.modifiers));
      EXPECT_FALSE(Keyboard::isActionShortcut(shortcut)) << row.when << ": " << shortcut.toString().toStdString();
      taken.insert({chord.key, chord.modifiers});
    }
  }
  for (const Keyboard::KeyChord &chord : Keyboard::kFieldEditingChords)
    EXPECT_TRUE(taken.contains({chord.key, chord.modifiers})) << chord.key;
  EXPECT_TRUE(Keyboard::isActionShortcut({Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier}));
}

// The keyboard as the window's places state it, press by press: where the press ends, given the
// focus, the window's state and the receivers that decline it (a root history that is not at its
// first row, an alias Space without an alias, a quick-access slot beyond the rows).
TEST(KeyRouterTable, EachPlaceOfTheWindowGetsItsKeysAsStated) {
  struct Statement {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    QString text;
    KeyFocus focus;
    KeyStates states;
    bool claimed;
    std::set<KeyStep> moves;
    std::set<KeyStep> declines;
    KeyReceiver receiver;
    KeyStep step;
  };
  constexpr Qt::KeyboardModifiers kNo{};
  constexpr Qt::KeyboardModifiers kAlt = Qt::AltModifier;
  constexpr Qt::KeyboardModifiers kCtrlAlt = Qt::ControlModifier | Qt::AltModifier;
  const std::set<KeyStep> kHistoryDeclines{T::Filter};
  const std::set<KeyStep> kNone;
  const KeyStates kView = S::FieldEmpty | S::BackAllowed | S::SearchEditable;
  const Statement statements[] = {
      // The window: its three keys, compact mode, the settings key and what no action may take.
      {"Escape with nothing open goes back or closes", Qt::Key_Escape, kNo, {}, F::Search, kView, false, kListMoves,
       kNone, R::Window, T::Escape},
      {"Escape with the action panel open is the panel's", Qt::Key_Escape, kNo, {}, F::Text, S::Panel, false,
       kListMoves, kNone, R::Panel, T::PanelPop},
      {"Shift+Escape with the panel open goes to the root", Qt::Key_Escape, kShift, {}, F::Text, S::Panel, false,
       kListMoves, kNone, R::Window, T::PopToRoot},
      {"Shift+Escape under an alert is the alert's", Qt::Key_Escape, kShift, {}, F::Control, S::Alert, false, {},
       kNone, R::Field, T::Pass},
      {"the panel key under an alert is the alert's", Qt::Key_B, kCtrl, {}, F::Control, S::Alert, false, {}, kNone,
       R::Field, T::Pass},
      {"the panel key in compact mode expands, then toggles", Qt::Key_B, kCtrl, {}, F::Search, S::Compacted, false,
       kListMoves, kNone, R::Window, T::TogglePanel},
      {"Return in compact mode only expands", Qt::Key_Return, kNo, {}, F::Search, S::Compacted, true, kListMoves,
       kNone, R::Window, T::Expand},
      {"a letter in compact mode is typed without expanding", Qt::Key_A, kNo, u"a"_s, F::Search, S::Compacted, false,
       kListMoves, kNone, R::Field, T::Pass},
      {"an arrow in compact mode expands", Qt::Key_Down, kNo, {}, F::Search, S::Compacted, false, kListMoves, kNone,
       R::Window, T::Expand},
      {"a navigation key in compact mode expands", Qt::Key_J, kCtrl, {}, F::Search, S::Compacted, false, kListMoves,
       kNone, R::View, T::Navigate},
      {"the settings key opens the settings", Qt::Key_Comma, kCtrl, {}, F::View, {}, false, {}, kNone, R::Window,
       T::OpenSettings},
      {"Ctrl+A in the search stays with it, an action bound", Qt::Key_A, kCtrl, {}, F::Search, {}, true, kListMoves,
       kNone, R::Field, T::Pass},
      {"Ctrl+Z in the search stays with it, an action bound", Qt::Key_Z, kCtrl, {}, F::Search, {}, true, kListMoves,
       kNone, R::Field, T::Pass},
      {"Ctrl+Shift+C is offered to the actions", Qt::Key_C, kCtrlShift, {}, F::Search, {}, true, kListMoves, kNone,
       R::Action, T::Run},
      {"keypad Enter is Return", Qt::Key_Enter, kNo, {}, F::Search, {}, true, kListMoves, kNone, R::Action, T::Run},
      {"a lone Control is never handled", Qt::Key_Control, kCtrl, {}, F::Search, {}, false, kListMoves, kNone,
       R::Field, T::Pass},
      {"a lone Shift is never handled", Qt::Key_Shift, kShift, {}, F::Search, {}, false, kListMoves, kNone, R::Field,
       T::Pass},

      // The search field.
      {"Up moves the list when the root has no history to show", Qt::Key_Up, kNo, {}, F::Search, {}, false,
       kListMoves, kHistoryDeclines, R::View, T::MoveUp},
      {"Ctrl+Up makes the section move", Qt::Key_Up, kCtrl, {}, F::Search, {}, false, kListMoves, kHistoryDeclines,
       R::View, T::MoveSectionUp},
      {"Ctrl+Up without a section move is the field's", Qt::Key_Up, kCtrl, {}, F::Search, {}, false, {T::MoveUp},
       kHistoryDeclines, R::Field, T::Pass},
      {"Shift+Up is no list move", Qt::Key_Up, kShift, {}, F::Search, {}, false, kListMoves, kHistoryDeclines,
       R::Field, T::Pass},
      {"Left in a list moves the cursor", Qt::Key_Left, kNo, {}, F::Search, {}, false, kListMoves, kNone, R::Field,
       T::Pass},
      {"Left in a grid moves the selection", Qt::Key_Left, kNo, {}, F::Search, {}, false, kGridMoves, kNone, R::View,
       T::MoveLeft},
      {"Tab with Ask AI asks it", Qt::Key_Tab, kNo, {}, F::Search, S::AskAI, false, kListMoves, kNone, R::Window,
       T::AskAI},
      {"Tab without it goes along the focus chain", Qt::Key_Tab, kNo, {}, F::Search, {}, false, kListMoves, kNone,
       R::Field, T::Pass},
      {"Shift+Tab goes along the focus chain", Qt::Key_Backtab, kShift, {}, F::Search, S::AskAI, false, kListMoves,
       kNone, R::Field, T::Pass},
      {"Tab beside the search bar's dropdown goes along the chain, which leaves it out", Qt::Key_Tab, kNo, {},
       F::Search, kView | S::Accessory, false, kListMoves, kNone, R::Field, T::Pass},
      {"a letter after that Tab, on a clicked preview, goes to the search", Qt::Key_C, kNo, u"c"_s, F::Viewer,
       kView | S::Accessory, false, kListMoves, kNone, R::Window, T::FocusSearch},
      {"a fresh Backspace on the empty field goes back", Qt::Key_Backspace, kNo, {}, F::Search, kView, false,
       kListMoves, kNone, R::Window, T::GoBack},
      {"Ctrl+Backspace on the empty field goes back", Qt::Key_Backspace, kCtrl, {}, F::Search, kView, false,
       kListMoves, kNone, R::Window, T::GoBack},
      {"a repeated Backspace never goes back", Qt::Key_Backspace, kNo, {}, F::Search, kView | S::AutoRepeat, false,
       kListMoves, kNone, R::Field, T::Pass},
      {"Backspace without a back button is the field's", Qt::Key_Backspace, kNo, {}, F::Search,
       S::FieldEmpty | S::SearchEditable, false, kListMoves, kNone, R::Field, T::Pass},
      {"emacs Alt+Backspace on the empty field deletes a word", Qt::Key_Backspace, kAlt, {}, F::Search,
       kView | S::Emacs, false, kListMoves, kNone, R::Field, T::Pass},
      {"emacs Ctrl+F moves the cursor", Qt::Key_F, kCtrl, {}, F::Search, S::Emacs, true, kListMoves, kNone, R::Field,
       T::Pass},
      {"emacs Ctrl+Alt+F navigates", Qt::Key_F, kCtrlAlt, {}, F::Search, S::Emacs, false, kGridMoves, kNone, R::View,
       T::Navigate},
      {"emacs Ctrl+B toggles the panel", Qt::Key_B, kCtrl, {}, F::Search, S::Emacs, false, kListMoves, kNone,
       R::Window, T::TogglePanel},
      {"emacs Ctrl+P opens a loaded accessory", Qt::Key_P, kCtrl, {}, F::Search, S::Emacs | S::Accessory, false,
       kListMoves, kNone, R::Window, T::OpenAccessory},
      {"a navigation key where nothing moves is taken", Qt::Key_K, kCtrl, {}, F::Search, {}, false, {},
       kHistoryDeclines, R::View, T::Navigate},
      {"vim's Ctrl+Shift+K is no navigation key", Qt::Key_K, kCtrlShift, {}, F::Search, {}, false, kListMoves, kNone,
       R::Field, T::Pass},
      {"Ctrl+1 picks the first row", Qt::Key_1, kCtrl, {}, F::Search, {}, false, kListMoves, kNone, R::ViewFilter,
       T::Filter},
      {"Ctrl+0 picks the tenth", Qt::Key_0, kCtrl, {}, F::Search, {}, false, kListMoves, kNone, R::ViewFilter,
       T::Filter},

      // The argument fields.
      {"Up in an argument moves the list", Qt::Key_Up, kNo, {}, F::Argument, {}, false, kListMoves, kNone, R::View,
       T::MoveUp},
      {"Down in an argument moves the list", Qt::Key_Down, kNo, {}, F::Argument, {}, false, kListMoves, kNone,
       R::View, T::MoveDown},
      {"Tab in the last argument goes back to the search", Qt::Key_Tab, kNo, {}, F::Argument, S::TabTarget, false,
       kListMoves, kNone, R::Window, T::FocusTabTarget},
      {"Tab in another argument goes on along the chain", Qt::Key_Tab, kNo, {}, F::Argument, {}, false, kListMoves,
       kNone, R::Field, T::Pass},
      {"Return in an argument runs the command", Qt::Key_Return, kNo, {}, F::Argument, {}, true, kListMoves, kNone,
       R::Action, T::Run},
      {"Return on a dropdown with no choice opens it", Qt::Key_Return, kNo, {}, F::ArgumentChoice, S::ReturnOpens,
       true, kListMoves, kNone, R::Field, T::Pass},
      {"Space on a dropdown opens it", Qt::Key_Space, kNo, u" "_s, F::ArgumentChoice, {}, false, kListMoves, kNone,
       R::Field, T::Pass},
      {"Down on a dropdown is no list move", Qt::Key_Down, kNo, {}, F::ArgumentChoice, {}, false, kListMoves, kNone,
       R::Window, T::Swallow},

      // The action panel and its submenus.
      {"Up in the panel", Qt::Key_Up, kNo, {}, F::Text, S::Panel, false, {}, kNone, R::Panel, T::PanelUp},
      {"Ctrl+Down in the panel jumps a section", Qt::Key_Down, kCtrl, {}, F::Text, S::Panel, false, {}, kNone,
       R::Panel, T::PanelSectionDown},
      {"the scheme's up in the panel", Qt::Key_K, kCtrl, {}, F::Text, S::Panel, false, {}, kNone, R::Panel,
       T::PanelUp},
      {"the scheme's forward in the panel does nothing there", Qt::Key_L, kCtrl, {}, F::Text, S::Panel, false, {},
       kNone, R::Field, T::Pass},
      {"Return in the panel activates the row", Qt::Key_Return, kNo, {}, F::Text, S::Panel, false, {}, kNone,
       R::Panel, T::PanelActivate},
      {"Enter in the panel activates the row", Qt::Key_Enter, kNo, {}, F::Text, S::Panel, false, {}, kNone, R::Panel,
       T::PanelActivate},
      {"Left at the panel's first page is not taken", Qt::Key_Left, kNo, {}, F::Text, S::Panel | S::CaretAtStart,
       false, {}, kNone, R::Field, T::Pass},
      {"Left in a submenu with an empty filter goes back a level", Qt::Key_Left, kNo, {}, F::Text,
       S::Panel | S::Submenu | S::CaretAtStart | S::FieldEmpty, false, {}, kNone, R::Panel, T::PanelPop},
      {"a shortcut typed into the panel's filter", Qt::Key_O, kCtrl, {}, F::Text, S::Panel, false, {}, kNone,
       R::Panel, T::PanelShortcut},
      {"the recorder in the panel takes every key", Qt::Key_Escape, kNo, {}, F::Control, S::Captures | S::Panel, false,
       {}, kNone, R::Field, T::Pass},

      // Lists, grids and details.
      {"Page Down in a list", Qt::Key_PageDown, kNo, {}, F::Search, {}, false, kListMoves, kNone, R::View,
       T::MovePageDown},
      {"Home with nothing typed goes to the first row", Qt::Key_Home, kNo, {}, F::Search, S::FieldEmpty, false,
       kListMoves, kNone, R::View, T::MoveFirst},
      {"End with text typed is the cursor's", Qt::Key_End, kNo, {}, F::Search, {}, false, kListMoves, kNone,
       R::Field, T::Pass},
      {"Right in a grid moves the selection", Qt::Key_Right, kNo, {}, F::View, S::FieldEmpty, false, kGridMoves,
       kNone, R::View, T::MoveRight},
      {"Down on a detail scrolls it", Qt::Key_Down, kNo, {}, F::View, S::FieldEmpty, false, kDetailMoves, kNone,
       R::View, T::MoveDown},
      {"Page Down on a detail scrolls it from the start", Qt::Key_PageDown, kNo, {}, F::View, S::FieldEmpty, false,
       {T::MoveDown, T::MovePageDown}, kNone, R::View, T::MovePageDown},
      {"Ctrl+C in a clicked text copies", Qt::Key_C, kCtrl, {}, F::Viewer, {}, true, kDetailMoves, kNone, R::Field,
       T::Pass},
      {"the menu key in a clicked text opens its menu", Qt::Key_Menu, kNo, {}, F::Viewer, {}, false, kDetailMoves,
       kNone, R::Field, T::Pass},
      {"Ctrl+V in a clicked text runs no action", Qt::Key_V, kCtrl, {}, F::Viewer, {}, true, kDetailMoves, kNone,
       R::Field, T::Pass},
      {"Ctrl+Z in a clicked text runs no action", Qt::Key_Z, kCtrl, {}, F::Viewer, {}, true, kDetailMoves, kNone,
       R::Field, T::Pass},
      {"Home on a detail scrolls it to its start", Qt::Key_Home, kNo, {}, F::View, S::FieldEmpty, false,
       {T::MoveDown, T::MoveFirst, T::MoveLast}, kNone, R::View, T::MoveFirst},
      {"End in a clicked detail's text moves its caret", Qt::Key_End, kNo, {}, F::Viewer, S::FieldEmpty, false,
       {T::MoveDown, T::MoveFirst, T::MoveLast}, kNone, R::Field, T::Pass},

      // Pop-ups and alerts have every key.
      {"Return in a dropdown's choices", Qt::Key_Return, kNo, {}, F::Text, S::Popup, true, kListMoves, kNone,
       R::Field, T::Pass},
      {"Tab in a dropdown's choices", Qt::Key_Tab, kNo, {}, F::Text, S::Popup, false, kListMoves, kNone, R::Field,
       T::Pass},
      {"Down in a field's open completions", Qt::Key_Down, kNo, {}, F::TextArea, S::Captures, false, kListMoves,
       kNone, R::Field, T::Pass},
      {"Right on an alert's cancel button", Qt::Key_Right, kNo, {}, F::Control, S::Alert, false, kListMoves, kNone,
       R::Field, T::Pass},
      {"Return on an alert's button", Qt::Key_Return, kNo, {}, F::Control, S::Alert, true, kListMoves, kNone,
       R::Field, T::Pass},

      // The sign-in overlay.
      {"Escape gives the sign-in up", Qt::Key_Escape, kNo, {}, F::Overlay, S::Overlay, false, {}, kNone, R::Window,
       T::LeaveOverlay},
      {"Return continues in the browser", Qt::Key_Return, kNo, {}, F::Overlay, S::Overlay, true, {}, kNone,
       R::Field, T::Pass},

      // The dmenu picker: its filter has no way back.
      {"Backspace on a picker's empty filter does nothing", Qt::Key_Backspace, kNo, {}, F::Search,
       S::FieldEmpty | S::SearchEditable, false, kListMoves, kNone, R::Field, T::Pass},
      {"Return in a picker picks", Qt::Key_Return, kNo, {}, F::Search, S::SearchEditable, true, kListMoves, kNone,
       R::Action, T::Run},
      {"Escape leaves a picker", Qt::Key_Escape, kNo, {}, F::Search, S::SearchEditable, false, kListMoves, kNone,
       R::Window, T::Escape},

      // Forms and their inputs.
      {"Tab in a form goes along the chain", Qt::Key_Tab, kNo, {}, F::Text, {}, false, {}, kNone, R::Field, T::Pass},
      {"Tab in a form of rows made as they come steps in model order", Qt::Key_Tab, kNo, {}, F::Text, S::StepsFocus,
       false, {}, kNone, R::Window, T::StepFocus},
      {"Shift+Tab on a form's checkbox steps back", Qt::Key_Backtab, kShift, {}, F::Control, S::StepsFocus, false, {},
       kNone, R::Window, T::StepFocus},
      {"Return in a form's only text field submits", Qt::Key_Return, kNo, {}, F::Text, S::ReturnSubmits, false, {},
       kNone, R::Window, T::Submit},
      {"Return in one of several fields is the field's", Qt::Key_Return, kNo, {}, F::Text, {}, false, {}, kNone,
       R::Field, T::Pass},
      {"Return in a text area breaks the line", Qt::Key_Return, kNo, {}, F::TextArea, {}, true, {}, kNone, R::Field,
       T::Pass},
      {"Shift+Return in a text area breaks the line", Qt::Key_Return, kShift, {}, F::TextArea, {}, true, {}, kNone,
       R::Field, T::Pass},
      {"Ctrl+Return in a text area submits", Qt::Key_Return, kCtrl, {}, F::TextArea, {}, true, {}, kNone, R::Action,
       T::Run},
      {"Up in a text area moves its cursor", Qt::Key_Up, kNo, {}, F::TextArea, {}, false, kListMoves, kNone,
       R::Field, T::Pass},
      {"Space on a checkbox toggles it", Qt::Key_Space, kNo, u" "_s, F::Control, S::ReturnOpens, true, {}, kNone,
       R::Field, T::Pass},
      {"Return on a checkbox toggles it", Qt::Key_Return, kNo, {}, F::Control, S::ReturnOpens, true, {}, kNone,
       R::Field, T::Pass},
      {"Ctrl+Z on a checkbox runs no action", Qt::Key_Z, kCtrl, {}, F::Control, {}, true, {}, kNone, R::Field,
       T::Pass},
      {"Backspace on a form's file picker stays in the form", Qt::Key_Backspace, kNo, {}, F::Control,
       S::FieldEmpty | S::BackAllowed, false, {}, kNone, R::Field, T::Pass},
      {"Return on a form's file picker opens its chooser", Qt::Key_Return, kNo, {}, F::Control, S::ReturnOpens, true,
       {}, kNone, R::Field, T::Pass},
      {"Escape in a form's field leaves the form", Qt::Key_Escape, kNo, {}, F::Text, {}, false, {}, kNone, R::Window,
       T::Escape},
  };
  for (const Statement &statement : statements) {
    SCOPED_TRACE(statement.name);
    const KeyPress press{statement.key, statement.modifiers, 0, statement.text,
                         statement.states.testFlag(S::AutoRepeat)};
    const Case asCase{statement.name, statement.key,  statement.modifiers, statement.text, statement.focus,
                      statement.states, statement.claimed, statement.moves, statement.receiver, statement.step};
    const KeyFacts facts = factsOf(asCase);
    const KeyRow *row = KeyRouter::route(press, facts);
    while (row && statement.declines.contains(row->step))
      row = KeyRouter::route(press, facts, std::size_t(row - KeyRouter::table().data()) + 1);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(int(row->receiver), int(statement.receiver)) << describe(row);
    EXPECT_EQ(int(row->step), int(statement.step)) << describe(row);
  }
}

// A held key's repeats are told apart from a person's taps by the events' own times, whether or
// not the platform marks them.
TEST(KeyRouterTable, ARepeatIsToldByItsTimingWhetherOrNotItIsMarked) {
  struct Event {
    bool press;
    quint64 at;
    bool marked;
    bool repeat; // for a press: counted as a repeat
  };
  const struct {
    const char *name;
    std::vector<Event> events;
  } cases[] = {
      {"taps a person makes", {{true, 1000, false, false}, {false, 1090, false, false}, {true, 1300, false, false}}},
      {"repeats the platform marks",
       {{true, 1000, false, false}, {false, 1500, true, false}, {true, 1500, true, true}}},
      {"unmarked repeats: a release and a press at once",
       {{true, 1000, false, false}, {false, 1520, false, false}, {true, 1520, false, true}}},
      {"unmarked repeats: presses without releases",
       {{true, 1000, false, false}, {true, 1500, false, true}, {true, 1540, false, true}}},
      {"a press soon after the last, its release lost", {{true, 1000, false, false}, {true, 1040, false, true}}},
      {"a new press after the key was let go", {{true, 1000, false, false}, {false, 1100, false, false},
                                                 {true, 1250, false, false}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    KeyRepeats repeats;
    for (const Event &e : c.events) {
      if (e.press)
        EXPECT_EQ(repeats.press(Qt::Key_Backspace, e.at, e.marked), e.repeat) << "at " << e.at;
      else
        repeats.release(Qt::Key_Backspace, e.at, e.marked);
    }
  }
  // Another key between two Backspaces makes the second a tap.
  KeyRepeats repeats;
  EXPECT_FALSE(repeats.press(Qt::Key_Backspace, 1000, false));
  repeats.release(Qt::Key_Backspace, 1010, false);
  EXPECT_FALSE(repeats.press(Qt::Key_A, 1020, false));
  repeats.release(Qt::Key_A, 1030, false);
  EXPECT_FALSE(repeats.press(Qt::Key_Backspace, 1040, false));
}

// --- the routing in a window ---

// A window with a search field and a counted view over the real controller, whose root view has
// actions on the text field's keys, on Ctrl+Shift+C and on the scheme's moves.
struct KeyBench {
  explicit KeyBench(const QString &userConfig = u"{}"_s)
      : fixture(QUrl(u"qrc:/launcher-tests/KeyBenchWindow.qml"_s), userConfig) {
    root = new TestView(u"root"_s, nullptr);
    fixture.nav().pushView(root);
    std::vector<std::shared_ptr<AbstractAction>> actions{loggingAction(u"Open"_s, &log)};
    for (const int key : {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_Z, Qt::Key_K, Qt::Key_J, Qt::Key_N})
      actions.push_back(loggingAction(u"Ctrl+"_s + QChar(key), &log, {{key, Qt::ControlModifier}}));
    actions.push_back(loggingAction(u"Ctrl+Shift+C"_s, &log, {{Qt::Key_C, kCtrlShift}}));
    actions.push_back(loggingAction(u"F2"_s, &log, {{Qt::Key_F2, Qt::NoModifier}}));
    root->setActions(makeState({{{}, actions}}, 1));
    window = fixture.window();
    fixture.nav().showWindow();
    waitUntil([this] { return window && window->isActive(); });
  }
  ~KeyBench() { settleDeletions(); }

  // A press and its release, as the window gets them, at a person's pace (the events' clock).
  void press(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {}) {
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    down.setTimestamp(clock += 300);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    up.setTimestamp(clock += 80);
    QCoreApplication::sendEvent(window, &up);
  }
  // A press as the platform brings one: its ShortcutOverride first, then the press of the same
  // time, with `between` done between the two.
  void pressWithOverride(int key, Qt::KeyboardModifiers modifiers = {}, const QString &text = {},
                         const std::function<void()> &between = {}) {
    const quint64 at = clock += 300;
    QKeyEvent override(QEvent::ShortcutOverride, key, modifiers, text);
    override.setTimestamp(at);
    override.ignore();
    QCoreApplication::sendEvent(window, &override);
    if (between)
      between();
    QKeyEvent down(QEvent::KeyPress, key, modifiers, text);
    down.setTimestamp(at);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers, text);
    up.setTimestamp(clock += 80);
    QCoreApplication::sendEvent(window, &up);
  }
  // What the presses ran, once the keys kept for what an action opens were handed over.
  Log take() {
    QCoreApplication::processEvents();
    waitUntil([this] { return !fixture.nav().isOpening() && launcher.typeAhead()->keptCount() == 0; });
    QCoreApplication::processEvents();
    return std::exchange(log, {});
  }
  QStringList moves() const { return window->property("moves").toStringList(); }
  QString searchText() const { return window->property("searchText").toString(); }
  void focus(const char *function) { QMetaObject::invokeMethod(window, function); }

  Log log;
  quint64 clock = 1000;
  HeadlessLauncher fixture;
  LauncherWindow &launcher = fixture.launcher();
  TestView *root = nullptr;
  QQuickWindow *window = nullptr;
};

// Each move of the one list is the KeyTarget signal of its name, for a view's step of that name and
// for a panel's page: an item that handles one move's signal makes that move and no other.
TEST(KeyRouter, EachMoveIsTheSignalOfItsName) {
  KeyBench bench;
  struct Move {
    const char *signal;
    KeyTarget::Move move;
    std::optional<KeyStep> step;
  };
#define VIEW_MOVE(name, signal) Move{#signal, KeyTarget::name, T::name},
#define PAGE_MOVE(name, signal) Move{#signal, KeyTarget::name, std::nullopt},
  const Move moves[] = {ORVANTA_VIEW_MOVES(VIEW_MOVE) ORVANTA_PAGE_MOVES(PAGE_MOVE)};
#undef VIEW_MOVE
#undef PAGE_MOVE
  for (const Move &handled : moves) {
    QString handler = QString::fromLatin1(handled.signal);
    handler[0] = handler[0].toUpper();
    QQmlComponent component(&bench.fixture.engine());
    const QString qml = u"import QtQuick\nimport Orvanta\nItem { property string made; KeyTarget.on%1: made += \"%2 \" }"_s;
    component.setData(qml.arg(handler, QString::fromLatin1(handled.signal)).toUtf8(), QUrl());
    std::unique_ptr<QObject> item(component.create());
    ASSERT_NE(item, nullptr) << handled.signal << ": " << component.errorString().toStdString();
    if (handled.step) {
      EXPECT_EQ(keyrouting::moveOfStep(*handled.step), handled.move) << handled.signal;
    }
    for (const Move &made : moves) {
      EXPECT_EQ(KeyTarget::makeMove(item.get(), made.move), &made == &handled)
          << handled.signal << " handled, " << made.signal << " made";
    }
    EXPECT_EQ(item->property("made").toString(), QString::fromLatin1(handled.signal) + u' ');
  }
  for (const KeyStep step : {T::Pass, T::PanelUp, T::PanelActivate, T::Navigate, T::Filter, T::Run})
    EXPECT_EQ(keyrouting::moveOfStep(step), std::nullopt) << int(step);
}

TEST(KeyRouter, PressesInTheWindowReachTheFieldTheViewOrAnAction) {
  KeyBench bench;
  ASSERT_NE(bench.window, nullptr);
  ASSERT_TRUE(bench.window->isActive());
  bench.press(Qt::Key_Z, {}, u"z"_s);
  bench.press(Qt::Key_A, kCtrl); // select all, not the action on Ctrl+A
  bench.press(Qt::Key_Y, {}, u"y"_s);
  EXPECT_EQ(bench.searchText(), u"y"_s);
  EXPECT_TRUE(bench.take().empty());

  bench.press(Qt::Key_Down);
  bench.press(Qt::Key_J, kCtrl); // the scheme's move, not the action bound to Ctrl+J
  bench.press(Qt::Key_PageDown);
  EXPECT_EQ(bench.moves(), (QStringList{u"down"_s, u"down"_s, u"pageDown"_s}));
  // Ctrl+N is no move in the default scheme: its action runs.
  bench.press(Qt::Key_N, kCtrl);
  bench.press(Qt::Key_C, kCtrlShift);
  bench.press(Qt::Key_Return);
  bench.press(Qt::Key_Enter, Qt::KeypadModifier);
  EXPECT_EQ(bench.take(), (Log{"run Ctrl+N", "run Ctrl+Shift+C", "run Open", "run Open"}));
}

// A press that came with its ShortcutOverride goes where it goes without one, described and routed
// at the override: a move, an action and typing each happen once. A press whose keyboard moved
// after its override is described again where the keyboard is now.
TEST(KeyRouter, APressIsRoutedAtItsOverride) {
  KeyBench bench;
  bench.pressWithOverride(Qt::Key_Down);
  bench.pressWithOverride(Qt::Key_N, kCtrl);
  EXPECT_EQ(bench.take(), Log{"run Ctrl+N"});
  bench.pressWithOverride(Qt::Key_A, {}, u"a"_s);
  EXPECT_EQ(bench.moves(), QStringList{u"down"_s});
  EXPECT_EQ(bench.searchText(), u"a"_s);

  // Routed in the search field at its override, typed where the keyboard went: a letter on the
  // clicked text goes to the search field, never to the text.
  QQuickItem *viewer = bench.window->findChild<QQuickItem *>(u"viewer"_s);
  ASSERT_NE(viewer, nullptr);
  bench.pressWithOverride(Qt::Key_B, {}, u"b"_s, [&] { bench.focus("focusViewer"); });
  EXPECT_EQ(bench.searchText(), u"ab"_s);
  EXPECT_TRUE(viewer->property("kept").toList().isEmpty());
  // And the other way round: routed on the text, whose own Page Down it is, pressed in the field,
  // where it moves the list.
  bench.focus("focusViewer");
  bench.pressWithOverride(Qt::Key_PageDown, {}, {}, [&] { bench.focus("focusSearch"); });
  EXPECT_EQ(bench.moves(), (QStringList{u"down"_s, u"pageDown"_s}));
  EXPECT_TRUE(viewer->property("kept").toList().isEmpty());
}

// The navigation keys of the configured scheme move in the list even where an action is bound to
// them, and the panel does not list such a binding; the other scheme's keys are ordinary ones.
TEST(KeyRouter, TheSchemesNavigationKeysAreNeverTakenByAnAction) {
  {
    KeyBench bench(uR"({"keybinding": "emacs"})"_s);
    Keyboard::setEmacsNavigation(true);
    bench.press(Qt::Key_N, kCtrl);
    bench.press(Qt::Key_J, kCtrl);
    EXPECT_EQ(bench.moves(), QStringList{u"down"_s});
    EXPECT_EQ(bench.take(), Log{"run Ctrl+J"});
    EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_N, kCtrl}));
    EXPECT_TRUE(Keyboard::isActionShortcut({Qt::Key_K, kCtrl}));
  }
  Keyboard::setEmacsNavigation(false);
  EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_K, kCtrl}));
  EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_Escape, kShift}));
  EXPECT_FALSE(Keyboard::isActionShortcut({Qt::Key_B, kCtrl}));
  EXPECT_TRUE(Keyboard::isActionShortcut({Qt::Key_K, kCtrlShift}));
}

// After a click in a text the keys go where they went before: Return and a bare F2 run their
// actions, Down moves the list, and a letter types into the search field; the text keeps only
// its copy, select-all and page keys. Escape never reaches a shortcut of the window's own.
TEST(KeyRouter, AClickedTextKeepsOnlyItsOwnKeys) {
  KeyBench bench;
  bench.focus("focusViewer");
  QQuickItem *viewer = bench.window->findChild<QQuickItem *>(u"viewer"_s);
  ASSERT_NE(viewer, nullptr);
  ASSERT_TRUE(viewer->hasActiveFocus());
  bench.press(Qt::Key_PageDown);
  bench.press(Qt::Key_C, kCtrl);
  EXPECT_EQ(viewer->property("kept").toList().size(), 2);
  bench.press(Qt::Key_F2);
  bench.press(Qt::Key_Return);
  bench.press(Qt::Key_Down);
  EXPECT_EQ(bench.take(), (Log{"run F2", "run Open"}));
  EXPECT_EQ(bench.moves(), QStringList{u"down"_s});
  bench.press(Qt::Key_Q, {}, u"q"_s);
  EXPECT_EQ(bench.searchText(), u"q"_s);

  bench.press(Qt::Key_Escape);
  EXPECT_EQ(bench.window->property("escapeShortcuts").toInt(), 0);
}

// A clicked text runs no action on Ctrl+V and Ctrl+Z, as it runs none on Ctrl+C and Ctrl+A.
TEST(KeyRouter, AClickedTextRunsNoActionOnTheTextKeys) {
  KeyBench bench;
  bench.focus("focusViewer");
  for (const int key : {Qt::Key_A, Qt::Key_C, Qt::Key_V, Qt::Key_Z})
    bench.press(key, kCtrl);
  EXPECT_TRUE(bench.take().empty());
  bench.press(Qt::Key_F2);
  EXPECT_EQ(bench.take(), Log{"run F2"});
}

// A form's file picker holds the keyboard in a receiver inside its Tab stop: Backspace and Return
// are its own there, never a way back nor an action, in a view pushed over the root.
TEST(KeyRouter, AFormsFilePickerKeepsBackspaceAndReturn) {
  KeyBench bench;
  auto *pushed = new TestView(u"form"_s, nullptr);
  pushed->setActions(makeState({{{}, {loggingAction(u"Submit"_s, &bench.log)}}}, 1));
  bench.fixture.nav().pushView(pushed);
  // Here the view's search field had the keyboard all along: it has come, and the picker that
  // takes the keyboard next is the form's.
  bench.fixture.nav().endOpening();
  bench.focus("focusPicker");
  QQuickItem *keys = bench.window->findChild<QQuickItem *>(u"pickerKeys"_s);
  ASSERT_NE(keys, nullptr);
  ASSERT_TRUE(keys->hasActiveFocus());
  bench.press(Qt::Key_Backspace);
  bench.press(Qt::Key_Return);
  EXPECT_EQ(bench.fixture.nav().viewCount(), 2u);
  EXPECT_TRUE(bench.take().empty());
  EXPECT_EQ(keys->property("kept").toList(), (QVariantList{int(Qt::Key_Backspace), int(Qt::Key_Return)}));
}

// Rows whose panels tag them on Ctrl+1, as a tag picker's do.
class TaggingSection : public NamedSection {
public:
  using NamedSection::NamedSection;
  std::unique_ptr<ActionPanelState> actionPanel(int item) override {
    std::unique_ptr<ActionPanelState> state = NamedSection::actionPanel(item);
    state->sections().front()->addAction(
        loggingAction(u"tag "_s + itemTitle(item), log, {{Qt::Key_1, Qt::ControlModifier}}));
    return state;
  }
  Log *log = nullptr;
};

// Ctrl and a digit that an action declares runs that action; the digits no action claims keep
// picking rows, and the lists leave the claimed ones without a hint.
TEST(KeyRouter, ADigitAnActionClaimsRunsItsActionAndTheOthersPickRows) {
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
  ASSERT_TRUE(waitUntil([&] { return fixture.launcher().quickAccessClaims() == 1; }));
  EXPECT_GE(claims.count(), 1);
  log.clear();

  QKeyEvent one(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
  EXPECT_TRUE(keys.press(window, &one));
  QCoreApplication::processEvents();
  EXPECT_EQ(log, Log{"run tag first"});
  log.clear();
  QKeyEvent two(QEvent::KeyPress, Qt::Key_2, Qt::ControlModifier);
  QCoreApplication::sendEvent(window, &two);
  EXPECT_TRUE(waitUntil([&] { return std::ranges::find(log, "run open second") != log.end(); }))
      << testing::PrintToString(log);
  settleDeletions();
}

TEST(KeyRouter, TheKeypadsModifierIsGoneForEveryReceiver) {
  Log log;
  NamedSection section(u"Items"_s, {u"first"_s, u"second"_s}, &log);
  HeadlessLauncher fixture;
  auto *host = new SectionsHost({&section});
  fixture.nav().pushView(host);
  QQuickWindow *window = fixture.window();
  ASSERT_NE(window, nullptr);
  log.clear();
  QKeyEvent press(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier | Qt::KeypadModifier);
  QCoreApplication::sendEvent(window, &press);
  EXPECT_EQ(press.modifiers(), Qt::ControlModifier);
  EXPECT_TRUE(waitUntil([&] { return std::ranges::find(log, "run open first") != log.end(); }));
  settleDeletions();
}

TEST(KeyRouter, APanelThatCapturesAllKeysGetsEveryKey) {
  KeyBench bench;
  ActionPanelController &panel = *bench.launcher.actionPanel();
  panel.open();
  ASSERT_TRUE(panel.isOpen());
  QObject recorder;
  KeyTarget::attach(&recorder)->setCapturesAllKeys(true);
  panel.onPanelPushed(&recorder);
  bench.press(Qt::Key_C, kCtrlShift);
  bench.press(Qt::Key_Return);
  EXPECT_TRUE(bench.take().empty());
  EXPECT_TRUE(panel.isOpen());
}

// The command hold: the test reads the hold timer and waits for it to fire.
TEST(KeyRouter, HoldingControlAloneSetsTheHoldAndAnythingElseClearsIt) {
  KeyBench bench;
  QQuickWindow *window = bench.window;
  ASSERT_NE(window, nullptr);
  const auto key = [window](QEvent::Type type, int key, Qt::KeyboardModifiers modifiers) {
    QKeyEvent event(type, key, modifiers);
    QCoreApplication::sendEvent(window, &event);
  };
  bench.fixture.nav().closeWindow();
  QSignalSpy changed(&bench.launcher, &LauncherWindow::commandHeldChanged);

  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  EXPECT_TRUE(bench.launcher.commandHoldTimer().isActive());
  EXPECT_EQ(bench.launcher.commandHoldTimer().interval(), 250);
  EXPECT_FALSE(bench.launcher.commandHeld());
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  // A digit with it clears the hold before the view gets the digit.
  key(QEvent::KeyPress, Qt::Key_1, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHeld());

  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  key(QEvent::KeyRelease, Qt::Key_Control, Qt::ControlModifier);
  EXPECT_FALSE(bench.launcher.commandHeld());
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
  ASSERT_TRUE(waitUntil([&] { return !window->isActive(); }));
  EXPECT_FALSE(bench.launcher.commandHeld());
  other.hide();
  key(QEvent::KeyPress, Qt::Key_Control, Qt::NoModifier);
  ASSERT_TRUE(waitUntil([&] { return bench.launcher.commandHeld(); }));
  bench.fixture.nav().closeWindow();
  EXPECT_FALSE(bench.launcher.commandHeld());
}

TEST(KeyRouter, EscapeThatClosesTheWindowHidesAtAnyDepthWithoutGoingBack) {
  KeyBench bench(uR"({"escape_key_behavior": "close_window"})"_s);
  QSignalSpy back(bench.launcher.leaving(), &ViewLeaving::navigatedBack);
  bench.fixture.nav().pushView(new TestView(u"a"_s, nullptr));
  bench.fixture.nav().showWindow();
  bench.press(Qt::Key_Escape);
  EXPECT_FALSE(bench.fixture.nav().isWindowVisible());
  EXPECT_EQ(bench.fixture.nav().viewCount(), 2u);
  EXPECT_EQ(back.count(), 0);

  ASSERT_TRUE(bench.fixture.writeUserConfig(u"{}"_s));
  bench.launcher.leaving()->escape();
  EXPECT_EQ(bench.fixture.nav().viewCount(), 1u);
  EXPECT_EQ(back.count(), 1);
}

TEST(KeyRouter, PopToRootClearsTheRootsTextAndGoBackAtTheRootOnlyClearsIt) {
  KeyBench bench;
  QSignalSpy back(bench.launcher.leaving(), &ViewLeaving::navigatedBack);
  NavigationController &nav = bench.fixture.nav();
  nav.setSearchText(u"query"_s);
  nav.pushView(new TestView(u"a"_s, nullptr));
  nav.pushView(new TestView(u"b"_s, nullptr));
  bench.press(Qt::Key_Escape, kShift);
  EXPECT_EQ(nav.viewCount(), 1u);
  EXPECT_TRUE(nav.searchText().isEmpty());
  EXPECT_EQ(back.count(), 1);

  nav.showWindow();
  nav.setSearchText(u"again"_s);
  bench.launcher.leaving()->goBack();
  EXPECT_TRUE(nav.searchText().isEmpty());
  EXPECT_TRUE(nav.isWindowVisible());
  EXPECT_EQ(back.count(), 2);
}

} // namespace

namespace {

class AvailableAskAI : public AbstractAskAIAvailability {
public:
  bool available() const override { return true; }
};

} // namespace

// Tab belongs to the fields of a selection with arguments: Ask AI is offered, and Tab asks it,
// only while the selection has none, however the text came.
TEST(KeyRouter, AskAIGivesWayToTheArgumentsOfTheSelection) {
  KeyBench bench;
  NavigationController &nav = bench.fixture.nav();
  bench.launcher.askAI()->setAvailability(std::make_shared<AvailableAskAI>());
  bench.launcher.search()->forwardText(u"greet"_s);
  ASSERT_TRUE(bench.launcher.askAI()->offered());

  // The headless launcher has no Quick AI to open: asking it is said in the log.
  const auto tabAsks = [&bench] {
    testsupport::LogCapture log;
    bench.press(Qt::Key_Tab);
    const auto warnings = log.texts(QtWarningMsg);
    return std::ranges::any_of(warnings, [](const std::string &line) { return line.contains("ai:quick"); });
  };
  nav.createCompletion({CommandArgument{.name = u"name"_s}}, ImageURL());
  EXPECT_FALSE(bench.launcher.askAI()->offered());
  EXPECT_FALSE(tabAsks());
  bench.launcher.search()->forwardText(u"greet someone"_s);
  EXPECT_FALSE(bench.launcher.askAI()->offered());
  nav.setSearchText(u"greet anyone"_s);
  EXPECT_FALSE(bench.launcher.askAI()->offered());

  nav.destroyCompletion();
  EXPECT_TRUE(bench.launcher.askAI()->offered());
  // The Tabs that Ask AI left alone went along the window's chain.
  bench.focus("focusSearch");
  EXPECT_TRUE(tabAsks());
}

// A letter typed at the compact root reaches the field, and then, in this order, Ask AI is
// offered for it and the window expands; erasing it takes both back in the same order.
TEST(KeyRouter, TypedTextIsHeardByAskAIThenByTheCompactForm) {
  KeyBench bench(uR"({"launcher_window": {"compact_mode": {"enabled": true}}})"_s);
  bench.launcher.askAI()->setAvailability(std::make_shared<AvailableAskAI>());
  ASSERT_TRUE(bench.launcher.compact()->active());
  std::vector<std::string> heard;
  QObject::connect(bench.launcher.askAI(), &AskAIOffer::offeredChanged, [&] {
    heard.push_back(std::string("Ask AI ") + (bench.launcher.askAI()->offered() ? "on" : "off") + " at \"" +
                    bench.searchText().toStdString() + "\"");
  });
  QObject::connect(bench.launcher.compact(), &CompactForm::activeChanged, [&] {
    heard.push_back(std::string("compact ") + (bench.launcher.compact()->active() ? "on" : "off"));
  });
  bench.press(Qt::Key_A, {}, u"a"_s);
  bench.press(Qt::Key_Backspace);
  EXPECT_EQ(heard, (std::vector<std::string>{"Ask AI on at \"a\"", "compact off", "Ask AI off at \"\"", "compact on"}));
}

// --- keys typed while a view opens ---

// A view whose keys go to the search field once it says its content came.
class ComingView : public TestView {
public:
  using TestView::TestView;
  bool keysReady() const override { return m_ready; }
  void becomeReady() {
    m_ready = true;
    emit keyHomeChanged();
  }

private:
  bool m_ready = false;
};

// An action that opens a view of its own: the keys typed behind it are that view's.
std::shared_ptr<StaticAction> openingAction(NavigationController &nav, QPointer<ComingView> &opened) {
  auto action = std::make_shared<StaticAction>(u"Open Coming"_s, std::nullopt, [&nav, &opened] {
    opened = new ComingView(u"coming"_s, nullptr);
    nav.pushView(opened);
  });
  return action;
}

// Keys pressed after Return runs an action that is put off to the next turn, and while the view it
// opens has no content, wait for it and then reach its search field in order; the root keeps
// nothing of them. Escape leaves a view that is slow to come at once, with what was typed before
// it; the limit counts the content's time, then the focus's.
TEST(KeyRouter, KeysTypedWhileAViewOpensReachItInOrder) {
  KeyBench bench;
  NavigationController &nav = bench.fixture.nav();
  QPointer<ComingView> coming;
  bench.root->setActions(makeState({{{}, {openingAction(nav, coming)}}}, 1));

  // Return's action runs on the next turn; the keys sent meanwhile are kept, not typed at the root.
  bench.press(Qt::Key_Return);
  EXPECT_TRUE(nav.isOpening());
  bench.press(Qt::Key_M, {}, u"m"_s);
  bench.press(Qt::Key_I, {}, u"i"_s);
  EXPECT_EQ(bench.searchText(), QString());
  ASSERT_NE(bench.launcher.typeAhead(), nullptr);
  EXPECT_EQ(bench.launcher.typeAhead()->keptCount(), 4u);
  QCoreApplication::processEvents();
  ASSERT_TRUE(coming);
  EXPECT_EQ(nav.openingView(), coming.data());
  bench.press(Qt::Key_L, {}, u"l"_s);
  EXPECT_EQ(bench.searchText(), QString());
  EXPECT_TRUE(bench.launcher.typeAhead()->limit().isActive());
  EXPECT_EQ(std::chrono::milliseconds(bench.launcher.typeAhead()->limit().interval()), TypeAhead::kContentLimit);

  // Its content came: the keys go to its search field, as typed.
  coming->becomeReady();
  EXPECT_TRUE(waitUntil([&] { return bench.searchText() == u"mil"_s; }));
  EXPECT_EQ(nav.searchText(coming), u"mil"_s);
  EXPECT_EQ(nav.searchText(bench.root), QString());
  EXPECT_FALSE(nav.isOpening());
  EXPECT_FALSE(bench.launcher.typeAhead()->limit().isActive());
  bench.press(Qt::Key_K, {}, u"k"_s);
  EXPECT_EQ(bench.searchText(), u"milk"_s);

  // A view that has its content but not the focus: the limit is the focus's.
  auto *late = new ComingView(u"late"_s, nullptr);
  nav.pushView(late);
  bench.focus("focusPage");
  bench.press(Qt::Key_X, {}, u"x"_s);
  late->becomeReady();
  QCoreApplication::processEvents();
  EXPECT_EQ(bench.launcher.typeAhead()->keptCount(), 2u);
  EXPECT_EQ(std::chrono::milliseconds(bench.launcher.typeAhead()->limit().interval()), TypeAhead::kFocusLimit);
  bench.focus("focusSearch");
  EXPECT_TRUE(waitUntil([&] { return bench.searchText().endsWith(u'x'); }));

  // Escape does not wait for a view that is slow to come: what was typed goes first, then it leaves.
  auto *slow = new ComingView(u"slow"_s, nullptr);
  nav.pushView(slow);
  const std::size_t depth = nav.viewCount();
  bench.press(Qt::Key_Y, {}, u"y"_s);
  EXPECT_EQ(bench.launcher.typeAhead()->keptCount(), 2u);
  bench.press(Qt::Key_Escape);
  EXPECT_EQ(bench.launcher.typeAhead()->keptCount(), 0u);
  EXPECT_TRUE(bench.searchText().endsWith(u'y'));
  EXPECT_TRUE(waitUntil([&] { return nav.viewCount() == depth - 1; }));
}

// An action whose handler runs in another program (an extension's) returns before that program
// pushes its view. Keys typed between the action's return and the push are that view's, however the
// action ran (Return or its shortcut); an answer without a view, or none within the limit,
// leaves them to the view the action ran on. Each case presses Return's "m", runs the next turn
// (the action returns, nothing pushed yet), presses "i", and then the program answers.
TEST(KeyRouter, KeysTypedBeforeAnotherProgramAnswersAnActionWaitForItsAnswer) {
  enum class Answer { Pushes, Replaces, RendersOnly, Never };
  struct Case {
    const char *name;
    int key;
    Qt::KeyboardModifiers modifiers;
    Answer answer;
  };
  const std::vector<Case> cases{
      {"Return, then a push", Qt::Key_Return, {}, Answer::Pushes},
      {"its shortcut, then a push", Qt::Key_F3, {}, Answer::Pushes},
      {"Return, then its view put in place", Qt::Key_Return, {}, Answer::Replaces},
      {"Return, then a render of the view it ran on", Qt::Key_Return, {}, Answer::RendersOnly},
      {"Return, then nothing", Qt::Key_Return, {}, Answer::Never},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KeyBench bench;
    NavigationController &nav = bench.fixture.nav();
    // The list the action runs on, as an extension's is: pushed above the root.
    auto *list = new ComingView(u"list"_s, nullptr);
    list->becomeReady();
    nav.pushView(list);
    bench.focus("focusSearch");
    nav.endOpening(); // it has the keyboard
    int sent = 0;
    auto remote = std::make_shared<StaticAction>(u"Open Form"_s, std::nullopt, [&sent] { ++sent; });
    remote->answeredElsewhere = true;
    remote->shortcuts = {{Qt::Key_F3, Qt::NoModifier}};
    list->setActions(makeState({{{}, {remote}}}, 1));

    bench.press(c.key, c.modifiers);
    bench.press(Qt::Key_M, {}, u"m"_s);
    QCoreApplication::processEvents();
    ASSERT_EQ(sent, 1);
    EXPECT_TRUE(nav.answerOnItsWay());
    bench.press(Qt::Key_I, {}, u"i"_s);
    QCoreApplication::processEvents();
    EXPECT_EQ(nav.searchText(list), QString());

    QPointer<ComingView> pushed = new ComingView(u"form"_s, nullptr);
    switch (c.answer) {
    case Answer::Pushes:
      nav.pushView(pushed);
      break;
    case Answer::Replaces:
      nav.replaceView(pushed);
      break;
    case Answer::RendersOnly:
      delete pushed.data();
      nav.answerCame();
      break;
    case Answer::Never:
      delete pushed.data();
      break;
    }
    if (pushed) {
      ASSERT_TRUE(waitUntil([&] { return nav.openingView() == pushed.data(); }));
      EXPECT_EQ(bench.launcher.typeAhead()->keptCount(), 4u);
      pushed->becomeReady();
      EXPECT_TRUE(waitUntil([&] { return nav.searchText(pushed) == u"mi"_s; })) << nav.searchText(pushed).toStdString();
    } else {
      // Bounded: a program that says nothing leaves what was typed to the view it ran on.
      EXPECT_TRUE(waitUntil([&] { return nav.searchText(list) == u"mi"_s; }, testsupport::kBusyMachineLimit))
          << nav.searchText(list).toStdString();
    }
    if (c.answer != Answer::Replaces)
      EXPECT_EQ(nav.searchText(list), pushed ? QString() : u"mi"_s);
    EXPECT_FALSE(nav.isOpening());
  }
}

// A view whose content never gives the keys a home (an extension that rendered nothing, a form
// loading with no field) is not waited for past the content's limit, and what was typed for it is
// not dropped without a word: the launcher says how much was lost, and the keys typed after go
// where the focus is. Typing that was only modifiers tells nothing.
TEST(KeyRouter, KeysKeptForAViewThatNeverHadAHomeForThemAreToldLost) {
  KeyBench bench;
  NavigationController &nav = bench.fixture.nav();
  TypeAhead *typeAhead = bench.launcher.keys()->typeAhead();
  ASSERT_NE(typeAhead, nullptr);
  ToastService *toasts = bench.fixture.services().toastService();
  ASSERT_NE(toasts, nullptr);
  // The limit's time is the test's to pass: it fires as it would after kContentLimit.
  const auto limitPasses = [&] {
    ASSERT_TRUE(typeAhead->limit().isActive());
    EXPECT_EQ(std::chrono::milliseconds(typeAhead->limit().interval()), TypeAhead::kContentLimit);
    QMetaObject::invokeMethod(const_cast<QTimer *>(&typeAhead->limit()), "timeout");
  };

  auto *empty = new ComingView(u"empty"_s, nullptr);
  nav.pushView(empty);
  bench.press(Qt::Key_M, {}, u"m"_s);
  bench.press(Qt::Key_I, {}, u"i"_s);
  bench.press(Qt::Key_Shift, Qt::ShiftModifier);
  EXPECT_EQ(typeAhead->keptCount(), 6u);
  limitPasses();
  EXPECT_EQ(typeAhead->keptCount(), 0u);
  EXPECT_FALSE(nav.isOpening());
  ASSERT_NE(toasts->current(), nullptr);
  EXPECT_EQ(toasts->current()->title(), u"Failed to keep what was typed"_s);
  EXPECT_TRUE(toasts->current()->message().contains(u"2 key presses"_s)) << toasts->current()->message().toStdString();
  EXPECT_EQ(bench.searchText(), QString());
  // The wait is over: the next key goes where the focus is at once.
  bench.press(Qt::Key_K, {}, u"k"_s);
  EXPECT_EQ(typeAhead->keptCount(), 0u);
  EXPECT_EQ(bench.searchText(), u"k"_s);

  toasts->clear();
  auto *shifted = new ComingView(u"shifted"_s, nullptr);
  nav.pushView(shifted);
  bench.press(Qt::Key_Shift, Qt::ShiftModifier);
  limitPasses();
  EXPECT_EQ(typeAhead->keptCount(), 0u);
  EXPECT_EQ(toasts->current(), nullptr);
}

// A view whose rows follow its search text late (a long list filtered on the pool): each text it
// is given sends its rows on their way until the test says they came.
class LateRowsView : public TestView {
public:
  using TestView::TestView;
  bool rowsOnTheirWay() const override { return m_onTheirWay; }
  void textChanged(const QString &text) override {
    TestView::textChanged(text);
    m_onTheirWay = true;
  }
  void rowsCame() {
    m_onTheirWay = false;
    emit rowsArrived();
  }

private:
  bool m_onTheirWay = false;
};

// Typing goes on while a view's rows are on their way; a move or Return pressed then waits for the
// rows of the text typed before it, and what is typed after it waits behind it. Escape leaves at
// once, what was kept going first.
TEST(KeyRouter, KeysThatActOnRowsWaitForTheRowsOfTheTextBeforeThem) {
  KeyBench bench;
  NavigationController &nav = bench.fixture.nav();
  auto *late = new LateRowsView(u"late"_s, nullptr);
  late->setActions(makeState({{{}, {loggingAction(u"Pick"_s, &bench.log)}}}, 1));
  nav.pushView(late);
  bench.focus("focusSearch");
  bench.press(Qt::Key_A, {}, u"a"_s);
  bench.press(Qt::Key_B, {}, u"b"_s);
  EXPECT_EQ(bench.searchText(), u"ab"_s) << "typing is never kept";
  ASSERT_TRUE(late->rowsOnTheirWay());
  bench.press(Qt::Key_Down);
  bench.press(Qt::Key_C, {}, u"c"_s);
  bench.press(Qt::Key_Return);
  QCoreApplication::processEvents();
  EXPECT_TRUE(bench.moves().isEmpty());
  EXPECT_EQ(bench.searchText(), u"ab"_s);

  // Down moves in the rows of "ab"; "c" sends those of "abc" on their way, which Return waits for.
  late->rowsCame();
  EXPECT_TRUE(waitUntil([&] { return bench.moves() == QStringList{u"down"_s}; }));
  EXPECT_EQ(bench.searchText(), u"abc"_s);
  EXPECT_TRUE(bench.log.empty());
  late->rowsCame();
  EXPECT_EQ(bench.take(), Log{"run Pick"});

  // Rows that do not come: Escape hands over what was kept and leaves.
  const std::size_t depth = nav.viewCount();
  bench.press(Qt::Key_D, {}, u"d"_s);
  bench.press(Qt::Key_Down);
  EXPECT_EQ(bench.moves(), QStringList{u"down"_s});
  bench.press(Qt::Key_Escape);
  EXPECT_EQ(bench.launcher.typeAhead()->keptCount(), 0u);
  EXPECT_EQ(bench.moves(), (QStringList{u"down"_s, u"down"_s}));
  EXPECT_TRUE(waitUntil([&] { return nav.viewCount() == depth - 1; }));
}

// --- keys typed while another window of the program opens ---

// A window of the program that records what reaches it: the letters typed, "<esc>" for Escape.
class RecordingWindow {
public:
  explicit RecordingWindow(QQmlEngine &engine) {
    QQmlComponent component(&engine);
    component.setData(R"(import QtQuick
Window {
    id: root
    property string typed: ""
    width: 200; height: 100
    Item {
        anchors.fill: parent
        focus: true
        Keys.onPressed: event => {
            root.typed += event.key === Qt.Key_Escape ? "<esc>" : event.text;
            event.accepted = true;
        }
    }
})", QUrl());
    m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
  }
  QQuickWindow *window() const { return m_window.get(); }
  QString typed() const { return m_window->property("typed").toString(); }
  // Shown and asked for the keyboard, as a dialog or Settings is.
  void open() {
    m_window->show();
    m_window->requestActivate();
  }

private:
  std::unique_ptr<QQuickWindow> m_window;
};

// A dialog over the launcher has the keyboard a moment after it shows: what is typed at it until
// then, Escape among it, reaches it in order once it has, and so does a key that still reaches the
// launcher window after; a dialog that never comes leaves what was typed to the launcher.
TEST(KeyRouter, KeysTypedWhileAWindowOpensOverTheLauncherReachItOnceItHasTheKeyboard) {
  KeyBench bench;
  TypeAhead *typeAhead = bench.launcher.keys()->typeAhead();
  ASSERT_NE(typeAhead, nullptr);
  RecordingWindow dialog(bench.fixture.engine());
  ASSERT_NE(dialog.window(), nullptr);

  typeAhead->keepForWindow(bench.window, nullptr);
  bench.press(Qt::Key_A, {}, u"a"_s);
  bench.press(Qt::Key_B, {}, u"b"_s);
  bench.press(Qt::Key_Escape);
  EXPECT_EQ(bench.searchText(), QString()) << "the launcher kept none of it";
  EXPECT_EQ(typeAhead->keptCount(), 6u);
  EXPECT_EQ(std::chrono::milliseconds(typeAhead->limit().interval()), TypeAhead::kFocusLimit);
  dialog.open();
  EXPECT_TRUE(waitUntil([&] { return dialog.typed() == u"ab<esc>"_s; })) << dialog.typed().toStdString();
  EXPECT_FALSE(typeAhead->keepsForWindow());
  // A key that reaches the launcher window while the dialog has the keyboard is the dialog's.
  bench.press(Qt::Key_C, {}, u"c"_s);
  EXPECT_EQ(dialog.typed(), u"ab<esc>c"_s);
  EXPECT_EQ(bench.searchText(), QString());

  // Back at the launcher, its keys are its own; a dialog asked for that never comes leaves them
  // to it.
  dialog.window()->hide();
  bench.window->requestActivate();
  ASSERT_TRUE(waitUntil([&] { return bench.window->isActive(); }));
  bench.press(Qt::Key_X, {}, u"x"_s);
  EXPECT_EQ(bench.searchText(), u"x"_s);
  typeAhead->keepForWindow(bench.window, nullptr);
  bench.press(Qt::Key_Y, {}, u"y"_s);
  EXPECT_EQ(bench.searchText(), u"x"_s);
  typeAhead->windowNotComing();
  EXPECT_EQ(bench.searchText(), u"xy"_s);
  EXPECT_EQ(typeAhead->keptCount(), 0u);
}

// A key that reaches the awaited window itself the moment it takes the keyboard, before what was
// kept for it is handed over, comes after what was kept: the order typed.
TEST(KeyRouter, AKeyAtTheAwaitedWindowWaitsBehindWhatWasKeptForIt) {
  KeyBench bench;
  TypeAhead *typeAhead = bench.launcher.keys()->typeAhead();
  ASSERT_NE(typeAhead, nullptr);
  RecordingWindow dialog(bench.fixture.engine());
  ASSERT_NE(dialog.window(), nullptr);

  typeAhead->keepForWindow(bench.window, dialog.window());
  bench.press(Qt::Key_A, {}, u"a"_s);
  bench.press(Qt::Key_B, {}, u"b"_s);
  bool sent = false;
  // Told after the type-ahead, whose hand-over waits for a turn of its own.
  const QMetaObject::Connection early =
      QObject::connect(qGuiApp, &QGuiApplication::focusWindowChanged, [&](QWindow *focus) {
        if (sent || focus != dialog.window())
          return;
        sent = true;
        QKeyEvent down(QEvent::KeyPress, Qt::Key_C, {}, u"c"_s);
        QCoreApplication::sendEvent(dialog.window(), &down);
        QKeyEvent up(QEvent::KeyRelease, Qt::Key_C, {}, u"c"_s);
        QCoreApplication::sendEvent(dialog.window(), &up);
      });
  dialog.open();
  EXPECT_TRUE(waitUntil([&] { return dialog.typed() == u"abc"_s; })) << dialog.typed().toStdString();
  QObject::disconnect(early);
  EXPECT_TRUE(sent);
  EXPECT_FALSE(typeAhead->keepsForWindow());
  // Handed over, its keys are its own at once.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_D, {}, u"d"_s);
  QCoreApplication::sendEvent(dialog.window(), &down);
  EXPECT_EQ(dialog.typed(), u"abcd"_s);
}

// However the window's arrival, the launcher's hide and a late key fall on the turns, each key
// kept for the window reaches it once: the hand-over can be told twice (the focus change and
// keepForWindow's own look), the launcher can be shown again or hidden after it handed its keys,
// and a key can reach the window itself before it is the focus window.
TEST(KeyRouter, EachKeyKeptForAnotherWindowReachesItOnceWhateverTheOrderOfItsArrival) {
  struct Case {
    const char *name;
    std::function<void(KeyBench &, TypeAhead &, RecordingWindow &)> run;
    QString typed;
  };
  const auto drain = [] {
    for (int turn = 0; turn < 5; ++turn) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  };
  const auto hasKeyboard = [](RecordingWindow &dialog) {
    return waitUntil([&] { return QGuiApplication::focusWindow() == dialog.window(); });
  };
  const std::vector<Case> cases = {
      {"the window has the keyboard before the launcher keeps for it",
       [&](KeyBench &bench, TypeAhead &typeAhead, RecordingWindow &dialog) {
         dialog.open();
         ASSERT_TRUE(hasKeyboard(dialog));
         typeAhead.keepForWindow(bench.window, dialog.window());
         bench.press(Qt::Key_A, {}, u"a"_s);
         drain();
         bench.press(Qt::Key_B, {}, u"b"_s);
       },
       u"ab"_s},
      {"the window is named again as it takes the keyboard",
       [&](KeyBench &bench, TypeAhead &typeAhead, RecordingWindow &dialog) {
         typeAhead.keepForWindow(bench.window, nullptr);
         bench.press(Qt::Key_A, {}, u"a"_s);
         bench.press(Qt::Key_B, {}, u"b"_s);
         dialog.open();
         typeAhead.keepForWindow(bench.window, dialog.window());
         typeAhead.keepForWindow(bench.window, dialog.window());
       },
       u"ab"_s},
      {"a key reaches the window itself before it is the focus window",
       [&](KeyBench &bench, TypeAhead &typeAhead, RecordingWindow &dialog) {
         typeAhead.keepForWindow(bench.window, dialog.window());
         bench.press(Qt::Key_A, {}, u"a"_s);
         dialog.window()->show();
         QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, {});
         QCoreApplication::sendEvent(dialog.window(), &down);
         QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, {});
         QCoreApplication::sendEvent(dialog.window(), &up);
         dialog.window()->requestActivate();
       },
       u"a<esc>"_s},
      {"the launcher hides once it handed its keys, and a key still reaches it",
       [&](KeyBench &bench, TypeAhead &typeAhead, RecordingWindow &dialog) {
         typeAhead.keepForWindow(bench.window, dialog.window(), [&bench] { bench.window->hide(); });
         bench.press(Qt::Key_A, {}, u"a"_s);
         dialog.open();
         ASSERT_TRUE(waitUntil([&] { return dialog.typed() == u"a"_s; }));
         bench.press(Qt::Key_B, {}, u"b"_s);
         typeAhead.recheck(bench.window);
         bench.press(Qt::Key_C, {}, u"c"_s);
       },
       u"abc"_s},
      {"the launcher is shown again after it handed its keys",
       [&](KeyBench &bench, TypeAhead &typeAhead, RecordingWindow &dialog) {
         typeAhead.keepForWindow(bench.window, dialog.window());
         bench.press(Qt::Key_A, {}, u"a"_s);
         bench.press(Qt::Key_B, {}, u"b"_s);
         dialog.open();
         ASSERT_TRUE(waitUntil([&] { return !typeAhead.keepsForWindow(); }));
         typeAhead.windowNotComing();
         drain();
         typeAhead.windowNotComing();
       },
       u"ab"_s},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    KeyBench bench;
    TypeAhead *typeAhead = bench.launcher.keys()->typeAhead();
    ASSERT_NE(typeAhead, nullptr);
    RecordingWindow dialog(bench.fixture.engine());
    ASSERT_NE(dialog.window(), nullptr);
    c.run(bench, *typeAhead, dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog.typed() == c.typed && !typeAhead->keepsForWindow(); }))
        << dialog.typed().toStdString();
    // Nothing is handed a second time on a later turn.
    drain();
    EXPECT_EQ(dialog.typed(), c.typed);
    EXPECT_EQ(typeAhead->keptCount(), 0u);
    EXPECT_EQ(bench.searchText(), QString()) << "the launcher kept none of it";
  }
}

// A named window that shows and has not the keyboard when the focus's limit passes is asked for it
// once more: the keys wait for it still. Past that, what was kept for it is never sent into a
// window without the keyboard, where it would vanish: it reaches the window once it has the
// keyboard, or it is told lost once the window closed or another window held the keyboard through
// a second limit.
// The launcher hides once the wait ends (as it does for Settings and the chat): what was lost is
// told by the system then.
namespace {
struct RecordedNotices : AbstractDesktopNotificationClient {
  explicit RecordedNotices(std::vector<DesktopNotification> *into) : into(into) {}
  bool notify(const DesktopNotification &notification) override {
    into->push_back(notification);
    return true;
  }
  std::vector<DesktopNotification> *into;
};
} // namespace

TEST(KeyRouter, KeysKeptForAWindowPastTheLimitReachItLaterOrAreToldLost) {
  struct Case {
    const char *name;
    // Once the limit passed with "ab" kept: what the windows do then.
    std::function<void(KeyBench &, TypeAhead &, RecordingWindow &dialog, RecordingWindow &other)> after;
    QString dialogTyped;
    bool toldLost;
    bool launcherHides = false;
  };
  std::vector<DesktopNotification> notices;
  setDesktopNotificationClientMaker([&notices] { return std::make_unique<RecordedNotices>(&notices); });
  const auto noMaker = qScopeGuard([] { setDesktopNotificationClientMaker({}); });
  const auto limitPasses = [](TypeAhead &typeAhead) {
    ASSERT_TRUE(typeAhead.limit().isActive());
    EXPECT_EQ(std::chrono::milliseconds(typeAhead.limit().interval()), TypeAhead::kFocusLimit);
    QMetaObject::invokeMethod(const_cast<QTimer *>(&typeAhead.limit()), "timeout");
  };
  const std::vector<Case> cases = {
      {"the window takes the keyboard after the limit",
       [](KeyBench &, TypeAhead &, RecordingWindow &dialog, RecordingWindow &) {
         dialog.window()->requestActivate();
       },
       u"ab"_s, false},
      {"the window never takes it and is closed",
       [](KeyBench &, TypeAhead &, RecordingWindow &dialog, RecordingWindow &) {
         dialog.window()->setFlag(Qt::WindowDoesNotAcceptFocus);
         dialog.window()->hide();
       },
       QString(), true},
      {"another window of ours holds the keyboard through the second limit",
       [&](KeyBench &, TypeAhead &typeAhead, RecordingWindow &dialog, RecordingWindow &other) {
         dialog.window()->setFlag(Qt::WindowDoesNotAcceptFocus);
         other.open();
         ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == other.window(); }));
         EXPECT_TRUE(typeAhead.keepsForWindow()) << "kept through the other window's arrival";
         limitPasses(typeAhead);
       },
       QString(), true},
      {"the window is closed and the launcher hides with the wait",
       [](KeyBench &, TypeAhead &, RecordingWindow &dialog, RecordingWindow &) {
         dialog.window()->setFlag(Qt::WindowDoesNotAcceptFocus);
         dialog.window()->hide();
       },
       QString(), true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    notices.clear();
    KeyBench bench;
    TypeAhead *typeAhead = bench.launcher.keys()->typeAhead();
    ASSERT_NE(typeAhead, nullptr);
    ToastService *toasts = bench.fixture.services().toastService();
    ASSERT_NE(toasts, nullptr);
    RecordingWindow dialog(bench.fixture.engine());
    RecordingWindow other(bench.fixture.engine());
    ASSERT_NE(dialog.window(), nullptr);
    ASSERT_NE(other.window(), nullptr);
    // The window showed and the launcher has the keyboard back: it is the one without it.
    dialog.open();
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == dialog.window(); }));
    bench.window->requestActivate();
    ASSERT_TRUE(waitUntil([&] { return bench.window->isActive(); }));
    QQuickWindow *launcher = bench.window;
    typeAhead->keepForWindow(launcher, dialog.window(), [&] {
      if (c.launcherHides)
        launcher->hide();
    });
    bench.press(Qt::Key_A, {}, u"a"_s);
    bench.press(Qt::Key_B, {}, u"b"_s);
    limitPasses(*typeAhead);
    c.after(bench, *typeAhead, dialog, other);
    EXPECT_TRUE(waitUntil([&] { return !typeAhead->keepsForWindow(); }));
    EXPECT_TRUE(waitUntil([&] { return dialog.typed() == c.dialogTyped; })) << dialog.typed().toStdString();
    EXPECT_EQ(typeAhead->keptCount(), 0u);
    EXPECT_EQ(other.typed(), QString());
    EXPECT_EQ(bench.searchText(), QString()) << "the launcher kept none of it";
    const Toast *toast = toasts->current();
    if (c.launcherHides) {
      EXPECT_EQ(toast, nullptr) << "not into a footer nobody sees";
      ASSERT_EQ(notices.size(), 1u);
      EXPECT_EQ(notices[0].title, u"Failed to keep what was typed"_s);
      EXPECT_TRUE(notices[0].body.contains(u"2 key presses"_s)) << notices[0].body.toStdString();
    } else if (c.toldLost) {
      // Each case runs whatever the one before did.
      EXPECT_NE(toast, nullptr);
      EXPECT_EQ(toast ? toast->title() : QString(), u"Failed to keep what was typed"_s);
      EXPECT_TRUE(toast && toast->message().contains(u"2 key presses"_s));
    } else {
      EXPECT_EQ(toast, nullptr);
    }
  }
}
