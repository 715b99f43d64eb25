// The launcher window's key routing; see the header.
#include "server/launcher/key_router.h"

#include "server/launcher/type_ahead.h"

#include "server/config/config_manager.h"
#include "server/config/keybind_manager.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/quick/key_target.h"
#include "server/views/action_panel_controller.h"
#include "server/views/actions.h"
#include "server/views/base_view.h"
#include "server/views/navigation_controller.h"
#include "server/views/settings_controller.h"

#include <QKeyEvent>
#include <QKeySequence>
#include <QLoggingCategory>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <optional>

// Where each press went, for "QT_LOGGING_RULES=orvanta.launcher.keys.debug=true".
Q_LOGGING_CATEGORY(lcKeys, "orvanta.launcher.keys", QtWarningMsg)

namespace {

using F = KeyFocus;
using S = KeyState;
using R = KeyReceiver;
using T = KeyStep;
using M = KeyMatch;

constexpr int kNone = 0;
constexpr int kCtrl = Qt::ControlModifier;
constexpr int kShift = Qt::ShiftModifier;

// The focus kinds, grouped as the rows name them.
constexpr KeyFocusSet kAnyFocus = KeyFocusSet::fromInt(0xffff);
constexpr KeyFocusSet kOutsideOverlay = KeyFocusSet::fromInt(0xffff & ~int(KeyFocus::Overlay));
constexpr KeyFocusSet kTextFields = F::Search | F::Argument | F::Text | F::TextArea;
constexpr KeyFocusSet kLists = F::Search | F::Argument | F::ArgumentChoice | F::View | F::Viewer;
// A closed dropdown among the arguments keeps the selection where it is: its arrows move nothing.
constexpr KeyFocusSet kListMoves = F::Search | F::Argument | F::View | F::Viewer;
constexpr KeyFocusSet kPages = F::Search | F::View | F::Viewer;
constexpr KeyFocusSet kControls = F::Control | F::ArgumentChoice;

// The keys the rows below name.
constexpr KeyChord kEscape[] = {{Qt::Key_Escape, kNone}};
constexpr KeyChord kShiftEscape[] = {{Qt::Key_Escape, kShift}};
constexpr KeyChord kEscapes[] = {{Qt::Key_Escape, kNone}, {Qt::Key_Escape, kShift}};
constexpr KeyChord kReturn[] = {{Qt::Key_Return, kNone}};
constexpr KeyChord kReturnAnyHeld[] = {{Qt::Key_Return}};
constexpr KeyChord kTab[] = {{Qt::Key_Tab, kNone}};
constexpr KeyChord kBacktabs[] = {{Qt::Key_Backtab, kNone}, {Qt::Key_Backtab, kShift}, {Qt::Key_Tab, kShift}};
constexpr KeyChord kTabs[] = {{Qt::Key_Tab, kNone}, {Qt::Key_Backtab, kNone}, {Qt::Key_Backtab, kShift},
                              {Qt::Key_Tab, kShift}};
constexpr KeyChord kSpace[] = {{Qt::Key_Space, kNone}, {Qt::Key_Space, kShift}};
constexpr KeyChord kBackspaceAnyHeld[] = {{Qt::Key_Backspace}};
constexpr KeyChord kUp[] = {{Qt::Key_Up, kNone}};
constexpr KeyChord kDown[] = {{Qt::Key_Down, kNone}};
constexpr KeyChord kLeft[] = {{Qt::Key_Left, kNone}};
constexpr KeyChord kRight[] = {{Qt::Key_Right, kNone}};
constexpr KeyChord kArrows[] = {{Qt::Key_Up}, {Qt::Key_Down}, {Qt::Key_Left}, {Qt::Key_Right}};
constexpr KeyChord kCtrlUp[] = {{Qt::Key_Up, kCtrl}};
constexpr KeyChord kCtrlDown[] = {{Qt::Key_Down, kCtrl}};
constexpr KeyChord kUpAnyHeld[] = {{Qt::Key_Up}};
constexpr KeyChord kDownAnyHeld[] = {{Qt::Key_Down}};
constexpr KeyChord kUpDownAnyHeld[] = {{Qt::Key_Up}, {Qt::Key_Down}};
// Shift with an arrow, Home or End extends a selection of the text.
constexpr KeyChord kSelectingKeys[] = {{Qt::Key_Up, kShift},   {Qt::Key_Down, kShift}, {Qt::Key_Left, kShift},
                                       {Qt::Key_Right, kShift}, {Qt::Key_Home, kShift}, {Qt::Key_End, kShift}};
constexpr KeyChord kPageUp[] = {{Qt::Key_PageUp, kNone}};
constexpr KeyChord kPageDown[] = {{Qt::Key_PageDown, kNone}};
constexpr KeyChord kHome[] = {{Qt::Key_Home, kNone}};
constexpr KeyChord kEnd[] = {{Qt::Key_End, kNone}};
constexpr KeyChord kCtrlHome[] = {{Qt::Key_Home, kCtrl}};
constexpr KeyChord kCtrlEnd[] = {{Qt::Key_End, kCtrl}};
// Select all, copy, paste and undo are never an action's, whatever action is bound to them.
constexpr KeyChord kTextFieldChords[] = {
    {Qt::Key_A, kCtrl}, {Qt::Key_C, kCtrl}, {Qt::Key_V, kCtrl}, {Qt::Key_Z, kCtrl}};
constexpr KeyChord kPaste[] = {{Qt::Key_V, kCtrl}, {Qt::Key_Insert, kShift}};
// A read-only text's own: scrolling by the page and its context menu (its copy and select-all are
// everyone's).
constexpr KeyChord kViewerChords[] = {{Qt::Key_PageUp, kNone}, {Qt::Key_PageDown, kNone}, {Qt::Key_Menu, kNone}};
// Where no search field stands beside it, a clicked text's Home and End move its caret.
constexpr KeyChord kLineEnds[] = {{Qt::Key_Home, kNone}, {Qt::Key_End, kNone}};
// What edits a field's text or moves its cursor without a modifier.
constexpr KeyChord kEditingKeys[] = {{Qt::Key_Backspace, kNone}, {Qt::Key_Delete, kNone}, {Qt::Key_Insert, kNone},
                                     {Qt::Key_Tab, kNone},       {Qt::Key_Backtab, kNone}, {Qt::Key_Backtab, kShift}};
constexpr KeyChord kCursorKeys[] = {
    {Qt::Key_Left, kNone}, {Qt::Key_Right, kNone}, {Qt::Key_Home, kNone}, {Qt::Key_End, kNone}};
// Typing while a list or a text has the keyboard, with the search field beside it.
constexpr KeyChord kDeletingKeys[] = {{Qt::Key_Backspace, kNone}, {Qt::Key_Delete, kNone}};
// A text area's own lines.
constexpr KeyChord kTextAreaKeys[] = {{Qt::Key_Return, kNone}, {Qt::Key_Return, kShift}, {Qt::Key_Up, kNone},
                                      {Qt::Key_Down, kNone},   {Qt::Key_PageUp, kNone},  {Qt::Key_PageDown, kNone},
                                      {Qt::Key_Home, kCtrl},   {Qt::Key_End, kCtrl}};
constexpr KeyChord kControlSpace[] = {{Qt::Key_Space, kNone}};

constexpr int kToggleActionPanel = int(Keybind::ToggleActionPanel);
constexpr int kOpenSearchFilter = int(Keybind::OpenSearchFilter);
constexpr int kOpenSettings = int(Keybind::OpenSettings);

constexpr int kUpward = 1, kDownward = 2, kLeftward = 3;

// The rows, tried in this order; the first that applies decides.
constexpr KeyRow kRows[] = {
    // Who has the keyboard.
    {"a panel or field that takes every key", M::Any, {}, 0, kAnyFocus, S::Captures, {}, R::Field, T::Pass},
    // Where the window holds the keyboard (a picker, the launcher on X11), the hot key reaches
    // nobody else: it hides the window as it would from anywhere.
    {"the hot key", M::HotKey, {}, 0, kAnyFocus, {}, {}, R::Window, T::ToggleWindow},
    {"an alert", M::Any, {}, 0, kAnyFocus, S::Alert, {}, R::Field, T::Pass},
    // An overlay is left only as a whole: Escape and Shift+Escape give it up and go back.
    {"Escape in an overlay", M::Chords, kEscapes, 0, kAnyFocus, S::Overlay, {}, R::Window, T::LeaveOverlay},
    {"a key outside the overlay", M::Any, {}, 0, kOutsideOverlay, S::Overlay, {}, R::Window, T::FocusOverlay},
    {"an overlay", M::Any, {}, 0, kAnyFocus, S::Overlay, {}, R::Field, T::Pass},
    {"Shift+Escape", M::Chords, kShiftEscape, 0, kAnyFocus, {}, {}, R::Window, T::PopToRoot},
    {"the panel key", M::Keybind, {}, kToggleActionPanel, kAnyFocus, {}, {}, R::Window, T::TogglePanel},
    {"a pop-up's choices", M::Any, {}, 0, kAnyFocus, S::Popup, {}, R::Field, T::Pass},

    // The action panel and the footer menu.
    {"Escape in a panel", M::Chords, kEscape, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelPop},
    // Elsewhere in a typed filter Left moves its caret.
    {"Left at the start of a submenu's filter", M::Chords, kLeft, 0, kAnyFocus, S::Panel | S::Submenu | S::CaretAtStart,
     {}, R::Panel, T::PanelPop},
    {"the scheme's left in a submenu", M::Navigation, {}, kLeftward, kAnyFocus, S::Panel | S::Submenu, {}, R::Panel,
     T::PanelPop},
    {"Ctrl+Up in a panel", M::Chords, kCtrlUp, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelSectionUp},
    {"Ctrl+Down in a panel", M::Chords, kCtrlDown, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelSectionDown},
    {"Up in a panel", M::AnyHeld, kUpAnyHeld, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelUp},
    {"Down in a panel", M::AnyHeld, kDownAnyHeld, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelDown},
    {"the scheme's up in a panel", M::Navigation, {}, kUpward, kAnyFocus, S::Panel, {}, R::Panel, T::PanelUp},
    {"the scheme's down in a panel", M::Navigation, {}, kDownward, kAnyFocus, S::Panel, {}, R::Panel, T::PanelDown},
    {"the scheme's sideways keys in a panel", M::Navigation, {}, 0, kAnyFocus, S::Panel, {}, R::Field, T::Pass},
    {"Return in a panel", M::AnyHeld, kReturnAnyHeld, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelActivate},
    {"a shortcut in a panel", M::Modified, {}, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelShortcut},
    {"typing in a panel's filter", M::Any, {}, 0, kAnyFocus, S::Panel, {}, R::Field, T::Pass},

    // The window's own keys.
    {"Escape", M::Chords, kEscape, 0, kAnyFocus, {}, {}, R::Window, T::Escape},
    {"Return while compacted", M::Chords, kReturn, 0, kAnyFocus, S::Compacted, {}, R::Window, T::Expand},
    {"an arrow while compacted", M::AnyHeld, kArrows, 0, kAnyFocus, S::Compacted, {}, R::Window, T::Expand},

    // Tab where the focus does not follow the window's chain: a view that makes its rows as they
    // come steps it in the order of its model; the last argument hands it back to the search text.
    {"Tab in a view that steps its focus", M::Chords, kTabs, 0, kAnyFocus, S::StepsFocus, {}, R::Window,
     T::StepFocus},
    {"Tab on an item that names where Tab goes", M::Chords, kTab, 0, kAnyFocus, S::TabTarget, {}, R::Window,
     T::FocusTabTarget},
    {"Shift+Tab on an item that names where it goes", M::Chords, kBacktabs, 0, kAnyFocus, S::BacktabTarget, {},
     R::Window, T::FocusTabTarget},

    // The moves a list or grid makes with the arrows, before what the field does with them: Up at
    // the root's first row, with any modifiers, steps through the search history first.
    {"Up at the root's first row", M::AnyHeld, kUpAnyHeld, 0, F::Search, {}, {}, R::ViewFilter, T::Filter},
    {"the scheme's up at the root's first row", M::Navigation, {}, kUpward, F::Search, {}, S::Accessory,
     R::ViewFilter, T::Filter},
    {"Up in a list", M::Chords, kUp, 0, kListMoves, S::Offered, {}, R::View, T::MoveUp},
    {"Down in a list", M::Chords, kDown, 0, kListMoves, S::Offered, {}, R::View, T::MoveDown},
    {"Ctrl+Up in a list", M::Chords, kCtrlUp, 0, kListMoves, S::Offered, {}, R::View, T::MoveSectionUp},
    {"Ctrl+Down in a list", M::Chords, kCtrlDown, 0, kListMoves, S::Offered, {}, R::View, T::MoveSectionDown},
    {"Up and Down on an argument's closed dropdown", M::AnyHeld, kUpDownAnyHeld, 0, F::ArgumentChoice, {}, {},
     R::Window, T::Swallow},
    {"Left in a grid", M::Chords, kLeft, 0, kPages, S::Offered, {}, R::View, T::MoveLeft},
    {"Right in a grid", M::Chords, kRight, 0, kPages, S::Offered, {}, R::View, T::MoveRight},

    // What a field keeps.
    // A read-only text that has a field for what is typed (Quick AI's answer and its question).
    {"typing on a text that sends it to a field", M::Typing, {}, 0, F::View | F::Viewer, S::TypingTarget, {},
     R::Window, T::FocusTypingTarget},
    {"a dead key on a text that sends typing to a field", M::DeadKey, {}, 0, F::View | F::Viewer, S::TypingTarget, {},
     R::Window, T::FocusTypingTarget},
    {"a paste on a text that sends typing to a field", M::Chords, kPaste, 0, F::View | F::Viewer, S::TypingTarget, {},
     R::Window, T::FocusTypingTarget},
    {"select all, copy, paste and undo, never an action's", M::Chords, kTextFieldChords, 0, kAnyFocus, {}, {},
     R::Field, T::Pass},
    {"a read-only text's page and menu keys", M::Chords, kViewerChords, 0, F::Viewer, {}, {}, R::Field, T::Pass},
    {"Shift and an arrow in a read-only text", M::Chords, kSelectingKeys, 0, F::Viewer, {}, {}, R::Field, T::Pass},
    {"Home and End in a clicked text of its own", M::Chords, kLineEnds, 0, F::Viewer, {}, S::SearchEditable,
     R::Field, T::Pass},
    {"emacs editing in the search field", M::Emacs, {}, 0, F::Search, S::Emacs, {}, R::Field, T::Pass},
    {"Tab at the root with Ask AI", M::Chords, kTab, 0, F::Search, S::AskAI, {}, R::Window, T::AskAI},
    {"Space at the root, for an alias", M::Chords, kSpace, 0, F::Search, {}, {}, R::ViewFilter, T::Filter},
    {"Backspace on an empty field", M::AnyHeld, kBackspaceAnyHeld, 0, kPages, S::FieldEmpty | S::BackAllowed,
     S::AutoRepeat, R::Window, T::GoBack},
    {"typing while a list or a text has the keyboard", M::Typing, {}, 0, F::View | F::Viewer, S::SearchEditable, {},
     R::Window, T::FocusSearch},
    {"deleting while a list or a text has the keyboard", M::Chords, kDeletingKeys, 0, F::View | F::Viewer,
     S::SearchEditable, {}, R::Window, T::FocusSearch},
    {"the cursor keys in a search text, while a list or a text has the keyboard", M::Chords, kCursorKeys, 0,
     F::View | F::Viewer, S::SearchEditable, S::FieldEmpty, R::Window, T::FocusSearch},
    {"typing in a text field", M::Typing, {}, 0, kTextFields, {}, {}, R::Field, T::Pass},
    {"editing keys in a text field", M::Chords, kEditingKeys, 0, kTextFields, {}, {}, R::Field, T::Pass},
    {"the cursor keys in a typed search text", M::Chords, kCursorKeys, 0, F::Search, {}, S::FieldEmpty, R::Field,
     T::Pass},
    {"the cursor keys in a text field", M::Chords, kCursorKeys, 0, F::Argument | F::Text | F::TextArea, {}, {},
     R::Field, T::Pass},
    {"a text area's own lines", M::Chords, kTextAreaKeys, 0, F::TextArea, {}, {}, R::Field, T::Pass},
    {"Return in a form of one text field", M::Chords, kReturn, 0, F::Text, S::ReturnSubmits, {}, R::Window,
     T::Submit},
    {"Space on a control", M::Chords, kControlSpace, 0, kControls, {}, {}, R::Field, T::Pass},
    {"Return on a control that opens on it", M::Chords, kReturn, 0, kControls, S::ReturnOpens, {}, R::Field,
     T::Pass},
    {"Tab among the controls", M::Chords, kEditingKeys, 0, kControls, {}, {}, R::Field, T::Pass},

    // Actions, and the launcher's keys that an action may also declare.
    {"an action's own shortcut", M::Any, {}, 0, kAnyFocus, S::Claimed, {}, R::Action, T::Run},
    {"quick access", M::CtrlDigit, {}, 0, kAnyFocus, {}, {}, R::ViewFilter, T::Filter},
    {"the search accessory key", M::Keybind, {}, kOpenSearchFilter, kAnyFocus, S::Accessory, {}, R::Window,
     T::OpenAccessory},
    {"the navigation keys", M::Navigation, {}, 0, kLists | F::Control, {}, {}, R::View, T::Navigate},
    {"Page Up in a list", M::Chords, kPageUp, 0, kPages, S::Offered, {}, R::View, T::MovePageUp},
    {"Page Down in a list", M::Chords, kPageDown, 0, kPages, S::Offered, {}, R::View, T::MovePageDown},
    {"Home on an empty field", M::Chords, kHome, 0, kPages, S::FieldEmpty | S::Offered, {}, R::View, T::MoveFirst},
    {"End on an empty field", M::Chords, kEnd, 0, kPages, S::FieldEmpty | S::Offered, {}, R::View, T::MoveLast},
    {"Ctrl+Home", M::Chords, kCtrlHome, 0, kPages, S::Offered, {}, R::View, T::MoveFirst},
    {"Ctrl+End", M::Chords, kCtrlEnd, 0, kPages, S::Offered, {}, R::View, T::MoveLast},
    {"the settings key", M::Keybind, {}, kOpenSettings, kAnyFocus, {}, {}, R::Window, T::OpenSettings},
    // Alt and a letter that no action claims types nothing: it is no character of the layout.
    {"Alt and a character", M::AltTyping, {}, 0, kAnyFocus, {}, {}, R::Window, T::Swallow},
    {"anything else", M::Any, {}, 0, kAnyFocus, {}, {}, R::Field, T::Pass},
};

constexpr Qt::KeyboardModifiers kActing = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

Keyboard::ShortcutCandidates candidatesOf(const KeyPress &press) {
  return Keyboard::Shortcut::fromKey(press.key, press.modifiers, press.scanCode);
}

bool chordMatches(const KeyChord &chord, const Keyboard::ShortcutCandidates &candidates, bool anyHeld) {
  for (int i = 0; i < candidates.count; ++i) {
    const Keyboard::Shortcut &candidate = candidates.shortcuts[std::size_t(i)];
    if (candidate.key != chord.key)
      continue;
    if (anyHeld || (candidate.modifiers & ~Qt::KeypadModifier) == Qt::KeyboardModifiers::fromInt(chord.modifiers))
      return true;
  }
  return false;
}

bool isTyping(const KeyPress &press) {
  if (press.modifiers & kActing)
    return false;
  return !press.text.isEmpty() && press.text.front() >= QLatin1Char(' ') && press.text.front() != QChar(0x7f);
}

bool isCtrlDigit(const KeyPress &press, const Keyboard::ShortcutCandidates &candidates) {
  if ((press.modifiers & ~Qt::KeypadModifier) != Qt::ControlModifier)
    return false;
  for (int i = 0; i < candidates.count; ++i) {
    const int key = candidates.shortcuts[std::size_t(i)].key;
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
      return true;
  }
  return false;
}

// The emacs scheme's editing keys of the search field: Control or Alt (not both, nothing else but
// the keypad and group switch) with one of its letters, or Alt+Backspace.
bool isEmacsEdit(const KeyPress &press) {
  const Qt::KeyboardModifiers mods = press.modifiers;
  const Qt::KeyboardModifiers allowed =
      Qt::ControlModifier | Qt::AltModifier | Qt::KeypadModifier | Qt::GroupSwitchModifier;
  if (mods & ~allowed)
    return false;
  const bool ctrl = mods & Qt::ControlModifier;
  const bool alt = mods & Qt::AltModifier;
  if (ctrl && !alt)
    return std::ranges::contains(std::array{Qt::Key_A, Qt::Key_E, Qt::Key_B, Qt::Key_F, Qt::Key_K, Qt::Key_U},
                                 press.key);
  if (alt && !ctrl)
    return std::ranges::contains(std::array{Qt::Key_B, Qt::Key_F, Qt::Key_Backspace, Qt::Key_D}, press.key);
  return false;
}

int navigationDirection(const KeyPress &press, bool emacs) {
  return Keyboard::matchNavigationScheme(press.key, press.modifiers,
                                         emacs ? QStringView(u"emacs") : QStringView(u"default"));
}

// The candidates are the press's, read once for all the rows (the layout's lookup is not free).
bool keysMatch(const KeyRow &row, const KeyPress &press, const KeyFacts &facts,
               const Keyboard::ShortcutCandidates &candidates) {
  switch (row.match) {
  case M::Any:
    return true;
  case M::Chords:
  case M::AnyHeld:
    return std::ranges::any_of(row.chords, [&](const KeyChord &chord) {
      return chordMatches(chord, candidates, row.match == M::AnyHeld);
    });
  case M::Typing:
    return isTyping(press);
  case M::DeadKey:
    return press.key >= Qt::Key_Dead_Grave && press.key <= Qt::Key_Dead_Longsolidusoverlay &&
           !(press.modifiers & (Qt::ControlModifier | Qt::MetaModifier));
  case M::AltTyping:
    return (press.modifiers & kActing) == Qt::AltModifier && !press.text.isEmpty() &&
           press.text.front() >= QLatin1Char(' ');
  case M::Modified:
    return bool(press.modifiers & kActing);
  case M::CtrlDigit:
    return isCtrlDigit(press, candidates);
  case M::Navigation: {
    const int direction = navigationDirection(press, facts.emacs);
    return direction != 0 && (row.param == 0 || row.param == direction);
  }
  case M::Emacs:
    return isEmacsEdit(press);
  case M::Keybind: {
    const Keyboard::Shortcut bound = Keyboard::Shortcut::fromKeybind(Keybind(row.param));
    return bound.valid && Keyboard::containsShortcut(candidates, bound);
  }
  case M::HotKey:
    return facts.hotKey && facts.hotKey->valid && Keyboard::containsShortcut(candidates, *facts.hotKey);
  }
  return false;
}

// Calls the QML function `name` of `item` without arguments: its answer as a truth value (an
// answer of nothing is false), or none when the item has no such function.
std::optional<bool> callFunction(QObject *item, const char *name) {
  if (!item)
    return std::nullopt;
  const QMetaObject *meta = item->metaObject();
  const int index = meta->indexOfMethod(QByteArray(name) + "()");
  if (index < 0)
    return std::nullopt;
  const QMetaMethod method = meta->method(index);
  if (method.returnMetaType() == QMetaType::fromType<bool>()) {
    bool answer = false;
    method.invoke(item, Qt::DirectConnection, Q_RETURN_ARG(bool, answer));
    return answer;
  }
  if (method.returnMetaType() == QMetaType::fromType<QVariant>()) {
    QVariant answer;
    method.invoke(item, Qt::DirectConnection, Q_RETURN_ARG(QVariant, answer));
    return answer.isValid() && answer.toBool();
  }
  method.invoke(item, Qt::DirectConnection);
  return false;
}

KeyPress pressOf(const QKeyEvent &event) {
  return KeyPress{event.key(), event.modifiers() & ~Qt::KeypadModifier, event.nativeScanCode(), event.text(),
                  event.isAutoRepeat()};
}

// The step of a move of the navigation scheme's direction.
KeyStep moveOfDirection(int direction) {
  switch (direction) {
  case 1:
    return T::MoveUp;
  case 2:
    return T::MoveDown;
  case 3:
    return T::MoveLeft;
  default:
    return T::MoveRight;
  }
}

} // namespace

