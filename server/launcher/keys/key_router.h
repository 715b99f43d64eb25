// The launcher window's keys. Every key press the window gets comes here before the focused item
// sees it, and one table says who takes it: the focused field (which types, edits, scrolls, or
// opens its choices), a move of the current view, the open action panel, an action of the view,
// or the window itself (back, escape, the panel key, Ask AI, the settings key). The first row
// whose keys, focus and conditions hold decides; a row whose receiver declines (a view that makes
// no such move, a quick-access slot without a row, a panel shortcut its filter hides) hands the
// press to the rows below it. So where a key goes depends on the table and on nothing the focused
// item does first, and the QML keeps only the editing it does itself.
//
// What the table reads of the focus comes from the QML: items say what they are through the
// attached KeyTarget (server/quick/key_target.h). The nearest one on the focus chain that names a
// role names the focus; an item without one is a text field or text area when it edits text, a
// control when it is a Tab stop or a part of a form, else the view. One on the chain that captures all keys (the
// shortcut recorder, a field's open completions) takes every key; an item inside a pop-up other
// than the action panel (a dropdown's choices) has every key too.
//
// A move of the current view (Up, Page Down, Home, …, one list in server/quick/key_moves.h) is a
// signal of the view's KeyTarget, which the view handles (KeyTarget.onMoveUp: …) or hands to the
// item it names as its `moveTarget`: a view makes exactly the moves it handles, with no name looked
// up. The open panel's page takes its moves and its Return the same way.
//
// The table says too which keys wait while a view opens or its rows come (KeyWait): the keys that
// act on the rows, and those that leave at once.
//
// A press is described and routed once: the focus, the facts and the row of its ShortcutOverride
// are kept for the KeyPress that follows, with the action bound to it.
//
// A held Backspace never leaves a view: a Backspace counts as repeated when the platform says so,
// while the key is still down, or when it follows the previous one (or its release) faster than
// a person taps, as the repeats of a busy machine arrive unmarked.
//
// Besides routing, the router follows Control held alone: after 250 ms `commandHeld` turns on
// and the lists show their quick-access hints; releasing Control, another key with it or another
// modifier turns it off.
//
// GUI thread only.
#pragma once

#include "server/config/keyboard_shortcut.h"
#include "server/quick/key_moves.h"

#include <QFlags>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

class AbstractAction;
class ActionPanelController;
class TypeAhead;
class ApplicationContext;
class KeyTargetAttached;
class QKeyEvent;
class QQuickItem;
class QQuickWindow;

// Who has the keyboard, as the table tells the focused items apart.
enum class KeyFocus : quint16 {
  View = 1 << 0,           // the page, a list, nothing in particular
  Search = 1 << 1,         // the search field
  Argument = 1 << 2,       // a text field among a command's arguments
  ArgumentChoice = 1 << 3, // a dropdown among them
  Text = 1 << 4,           // any other single-line text field (forms, find bars)
  TextArea = 1 << 5,       // a multi-line text field
  Control = 1 << 6,        // a button, box or dropdown of a form or of the search bar
  Viewer = 1 << 7,         // a read-only text that was clicked: a detail, a preview, an output
  Overlay = 1 << 8,        // the overlay that covers the page, or an item inside it
};
Q_DECLARE_FLAGS(KeyFocusSet, KeyFocus)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyFocusSet)

// The conditions a row may ask for or rule out.
enum class KeyState : quint32 {
  Captures = 1 << 0,       // a panel or field takes every key
  Alert = 1 << 1,          // the alert dialog shows
  Overlay = 1 << 2,        // an overlay view covers the page
  Popup = 1 << 3,          // the keyboard is in a pop-up's choices
  Panel = 1 << 4,          // the action panel or the footer menu is open
  Submenu = 1 << 5,        // ... with a submenu over its first page
  Compacted = 1 << 6,      // the window shows only its search band
  Emacs = 1 << 7,          // the emacs navigation scheme is configured
  FieldEmpty = 1 << 8,     // the focused field holds no text (outside fields: the search text)
  BackAllowed = 1 << 9,    // Backspace on an empty field goes back (a back button and pop_on_backspace)
  AskAI = 1 << 10,         // Tab at the root hands the query to Quick AI
  AutoRepeat = 1 << 11,    // the press repeats a held key
  ReturnSubmits = 1 << 12, // the focused field is a form's only field: Return submits
  Accessory = 1 << 13,     // the search bar holds an accessory that its key opens
  SearchEditable = 1 << 14, // the search field shows and takes text
  ReturnOpens = 1 << 15,   // the focused control opens or toggles on Return
  Claimed = 1 << 16,       // an action of the current panel is bound to the key (asked lazily)
  Offered = 1 << 17,       // the current view makes the row's move (asked lazily)
  StepsFocus = 1 << 18,    // the focus is inside a view that steps it on Tab itself
  TypingTarget = 1 << 19,  // the read-only item with the keyboard sends typing elsewhere
  TabTarget = 1 << 20,     // Tab on the focused item goes to an item it names
  CaretAtStart = 1 << 21,  // the focused field's caret is at its start, nothing selected (asked lazily)
  BacktabTarget = 1 << 22, // Shift+Tab on the focused item goes to an item it names
};
Q_DECLARE_FLAGS(KeyStates, KeyState)
Q_DECLARE_OPERATORS_FOR_FLAGS(KeyStates)

