// For benchmarks of a real Qt Quick window: frames drawn as fast as they can be, and a wait for
// the frame that shows a change. Their figures are read with four of llvmpipe's rasterising
// threads (`env LP_NUM_THREADS=4` before tests/support/with-xvfb): the one thread the tests use,
// since they run side by side, makes a frame with nothing changed cost about a frame's budget.
#pragma once

#include "bench/bench_stats.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTimer>
#include <QtEnvironmentVariables>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

// Frames as fast as they are drawn: not paced by a swap interval, nor by the platform's coalescing
// of update requests, which holds a change made on an idle window back by a timer (5 ms) before its
// frame may start. `QT_QPA_UPDATE_IDLE_TIME` given from outside is kept, so the figures can also be
// read with that wait. Call before the application.
inline void drawUnpacedFrames() {
  if (!qEnvironmentVariableIsSet("QT_QPA_UPDATE_IDLE_TIME"))
    qputenv("QT_QPA_UPDATE_IDLE_TIME", "0");
  QSurfaceFormat format = QSurfaceFormat::defaultFormat();
  format.setSwapInterval(0);
  QSurfaceFormat::setDefaultFormat(format);
}

// The swap of the first frame that began synchronising after arm(): the frame that shows a change
// made before arm(). A frame already on its way then shows the state before it, so its swap does
// not count. Both are seen on the render thread, the swap timed as it happens; the GUI thread is
// blocked while a frame synchronises, so no change slips between the two.
class FrameAfterChange {
public:
  explicit FrameAfterChange(QQuickWindow &window) : m_state(std::make_shared<State>()) {
    const std::shared_ptr<State> state = m_state;
    QQuickWindow *target = &window;
    m_connections = {
        QObject::connect(
            target, &QQuickWindow::beforeSynchronizing, target,
            [state] {
              if (state->armed)
                state->carried = true;
            },
            Qt::DirectConnection),
        QObject::connect(
            target, &QQuickWindow::frameSwapped, target,
            [state, target] {
              if (!state->carried || state->swappedNs >= 0)
                return;
              state->swappedNs = state->clock.nsecsElapsed();
              QMetaObject::invokeMethod(
                  target,
                  [state] {
                    if (state->loop)
                      state->loop->quit();
                  },
                  Qt::QueuedConnection);
            },
            Qt::DirectConnection),
    };
  }
  // The state is shared: a render-thread call that began before the disconnect may still run.
  ~FrameAfterChange() {
    for (const QMetaObject::Connection &connection : m_connections)
      QObject::disconnect(connection);
  }
  FrameAfterChange(const FrameAfterChange &) = delete;
  FrameAfterChange &operator=(const FrameAfterChange &) = delete;

  // GUI thread: the moment the measured time starts.
  void start() { m_state->clock.start(); }
  bool started() const { return m_state->clock.isValid(); }
  // GUI thread, once the change is made: the next frame to synchronise carries it.
  void arm() { m_state->armed = true; }
  // Runs the event loop until the carried frame has swapped, or for at most `limitMs`; the
  // milliseconds from start() to its swap, or nothing.
  std::optional<double> wait(int limitMs = 5000) {
    if (m_state->swappedNs < 0) {
      QEventLoop loop;
      m_state->loop = &loop;
      QTimer::singleShot(limitMs, &loop, &QEventLoop::quit);
      loop.exec();
      m_state->loop = nullptr;
    }
    if (m_state->swappedNs < 0)
      return std::nullopt;
    return double(m_state->swappedNs) / 1e6;
  }

private:
  struct State {
    QElapsedTimer clock;
    std::atomic<bool> armed = false;
    std::atomic<bool> carried = false;
    std::atomic<qint64> swappedNs = -1;
    QEventLoop *loop = nullptr; // GUI thread only
  };
  std::shared_ptr<State> m_state;
  std::vector<QMetaObject::Connection> m_connections;
};

// Makes `change`, then waits until the frame that shows it is on screen: the milliseconds from the
// change to that frame's swap. A window that never draws ends the wait after 5 s, with nothing,
// rather than hanging the run.
template <typename Change> std::optional<double> changeToFrame(QQuickWindow &window, Change change) {
  FrameAfterChange frame(window);
  frame.start();
  change();
  frame.arm();
  window.update();
  return frame.wait();
}

// Renders a frame of what the window holds now and waits until it is on screen.
inline std::optional<double> renderFrame(QQuickWindow &window) {
  return changeToFrame(window, [] {});
}

