// The one classification of files shared by the file search view, the file indexers and the
// recent-files listing. Filters carry a category as its number, so the values never change.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

enum class FileCategory : std::int32_t {
  Other = 0,
  Directory = 1,
  Image = 2,
  Video = 3,
  Audio = 4,
  Document = 5,
  Archive = 6,
  Application = 7,
};

// "other", "directory", "image", ... in value order; "other" for a value outside the table.
std::string_view fileCategoryName(FileCategory category);

// The lower-case extension without its dot, as the category tables compare it: taken from the
// file name (after the last slash or backslash, before an alternate stream's colon); empty for a
// name without one, such as ".profile" or "Makefile"; "" too for a name that ends in a dot.
std::string fileCategoryExtension(const std::filesystem::path &path);

// A folder is a directory whatever its name; a file goes by its extension.
FileCategory fileCategory(const std::filesystem::path &path, bool isDirectory);

// The extensions of a category in the table's order (image: jpg first, ico last); none for
// directory, other and values outside the table.
std::span<const std::string_view> fileCategoryExtensions(FileCategory category);
