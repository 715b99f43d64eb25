// Keeps Qt Quick's text inputs from asking the clipboard on every change. Each TextInput and
// TextEdit (and every control built on them) listens to QClipboard::dataChanged and, at each
// change, asks the clipboard whether it holds text, to keep its canPaste property. On X11 that
// question goes to the program that owns the clipboard and waits for its answer on the GUI
// thread: a program that copies thousands of times while answering slowly held the server for
// seconds, with its window hidden and nobody pasting.
//
// This takes that connection from the inputs of the program's windows and keeps canPaste itself:
// once per pass of the event loop in which the clipboard changed, for the inputs of visible
// windows only; a hidden window's inputs are brought up to date when it is shown. A window's
// inputs are those in its scene and those its objects hold out of it, as a closed pop-up holds
// its content. Inputs are found when the clipboard changes, so those made since the last change
// are taken too, before they are asked, and so are those made while a pass of changes runs.
// An input that no window holds in any way (made with no parent) keeps its connection.
//
// One per program, made before the windows' content; GUI thread only.
#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>

class QQuickItem;
class QQuickWindow;

class PasteStateWatch : public QObject {
public:
  explicit PasteStateWatch(QObject *parent = nullptr);
  ~PasteStateWatch() override;

  // How many inputs no longer listen to the clipboard themselves.
  qsizetype detachedInputs() const { return m_detached.size(); }
  // How many times the inputs of visible windows were brought up to date.
  quint64 refreshes() const { return m_refreshes; }

private:
  void clipboardChanged();
  void endPass();
  // Finds the inputs of every window and takes their connection; notes the windows.
  void detachAll();
  void detach(QQuickItem *item);
  // Brings the canPaste of every input of `window` up to date.
  void refresh(QQuickWindow *window);
  void refreshItem(QQuickItem *item);
  void windowVisibilityChanged(QQuickWindow *window, bool visible);

  bool m_passQueued = false;
  bool m_changedInPass = false;
  quint64 m_changes = 0;
  quint64 m_refreshes = 0;
  // How many connections the clipboard's change signal had after the inputs were last looked for.
  int m_receivers = -1;
  QSet<QObject *> m_detached;
  // The clipboard change each window's inputs last saw.
  QHash<QQuickWindow *, quint64> m_windowChanges;
  QList<QPointer<QQuickWindow>> m_windows;
};
