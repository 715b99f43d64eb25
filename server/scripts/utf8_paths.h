// Paths and the UTF-8 texts that script headers, ids and command lines are written in, whatever
// the platform's narrow encoding.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace scripts {

inline std::string utf8Of(const std::filesystem::path &path) {
  const std::u8string text = path.u8string();
  return std::string(reinterpret_cast<const char *>(text.data()), text.size());
}

inline std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t *>(text.data()), text.size()));
}

} // namespace scripts
