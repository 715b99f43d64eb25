// Keys typed while a view opens. A launcher is used by typing on: Return on a command and the text
// for what it opens follow each other faster than the view can take them (its component made, its
// first frame drawn, its extension's first render come, its first field focused). From the moment
// the navigation says a view opens (NavigationController::isOpening) until that view has the
// keyboard, the key events of the launcher window are kept here in the order they came, and then
// handed to the window again as if pressed at that moment: each is routed once more, to the view or
// to wherever the keys go then. A key that opens yet another view on its way keeps the rest for that
// one. Escape and Shift+Escape never wait for a view that is slow to come: they hand over what is
// kept and leave at once (while an action is on its way to the next turn they wait for it too); a
// click in the window ends the wait as well, the keys typed before it going first.
//
// The same holds for another window of this program that opens over the launcher window (a file
// dialog), or for which the launcher closes (the chat, Settings: the launcher window stays until
// that one has the keyboard, see LauncherWindow): it is drawn a moment before it has the keyboard,
// and a person types into what they see. From keepForWindow() on, the launcher window's key events
// are kept for it, Escape among them, and handed to it once it has the keyboard (Qt's focus
// window, which on X11 follows the server's input focus); the few that still reach the launcher
// window after that (a grab let go a moment later) go straight to it while it has the keyboard.
// A window that does not come (the request ended without it, or it never showed within
// kFocusLimit) leaves what was kept to the launcher window's own keys. A named window that shows
// but has not the keyboard by then is asked for it once more and keeps them for another
// kFocusLimit; closed meanwhile, or still without the keyboard then, it loses them, and `lost`
// tells the person how many presses went.
//
// The rows of a view that is open come late too: a long list is filtered on the pool, and until
// the rows of the newest text are in, the rows shown are those of an earlier one. A key that acts
// on the rows (a move, Return, Tab, a shortcut) pressed meanwhile would act on rows about to be
// replaced: from that key on, the keys are kept until the view's rows have come, and then handed
// over as above. Typing alone is never kept: it is what the rows follow. Which keys act on the rows
// and which leave at once the key table says (KeyWait, server/launcher/keys/key_router.h).
//
// Whether the view has the keyboard is the router's to tell (where the focus is, against where the
// view's keys go). A view that never takes it is not waited for without end: its content gets
// kContentLimit, then the focus kFocusLimit, and what is kept then goes wherever the keys go. A
// view whose content never gave the keys a home (an extension that rendered nothing, or a form
// still loading with no field) has nowhere to take them: they are dropped then, and `lost` tells
// the person how many presses went.
//
// The copies carry the originals' key, modifiers, native codes, text, repeat flag and time, and are
// sent to the window itself rather than through the window system: a QML Shortcut that an original
// press would have fired is not fired by its copy (the launcher window has editing ones only, Copy
// and Select All in a markdown view).
//
// GUI thread only.
#pragma once

#include <QKeyEvent>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <chrono>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

class BaseView;
struct KeyPress;
class NavigationController;

