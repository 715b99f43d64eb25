#include "common/heap.h"

#include <QTimer>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap {

namespace {

std::uint64_t returnsMade = 0;

QTimer &quietTimer() {
  // Made on the first call's thread and left to the end of the program, like the allocator.
  static QTimer *timer = [] {
    auto *made = new QTimer;
    made->setSingleShot(true);
    made->setTimerType(Qt::CoarseTimer);
    made->setInterval(kQuietPeriodMs);
    QObject::connect(made, &QTimer::timeout, [] {
      returnFreedMemory();
      ++returnsMade;
    });
    return made;
  }();
  return *timer;
}

} // namespace

void returnFreedMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

void keepLargeBlocksSeparate() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_THRESHOLD, kSeparateBlockSize);
#endif
}

void returnFreedMemorySoon() { quietTimer().start(); }

bool freedMemoryReturnPending() { return quietTimer().isActive(); }

std::uint64_t scheduledReturnsMade() { return returnsMade; }

} // namespace heap