std::optional<KeyTarget::Move> moveOfStep(KeyStep step) {
  switch (step) {
  case T::MoveUp:
    return KeyTarget::MoveUp;
  case T::MoveDown:
    return KeyTarget::MoveDown;
  case T::MoveLeft:
    return KeyTarget::MoveLeft;
  case T::MoveRight:
    return KeyTarget::MoveRight;
  case T::MoveSectionUp:
    return KeyTarget::MoveSectionUp;
  case T::MoveSectionDown:
    return KeyTarget::MoveSectionDown;
  case T::MovePageUp:
    return KeyTarget::MovePageUp;
  case T::MovePageDown:
    return KeyTarget::MovePageDown;
  case T::MoveFirst:
    return KeyTarget::MoveFirst;
  case T::MoveLast:
    return KeyTarget::MoveLast;
  default:
    return std::nullopt;
  }
}

// --- the table ---

std::span<const KeyRow> KeyRouter::table() { return kRows; }

namespace {

bool rowMatches(const KeyRow &row, const KeyPress &press, const KeyFacts &facts,
                const Keyboard::ShortcutCandidates &candidates) {
  if (!row.focus.testFlag(facts.focus))
    return false;
  const KeyStates lazy = S::Claimed | S::Offered | S::CaretAtStart;
  if ((facts.states & row.refuse & ~lazy) || (row.need & ~lazy & ~facts.states))
    return false;
  if (!keysMatch(row, press, facts, candidates))
    return false;
  if (row.need.testFlag(S::CaretAtStart) && !(facts.caretAtStart ? facts.caretAtStart() : true))
    return false;
  if (row.need.testFlag(S::Claimed) && !(facts.claimed && facts.claimed()))
    return false;
  if (row.need.testFlag(S::Offered) && !(facts.offers && facts.offers(row.step)))
    return false;
  return true;
}

} // namespace

