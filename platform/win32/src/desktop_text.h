// Text, path and file helpers shared by the simulated calls: UTF-8 and UTF-16 conversion, the
// normal form of paths and registry key paths, and whole-file reads and atomic writes.
#pragma once

#ifndef _WIN32

#include "win32/win32.h"

#include <QFile>
#include <QSaveFile>
#include <QString>

#include <algorithm>
#include <cstring>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace win32sim {

inline std::u16string utf16(std::string_view text) {
  return QString::fromUtf8(text.data(), qsizetype(text.size())).toStdU16String();
}

inline std::string utf8(std::u16string_view text) {
  return QString::fromUtf16(text.data(), qsizetype(text.size())).toStdString();
}

// A NUL-terminated wide text; a null pointer is the empty text.
inline std::u16string wideText(LPCWSTR text) { return text ? std::u16string(text) : std::u16string(); }

// The form under which the desktop keeps a path: lexically normal.
inline std::string normalPath(const std::string &path) {
  return std::filesystem::path(path).lexically_normal().string();
}

inline std::string asciiLower(std::string text) {
  std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
  return text;
}

// A key path without leading or trailing backslashes.
inline std::string registryPath(const std::string &path) {
  const auto first = path.find_first_not_of('\\');
  if (first == std::string::npos)
    return {};
  return path.substr(first, path.find_last_not_of('\\') - first + 1);
}

// Copies `text` and a terminating zero into `buffer` of `size` units, cut to fit.
inline void copyWide(std::u16string_view text, LPWSTR buffer, std::size_t size) {
  if (!buffer || size == 0)
    return;
  const std::size_t count = std::min(text.size(), size - 1);
  std::memcpy(buffer, text.data(), count * sizeof(WCHAR));
  buffer[count] = 0;
}

inline std::expected<std::string, std::string> readFileText(const std::string &path) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly))
    return std::unexpected(path + ": " + file.errorString().toStdString());
  return file.readAll().toStdString();
}

// Writes through a temporary file that replaces `path`, so a reader never sees half a file.
inline std::expected<void, std::string> saveFileText(const std::string &path, const std::string &text) {
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size()) ||
      !file.commit())
    return std::unexpected(path + ": " + file.errorString().toStdString());
  return {};
}

} // namespace win32sim

#endif
