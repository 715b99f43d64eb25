// The key router's table: the rows, in the order they are tried, the keys they name, and how a
// press matches a row (its keys, who has the keyboard, the conditions the row asks for or rules
// out, the lazy ones asked last). What a row's receiver then does is the dispatch's.
#include "server/launcher/keys/key_route.h"

#include "server/config/keybind_manager.h"

#include <algorithm>
#include <array>

namespace {

using F = KeyFocus;
using S = KeyState;
using R = KeyReceiver;
using T = KeyStep;
using M = KeyMatch;
using W = KeyWait;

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
// Select all, copy, paste and undo are never an action's, whatever action is bound to them; the
// action panel shows them faint from the same list.
constexpr std::span<const KeyChord> kTextFieldChords = Keyboard::kFieldEditingChords;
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
    {"Escape in an overlay", M::Chords, kEscapes, 0, kAnyFocus, S::Overlay, {}, R::Window, T::LeaveOverlay,
     W::LeavesAtOnce},
    {"a key outside the overlay", M::Any, {}, 0, kOutsideOverlay, S::Overlay, {}, R::Window, T::FocusOverlay},
    {"an overlay", M::Any, {}, 0, kAnyFocus, S::Overlay, {}, R::Field, T::Pass},
    {"Shift+Escape", M::Chords, kShiftEscape, 0, kAnyFocus, {}, {}, R::Window, T::PopToRoot, W::LeavesAtOnce},
    {"the panel key", M::Keybind, {}, kToggleActionPanel, kAnyFocus, {}, {}, R::Window, T::TogglePanel,
     W::ActsOnRows},
    {"a pop-up's choices", M::Any, {}, 0, kAnyFocus, S::Popup, {}, R::Field, T::Pass},

    // The action panel and the footer menu.
    {"Escape in a panel", M::Chords, kEscape, 0, kAnyFocus, S::Panel, {}, R::Panel, T::PanelPop, W::LeavesAtOnce},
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
    {"Escape", M::Chords, kEscape, 0, kAnyFocus, {}, {}, R::Window, T::Escape, W::LeavesAtOnce},
    {"Return while compacted", M::Chords, kReturn, 0, kAnyFocus, S::Compacted, {}, R::Window, T::Expand},
    {"an arrow while compacted", M::AnyHeld, kArrows, 0, kAnyFocus, S::Compacted, {}, R::Window, T::Expand},

    // Tab where the focus does not follow the window's chain: a view that makes its rows as they
    // come steps it in the order of its model; the last argument hands it back to the search text.
    {"Tab in a view that steps its focus", M::Chords, kTabs, 0, kAnyFocus, S::StepsFocus, {}, R::Window,
     T::StepFocus, W::ActsOnRows},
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
     R::Field, T::Pass, W::ActsOnText},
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
    {"typing in a text field", M::Typing, {}, 0, kTextFields, {}, {}, R::Field, T::Pass, W::ActsOnText},
    {"editing keys in a text field", M::Chords, kEditingKeys, 0, kTextFields, {}, {}, R::Field, T::Pass},
    {"the cursor keys in a typed search text", M::Chords, kCursorKeys, 0, F::Search, {}, S::FieldEmpty, R::Field,
     T::Pass, W::ActsOnText},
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
    {"an action's own shortcut", M::ActionKey, {}, 0, kAnyFocus, S::Claimed, {}, R::Action, T::Run,
     W::ActsOnRows},
    {"quick access", M::CtrlDigit, {}, 0, kAnyFocus, {}, {}, R::ViewFilter, T::Filter, W::ActsOnRows},
    {"the search accessory key", M::Keybind, {}, kOpenSearchFilter, kAnyFocus, S::Accessory, {}, R::Window,
     T::OpenAccessory},
    {"the navigation keys", M::Navigation, {}, 0, kLists | F::Control, {}, {}, R::View, T::Navigate,
     W::ActsOnRows},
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
    return keyrouting::isTyping(press);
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
    const int direction = keyrouting::navigationDirection(press, facts.emacs);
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
  case M::ActionKey:
    return !(press.key >= Qt::Key_Shift && press.key <= Qt::Key_ScrollLock) &&
           std::ranges::any_of(std::span(candidates.shortcuts.data(), std::size_t(candidates.count)),
                               [](const Keyboard::Shortcut &candidate) {
                                 return candidate.valid && Keyboard::isActionShortcut(candidate);
                               });
  }
  return false;
}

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

Keyboard::ShortcutCandidates keyrouting::candidatesOf(const KeyPress &press) {
  return Keyboard::Shortcut::fromKey(press.key, press.modifiers, press.scanCode);
}

bool keyrouting::isTyping(const KeyPress &press) {
  if (press.modifiers & kActing)
    return false;
  return !press.text.isEmpty() && press.text.front() >= QLatin1Char(' ') && press.text.front() != QChar(0x7f);
}

int keyrouting::navigationDirection(const KeyPress &press, bool emacs) {
  return Keyboard::matchNavigationScheme(press.key, press.modifiers,
                                         emacs ? QStringView(u"emacs") : QStringView(u"default"));
}

std::span<const KeyRow> KeyRouter::table() { return kRows; }

bool KeyRouter::matches(const KeyRow &row, const KeyPress &press, const KeyFacts &facts) {
  return rowMatches(row, press, facts, keyrouting::candidatesOf(press));
}

KeyWait KeyRouter::waitOf(const KeyPress &press) {
  KeyFacts facts;
  facts.emacs = Keyboard::emacsNavigation();
  const Keyboard::ShortcutCandidates candidates = keyrouting::candidatesOf(press);
  for (const KeyRow &row : kRows)
    if (row.wait != W::Unsaid && keysMatch(row, press, facts, candidates))
      return row.wait;
  return W::Unsaid;
}

const KeyRow *KeyRouter::route(const KeyPress &press, const KeyFacts &facts, std::size_t from) {
  const Keyboard::ShortcutCandidates candidates = keyrouting::candidatesOf(press);
  for (std::size_t i = from; i < std::size(kRows); ++i)
    if (rowMatches(kRows[i], press, facts, candidates))
      return &kRows[i];
  return nullptr;
}