bool KeyRouter::matches(const KeyRow &row, const KeyPress &press, const KeyFacts &facts) {
  return rowMatches(row, press, facts, candidatesOf(press));
}

const KeyRow *KeyRouter::route(const KeyPress &press, const KeyFacts &facts, std::size_t from) {
  const Keyboard::ShortcutCandidates candidates = candidatesOf(press);
  for (std::size_t i = from; i < std::size(kRows); ++i)
    if (rowMatches(kRows[i], press, facts, candidates))
      return &kRows[i];
  return nullptr;
}

// --- repeats ---

bool KeyRepeats::press(int key, quint64 timestamp, bool autoRepeat) {
  // A release and a press this close together are the platform's repeat, not a person's tap.
  constexpr quint64 kReleaseGapMs = 30;
  bool repeat = autoRepeat;
  if (key == m_key && !repeat) {
    if (m_down)
      repeat = true; // no release came between
    else if (m_released && timestamp >= m_releasedAt && timestamp - m_releasedAt < kReleaseGapMs)
      repeat = true;
    else if (timestamp >= m_pressedAt && timestamp - m_pressedAt < kTapGapMs)
      repeat = true;
  }
  m_key = key;
  m_down = true;
  m_pressedAt = timestamp;
  m_released = false;
  return repeat;
}

