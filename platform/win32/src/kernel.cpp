// Environment expansion, INI-file reads and version resources.
//
// Environment variables and INI files are the host's own. Version resources come from the
// simulated desktop; the block that GetFileVersionInfoW copies is laid out here as:
//   "VRSN", u32 1 and a VS_FIXEDFILEINFO or u32 0, u32 translation count, that many (u16 language, u16 code page),
//   u32 string count, that many (u16 language, u16 code page, u32 key units, key,
//                                u32 value units with the zero, value and zero).
#include "win32/simulated_desktop.h"
#include "win32/win32.h"

#ifndef _WIN32

#include "platform/win32/src/desktop_text.h"
#include "platform/win32/src/last_error.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

namespace {

// Four single characters without a terminator, so the block starts with exactly 4 bytes.
// VerQueryValueW refuses blocks that start otherwise.
constexpr char kVersionMagic[4] = {'V', 'R', 'S', 'N'};

std::u16string trimmed(std::u16string_view text) {
  const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
  std::size_t first = 0;
  std::size_t last = text.size();
  while (first < last && blank(text[first]))
    ++first;
  while (last > first && blank(text[last - 1]))
    --last;
  return std::u16string(text.substr(first, last - first));
}

char16_t lowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c; }

bool equalIgnoringAsciiCase(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size())
    return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i]))
      return false;
  return true;
}

// The INI file as UTF-16: after a UTF-16 byte-order mark, else as UTF-8 (the program's narrow
// code page).
std::optional<std::u16string> iniText(const std::string &path) {
  auto bytes = win32sim::readFileText(path);
  if (!bytes)
    return std::nullopt;
  // Two bytes of mark are skipped and the rest is taken as units in host order. An odd last byte
  // is dropped: 7 bytes give 2 units.
  if (bytes->size() >= 2 && (*bytes)[0] == '\xFF' && (*bytes)[1] == '\xFE') {
    std::u16string text((bytes->size() - 2) / 2, u'\0');
    std::memcpy(text.data(), bytes->data() + 2, text.size() * 2);
    return text;
  }
  // Left in place, the mark would stand before the first "[" and hide that section header.
  if (bytes->starts_with("\xEF\xBB\xBF"))
    bytes->erase(0, 3);
  return win32sim::utf16(*bytes);
}

// The first match wins. A section that appears several times is searched each time, as every
// header line sets inSection anew.
std::optional<std::u16string> iniValue(std::u16string_view text, std::u16string_view section,
                                       std::u16string_view key) {
  bool inSection = false;
  // The comparison includes the size so that empty text still counts as one line. After the last
  // line start is size + 1, which ends the loop.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find(u'\n', start);
    if (end == std::u16string_view::npos)
      end = text.size();
    // Trimming also removes the carriage return of Windows line ends.
    const std::u16string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    if (line.starts_with(u'[')) {
      const std::size_t close = line.find(u']');
      // In "[ Main ]" the bracket closes at 7, so 6 units are taken and trimmed to "Main". A
      // header without "]" ends the current section.
      inSection = close != std::u16string::npos &&
                  equalIgnoringAsciiCase(trimmed(std::u16string_view(line).substr(1, close - 1)), section);
      continue;
    }
    const std::size_t equals = line.find(u'=');
    if (!inSection || equals == std::u16string::npos ||
        !equalIgnoringAsciiCase(trimmed(std::u16string_view(line).substr(0, equals)), key))
      continue;
    // Only the first equals sign separates, so "a=b=c" gives "b=c".
    std::u16string value = trimmed(std::u16string_view(line).substr(equals + 1));
    // One pair of equal quotes is removed. The size check keeps a lone quote from counting as both
    // ends.
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front())
      value = value.substr(1, value.size() - 2);
    return value;
  }
  return std::nullopt;
}

// The type of the argument decides how many bytes are written, so sizes are cast to 32 bits by the
// callers. Copying avoids unaligned writes, as a 32-bit number can land on an offset that is only
// even.
template <class T> void append(std::vector<BYTE> &block, T value) {
  const auto at = block.size();
  block.resize(at + sizeof(T));
  std::memcpy(block.data() + at, &value, sizeof(T));
}

void appendText(std::vector<BYTE> &block, std::u16string_view text) {
  const auto at = block.size();
  block.resize(at + text.size() * 2);
  std::memcpy(block.data() + at, text.data(), text.size() * 2);
}

