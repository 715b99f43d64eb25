/*
 * Sorts paths into categories by file extension and maps a category back to its name and
 * extensions. fileCategory gets the extension from fileCategoryExtension and searches
 * kExtensionTable, which fileCategoryExtensions reads the other way round, so both directions
 * share the same lists. Entries must be lower case and without a dot, because they are compared
 * exactly with the extracted extension.
 */
#include "server/files/file_category.h"

#include <algorithm>
#include <array>
#include <span>

namespace {

// Indexed by the enum's number, so the order has to match FileCategory.
constexpr std::array<std::string_view, 8> kCategoryNames{"other",    "directory", "image",   "video",
                                                         "audio",    "document",  "archive", "application"};

constexpr std::string_view kImages[] = {"jpg", "jpeg", "png", "gif", "webp", "avif",
                                       "bmp", "tif",  "tiff", "svg", "heic", "ico"};
constexpr std::string_view kVideos[] = {"mp4", "m4v", "mkv", "mov", "avi", "webm", "wmv", "flv", "mpeg", "mpg", "3gp"};
constexpr std::string_view kAudio[] = {"mp3", "flac", "wav", "aac", "m4a", "ogg", "opus", "wma", "aiff", "mid", "midi"};
constexpr std::string_view kDocuments[] = {"pdf", "txt",   "md",  "markdown", "doc", "docx", "odt",  "rtf", "pages",
                                           "xls", "xlsx", "ods", "csv",      "ppt", "pptx", "odp", "epub"};
constexpr std::string_view kArchives[] = {"zip", "tar", "gz", "tgz", "bz2", "xz", "7z", "rar", "zst", "lz4", "deb", "rpm"};
constexpr std::string_view kApplications[] = {"desktop", "appimage", "exe", "msi", "app", "dmg"};

// The span points into the constant arrays above, which live as long as the program, so callers
// may keep it.
struct ExtensionList {
  FileCategory category;
  std::span<const std::string_view> extensions;
};

// Searched in this order; the first list holding the extension decides.
constexpr ExtensionList kExtensionTable[] = {
    {FileCategory::Image, kImages},         {FileCategory::Video, kVideos},
    {FileCategory::Audio, kAudio},          {FileCategory::Document, kDocuments},
    {FileCategory::Archive, kArchives},     {FileCategory::Application, kApplications},
};

} // namespace

std::string_view fileCategoryName(FileCategory category) {
  const auto value = static_cast<std::int32_t>(category);
  return value >= 0 && std::size_t(value) < kCategoryNames.size() ? kCategoryNames[std::size_t(value)]
                                                                  : kCategoryNames[0];
}

// For example, "C:\docs\Report.PDF:tag" is cut to "Report.PDF:tag", then to "Report.PDF", and
// gives "pdf".
std::string fileCategoryExtension(const std::filesystem::path &path) {
  const std::u8string whole = path.u8string();
  std::u8string_view name(whole);
  // Windows paths reach us as text too, so both separators end a folder name.
  if (const auto slash = name.find_last_of(u8"/\\"); slash != std::u8string_view::npos)
    name.remove_prefix(slash + 1);
  // Must come after the folders are removed, or the colon of a drive letter would cut "C:\a.txt"
  // down to "C".
  if (const auto colon = name.find(u8':'); colon != std::u8string_view::npos)
    name = name.substr(0, colon);
  if (name == u8"." || name == u8".." || name.size() <= 1)
    return {};
  // The last dot counts, so "a.tar.gz" gives "gz".
  const auto dot = name.rfind(u8'.');
  if (dot == std::u8string_view::npos || dot == 0)
    return {};
  std::string extension(name.begin() + std::ptrdiff_t(dot) + 1, name.end());
  // Only ASCII letters change, which leaves the bytes of multi-byte UTF-8 characters intact and
  // does not depend on the locale.
  for (char &c : extension)
    if (c >= 'A' && c <= 'Z')
      c = char(c - 'A' + 'a');
  return extension;
}

FileCategory fileCategory(const std::filesystem::path &path, bool isDirectory) {
  if (isDirectory)
    return FileCategory::Directory;
  const std::string extension = fileCategoryExtension(path);
  if (extension.empty())
    return FileCategory::Other;
  for (const auto &[category, extensions] : kExtensionTable)
    if (std::ranges::find(extensions, std::string_view(extension)) != extensions.end())
      return category;
  return FileCategory::Other;
}

std::span<const std::string_view> fileCategoryExtensions(FileCategory category) {
  for (const auto &[listed, extensions] : kExtensionTable)
    if (listed == category)
      return extensions;
  return {};
}
