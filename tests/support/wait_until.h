// Runs the event loop until a condition holds, for tests of asynchronous work. Never a timing
// assertion: the limit only keeps a broken test from hanging.
#pragma once

#include <QCoreApplication>
#include <QFuture>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <functional>

namespace testsupport {

// The one limit of the tests' waits for what a busy machine may take long to do (a window shown,
// a frame drawn, the focus moved, a program started): a 2-core machine building beside the tests
// has taken tens of seconds. Never a timing assertion: it only ends a wait that would never end.
inline constexpr std::chrono::seconds kBusyMachineLimit{30};

// Polls come a millisecond apart at first, then further apart as the wait goes on, a tenth of the
// time waited so far and at most 20 ms: a condition that reads a screen or starts a program took a
// core at a millisecond's pace, which the program under test needed on a small machine.
inline bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QDeadlineTimer deadline(limit);
  QElapsedTimer waited;
  waited.start();
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(std::clamp<unsigned long>(waited.elapsed() / 10, 1, 20));
  }
  return true;
}

// Lets queued events run for a while, where a test shows that nothing more arrives.
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300)) {
  waitUntil([] { return false; }, time);
}

// Waits for a future of an expected-like result (a store's write); whether it finished and holds.
template <typename T> bool succeeded(QFuture<T> future) {
  if (!waitUntil([&] { return future.isFinished(); }, kBusyMachineLimit))
    return false;
  return bool(future.result());
}

} // namespace testsupport
