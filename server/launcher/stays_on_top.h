// Keeps the launcher window above other programs' windows while it shows, as its flags ask.
//
// On X11 the window is not managed (see keyboard_focus.h), so no window manager keeps it on top:
// a window that maps later is stacked above it, and a manager that raises a window as it focuses
// it raises that one above it too. A picker that keeps the keyboard through such a change would
// take what is typed behind the new window. So while it shows, each window that maps or moves
// among the screen's top-level windows has it look whether another program's window covers it,
// and it raises itself just above that one. Its own dialogs (a file dialog of a form) stay above
// it: a manager stacks the frame it puts around one among the windows it manages, which all lie
// below this unmanaged window, and a dialog mapped again keeps the place it had, under the window
// raised since; each such frame, or dialog, is raised just above it. A window that keeps itself
// on top as well is given way after kRaisesPerShow raises, so that the two never take turns
// without end.
//
// Elsewhere the system keeps a topmost window on top, and this does nothing.
//
// GUI thread only.
#pragma once

#include <QAbstractNativeEventFilter>
#include <QObject>
#include <QPointer>

class QWindow;

class StaysOnTop : public QObject, public QAbstractNativeEventFilter {
  Q_OBJECT

public:
  static constexpr int kRaisesPerShow = 8;

  explicit StaysOnTop(QObject *parent = nullptr);
  ~StaysOnTop() override;

  void setWindow(QWindow *window);
  // How often the window raised itself over another since it showed.
  int raises() const { return m_raises; }

  bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *result) override;

private:
  void visibleChanged(bool visible);
  void raiseOverCovering();
  // Raises the frames of the window's own dialogs that lie below it just above it.
  void raiseOwnDialogs();

  QPointer<QWindow> m_window;
  bool m_filtering = false;
  quint32 m_root = 0; // the X11 root window whose children are watched, once known
  bool m_raiseQueued = false;
  int m_raises = 0;
};
