// What the parts of the launcher's key router share; its interface is server/launcher/keys/key_router.h.
// The router describes each press once, as a route: the press, the focus it met on the focus chain,
// the facts the table reads and the row it chose, kept from the press's ShortcutOverride for its
// KeyPress. A few readings of a press are made by more than one part: the shortcuts it stands
// for, whether it types, the navigation scheme's direction and the view's move of a step.
//
// GUI thread only.
#pragma once

#include "server/launcher/keys/key_router.h"
#include "server/quick/key_target.h"

#include <QKeyEvent>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>

#include <optional>

struct KeyRouter::Focus {
  KeyFocus kind = KeyFocus::View;
  bool captures = false;
  bool popup = false;
  bool returnOpens = true;
  QQuickItem *item = nullptr;
  KeyTargetAttached *form = nullptr;      // the form around the focus, asked whether Return submits it
  KeyTargetAttached *settler = nullptr;   // the field whose typed text waits to be passed on
  QObject *view = nullptr;                // the view its keys move, where the focus chain names one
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

namespace keyrouting {

// The shortcuts the press stands for, on the layouts it may have been typed on.
Keyboard::ShortcutCandidates candidatesOf(const KeyPress &press);
// Whether the press types a character: no Control, Alt or Meta, and a printable text.
bool isTyping(const KeyPress &press);
// The configured navigation scheme's direction of the press: 0 for none, else 1 to 4.
int navigationDirection(const KeyPress &press, bool emacs);
// The move of the current view a step makes; none for a step that is no move.
std::optional<KeyTarget::Move> moveOfStep(KeyStep step);

} // namespace keyrouting
