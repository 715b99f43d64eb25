// Runs the event loop until a condition holds, for tests of asynchronous work. Never a timing
// assertion: the limit only keeps a broken test from hanging.
#pragma once

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <chrono>
#include <functional>

namespace testsupport {

inline bool waitUntil(const std::function<bool()> &done, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  QDeadlineTimer deadline(limit);
  while (!done()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}

// Lets queued events run for a while, where a test shows that nothing more arrives.
inline void settle(std::chrono::milliseconds time = std::chrono::milliseconds(300)) {
  waitUntil([] { return false; }, time);
}

} // namespace testsupport
