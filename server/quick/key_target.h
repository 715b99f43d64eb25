// The attached type "KeyTarget": what an item tells the launcher's key routing about itself. The
// routing walks the focus chain up from the item with the keyboard and reads the nearest
// attached object that names a role, and of every attached object on the way whether it takes
// every key, whether Return opens it, the view its keys move and where typing goes. An item
// without one is what the routing makes of it (a text field, a Tab stop, the view).
//
// KeyTarget.role: KeyTarget.Search, Argument, Text, TextArea, Viewer, Panel, Form or Overlay.
// A launcher page names the view it shows as its `host`.
// A Panel also names its `panel` (the action panel controller) and the `page` it shows; a Form
// gives as its `returnSubmits` a function that tells whether Return in its field submits it; a
// field whose typed text waits (a filter that passes on its text a moment later) gets `settle()`
// before a key that acts on that text.
//
// A view makes the routing's moves by handling their signals (`KeyTarget.onMoveUp: …`): it makes
// the moves whose signals it handles, and hands the others to its `moveTarget` (a view that holds
// a list names the list). An action panel's page handles `onActivate` too, for Return.
//
// GUI thread only.
#pragma once

#include "server/quick/key_moves.h"

#include <QJSValue>
#include <QMetaMethod>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

class KeyTargetAttached;

class KeyTarget : public QObject {
  Q_OBJECT
  QML_ATTACHED(KeyTargetAttached)

public:
  enum Role {
    None,
    Search,   // the search field
    Argument, // the argument fields after the search text
    Text,     // a single-line text field
    TextArea, // a multi-line text field
    Viewer,   // a read-only text that takes the keyboard when clicked
    Panel,    // an action panel's page
    Form,     // a form, around its fields
    Overlay,  // a view that covers the page
  };
  Q_ENUM(Role)

  // The moves of a view and of a panel's page, each one signal of the attached object
  // (server/quick/key_moves.h).
#define ORVANTA_KEY_MOVE_VALUE(name, signal) name,
  enum Move { ORVANTA_KEY_MOVES(ORVANTA_KEY_MOVE_VALUE) };
#undef ORVANTA_KEY_MOVE_VALUE
  Q_ENUM(Move)

  static KeyTargetAttached *qmlAttachedProperties(QObject *object);
  // The attached object of `item`, or null where QML gave it none.
  static KeyTargetAttached *of(const QObject *item);
  // The attached object of `item`, made where it has none (for items C++ makes).
  static KeyTargetAttached *attach(QObject *item);
  // The attached object that makes `move` for `view`: the view's own, else that of the first of
  // its `moveTarget`s that makes it (a few steps at most); null where none does.
  static KeyTargetAttached *moverOf(const QObject *view, Move move);
  // Makes `move` for `view`; false where nothing makes it.
  static bool makeMove(const QObject *view, Move move);
};

class KeyTargetAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(KeyTarget::Role role READ role WRITE setRole NOTIFY roleChanged FINAL)
  Q_PROPERTY(bool capturesAllKeys READ capturesAllKeys WRITE setCapturesAllKeys NOTIFY capturesAllKeysChanged FINAL)
  Q_PROPERTY(bool returnOpens READ returnOpens WRITE setReturnOpens NOTIFY returnOpensChanged FINAL)
  Q_PROPERTY(QObject *view READ view WRITE setView NOTIFY viewChanged FINAL)
  Q_PROPERTY(QObject *panel READ panel WRITE setPanel NOTIFY panelChanged FINAL)
  Q_PROPERTY(QObject *page READ page WRITE setPage NOTIFY pageChanged FINAL)
  Q_PROPERTY(QQuickItem *typingTarget READ typingTarget WRITE setTypingTarget NOTIFY typingTargetChanged FINAL)
  Q_PROPERTY(bool stepsFocus READ stepsFocus WRITE setStepsFocus NOTIFY stepsFocusChanged FINAL)
  Q_PROPERTY(QQuickItem *tabTarget READ tabTarget WRITE setTabTarget NOTIFY tabTargetChanged FINAL)
  Q_PROPERTY(QQuickItem *backtabTarget READ backtabTarget WRITE setBacktabTarget NOTIFY backtabTargetChanged FINAL)
  Q_PROPERTY(QObject *host READ host WRITE setHost NOTIFY hostChanged FINAL)
  Q_PROPERTY(QObject *moveTarget READ moveTarget WRITE setMoveTarget NOTIFY moveTargetChanged FINAL)
  Q_PROPERTY(QJSValue returnSubmits READ returnSubmits WRITE setReturnSubmits NOTIFY returnSubmitsChanged FINAL)

