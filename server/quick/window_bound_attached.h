// What the window-system attached types share: an attached object on a window, or on an item
// that may move between windows, that follows the window it is on and whether that window has a
// native surface yet. Subclasses say what to undo when they leave a window and what to do in
// update(), which runs whenever the window, its surface or the enabled state changes.
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>

class WindowBoundAttached : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY enabledChanged)

public:
  ~WindowBoundAttached() override;

  bool enabled() const { return m_enabled; }
  void setEnabled(bool enabled);

signals:
  void enabledChanged();

protected:
  explicit WindowBoundAttached(QObject *attachee);

  // Subclasses call this at the end of their constructor: update() is virtual.
  void attach();
  // True once the window has a native surface; asks the window itself the first time.
  bool surfaceReady();
  QWindow *window() const { return m_window; }

  virtual void update() = 0;
  // Called before the object stops following `window` (another window, or none).
  virtual void leaveWindow(QWindow *window) { Q_UNUSED(window); }
  // Called after the object starts following `window`, before update().
  virtual void enterWindow(QWindow *window) { Q_UNUSED(window); }
  // The window's surface is about to go away with whatever was applied to it.
  virtual void surfaceLost() {}

  bool eventFilter(QObject *watched, QEvent *event) override;

private:
  void trackWindow(QWindow *window);

  QObject *m_attachee = nullptr;
  QPointer<QWindow> m_window;
  bool m_enabled = false;
  bool m_surfaceReady = false;
};