void KeyRepeats::release(int key, quint64 timestamp, bool autoRepeat) {
  if (autoRepeat || key != m_key)
    return;
  m_down = false;
  m_released = true;
  m_releasedAt = timestamp;
}

// --- the router ---

struct KeyRouter::Focus {
  KeyFocus kind = KeyFocus::View;
  bool captures = false;
  bool popup = false;
  bool returnOpens = true;
  QQuickItem *item = nullptr;
  QObject *form = nullptr; // the form around the focus, asked whether Return submits it
  KeyTargetAttached *settler = nullptr; // the field whose typed text waits to be passed on
  QObject *view = nullptr;              // the view its keys move, where the focus chain names one
  ActionPanelController *panel = nullptr; // the controller of the panel that has the keyboard
  QObject *panelPage = nullptr;           // the page it shows
  QQuickItem *overlay = nullptr;          // the overlay the focus is in
  KeyTargetAttached *typing = nullptr;    // where typing goes elsewhere
  KeyTargetAttached *stepper = nullptr;   // the view that steps the focus on Tab
  QQuickItem *tabTarget = nullptr;        // where Tab goes from the focused item
  QQuickItem *backtabTarget = nullptr;    // and Shift+Tab
  QObject *host = nullptr;                // the view whose page holds the focus
};