class TypeAhead : public QObject {
  Q_OBJECT

public:
  static constexpr std::chrono::milliseconds kContentLimit{10'000};
  static constexpr std::chrono::milliseconds kFocusLimit{3'000};

  // `hasKeyboard` tells whether the opening view has the keyboard in that window now;
  // `settleTyped` sends out the text typed into that window's focused field that waits to be
  // passed on, as a key that acts on it does.
  // `lost` is told of the presses dropped for a view that never had a home for them.
  TypeAhead(NavigationController &navigation, std::function<bool(QQuickWindow *)> hasKeyboard,
            std::function<void(QQuickWindow *)> settleTyped, std::function<void(std::size_t presses)> lost = {},
            QObject *parent = nullptr);

  // Whether the key event (press, release or shortcut override) of `window` is kept for the
  // opening view; the caller then lets it go no further. A copy being handed over is never kept.
  bool keeps(QQuickWindow *window, QKeyEvent &event);
  // The window's focus moved or it was hidden: the view may have the keyboard now.
  void recheck(QQuickWindow *window);
  // A click in the window: the person acts on what shows, and the keys typed before it go first.
  void pointerPressed(QQuickWindow *window);

  // Another window of this program opens over `launcher`: the launcher window's
  // keys are that window's from now on, kept until it has the keyboard. Null `window`: whichever
  // window of the program other than `launcher` gets the keyboard next (a file dialog, made only
  // later). `handedOver` runs once it has it, or once the wait is given up. Called again while
  // the keys wait, it names the window they wait for.
  void keepForWindow(QQuickWindow *launcher, QWindow *window, std::function<void()> handedOver = {});
  // The window will not come (its request ended without it): what was kept goes where the
  // launcher window's keys go.
  void windowNotComing();
  // Whether keys are kept for another window now.
  bool keepsForWindow() const { return m_for.has_value(); }

  std::size_t keptCount() const { return m_kept.size(); }

  // The awaited window's own key events, once it has the keyboard and before what was kept for it
  // is handed over, wait behind what was kept: they came after it.
  bool eventFilter(QObject *watched, QEvent *event) override;
  // Running while keys are kept, with the limit they wait for now.
  const QTimer &limit() const { return m_limit; }

private:
  struct Kept {
    QEvent::Type type;
    int key;
    Qt::KeyboardModifiers modifiers;
    quint32 scanCode;
    quint32 virtualKey;
    quint32 nativeModifiers;
    QString text;
    bool autoRepeat;
    quint16 count;
    quint64 timestamp;
  };

  // The kept keys go to the window now; unless `all`, only until one opens another view.
  void handOver(bool all);
  void send(QWindow *to, const Kept &kept);
  void keep(QQuickWindow *window, const QKeyEvent &event);
  // The window kept for has the keyboard now: the keys go to it.
  void windowHasKeyboard();
  bool isAwaited(const QWindow *window) const;
  // A key event of `window` that goes to the window handed to before, which has the keyboard.
  bool forwards(QQuickWindow *window, QKeyEvent &event);
  void endWindowWait(bool arrived);
  void handOverLater();
  void openingChanged();
  void giveUp();
  // Past the limit, the named window went or never took the keyboard: what was kept for it goes.
  void dropForWindow(const char *why);
  void windowGone();
  // The presses kept, modifiers alone not counted.
  std::size_t pressesKept() const;
  void armLimit();
  // Whether the press acts on the rows of the view on top (as the key table says) while its rows
  // are on their way; watches for their coming when it does.
  bool waitsForRows(QQuickWindow *window, QEvent::Type type, const KeyPress &press);
  void rowsArrived();

  NavigationController &m_navigation;
  std::function<bool(QQuickWindow *)> m_hasKeyboard;
  std::function<void(QQuickWindow *)> m_settleTyped;
  std::function<void(std::size_t)> m_lost;
  QPointer<QQuickWindow> m_window; // where the kept keys came from
  std::deque<Kept> m_kept;
  std::vector<int> m_keptDown; // keys whose press is kept: their release follows it
  bool m_handingOver = false;
  bool m_handOverQueued = false;
  bool m_waitsForFocus = false; // the limit now counts the focus's time
  QTimer m_limit;

  struct ForWindow {
    QPointer<QWindow> window;
    bool any = false; // whichever window of the program gets the keyboard next
    std::function<void()> handedOver;
    bool pastLimit = false; // asked for the keyboard once more, on the second limit
    QMetaObject::Connection gone;
    QMetaObject::Connection destroyed;
  };
  std::optional<ForWindow> m_for;
  // Ends the wait for a window, whatever ends it: what it waited for, no longer watched.
  ForWindow takeWindowWait();
  QPointer<QWindow> m_forwardTo; // the window handed to last, while it has the keyboard
  // The view whose rows the kept keys wait for, and the watch of their coming.
  QPointer<BaseView> m_rowsOf;
  QMetaObject::Connection m_rowsWatch;
};
