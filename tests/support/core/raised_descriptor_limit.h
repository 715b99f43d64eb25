// The descriptor limits a server child sees: the test program puts itself where the server is
// after its start (started with a low soft limit, kept for children, then raised to the hard
// one), and children report their soft limit.
#pragma once

#include "server/core/child_process.h"

#include <QString>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include <sys/resource.h>

namespace testsupport {

class RaisedDescriptorLimit {
public:
  // What a desktop session starts programs with.
  static constexpr std::uint64_t kStarted = 1024;

  RaisedDescriptorLimit() {
    ::getrlimit(RLIMIT_NOFILE, &m_before);
    rlimit limit = m_before;
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(kStarted) : std::min(rlim_t(kStarted), limit.rlim_max);
    ::setrlimit(RLIMIT_NOFILE, &limit);
    core::keepChildDescriptorLimit(std::uint64_t(limit.rlim_cur));
    m_started = std::uint64_t(limit.rlim_cur);
    limit.rlim_cur = limit.rlim_max == RLIM_INFINITY ? rlim_t(16384) : limit.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &limit);
    m_raised = std::uint64_t(limit.rlim_cur);
  }
  ~RaisedDescriptorLimit() { ::setrlimit(RLIMIT_NOFILE, &m_before); }
  RaisedDescriptorLimit(const RaisedDescriptorLimit &) = delete;
  RaisedDescriptorLimit &operator=(const RaisedDescriptorLimit &) = delete;

  // The soft limit children must see, and the one this process has now. Where the hard limit is
  // no higher than kStarted the two are the same and a test shows nothing.
  std::uint64_t started() const { return m_started; }
  std::uint64_t raised() const { return m_raised; }

private:
  rlimit m_before{};
  std::uint64_t m_started = 0;
  std::uint64_t m_raised = 0;
};

// A shell command line that writes its soft descriptor limit into `file`, whole or not at all.
inline std::string reportSoftLimitInto(const std::string &file) {
  return "ulimit -S -n > '" + file + ".tmp' && mv '" + file + ".tmp' '" + file + "'";
}

// The number a child wrote with reportSoftLimitInto(), none while the file is not there.
inline std::optional<std::uint64_t> reportedSoftLimit(const std::string &file) {
  std::ifstream in(file);
  std::uint64_t value = 0;
  if (in >> value)
    return value;
  return std::nullopt;
}

} // namespace testsupport