// One press as the router described it, and the row it chose: kept from its ShortcutOverride
// for its KeyPress, which describes the focus and the facts again and looks up a row again only
// where the press or the focus differ.
struct KeyRouter::Route {
  QPointer<QQuickWindow> window;
  QPointer<QQuickItem> focusItem;
  quint64 timestamp = 0;
  KeyPress press;
  Focus focus;
  KeyFacts facts; // their lazy conditions read this route's action
  const KeyRow *row = nullptr;
  // Within one event: the action bound to the press, looked up once.
  bool actionLooked = false;
  AbstractAction *action = nullptr;

  Route() = default;
  Route(const Route &) = delete;
  Route &operator=(const Route &) = delete;

  // Whether `event` in `window` is the press described here, the keyboard where it was.
  bool describes(const QQuickWindow *in, const QKeyEvent &event) const {
    return window == in && focusItem == in->activeFocusItem() && press.key == event.key() &&
           press.modifiers == (event.modifiers() & ~Qt::KeypadModifier) &&
           press.scanCode == event.nativeScanCode() && timestamp == event.timestamp();
  }
};

KeyRouter::KeyRouter(ApplicationContext &context, std::unique_ptr<Window> window, ActionPanelController &actionPanel,
                     ActionPanelController &footerPanel, QObject *parent)
    : QObject(parent), m_context(context), m_windowOwner(std::move(window)), m_window(*m_windowOwner),
      m_actionPanel(actionPanel), m_footerPanel(footerPanel) {
  m_commandHoldTimer.setSingleShot(true);
  m_commandHoldTimer.setInterval(250);
  connect(&m_commandHoldTimer, &QTimer::timeout, this, [this] { setCommandHeld(true); });
  connect(&m_actionPanel, &ActionPanelController::actionsChanged, this, &KeyRouter::updateQuickAccessClaims);
  if (m_context.navigation)
    m_typeAhead = new TypeAhead(
        *m_context.navigation, [this](QQuickWindow *window) { return openingViewHasKeyboard(window); }, this);
}

// Where the opening view's keys go has the focus: the search field, one of its fields; a view
// whose keys are its actions has them once its content came.
// A question or an overlay that shows meanwhile takes the keys as it would a moment later.
bool KeyRouter::openingViewHasKeyboard(QQuickWindow *window) const {
  const NavigationController *navigation = m_context.navigation;
  const BaseView *view = navigation ? navigation->openingView() : nullptr;
  if (!view)
    return !navigation || !navigation->isOpening();
  if (m_window.alertVisible() || m_window.hasOverlay())
    return true;
  if (!view->keysReady())
    return false;
  const Focus focus = describeFocus(window);
  switch (view->keyHome()) {
  case BaseView::KeyHome::Search:
    // Or where its own page put the focus (a script's output takes it, its search bar shown).
    return focus.kind == KeyFocus::Search || (focus.host == view && focus.kind != KeyFocus::View);
  case BaseView::KeyHome::Field: {
    // A field of its own page (the view below may still have the focus in one of its own): a text
    // field, or the Tab stop of a control that keeps its focus on an item inside.
    if (focus.host && focus.host != view)
      return false;
    if (focus.kind == KeyFocus::Text || focus.kind == KeyFocus::TextArea || focus.kind == KeyFocus::Control ||
        focus.kind == KeyFocus::Argument || focus.kind == KeyFocus::ArgumentChoice)
      return true;
    for (const QQuickItem *item = focus.item; item; item = item->parentItem()) {
      const KeyTargetAttached *target = KeyTarget::of(item);
      if (target && (target->role() == KeyTarget::Form || target->host()))
        return false;
      if (item->activeFocusOnTab())
        return true;
    }
    return false;
  }
  case BaseView::KeyHome::View:
    // Its keys are its actions and moves, wherever the focus is.
    return true;
  }
  return true;
}

KeyRouter::~KeyRouter() {
  for (const QPointer<QQuickWindow> &window : m_windows)
    if (window)
      window->removeEventFilter(this);
}

void KeyRouter::routeKeysOf(QQuickWindow *window) {
  if (!window || std::ranges::any_of(m_windows, [window](const QPointer<QQuickWindow> &known) { return known == window; }))
    return;
  std::erase_if(m_windows, [](const QPointer<QQuickWindow> &known) { return known.isNull(); });
  m_windows.emplace_back(window);
  window->installEventFilter(this);
  connect(window, &QQuickWindow::activeFocusItemChanged, this, [this, window] {
    if (m_typeAhead)
      m_typeAhead->recheck(window);
  });
}

void KeyRouter::stopRoutingKeysOf(QQuickWindow *window) {
  if (!window)
    return;
  window->removeEventFilter(this);
  disconnect(window, &QQuickWindow::activeFocusItemChanged, this, nullptr);
  std::erase_if(m_windows, [window](const QPointer<QQuickWindow> &known) { return known == window || !known; });
}

