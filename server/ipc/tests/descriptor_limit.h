// A soft limit on this process's descriptors for the length of a test, restored after it.
#pragma once

#include <algorithm>

#include <sys/resource.h>

namespace ipctest {

// Children started meanwhile keep the lowered limit.
class DescriptorLimit {
public:
  explicit DescriptorLimit(rlim_t soft) {
    ::getrlimit(RLIMIT_NOFILE, &m_saved);
    rlimit changed = m_saved;
    changed.rlim_cur = std::min(soft, m_saved.rlim_max);
    m_ok = ::setrlimit(RLIMIT_NOFILE, &changed) == 0;
  }
  ~DescriptorLimit() { restore(); }
  void restore() {
    if (m_ok)
      ::setrlimit(RLIMIT_NOFILE, &m_saved);
    m_ok = false;
  }
  bool ok() const { return m_ok; }

private:
  rlimit m_saved{};
  bool m_ok = false;
};

} // namespace ipctest
