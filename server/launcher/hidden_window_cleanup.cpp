// What the launcher window lets go while it is hidden; see the header.
#include "server/launcher/hidden_window_cleanup.h"

#include "common/heap.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>

HiddenWindowCleanup::HiddenWindowCleanup(QQmlApplicationEngine &engine, QObject *parent)
    : QObject(parent), m_engine(&engine) {
  // The views a hide pops are deleted over the next turns; then the script heap collects what
  // they held, components no view uses any more go, and the freed memory goes back.
  m_cleanupTimer.setSingleShot(true);
  m_cleanupTimer.setTimerType(Qt::CoarseTimer);
  m_cleanupTimer.setInterval(heap::kQuietPeriodMs);
  connect(&m_cleanupTimer, &QTimer::timeout, this, [this] {
    if (!m_engine || (m_window && m_window->isVisible()))
      return;
    m_engine->collectGarbage();
    m_engine->trimComponentCache();
    heap::returnFreedMemorySoon();
  });
  m_releaseTimer.setSingleShot(true);
  m_releaseTimer.setTimerType(Qt::VeryCoarseTimer);
  m_releaseTimer.setInterval(kReleaseMs);
  connect(&m_releaseTimer, &QTimer::timeout, this, &HiddenWindowCleanup::releaseGraphics);
}

void HiddenWindowCleanup::hidden() {
  m_cleanupTimer.start();
  m_releaseTimer.start();
}

void HiddenWindowCleanup::shown() {
  m_cleanupTimer.stop();
  m_releaseTimer.stop();
}

void HiddenWindowCleanup::releaseGraphics() {
  if (!m_window || m_window->isVisible())
    return;
  // The caches the scene graph keeps (glyphs, textures, pipelines) go; the graphics context and
  // the scene graph stay, since making them again would cost the next show several frames.
  m_window->releaseResources();
  heap::returnFreedMemorySoon();
}
