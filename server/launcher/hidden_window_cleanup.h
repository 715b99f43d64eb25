// What the launcher window lets go while it is hidden: once it has been hidden for a moment, what
// its views left behind (the script heap collects what the popped views held, components no view
// uses any more go, and the freed memory goes back); once it has stayed hidden a while, the scene
// graph's caches too. Showing the window again stops both.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QPointer>
#include <QTimer>

class QQmlApplicationEngine;
class QQuickWindow;

class HiddenWindowCleanup : public QObject {
  Q_OBJECT

public:
  // How long the window stays hidden before the scene graph's caches are released; a show after
  // that makes what it needs of them again (the graphics context stays, for a quick show).
  static constexpr int kReleaseMs = 10000;

  explicit HiddenWindowCleanup(QQmlApplicationEngine &engine, QObject *parent = nullptr);

  void setWindow(QQuickWindow *window) { m_window = window; }
  void hidden();
  void shown();

  const QTimer &releaseTimer() const { return m_releaseTimer; }
  // Releases the caches now, when the window is hidden (the timer's work; for tests and
  // benchmarks).
  void releaseGraphics();

private:
  QPointer<QQmlApplicationEngine> m_engine;
  QPointer<QQuickWindow> m_window;
  QTimer m_cleanupTimer;
  QTimer m_releaseTimer;
};