// Runs the event loop until `done` holds, or for at most `limitMs`: the quiet between two of a
// person's key presses, in which a view finishes the work a step left for after its frame.
template <typename Done> void processEventsUntil(Done done, int limitMs = 1000) {
  QElapsedTimer guard;
  guard.start();
  while (!done() && guard.elapsed() < limitMs)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The quiet between two of a person's key presses: the turns after a step run until `done` holds,
// then what they changed is drawn, so the next step starts with no frame on its way.
template <typename Done> void settle(QQuickWindow &window, Done done, int limitMs = 1000) {
  processEventsUntil(done, limitMs);
  renderFrame(window);
}

// The longest gap between turns of the GUI thread's event loop while it runs: a zero-interval
// timer notes each turn it gets.
class StallMeter {
public:
  StallMeter() {
    m_timer.setInterval(0);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { note(); });
  }
  void start() {
    m_clock.start();
    m_last = 0;
    m_longest = 0;
    m_timer.start();
  }
  // Counts the gap up to now as well: a case that blocks before the loop turns at all.
  double stop() {
    note();
    m_timer.stop();
    return double(m_longest) / 1e6;
  }

private:
  void note() {
    const qint64 now = m_clock.nsecsElapsed();
    m_longest = std::max(m_longest, now - m_last);
    m_last = now;
  }
  QTimer m_timer;
  QElapsedTimer m_clock;
  qint64 m_last = 0;
  qint64 m_longest = 0;
};

// What a person waits for when one step opens a view that fills over several turns of the loop
// (a command loads its view, the list selects its first row, the detail is worked out): from
// `change` to the swap of the first frame whose scene was synchronised once `shown` held. `shown`
// is asked on the GUI thread before each frame begins and every few milliseconds between. The loop
// then runs `settleMs` longer, for what the view leaves for after its frame; `stallMs` is the GUI
// thread's longest stall from the change to the end of that. Nothing when no such frame came
// within `limitMs`.
template <typename Change, typename Shown>
std::optional<double> changeToFrameShowing(QQuickWindow &window, Change change, Shown shown, double &stallMs,
                                           int settleMs = 400, int limitMs = 30'000) {
  FrameAfterChange frame(window);
  StallMeter stall;
  bool armed = false;
  const auto check = [&](bool requestFrame) {
    if (armed || !shown())
      return;
    armed = true;
    frame.arm();
    // Between frames nothing may be on its way to show what holds now.
    if (requestFrame)
      window.update();
  };
  // Before a frame's polish and synchronisation: the frame that follows carries what holds now.
  const QMetaObject::Connection beforeFrame =
      QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [&] { check(false); }, Qt::DirectConnection);
  QTimer poll;
  poll.setInterval(2);
  QObject::connect(&poll, &QTimer::timeout, [&] { check(true); });
  frame.start();
  stall.start();
  change();
  poll.start();
  const std::optional<double> swapped = frame.wait(limitMs);
  poll.stop();
  QObject::disconnect(beforeFrame);
  processEventsUntil([] { return false; }, settleMs);
  stallMs = stall.stop();
  return swapped;
}

// Keeps one sample of a frame; a missing frame ends the benchmark with an error.
inline bool keepFrameSample(benchmark::State &state, std::vector<double> &samples, std::optional<double> frame) {
  if (!frame) {
    state.SkipWithError("no frame followed the change");
    return false;
  }
  samples.push_back(*frame);
  state.SetIterationTime(*frame / 1000.0);
  return true;
}

// Times `open` (the change to the frame that shows a view, its longest stall written to `stall`)
// once per iteration, after one untimed open that compiles the view's QML, and reports the frame's
// p50 and the stalls' p50 and longest.
template <typename Open> void measureOpens(benchmark::State &state, Open open) {
  double first = 0;
  open(first);
  std::vector<double> frames;
  std::vector<double> stalls;
  for (auto _ : state) {
    double stall = 0;
    const std::optional<double> frame = open(stall);
    if (!keepFrameSample(state, frames, frame))
      return;
    stalls.push_back(stall);
  }
  state.counters["frame_ms"] = percentile(frames, 0.50);
  state.counters["stall_ms"] = percentile(stalls, 0.50);
  state.counters["stall_max_ms"] = *std::max_element(stalls.begin(), stalls.end());
}

inline void reportFrameSamples(benchmark::State &state, std::vector<double> &samples) {
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}

// One sample a frame drawn with nothing changed, with their p50 and p99: what the display alone
// costs, to read a benchmark's other figures against.
inline void sampleUnchangedFrames(benchmark::State &state, QQuickWindow &window) {
  std::vector<double> samples;
  for (auto _ : state)
    if (!keepFrameSample(state, samples, renderFrame(window)))
      return;
  reportFrameSamples(state, samples);
}

// One view height of scrolling `flickable` a sample, to the frame that shows it; the walk turns
// back at the ends that `bounds` gives as a pair. Settled steps are a reader's: each starts once
// `idle` holds and its result is on screen. Otherwise they come back to back, each also paying for
// what the one before left.
template <typename Idle, typename Bounds>
void sampleScrollSteps(benchmark::State &state, QQuickWindow &window, QObject &flickable, bool settled, Idle idle,
                       Bounds bounds) {
  std::vector<double> samples;
  double direction = 1;
  for (auto _ : state) {
    if (settled)
      settle(window, idle);
    const double step = flickable.property("height").toDouble();
    const auto [minY, maxY] = bounds(step);
    double y = flickable.property("contentY").toDouble() + direction * step;
    if (y > maxY || y < minY) {
      direction = -direction;
      y = std::clamp(y, minY, maxY);
    }
    if (!keepFrameSample(state, samples, changeToFrame(window, [&] { flickable.setProperty("contentY", y); })))
      return;
  }
  reportFrameSamples(state, samples);
}
