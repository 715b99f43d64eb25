// An Xvfb of a test's own for programs that the test starts on X11: it picks a free display
// itself (-displayfd), listens only on the abstract socket, and keeps its screen in a file
// (-fbdir) that screen() reads, so the test sees what the programs drew.
#pragma once

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

class XvfbServer {
public:
  explicit XvfbServer(QSize screenSize = QSize(1280, 1024));
  ~XvfbServer();
  XvfbServer(const XvfbServer &) = delete;
  XvfbServer &operator=(const XvfbServer &) = delete;

  // True once the server named its display; the reason otherwise.
  bool started() const { return !m_display.isEmpty(); }
  QString error() const { return m_error; }
  QString display() const { return m_display; } // ":N"
  QSize screenSize() const { return m_size; }

  // `base` with DISPLAY set and Qt on xcb, drawing with Mesa's software OpenGL.
  QProcessEnvironment environment(QProcessEnvironment base) const;

  // The screen as it is now; null when the file cannot be read.
  QImage screen() const;
  // Waits until the screen has held still for a fifth of a second (the keys before it handled, an
  // animation over), at most the busy-machine limit; false when it never did.
  bool waitUntilStill() const;
  // Waits until the screen differs from `before` and then holds still: a key whose answer is a
  // change (a dialog opened or closed) has been handled, however long a busy machine took to
  // start on it, where a still screen alone may only mean it has not started yet.
  bool waitUntilChangedFrom(const QImage &before) const;

  // Ends the server at once, as a display that goes away under its programs.
  void kill();

  // Whether a window that came at `frame` is drawn there: an eighth or more of the frame (less its
  // border) changed from `before`, the screen as it was before the window came. A window below
  // another leaves that one's pixels as they were, whatever the colours of either; one drawn over
  // it changes its bars, buttons and texts at least, though its background may be as dark as what
  // it covers.
  static bool drawnOver(const QImage &before, const QImage &now, const QRect &frame);

private:
  bool start();
  // True once a client can open the display.
  bool reachable();
  void stop();
  // What Xvfb wrote on its standard error, for a failure message.
  QString xvfbLog() const;

  QSize m_size;
  QTemporaryDir m_framebuffer;
  QProcess m_process;
  QString m_display;
  QString m_error;
};

} // namespace testsupport