enum class KeyReceiver : quint8 { Field, Panel, Window, View, ViewFilter, Action };

// What the receiver does.
enum class KeyStep : quint8 {
  Pass, // the focused item has the press
  // the open panel
  PanelPop,
  PanelUp,
  PanelDown,
  PanelSectionUp,
  PanelSectionDown,
  PanelActivate,
  PanelShortcut,
  // the window
  Escape,
  PopToRoot,
  TogglePanel,
  OpenAccessory,
  Expand,
  AskAI,
  GoBack,
  FocusSearch,
  FocusOverlay,      // the overlay takes the keyboard, and the press with it
  LeaveOverlay,      // the overlay gives up and goes
  FocusTypingTarget, // the typing target takes the keyboard, and the press with it
  FocusTabTarget,    // the item that Tab names takes the keyboard
  StepFocus,         // the view that steps its focus moves it

  OpenSettings,
  ToggleWindow, // as the hot key does from anywhere
  Submit,
  Swallow, // nothing happens, and nobody else sees the press
  // the current view: a step for each of its moves, named as the move
#define ORVANTA_VIEW_MOVE_STEP(name, signal) name,
  ORVANTA_VIEW_MOVES(ORVANTA_VIEW_MOVE_STEP)
#undef ORVANTA_VIEW_MOVE_STEP
  Navigate, // the scheme's direction; the press is taken even where nothing moves
  Filter,   // the view's own key filter
  Run,      // the action bound to the key
};

// Which presses a row is about.
enum class KeyMatch : quint8 {
  Any,
  Chords,     // one of `chords`: that key with exactly those modifiers (the keypad's aside)
  AnyHeld,    // the key of one of `chords`, whatever modifiers are held
  Typing,     // a press that types a character: no Control, Alt or Meta
  DeadKey,    // a dead key, the start of a composed character
  AltTyping,  // a character key with Alt alone held
  Modified,   // any key with Control, Alt or Meta held
  CtrlDigit,  // Control and a digit
  Navigation, // a key of the configured navigation scheme: `param` 0 for any direction, else 1 to 4
  Emacs,      // one of the emacs scheme's editing keys
  Keybind,    // the binding of the keybind whose value is `param`
  HotKey,     // the launcher's configured hot key (KeyFacts::hotKey)
  ActionKey,  // a key an action may be bound to (Keyboard::isActionShortcut), no modifier key alone
};

// What a press does to the keys kept while a view opens or its rows are on their way (TypeAhead):
// the first row that says so and whose keys the press matches decides, whoever has the keyboard,
// as the focus then is not yet the one the key will meet. A press no row speaks of waits with the
// others while the view opens and goes on at once while only the rows are on their way.
enum class KeyWait : quint8 {
  Unsaid,
  ActsOnRows,   // acts on the rows shown: kept until those of the newest text have come
  ActsOnText,   // acts on the typed text or the caret, never on a row
  LeavesAtOnce, // leaves a view or rows that are slow to come, with what was typed before it
};

using KeyChord = Keyboard::KeyChord;

struct KeyRow {
  std::string_view when; // the case in words
  KeyMatch match;
  std::span<const KeyChord> chords;
  int param = 0;
  KeyFocusSet focus;
  KeyStates need;
  KeyStates refuse;
  KeyReceiver receiver;
  KeyStep step;
  KeyWait wait = KeyWait::Unsaid;
};

// One key press, as the table sees it.
struct KeyPress {
  int key = 0;
  Qt::KeyboardModifiers modifiers; // the keypad's removed
  quint32 scanCode = 0;
  QString text;
  bool autoRepeat = false; // the platform's flag, or a repeat the router told by its timing

  // The press of `event`, its repeat as the platform marks it.
  static KeyPress of(const QKeyEvent &event);
};

// Tells the repeats of a held key that the platform left unmarked: a press while the key is still
// down, or one that follows the previous press or the key's release faster than a person taps.
// Times are the events' own (the window system's milliseconds), so a busy machine that delivers
// them late does not change the answer.
class KeyRepeats {
public:
  // A person taps a key again after 120 ms at the very least; repeats come every 25 to 100 ms.
  static constexpr quint64 kTapGapMs = 120;

  // Whether the press repeats the one before; records it.
  bool press(int key, quint64 timestamp, bool autoRepeat);
  void release(int key, quint64 timestamp, bool autoRepeat);
  // The window lost the keyboard: no key is down any more.
  void reset() { m_key = 0; m_down = false; }

private:
  int m_key = 0;
  bool m_down = false;
  quint64 m_pressedAt = 0;
  quint64 m_releasedAt = 0;
  bool m_released = false;
};

