// Who has the keyboard as the server's top-level windows show and hide: the launcher, the picker,
// Settings, the chat, the first-run window and the file dialogs over them, all through this one
// place. A window that shows takes the keyboard; one that hides gives it back to the window that
// had it before it showed: another window of this program, or another program's window.
//
// Where a window manager hands the focus around, it mostly does both itself. Where none runs, or
// one keeps new windows from taking the focus, or one gives the focus to a window of its own when
// ours goes (ratpoison, xfwm4), nobody does: on X11 this watch sets the input focus itself, at the
// server's current time (a time Qt last saw may lie before another client's focus change, and the
// server would ignore it). It takes the focus only from nobody (None, PointerRoot, the root), from
// the window that had it before the show, from another window of this program, or from a window
// of the manager's own (one that no manager frames, not ours); a window the person went to since
// keeps it. Where the window it goes back to is gone or hidden by the hide (ratpoison unmaps the
// window a new one covered in its frame), it goes to the other program's window the manager gave
// the focus while ours showed, or else to the one in front, not to the manager's own. Elsewhere
// the system hands the focus around, and the watch only asks for activation.
//
// Windows that take the keyboard: top-level ones of the ordinary, dialog and tool types that
// accept the focus and take input. Pop-ups, tool tips, the HUD and the drag guides do not.
//
// GUI thread only.
#pragma once

#include "server/core/hook_guard.h"

class QWindow;

namespace windowkeyboard {

// How long a shown window may take to get the keyboard before the watch gives up on it, and how
// long after a hide the keyboard is handed back where the manager or the system moves it to
// nobody.
inline constexpr int kTakeWaitMs = 2000;
inline constexpr int kGiveBackWaitMs = 1000;

// Watches every top-level window of the application from now on, until the guard goes.
core::HookGuard install();

// Whether `window` takes the keyboard as it shows.
bool takesKeyboard(const QWindow *window);

// Shows `window` in front with the keyboard, or brings it to the front with the keyboard when it
// shows already: how the server shows each of its windows.
void present(QWindow *window);

// Gives `window`, one that shows, the keyboard now: asks for its activation and, on X11, sets the
// input focus on it.
void activate(QWindow *window);

// The newest window of this program other than `except` that showed, or was presented again, and
// waits for the keyboard still: where what is typed now belongs. Null when none does.
QWindow *arriving(const QWindow *except);

// Whether the keyboard is with a window of this program other than `except`: its focus window, or
// on X11 a window it made.
bool focusIsOurs(const QWindow *except);

// Whether the keyboard is with a window of this program other than `window` that did not show
// before it did: one shown over it (Settings, a dialog), not one that was there already (the
// first-run window, which a manager focused under the pointer).
bool focusIsOursShownAfter(const QWindow *window);

// Whether a pointer button is down anywhere on the screen; false where that cannot be read.
bool pointerButtonDown();

} // namespace windowkeyboard