public:
  explicit KeyTargetAttached(QObject *attachee) : QObject(attachee) {}

  KeyTarget::Role role() const { return m_role; }
  void setRole(KeyTarget::Role role);
  // Every key goes to the focused item (a shortcut recorder, open completions).
  bool capturesAllKeys() const { return m_capturesAllKeys; }
  void setCapturesAllKeys(bool captures);
  // Return opens or toggles the control; false where Return runs the primary action instead.
  bool returnOpens() const { return m_returnOpens; }
  void setReturnOpens(bool opens);
  // The view whose moves the keys make (the search bar's and the argument fields' view).
  QObject *view() const { return m_view; }
  void setView(QObject *view);
  QObject *panel() const { return m_panel; }
  void setPanel(QObject *panel);
  // The panel's page that shows; the attachee where none is named.
  QObject *page() const { return m_page ? m_page.data() : parent(); }
  void setPage(QObject *page);
  // Where what is typed goes while this read-only item has the keyboard.
  QQuickItem *typingTarget() const { return m_typingTarget; }
  void setTypingTarget(QQuickItem *target);

  // Tab and Shift+Tab inside move the focus as the attachee says (focusStepRequested), for views
  // that make their rows only while they are in view: the window's Tab chain follows the order
  // in which the rows happened to be made and knows nothing of the rows not made yet.
  bool stepsFocus() const { return m_stepsFocus; }
  void setStepsFocus(bool steps);

  // Where Tab on the attachee moves the focus (the last argument back to the search text); null
  // for the window's Tab chain.
  QQuickItem *tabTarget() const { return m_tabTarget; }
  void setTabTarget(QQuickItem *target);
  // The same for Shift+Tab.
  QQuickItem *backtabTarget() const { return m_backtabTarget; }
  void setBacktabTarget(QQuickItem *target);

  // The launcher view (its C++ host) whose page holds the attachee: the focus inside belongs to it.
  QObject *host() const { return m_host; }
  void setHost(QObject *host);

  // Where the moves go that the attachee does not make itself (the list a view holds).
  QObject *moveTarget() const { return m_moveTarget; }
  void setMoveTarget(QObject *target);

  // A form's function without arguments that tells whether Return in its text field submits it
  // (a form of one such field): asked only of that Return, as it counts the form's fields.
  QJSValue returnSubmits() const { return m_returnSubmits; }
  void setReturnSubmits(const QJSValue &asks);
  // Its answer; false without one.
  bool asksReturnSubmits() const;

  // Whether the attachee makes `move` (its QML handles the move's signal), and the move made.
  bool makes(KeyTarget::Move move) const;
  void make(KeyTarget::Move move);

  // Whether the attachee passes on its typed text a moment later (it handles settle()).
  bool settles() const { return isSignalConnected(QMetaMethod::fromSignal(&KeyTargetAttached::settle)); }

  // The routing calls these: the typed text goes out now; typing moves to the typing target.
  void settleTyped() { emit settle(); }
  void redirectTyping() { emit typingRedirected(); }
  void stepFocus(bool forward) { emit focusStepRequested(forward); }

signals:
  void roleChanged();
  void capturesAllKeysChanged();
  void returnOpensChanged();
  void viewChanged();
  void panelChanged();
  void pageChanged();
  void typingTargetChanged();
  void stepsFocusChanged();
  void tabTargetChanged();
  void backtabTargetChanged();
  void hostChanged();
  // A key that acts on the field's text is about to be routed.
  void settle();
  // A key typed here goes to the typing target, which has the keyboard now.
  void typingRedirected();
  void focusStepRequested(bool forward);
  void moveTargetChanged();
  void returnSubmitsChanged();
  // The moves, in the order of KeyTarget::Move.
#define ORVANTA_KEY_MOVE_SIGNAL(name, signal) void signal();
  ORVANTA_KEY_MOVES(ORVANTA_KEY_MOVE_SIGNAL)
#undef ORVANTA_KEY_MOVE_SIGNAL

private:
  KeyTarget::Role m_role = KeyTarget::None;
  bool m_capturesAllKeys = false;
  bool m_returnOpens = true;
  bool m_stepsFocus = false;
  QPointer<QObject> m_view;
  QPointer<QObject> m_panel;
  QPointer<QObject> m_page;
  QPointer<QQuickItem> m_typingTarget;
  QPointer<QQuickItem> m_tabTarget;
  QPointer<QQuickItem> m_backtabTarget;
  QPointer<QObject> m_host;
  QPointer<QObject> m_moveTarget;
  QJSValue m_returnSubmits;
};
