// Keeps the top-level windows the server opens beside the launcher (settings, AI chat, first run)
// inside the work area of their screen, the screen less its task bars and docks. A window asks
// for a size fit for a large screen and the system, or a saved place, decides where it goes;
// on a laptop's screen, or one that changed since, either can reach past an edge, and a person
// cannot reach what lies beyond it. The rule is the same for every window: each side no longer
// than the area's (the window's minimum size giving way where the area is smaller), then moved
// the least way that brings the whole frame inside. Where such a window opens is the launcher's
// screen, the one the person is looking at.
// GUI thread only.
#pragma once

#include <QRect>
#include <QSize>

class QScreen;
class QWindow;

// `frame`, a window's outer rectangle, fitted into `area` by the rule above; an empty area
// leaves it as it is.
QRect fitFrameIntoArea(QRect frame, QRect area);

// Keeps `window` inside its screen's available area from now on: at once (making its native
// window first, so that its frame and the system's place for it are known), each time it is shown
// and whenever its screen or that screen's work area changes. The watch is the window's child.
void keepWindowInsideScreen(QWindow *window);

// The dialogs just shown over `parent` (a file dialog of a form, the chat or the settings): its
// transients of the dialog type, raised over it and inside their screen (the keyboard comes to
// them as to every window, window_keyboard.h). Its popups and tool tips are transients too, and
// keep to their own place.
void presentDialogsOver(QWindow *parent);

// The screen a person has the launcher on: the launcher's own while it shows, else the one under
// the pointer, where it opens next (the primary screen when the pointer is on none). `launcher`
// may be null.
QScreen *launcherScreen(const QWindow *launcher);

// `preferred` when its work area holds `leastUsable` (a window's least usable size, its minimum
// size), else the screen whose work area is the largest: a window squeezed onto a screen too narrow
// for it wraps its texts a syllable a line and cuts its titles. Null only without screens.
QScreen *screenWithRoomFor(QScreen *preferred, QSize leastUsable);

// Before `window`, one the launcher opens (settings, chat, first run), is shown: onto the
// launcher's screen (the largest one where the launcher's is too small for the window's minimum
// size), centred in its work area the first time and whenever it stands on another
// screen; a window that shows already, or that the person left on that screen before, keeps its
// place. The system would put a new window at the top left of its first screen, which may not even
// be the one the person looks at.
void placeOnLauncherScreen(QWindow *window, const QWindow *launcher);
