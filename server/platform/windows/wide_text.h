// Conversions between Qt's texts, file-system paths and the wide texts of Windows calls. WCHAR is
// a UTF-16 unit on every platform our stand-in covers, so the conversions copy units unchanged.
#pragma once

#include "win32/win32.h"

#include <QString>
#include <QStringView>

#include <filesystem>
#include <string>

namespace win {

static_assert(sizeof(WCHAR) == sizeof(char16_t), "WCHAR holds UTF-16 units");

using WideString = std::basic_string<WCHAR>;

inline WideString toWide(QStringView text) {
  return WideString(reinterpret_cast<const WCHAR *>(text.utf16()), std::size_t(text.size()));
}

inline WideString widePath(const std::filesystem::path &path) {
  const std::u16string units = path.u16string();
  return WideString(reinterpret_cast<const WCHAR *>(units.data()), units.size());
}

// A NUL-terminated wide text; null is the empty text.
inline QString fromWide(const WCHAR *text) {
  return text ? QString::fromUtf16(reinterpret_cast<const char16_t *>(text)) : QString();
}

inline QString fromWide(const WCHAR *text, std::size_t size) {
  return QString::fromUtf16(reinterpret_cast<const char16_t *>(text), qsizetype(size));
}

inline std::filesystem::path toPath(const QString &text) { return std::filesystem::path(text.toStdU16String()); }

inline QString pathText(const std::filesystem::path &path) { return QString::fromStdU16String(path.u16string()); }

} // namespace win