bool KeyRouter::eventFilter(QObject *watched, QEvent *event) {
  auto *window = qobject_cast<QQuickWindow *>(watched);
  if (!window)
    return QObject::eventFilter(watched, event);
  const QEvent::Type type = event->type();
  // Releases that come after the window lost the keyboard go elsewhere.
  if (type == QEvent::Hide || type == QEvent::FocusOut) {
    m_takenKeys.clear();
    m_repeats.reset();
    m_overridden.reset();
  }
  if (type == QEvent::Hide && m_typeAhead)
    QMetaObject::invokeMethod(this, [this, guarded = QPointer(window)] {
      if (guarded && m_typeAhead)
        m_typeAhead->recheck(guarded);
    }, Qt::QueuedConnection);
  if (type == QEvent::MouseButtonPress && m_typeAhead)
    m_typeAhead->pointerPressed(window);
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::ShortcutOverride)
    return QObject::eventFilter(watched, event);
  auto *key = static_cast<QKeyEvent *>(event);
  // Typed while a view opens: the view's, once it can take it.
  if (m_typeAhead && m_typeAhead->keeps(window, *key))
    return true;
  // Every later receiver sees the keypad's keys as the main keyboard's.
  if (type != QEvent::ShortcutOverride && (key->modifiers() & Qt::KeypadModifier))
    key->setModifiers(key->modifiers() & ~Qt::KeypadModifier);
  trackCommandHold(*key);
  if (type == QEvent::ShortcutOverride) {
    // A press the table gives to anyone but the focused item never fires a QML shortcut first.
    auto route = std::make_unique<Route>();
    describe(*route, window, *key, nullptr);
    route->row = this->route(route->press, route->facts);
    qCDebug(lcKeys).nospace() << "Keys: the override of "
                              << QKeySequence(QKeyCombination(route->press.modifiers, Qt::Key(route->press.key)))
                              << ": " << (route->row ? route->row->when.data() : "no row");
    if (route->row && route->row->receiver != R::Field)
      key->accept();
    // A press left to the focused item may fire a QML shortcut before it comes, which may change
    // the actions: only the action of a press taken here is kept for it.
    if (!route->row || route->row->receiver == R::Field) {
      route->actionLooked = false;
      route->action = nullptr;
    }
    m_overridden = std::move(route);
    return false;
  }
  if (type == QEvent::KeyPress) {
    const bool taken = press(window, key);
    if (taken && !key->isAutoRepeat() && !std::ranges::contains(m_takenKeys, key->key()))
      m_takenKeys.push_back(key->key());
    return taken;
  }
  m_repeats.release(key->key(), key->timestamp(), key->isAutoRepeat());
  // The release of a press taken here is nobody else's either: a question that the press opened
  // would take Escape's release for its own and close at once.
  if (!key->isAutoRepeat()) {
    if (const auto taken = std::ranges::find(m_takenKeys, key->key()); taken != m_takenKeys.end()) {
      m_takenKeys.erase(taken);
      return true;
    }
  }
  return false;
}

// The press of `event`, its repeat told by the platform or by its timing. A KeyPress whose
// ShortcutOverride was seen is the same press: it is not counted again.
KeyPress KeyRouter::pressIn(const QKeyEvent &event, const Route *overridden) {
  KeyPress press = pressOf(event);
  if (event.type() == QEvent::KeyPress && overridden && overridden->press.key == press.key &&
      overridden->timestamp == event.timestamp() && overridden->press.modifiers == press.modifiers) {
    press.autoRepeat = overridden->press.autoRepeat;
    return press;
  }
  press.autoRepeat = m_repeats.press(press.key, event.timestamp(), event.isAutoRepeat());
  return press;
}

// What the table reads for `event`: the press, the focus and the facts. A key that acts on what
// was typed sends the typed text out first, so the facts are those after it.
void KeyRouter::describe(Route &route, QQuickWindow *window, const QKeyEvent &event, const Route *overridden) {
  route.window = window;
  route.timestamp = event.timestamp();
  route.press = pressIn(event, overridden);
  route.focus = describeFocus(window);
  settleFor(route.focus, route.press);
  route.focusItem = route.focus.item;
  route.facts = factsOf(route.focus, window, route.press, route);
}

KeyRouter::Focus KeyRouter::describeFocus(QQuickWindow *window) const {
  Focus focus;
  focus.item = window ? window->activeFocusItem() : nullptr;
  KeyTarget::Role role = KeyTarget::None;
  bool roleFound = false;
  for (QQuickItem *item = focus.item; item; item = item->parentItem()) {
    KeyTargetAttached *target = KeyTarget::of(item);
    if (target) {
      if (target->capturesAllKeys())
        focus.captures = true;
      if (!target->returnOpens())
        focus.returnOpens = false;
      if (!roleFound && target->role() != KeyTarget::None) {
        roleFound = true;
        role = target->role();
        if (role == KeyTarget::Panel) {
          focus.panel = qobject_cast<ActionPanelController *>(target->panel());
          focus.panelPage = target->page();
        }
      }
      if (target->role() == KeyTarget::Form && !focus.form)
        focus.form = item;
      if (target->role() == KeyTarget::Overlay && !focus.overlay)
        focus.overlay = item;
      if (!focus.settler && target->settles())
        focus.settler = target;
      if (!focus.view && target->view())
        focus.view = target->view();
      if (!focus.typing && target->typingTarget())
        focus.typing = target;
      if (!focus.stepper && target->stepsFocus())
        focus.stepper = target;
      if (!focus.tabTarget && target->tabTarget())
        focus.tabTarget = target->tabTarget();
      if (!focus.backtabTarget && target->backtabTarget())
        focus.backtabTarget = target->backtabTarget();
      if (!focus.host && target->host())
        focus.host = target->host();
    }
    // The action panel is a pop-up too; its keys are the table's own.
    if (role != KeyTarget::Panel && item->inherits("QQuickPopupItem"))
      focus.popup = true;
  }

  const auto edits = [](const QQuickItem *item) {
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")) &&
           !item->property("readOnly").toBool();
  };
  switch (role) {
  case KeyTarget::Search:
    focus.kind = KeyFocus::Search;
    return focus;
  case KeyTarget::Argument:
    focus.kind = edits(focus.item) ? KeyFocus::Argument : KeyFocus::ArgumentChoice;
    return focus;
  case KeyTarget::Text:
    focus.kind = KeyFocus::Text;
    return focus;
  case KeyTarget::TextArea:
    focus.kind = KeyFocus::TextArea;
    return focus;
  case KeyTarget::Viewer:
    focus.kind = KeyFocus::Viewer;
    return focus;
  case KeyTarget::Overlay:
    focus.kind = KeyFocus::Overlay;
    return focus;
  case KeyTarget::None:
  case KeyTarget::Panel:
  case KeyTarget::Form:
    break;
  }
  // A form's part that is no text field is one of its controls, also where the Tab stop is a scope
  // around the item that has the keyboard (a file picker's key receiver): its keys are its own.
  if (edits(focus.item))
    focus.kind = focus.item->inherits("QQuickTextInput") ? KeyFocus::Text : KeyFocus::TextArea;
  else if (focus.item && (focus.item->activeFocusOnTab() || focus.form))
    focus.kind = KeyFocus::Control;
  else
    focus.kind = KeyFocus::View;
  return focus;
}

