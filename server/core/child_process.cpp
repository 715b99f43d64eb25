// Restoring the server's starting limits in each child; see child_process.h.
#include "server/core/child_process.h"

#include <QProcess>

#include <algorithm>
#include <atomic>

#ifndef _WIN32
#include <sys/resource.h>
#endif

namespace core {

namespace {

// Zero while nothing is kept. Read in the child after fork, hence a lock-free atomic.
std::atomic<std::uint64_t> keptSoftLimit{0};

} // namespace

void keepChildDescriptorLimit(std::uint64_t soft) {
  std::uint64_t none = 0;
  keptSoftLimit.compare_exchange_strong(none, soft);
}

std::optional<std::uint64_t> childDescriptorLimit() {
  const std::uint64_t kept = keptSoftLimit.load();
  return kept ? std::optional<std::uint64_t>(kept) : std::nullopt;
}

void prepareChildProcess(QProcess &process, std::function<void()> modifier) {
#ifndef _WIN32
  // Runs in the child between fork and exec: only getrlimit and setrlimit, no allocation.
  process.setChildProcessModifier([modifier = std::move(modifier)] {
    if (const std::uint64_t kept = keptSoftLimit.load(std::memory_order_relaxed)) {
      rlimit limit{};
      if (::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != rlim_t(kept)) {
        limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(kept) : std::min(rlim_t(kept), limit.rlim_max);
        ::setrlimit(RLIMIT_NOFILE, &limit);
      }
    }
    if (modifier)
      modifier();
  });
#else
  Q_UNUSED(process);
  Q_UNUSED(modifier);
#endif
}

} // namespace core
