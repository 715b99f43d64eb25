// What a detail pane shows of one file: its type, an image to draw (the picture itself, or the
// system's icon for the file) and the beginning of a small text file. The file search view, the
// dmenu picker and the clipboard history describe their selected file through it.
//
// GUI thread: the caller's QMimeDatabase is not shared across threads.
#pragma once

#include <QString>

#include <cstdint>
#include <filesystem>

class QMimeDatabase;

struct FileDetail {
  QString mimeType;
  QString imageSource;
  QString textContent;
};

inline constexpr std::int64_t kFileDetailTextFileLimit = 2 * 1024 * 1024;
inline constexpr std::int64_t kFileDetailTextBytes = 10240;

// Reads only a regular file, and only the first bytes of a text file up to the size limit; a path
// that does not exist still gets the type its name suggests.
FileDetail describeFile(const std::filesystem::path &path, const QMimeDatabase &mimeDatabase);