// The block is built anew for each call, so the size call and the copy call agree only while the
// desktop's data stays the same. The file must exist on the host in addition to having simulated
// version data.
std::optional<std::vector<BYTE>> versionBlock(LPCWSTR fileName) {
  if (!fileName)
    return std::nullopt;
  const std::string path = win32sim::utf8(fileName);
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return std::nullopt;
  const auto info = win32sim::SimulatedDesktop::instance().versionInfo(path);
  if (!info)
    return std::nullopt;
  std::vector<BYTE> block(kVersionMagic, kVersionMagic + 4);
  // The fixed part first, where the block's start keeps it aligned for callers that read it.
  append(block, std::uint32_t(info->fileVersion ? 1 : 0));
  if (const auto &version = info->fileVersion) {
    VS_FIXEDFILEINFO fixed{};
    fixed.dwSignature = 0xFEEF04BDu;
    fixed.dwStrucVersion = 0x00010000u;
    // Version 10.0.22621.1 gives 0x000A0000 here and 0x585D0001 in the next field.
    fixed.dwFileVersionMS = DWORD((*version)[0]) << 16 | (*version)[1];
    fixed.dwFileVersionLS = DWORD((*version)[2]) << 16 | (*version)[3];
    fixed.dwProductVersionMS = fixed.dwFileVersionMS;
    fixed.dwProductVersionLS = fixed.dwFileVersionLS;
    append(block, fixed);
  }
  append(block, std::uint32_t(info->translations.size()));
  for (const auto &[language, codePage] : info->translations) {
    append(block, language);
    append(block, codePage);
  }
  append(block, std::uint32_t(info->strings.size()));
  for (const win32sim::VersionString &entry : info->strings) {
    const std::u16string key = win32sim::utf16(entry.key);
    std::u16string value = win32sim::utf16(entry.value);
    // The zero is stored and counted because VerQueryValueW returns a pointer straight to this
    // text. The key has none; its count alone bounds it.
    value.push_back(u'\0');
    append(block, entry.language);
    append(block, entry.codePage);
    append(block, std::uint32_t(key.size()));
    appendText(block, key);
    append(block, std::uint32_t(value.size()));
    appendText(block, value);
  }
  return block;
}

// Moves the caller's pointer past what it read, so the order of the calls must match the order in
// which versionBlock appended.
template <class T> T read(const BYTE *&at) {
  T value;
  std::memcpy(&value, at, sizeof(T));
  at += sizeof(T);
  return value;
}

// Callers pass four digits, which just fit in 16 bits: "04b0" gives 1200.
std::optional<std::uint16_t> hexWord(std::u16string_view digits) {
  std::uint16_t value = 0;
  for (char16_t c : digits) {
    const char16_t d = lowerAscii(c);
    if (d >= u'0' && d <= u'9')
      value = std::uint16_t(value * 16 + (d - u'0'));
    else if (d >= u'a' && d <= u'f')
      value = std::uint16_t(value * 16 + (d - u'a' + 10));
    else
      return std::nullopt;
  }
  return value;
}

} // namespace

