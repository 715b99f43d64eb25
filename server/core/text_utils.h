// Small text and value helpers that many parts of the server share: colour texts, home-relative
// paths, compact counts and sizes, record ids, relative times, MIME tests, slugs and UTF-8 cuts.
// None of them reports errors: every input gives a value. Only generateId keeps state.
#pragma once

#include <QColor>
#include <QDateTime>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

class QMimeType;

namespace core {

// A colour from theme text: Qt colour names and "#" codes, bare hex codes, rgb()/rgba() with integer
// or percentage channels and hsl()/hsla(). Text that matches nothing, and an integer channel
// outside 0-255, give the invalid colour (QColor()), which callers treat as no colour.
QColor parseColor(const QString &text);

// Shows a path below the home directory (HOME, else USERPROFILE) as "~" plus the rest, for display.
std::filesystem::path compressPath(const std::filesystem::path &path);
// Replaces a leading "~" or "~/" with the home directory; any other path comes back unchanged.
std::filesystem::path expandPath(const std::filesystem::path &path);

// 999 -> "999", 12345 -> "12.4K", 1000001 -> "1.1M"; fractions are rounded up.
QString formatCount(int count);
// 0 -> "0 bytes", 1536 -> "1.50 KB"; units are powers of 1024 up to PB.
QString formatSize(std::uint64_t bytes);

// "<prefix>-" and `length` random lower-case hex digits, e.g. "snp-3fa09c1d2e7b".
std::string generateId(std::string_view prefix, std::size_t length);

// A path as UTF-8 text and back, whatever the platform's narrow encoding: for paths kept in
// databases and records.
std::string pathToUtf8(const std::filesystem::path &path);
std::filesystem::path pathFromUtf8(std::string_view text);

// The path as text, for messages and for Qt's file classes.
QString pathText(const std::filesystem::path &path);

// The file name as UTF-8, or the folder's name when the path ends in a separator; empty for a root.
std::string lastPathComponent(const std::filesystem::path &path);

// "just now", "%n minute(s) ago" ... "%n year(s) ago", or "in the future"; translated.
QString relativeTimeString(const QDateTime &time, const QDateTime &now = QDateTime::currentDateTime());
// The same in the few letters a row's accessory has room for: "now" within a minute either way,
// then "5m", "3h", "2d", "3w", "4mo", "1y" (weeks below 30 days, months of 30 days, years of 365),
// and "in 5m" for a time ahead; translated.
QString shortRelativeTimeString(const QDateTime &time, const QDateTime &now);

// Whether the type is or inherits text/plain.
bool isTextMime(const QMimeType &type);
// Like isTextMime for a type name with optional parameters; also true for the X11 text target names.
bool isTextMimeType(const QString &type);
// "text/html; charset=utf-8" -> "text/html".
QString mimeTypeWithoutParameters(const QString &type);

// "Crème Brûlée" -> "creme-brulee" with "-": lower-case ASCII letters and digits joined by the separator.
QString slugify(const QString &text, const QString &separator);

// The longest prefix of `text` of at most `maxBytes` bytes that does not split a UTF-8 character.
std::string_view utf8Prefix(std::string_view text, std::size_t maxBytes);

// The path without its first `count` elements (root name and root directory count as elements);
// empty when nothing is left. Used for archive entries whose first folder is dropped.
std::filesystem::path stripPathComponents(const std::filesystem::path &path, int count);

// Markdown that reads as `text` literally: every ASCII punctuation character backslash-escaped,
// line breaks kept.
QString markdownEscaped(const QString &text);
// A code span showing `text` literally, whatever backticks it holds.
QString markdownCodeSpan(const QString &text);
// The backtick fence of a code block whose content holds `text`: one backtick longer than the
// longest run in it, at least three.
QString markdownFence(const QString &text);
// `text` as one single-quoted POSIX shell word; a quote inside cannot end it.
QString shellSingleQuoted(const QString &text);

} // namespace core
