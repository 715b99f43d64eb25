#include "common/request_limits.h"

#include <format>

namespace ipc {

std::optional<std::string> dmenuContentError(std::string_view content) {
  if (content.size() > kMaxDMenuBytes)
    return std::format("the input of {} bytes exceeds the limit of {} bytes", content.size(), kMaxDMenuBytes);
  std::size_t lines = 0;
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t end = content.find('\n', start);
    if (end == std::string_view::npos)
      end = content.size();
    ++lines;
    if (end - start > kMaxDMenuLineBytes)
      return std::format("line {} of {} bytes exceeds the limit of {} bytes per line", lines, end - start,
                         kMaxDMenuLineBytes);
    if (lines > kMaxDMenuLines)
      return std::format("the input has more than {} lines", kMaxDMenuLines);
    start = end + 1;
  }
  return std::nullopt;
}

std::optional<std::string> searchTextError(std::string_view what, std::size_t utf8Bytes) {
  if (utf8Bytes <= kMaxSearchTextBytes)
    return std::nullopt;
  return std::format("{} of {} bytes exceeds the limit of {} bytes", what, utf8Bytes, kMaxSearchTextBytes);
}

} // namespace ipc