DWORD ExpandEnvironmentStringsW(LPCWSTR source, LPWSTR destination, DWORD size) {
  if (!source) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view text(source);
  std::u16string result;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t open = text.find(u'%', at);
    // Without an opening sign, close becomes npos as well, so one test covers both a missing and
    // an unpaired percent sign; the rest is then copied as it is.
    const std::size_t close = open == std::u16string_view::npos ? open : text.find(u'%', open + 1);
    if (close == std::u16string_view::npos) {
      result += text.substr(at);
      break;
    }
    result += text.substr(at, open - at);
    const std::u16string_view name = text.substr(open + 1, close - open - 1);
    // "%%" has an empty name and stays "%%"; an unset variable likewise keeps its percent signs in
    // the result.
    const char *value = name.empty() ? nullptr : std::getenv(win32sim::utf8(name).c_str());
    if (value)
      result += win32sim::utf16(value);
    else
      result += text.substr(open, close - open + 1);
    at = close + 1;
  }
  // The count includes the zero and is returned even if nothing was copied, so a caller can ask
  // for the size first. A buffer that is too small is left untouched.
  const DWORD needed = DWORD(result.size() + 1);
  if (destination && needed <= size)
    win32sim::copyWide(result, destination, size);
  return needed;
}

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR returned, DWORD size,
                               LPCWSTR fileName) {
  if (!section || !key || !returned || size == 0 || !fileName) {
    win32sim::setLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // The default stands both when the file cannot be read and when the key is not found; only the
  // former sets an error.
  std::u16string value = win32sim::wideText(defaultValue);
  if (const auto text = iniText(win32sim::utf8(fileName))) {
    if (auto found = iniValue(*text, section, key))
      value = std::move(*found);
  } else {
    win32sim::setLastError(ERROR_FILE_NOT_FOUND);
  }
  win32sim::copyWide(value, returned, size);
  // Counts what was copied without the zero: "abcdef" with a size of 4 leaves "abc" and returns 3.
  return DWORD(std::min<std::size_t>(value.size(), size - 1));
}

DWORD GetFileVersionInfoSizeW(LPCWSTR fileName, LPDWORD handle) {
  if (handle)
    *handle = 0;
  const auto block = versionBlock(fileName);
  if (!block) {
    win32sim::setLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return 0;
  }
  return DWORD(block->size());
}

BOOL GetFileVersionInfoW(LPCWSTR fileName, DWORD, DWORD length, LPVOID data) {
  const auto block = versionBlock(fileName);
  if (!block) {
    win32sim::setLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
    return FALSE;
  }
  // A data buffer of exactly the size reported by GetFileVersionInfoSizeW is enough.
  if (!data || length < block->size()) {
    win32sim::setLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(data, block->data(), block->size());
  return TRUE;
}

BOOL VerQueryValueW(LPCVOID block, LPCWSTR subBlock, LPVOID *buffer, PUINT length) {
  if (!block || !subBlock || !buffer || !length || std::memcmp(block, kVersionMagic, 4) != 0)
    return FALSE;
  const std::u16string_view query(subBlock);
  // The block is walked in the order it was written, past the 4 bytes of magic.
  const BYTE *at = static_cast<const BYTE *>(block) + 4;
  const bool hasFixed = read<std::uint32_t>(at) != 0;
  const BYTE *fixed = at;
  if (hasFixed)
    at += sizeof(VS_FIXEDFILEINFO);
  if (query == u"\\") {
    // Results point into the caller's block and last only as long as it does.
    if (!hasFixed)
      return FALSE;
    *buffer = const_cast<BYTE *>(fixed);
    *length = UINT(sizeof(VS_FIXEDFILEINFO));
    return TRUE;
  }
  const auto translations = read<std::uint32_t>(at);
  const BYTE *translationData = at;
  // Each translation is two 16-bit numbers, so 4 bytes.
  at += translations * 4;
  if (equalIgnoringAsciiCase(query, u"\\VarFileInfo\\Translation")) {
    if (translations == 0)
      return FALSE;
    *buffer = const_cast<BYTE *>(translationData);
    *length = UINT(translations * 4);
    return TRUE;
  }
  constexpr std::u16string_view prefix = u"\\StringFileInfo\\";
  // The 9 covers eight hex digits and a backslash. In "\StringFileInfo\040904b0\FileDescription"
  // the prefix has 16 units, the backslash is at 24 and the key starts at 25; the digits give
  // language 1033 and code page 1200.
  if (query.size() < prefix.size() + 9 || !equalIgnoringAsciiCase(query.substr(0, prefix.size()), prefix) ||
      query[prefix.size() + 8] != u'\\')
    return FALSE;
  const auto language = hexWord(query.substr(prefix.size(), 4));
  const auto codePage = hexWord(query.substr(prefix.size() + 4, 4));
  const std::u16string_view key = query.substr(prefix.size() + 9);
  if (!language || !codePage)
    return FALSE;
  const auto strings = read<std::uint32_t>(at);
  for (std::uint32_t i = 0; i < strings; ++i) {
    const auto entryLanguage = read<std::uint16_t>(at);
    const auto entryCodePage = read<std::uint16_t>(at);
    const auto keyUnits = read<std::uint32_t>(at);
    std::u16string entryKey(keyUnits, u'\0');
    std::memcpy(entryKey.data(), at, keyUnits * 2);
    at += keyUnits * 2;
    const auto valueUnits = read<std::uint32_t>(at);
    const BYTE *value = at;
    // The step is made before the comparison, so a mismatch leaves the pointer at the next entry.
    at += valueUnits * 2;
    // The length returned here is in units and includes the zero, so "1.0" gives 4, whereas the
    // two earlier queries return bytes.
    if (entryLanguage == *language && entryCodePage == *codePage && equalIgnoringAsciiCase(entryKey, key)) {
      *buffer = const_cast<BYTE *>(value);
      *length = UINT(valueUnits);
      return TRUE;
    }
  }
  return FALSE;
}

#endif
