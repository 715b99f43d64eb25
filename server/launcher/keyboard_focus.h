// Who has the keyboard while the launcher window shows. The window asks for the focus as it
// shows (server/quick/window_keyboard hands it over, and back when it hides); while it is held,
// the window also takes the keyboard for itself, as a menu program does on X11, so that what is
// typed reaches it whatever window the window manager focuses meanwhile, and lets it go when it
// hides. A picker holds it everywhere; on X11 the launcher holds it too, as its window is no
// managed one (its QML sets X11BypassWindowManagerHint: a manager that prevents focus stealing
// neither refuses it the focus nor places it). Where the window does not get the keyboard within
// kKeyboardWaitMs, the log says so. Where another program holds the keyboard (X11 grants it to one
// client at a time), the window goes on asking for it for as long as it shows and takes it the
// moment it is free; from kNoticeAfterMs on it is heldElsewhere, which the window shows the person.
//
// A window that holds the keyboard, or waits for it so, keeps it through a focus change the window manager makes on
// its own (the pointer crossing into another window under focus-follows-mouse, a new window
// mapping): it takes the focus back and stays, as dmenu does. A change made while a pointer
// button is down is the person clicking elsewhere, and one to another window of this program
// (Settings, the chat, a file dialog) shown since this one is the program's own: either ends it as
// any focus loss does. A window of ours that was there before (the first-run window) is one the
// manager focused under the pointer, as any other program's.
// A manager that already counts the window under the pointer focused moves no focus at a click
// there, so on X11 a press of the first three buttons outside the program's windows, heard as
// the input extension's raw events (which every client may hear, whoever grabs the pointer), is
// clickedElsewhere.
//
// GUI thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>

class QWindow;

class KeyboardFocus : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

public:
  // How long a shown window may take to get the focus, and a picker to take the keyboard (while
  // the key of a window manager's binding that started it is still down, the manager holds it).
  static constexpr int kKeyboardWaitMs = 2000;
  // How long the keyboard may be held elsewhere before the window says so: the key of a manager's
  // binding that started a picker holds it for a moment.
  static constexpr int kNoticeAfterMs = 500;

  explicit KeyboardFocus(QObject *parent = nullptr);
  ~KeyboardFocus() override;

  void setWindow(QWindow *window);
  // Whether the keyboard is taken for the window while it shows; takes or lets go of it at once
  // when the window shows.
  void setHeld(bool held);
  // Right after the window was shown and asked for the focus.
  void shown();
  // Right after the window was hidden.
  void hidden();
  // The window's loss of the focus is none: it holds the keyboard, no pointer button is down and
  // the focus went to no other window of this program.
  bool keepsThroughFocusLoss() const;
  // The window shows, wants the keyboard and has waited kNoticeAfterMs for another program to let
  // go of it.
  bool heldElsewhere() const { return m_heldElsewhere; }

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

signals:
  // A pointer button was pressed outside the program's windows while the window holds the
  // keyboard.
  void clickedElsewhere();
  void heldElsewhereChanged(bool heldElsewhere);

private:
  void listenForClicks();
  void check();
  void release();
  void activeChanged();
  void setHeldElsewhere(bool heldElsewhere);
  // Whether another program can hold the keyboard from the window here, and let go of it: X11.
  static bool grabbable();

  QPointer<QWindow> m_window;
  QTimer m_retry;
  QElapsedTimer m_waiting;
  // Since the window began to want the keyboard for itself.
  QElapsedTimer m_grabWait;
  bool m_shown = false;
  bool m_held = false;
  bool m_grabbed = false;
  bool m_heldElsewhere = false;
  // Said once a show.
  bool m_saidNoGrab = false;
  bool m_saidNoFocus = false;
  // The input extension's major opcode once its raw presses are heard; 0 before.
  int m_inputExtension = 0;
  bool m_filtering = false;
};
