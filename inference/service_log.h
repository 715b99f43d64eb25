// The service's own log lines: one line on standard error per call, flushed, so the parent
// copies it into its log at once.
#pragma once

#include <cstdio>
#include <format>
#include <string>
#include <utility>

namespace inference {

template <class... Args> void logLine(std::format_string<Args...> pattern, Args &&...values) {
  std::string line = std::format(pattern, std::forward<Args>(values)...);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}

} // namespace inference
