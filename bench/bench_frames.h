// For benchmarks of a real Qt Quick window: frames drawn as fast as they can be, and a wait for
// the next one on screen.
#pragma once

#include <QEventLoop>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTimer>

// Frames as fast as they are drawn, not paced by a swap interval. Call before the application.
inline void drawUnpacedFrames() {
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setSwapInterval(0);
  QSurfaceFormat::setDefaultFormat(format);
}

// Renders one frame and waits until it is on screen; a window that never draws ends the wait
// after 5 s rather than hanging the run.
inline void renderFrame(QQuickWindow &window) {
  QEventLoop loop;
  QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, &QEventLoop::quit);
  QTimer::singleShot(5000, &loop, &QEventLoop::quit);
  window.update();
  loop.exec();
}
