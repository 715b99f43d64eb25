// For benchmarks of a real Qt Quick window: frames drawn as fast as they can be, and a wait for
// the next one on screen.
#pragma once

#include "bench/bench_stats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <vector>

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

// Runs the event loop until `done` holds, or for at most `limitMs`: the quiet between two of a
// person's key presses, in which a view finishes the work a step left for after its frame.
template <typename Done> void processEventsUntil(Done done, int limitMs = 1000) {
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One sample a frame drawn with nothing changed, with their p50 and p99: what the display alone
// costs, to read a benchmark's other figures against.
inline void sampleUnchangedFrames(benchmark::State &state, QQuickWindow &window) {
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    renderFrame(window);
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    state.SetIterationTime(samples.back() / 1000.0);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}