KeyFacts KeyRouter::factsOf(const Focus &focus, QQuickWindow *window, const KeyPress &press, Route &route) const {
  KeyFacts facts;
  facts.focus = focus.kind;
  const config::Manager *config = m_context.services ? m_context.services->config() : nullptr;
  facts.emacs = config && Keyboard::isEmacsScheme(QString::fromStdString(config->value().keybinding));
  if (config) {
    const std::optional<std::string> &toggle = config->value().global_shortcuts.toggle;
    if (toggle && !toggle->empty())
      facts.hotKey = Keyboard::Shortcut::fromString(QString::fromStdString(*toggle));
  }

  KeyStates &states = facts.states;
  const ActionPanelController *panel = openPanel(focus);
  states.setFlag(S::Captures, focus.captures || (panel && panel->capturesAllKeys()));
  states.setFlag(S::Alert, m_window.alertVisible());
  states.setFlag(S::Overlay, m_window.hasOverlay());
  states.setFlag(S::Popup, focus.popup && !panel);
  states.setFlag(S::Panel, panel != nullptr);
  states.setFlag(S::Submenu, panel && panel->depth() > 1);
  states.setFlag(S::Compacted, m_window.compacted());
  states.setFlag(S::Emacs, facts.emacs);
  states.setFlag(S::BackAllowed, m_window.backAllowed());
  states.setFlag(S::AskAI, m_window.canAskAI());
  states.setFlag(S::AutoRepeat, press.autoRepeat);
  states.setFlag(S::Accessory, m_window.hasAccessory());
  states.setFlag(S::SearchEditable, m_window.searchEditable());
  states.setFlag(S::ReturnOpens, focus.returnOpens);
  // Asked only of a Return in a form's text field: the form counts its fields.
  if (focus.kind == KeyFocus::Text && focus.form && (press.key == Qt::Key_Return || press.key == Qt::Key_Enter))
    states.setFlag(S::ReturnSubmits, callFunction(focus.form, "returnSubmits").value_or(false));
  states.setFlag(S::StepsFocus, focus.stepper != nullptr);
  states.setFlag(S::TypingTarget, focus.typing != nullptr);
  states.setFlag(S::TabTarget, focus.tabTarget != nullptr);
  states.setFlag(S::BacktabTarget, focus.backtabTarget != nullptr);

  const bool inField = focus.kind == KeyFocus::Search || focus.kind == KeyFocus::Argument ||
                       focus.kind == KeyFocus::Text || focus.kind == KeyFocus::TextArea;
  if (inField && focus.item)
    states.setFlag(S::FieldEmpty, focus.item->property("text").toString().isEmpty() &&
                                      focus.item->property("preeditText").toString().isEmpty());
  else
    states.setFlag(S::FieldEmpty, !m_context.navigation || m_context.navigation->searchText().isEmpty());

  facts.claimed = [this, press, &route] {
    if (!route.actionLooked) {
      route.actionLooked = true;
      route.action = boundAction(press);
    }
    return route.action != nullptr;
  };
  QObject *view = viewOf(focus, window);
  facts.offers = [view](KeyStep step) {
    const std::optional<KeyTarget::Move> move = moveOfStep(step);
    return move && KeyTarget::moverOf(view, *move) != nullptr;
  };
  QQuickItem *item = focus.item;
  facts.caretAtStart = [item] {
    // Outside a text field nothing moves sideways.
    if (!item || !(item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit")))
      return true;
    return item->property("cursorPosition").toInt() == 0 && item->property("selectedText").toString().isEmpty();
  };
  return facts;
}

// The view the focus chain names (the search bar's, the argument fields'), else the window's.
QObject *KeyRouter::viewOf(const Focus &focus, QQuickWindow *window) const {
  if (focus.view)
    return focus.view;
  const KeyTargetAttached *target = KeyTarget::of(window);
  return target ? target->view() : nullptr;
}

ActionPanelController *KeyRouter::openPanel(const Focus &focus) const {
  // The panel with the keyboard, else the launcher's own while it opens.
  if (focus.panel && focus.panel->isOpen())
    return focus.panel;
  if (m_actionPanel.isOpen())
    return &m_actionPanel;
  if (m_footerPanel.isOpen())
    return &m_footerPanel;
  return nullptr;
}

// The action of the view's panel bound to the key, among the keys an action may take.
AbstractAction *KeyRouter::boundAction(const KeyPress &press) const {
  const Keyboard::ShortcutCandidates candidates = candidatesOf(press);
  std::array<Keyboard::Shortcut, 2> taken;
  std::size_t count = 0;
  for (int i = 0; i < candidates.count; ++i)
    if (Keyboard::isActionShortcut(candidates.shortcuts[std::size_t(i)]))
      taken[count++] = candidates.shortcuts[std::size_t(i)];
  return count > 0 ? m_actionPanel.boundAction(std::span(taken.data(), count)) : nullptr;
}

void KeyRouter::updateQuickAccessClaims() {
  int claims = 0;
  for (int slot = 0; slot < 10; ++slot) {
    const Keyboard::Shortcut digit(slot == 9 ? Qt::Key_0 : Qt::Key_1 + slot, Qt::ControlModifier);
    if (m_actionPanel.boundAction(std::span(&digit, 1)))
      claims |= 1 << slot;
  }
  if (claims == m_quickAccessClaims)
    return;
  m_quickAccessClaims = claims;
  emit quickAccessClaimsChanged();
}

// A key that acts (Return, a move, a shortcut) acts on what was typed, so the typed text goes out
// before the key is routed; typing and deleting keep their burst together.
void KeyRouter::settleFor(const Focus &focus, const KeyPress &press) {
  if (focus.settler && !isTyping(press) && press.key != Qt::Key_Backspace && press.key != Qt::Key_Delete)
    focus.settler->settleTyped();
}

bool KeyRouter::press(QQuickWindow *window, QKeyEvent *event) {
  // The override's description and row, when nothing they depend on moved since; else the press is
  // described afresh (no override came, or another press or focus).
  const std::unique_ptr<Route> overridden = std::move(m_overridden);
  const bool kept = overridden && overridden->describes(window, *event);
  Route fresh;
  if (!kept)
    describe(fresh, window, *event, overridden.get());
  Route &route = kept ? *overridden : fresh;
  const KeyPress &press = route.press;
  const KeyFacts &facts = route.facts;
  for (std::size_t from = 0; from < std::size(kRows);) {
    const KeyRow *row = kept && from == 0 ? route.row : this->route(press, facts, from);
    qCDebug(lcKeys).nospace() << "Keys: " << QKeySequence(QKeyCombination(press.modifiers, Qt::Key(press.key)))
                              << " in focus " << int(facts.focus) << " with states " << facts.states.toInt()
                              << ": " << (row ? row->when.data() : "no row")
                              << (kept && from == 0 ? ", as routed at its override" : "");
    if (!row || row->receiver == R::Field)
      return false;
    if (apply(*row, window, event, route))
      return true;
    // The focus moved for the press to follow it.
    if (row->step == T::FocusSearch || row->step == T::FocusOverlay || row->step == T::FocusTypingTarget)
      return false;
    from = std::size_t(row - kRows) + 1;
  }
  return false;
}

bool KeyRouter::apply(const KeyRow &row, QQuickWindow *window, QKeyEvent *event, Route &route) {
  const Focus &focus = route.focus;
  const KeyPress &press = route.press;
  const bool compacted = m_window.compacted();
  switch (row.receiver) {
  case R::Field:
    return false;
  case R::Panel:
    return applyPanel(focus, row.step, press);
  case R::Window:
    return applyWindow(row.step, focus, press);
  case R::View: {
    // The compacted window shows no list: a move only brings the list back.
    if (compacted) {
      m_window.expand();
      return true;
    }
    QObject *view = viewOf(focus, window);
    if (row.step == T::Navigate) {
      KeyTarget::makeMove(view, *moveOfStep(moveOfDirection(navigationDirection(press, route.facts.emacs))));
      return true;
    }
    const std::optional<KeyTarget::Move> move = moveOfStep(row.step);
    return move && KeyTarget::makeMove(view, *move);
  }
  case R::ViewFilter: {
    auto *host = m_context.navigation ? qobject_cast<ViewHostBase *>(m_context.navigation->currentView()) : nullptr;
    return host && host->inputFilter(event);
  }
  case R::Action: {
    if (!route.actionLooked) {
      route.actionLooked = true;
      route.action = boundAction(press);
    }
    if (!route.action || !m_actionPanel.runAction(route.action))
      return false;
    if (compacted)
      m_window.expand();
    return true;
  }
  }
  return false;
}

bool KeyRouter::applyPanel(const Focus &focus, KeyStep step, const KeyPress &press) {
  ActionPanelController *panel = openPanel(focus);
  if (!panel)
    return false;
  // The page that shows, as the keyboard's panel knows it.
  QObject *page = focus.panel == panel && focus.panelPage ? focus.panelPage : panel->currentPanel();
  switch (step) {
  case T::PanelPop:
    panel->pop();
    return true;
  case T::PanelUp:
    KeyTarget::makeMove(page, KeyTarget::MoveUp);
    return true;
  case T::PanelDown:
    KeyTarget::makeMove(page, KeyTarget::MoveDown);
    return true;
  case T::PanelSectionUp:
    KeyTarget::makeMove(page, KeyTarget::MoveSectionUp) || KeyTarget::makeMove(page, KeyTarget::MoveUp);
    return true;
  case T::PanelSectionDown:
    KeyTarget::makeMove(page, KeyTarget::MoveSectionDown) || KeyTarget::makeMove(page, KeyTarget::MoveDown);
    return true;
  case T::PanelActivate:
    KeyTarget::makeMove(page, KeyTarget::Activate);
    return true;
  case T::PanelShortcut:
    return panel->tryShortcut(press.key, press.modifiers.toInt(), int(press.scanCode));
  default:
    return false;
  }
}

bool KeyRouter::applyWindow(KeyStep step, const Focus &focus, const KeyPress &press) {
  switch (step) {
  case T::Escape:
    m_window.escape();
    return true;
  case T::PopToRoot:
    m_window.popToRoot();
    return true;
  case T::TogglePanel:
    // The panel opens in the full-size window.
    if (m_window.compacted())
      m_window.expand();
    m_actionPanel.toggle();
    return true;
  case T::OpenAccessory:
    m_window.openAccessory();
    return true;
  case T::Expand:
    m_window.expand();
    return true;
  case T::AskAI:
    m_window.askAI();
    return true;
  case T::GoBack:
    m_window.goBack();
    return true;
  case T::FocusSearch:
    // The field takes the press as if it had had the keyboard all along.
    m_window.focusSearch();
    return false;
  case T::FocusOverlay:
    // Nothing is typed under the overlay: without an item of its own to take it, the press goes.
    return !m_window.focusOverlay();
  case T::LeaveOverlay:
    m_window.leaveOverlay();
    return true;
  case T::FocusTypingTarget:
    if (focus.typing) {
      if (QQuickItem *target = focus.typing->typingTarget(); target && target->isEnabled() && target->isVisible()) {
        target->forceActiveFocus(Qt::OtherFocusReason);
        focus.typing->redirectTyping();
      }
    }
    return false;
  case T::FocusTabTarget: {
    const bool forward = press.key == Qt::Key_Tab && !(press.modifiers & Qt::ShiftModifier);
    QQuickItem *target = forward ? focus.tabTarget : focus.backtabTarget;
    if (!target)
      return false;
    target->forceActiveFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
  }
  case T::StepFocus:
    if (!focus.stepper)
      return false;
    focus.stepper->stepFocus(press.key == Qt::Key_Tab && !(press.modifiers & Qt::ShiftModifier));
    return true;
  case T::ToggleWindow:
    m_context.navigation->toggleWindow();
    return true;
  case T::OpenSettings: {
    SettingsController *settings = m_context.settings;
    if (!settings)
      return false;
    m_context.navigation->closeWindow();
    settings->ensureWindow();
    return true;
  }
  case T::Submit:
    return m_actionPanel.executePrimaryAction();
  case T::Swallow:
    return true;
  default:
    return false;
  }
}

// --- Control held alone ---

void KeyRouter::setCommandHeld(bool held) {
  if (m_commandHeld == held)
    return;
  m_commandHeld = held;
  emit commandHeldChanged();
}

void KeyRouter::cancelCommandHold() {
  m_commandHoldTimer.stop();
  setCommandHeld(false);
}

void KeyRouter::trackCommandHold(const QKeyEvent &event) {
  Qt::KeyboardModifiers held = event.modifiers() & ~Qt::KeypadModifier;
  const std::optional<Qt::KeyboardModifier> modifierKey = Keyboard::modifierForKey(event.key());
  if (modifierKey) {
    if (event.type() == QEvent::KeyPress)
      held |= *modifierKey;
    else
      held &= ~*modifierKey;
  }
  if (held == Qt::ControlModifier) {
    if (event.type() != QEvent::KeyPress)
      return;
    if (modifierKey) {
      if (!m_commandHeld && !m_commandHoldTimer.isActive())
        m_commandHoldTimer.start();
      return;
    }
  }
  cancelCommandHold();
}
