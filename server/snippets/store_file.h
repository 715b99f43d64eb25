// What the two JSON stores of this folder (snippets and saved links) do alike with their file: the
// checks and the first "[]" when a store opens, the names of read errors, and the copy kept of a
// file that cannot be read, so that the next save cannot lose what was in it.
//
// GUI thread only, like the stores.
#pragma once

#include "server/core/file_io.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace storefile {

// The words of a store's log lines: "snippet" and "snippets", "shortcuts" and "shortcuts".
struct Names {
  const char *file;  // "Could not check the <file> file …", "Unable to create default <file> file at"
  const char *items; // "… <items> cannot be saved", "Could not read <items>, keeping a copy at"
};

// Files of either store over this size are not read, and none so large is written.
inline constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} * 1024 * 1024;

enum class Opened {
  Unwritable, // the path could not be checked, holds no regular file, or its folder could not be
              // made: the store must never write
  Existing,   // a regular file was there (readable or not)
  Created,    // there was none; `writeEmpty` was asked to write one
};

// Checks the path; where nothing stands, makes its folder and asks `writeEmpty` for the empty
// list (a failure is logged, and the store goes on). Anything there but a regular file is
// refused with a logged reason.
Opened prepare(const std::filesystem::path &path, const Names &names,
               const std::function<std::expected<void, QString>()> &writeEmpty);

// As the JSON reader names a file that does not open, with what was wrong with it.
std::string readErrorName(core::FileReadError error);

// Copies the file byte for byte to "<path>.invalid" and logs why.
void keepUnreadableCopy(const std::filesystem::path &path, const Names &names, const std::string &error);

} // namespace storefile