// What the table reads of the launcher for one press. The lazy conditions are asked only by the
// rows that need them.
struct KeyFacts {
  KeyFocus focus = KeyFocus::View;
  KeyStates states;
  bool emacs = false;
  std::function<bool()> claimed;                  // KeyState::Claimed
  std::function<bool(KeyStep move)> offers;       // KeyState::Offered, for the row's move
  std::function<bool()> caretAtStart;             // KeyState::CaretAtStart
  // The hot key that shows and hides the launcher; none when unset.
  std::optional<Keyboard::Shortcut> hotKey;
};

class KeyRouter : public QObject {
  Q_OBJECT

public:
  // What the router reads of the launcher window and asks of it.
  class Window {
  public:
    virtual ~Window() = default;
    virtual bool compacted() const = 0;
    virtual void expand() = 0;
    virtual bool hasOverlay() const = 0;
    virtual bool alertVisible() const = 0;
    virtual bool canAskAI() const = 0;
    virtual bool backAllowed() const = 0;
    virtual bool searchEditable() const = 0;
    virtual bool hasAccessory() const = 0;
    // The search field takes the keyboard, its text and cursor kept.
    virtual void focusSearch() = 0;
    // The overlay takes the keyboard; false when none can.
    virtual bool focusOverlay() = 0;
    // The overlay is given up: it goes, and the command that showed it with it.
    virtual void leaveOverlay() = 0;
    virtual void openAccessory() = 0;
    virtual void askAI() = 0;
    virtual void escape() = 0;
    virtual void goBack() = 0;
    virtual void popToRoot() = 0;
  };

  KeyRouter(ApplicationContext &context, std::unique_ptr<Window> window, ActionPanelController &actionPanel,
            ActionPanelController &footerPanel, QObject *parent = nullptr);
  ~KeyRouter() override;

  // The rows, in the order they are tried.
  static std::span<const KeyRow> table();
  // The first row from `from` on that applies to the press; null for none (the last row applies
  // to every press, so only `from` past it gives none).
  static const KeyRow *route(const KeyPress &press, const KeyFacts &facts, std::size_t from = 0);
  static bool matches(const KeyRow &row, const KeyPress &press, const KeyFacts &facts);
  // How the press waits while a view opens or its rows come, as the table's rows say.
  static KeyWait waitOf(const KeyPress &press);

  // Routes the key events of `window` (more than one may be routed: tests route their own).
  void routeKeysOf(QQuickWindow *window);
  void stopRoutingKeysOf(QQuickWindow *window);

  // Carries out a press in `window`; true when it was taken before the focused item.
  bool press(QQuickWindow *window, QKeyEvent *event);

  bool commandHeld() const { return m_commandHeld; }
  const QTimer &commandHoldTimer() const { return m_commandHoldTimer; }
  // Keys typed while a view opens; null without a navigation.
  const TypeAhead *typeAhead() const { return m_typeAhead; }
  TypeAhead *typeAhead() { return m_typeAhead; }
  void cancelCommandHold();

  // Quick-access slots (0 for Ctrl+1 ... 9 for Ctrl+0) whose key an action of the current panel
  // claims, as bits: those keys run the action and the lists show no hint for them.
  int quickAccessClaims() const { return m_quickAccessClaims; }
  void updateQuickAccessClaims();

signals:
  void commandHeldChanged();
  void quickAccessClaimsChanged();

protected:
  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  struct Focus;
  struct Route;
  Focus describeFocus(QQuickWindow *window) const;
  KeyFacts factsOf(const Focus &focus, QQuickWindow *window, const KeyPress &press, Route &route) const;
  KeyPress pressIn(const QKeyEvent &event, const Route *overridden);
  void describe(Route &route, QQuickWindow *window, const QKeyEvent &event, const Route *overridden);
  void settleFor(const Focus &focus, const KeyPress &press);
  bool apply(const KeyRow &row, QQuickWindow *window, QKeyEvent *event, Route &route);
  bool applyPanel(const Focus &focus, KeyStep step, const KeyPress &press);
  bool applyWindow(KeyStep step, const Focus &focus, const KeyPress &press);
  QObject *viewOf(const Focus &focus, QQuickWindow *window) const;
  ActionPanelController *openPanel(const Focus &focus) const;
  AbstractAction *boundAction(const KeyPress &press) const;
  void setCommandHeld(bool held);
  void trackCommandHold(const QKeyEvent &event);

  ApplicationContext &m_context;
  std::unique_ptr<Window> m_windowOwner;
  Window &m_window;
  ActionPanelController &m_actionPanel;
  ActionPanelController &m_footerPanel;
  std::vector<QPointer<QQuickWindow>> m_windows;
  bool m_commandHeld = false;
  QTimer m_commandHoldTimer;
  int m_quickAccessClaims = 0;
  std::vector<int> m_takenKeys; // pressed, taken here, and not released yet
  KeyRepeats m_repeats;
  // The description and route of the last ShortcutOverride, kept for its KeyPress.
  std::unique_ptr<Route> m_overridden;
  // Keys typed while a view opens.
  TypeAhead *m_typeAhead = nullptr;
  bool openingViewHasKeyboard(QQuickWindow *window) const;
};
