// How the two JSON stores of this folder (snippets and saved links) find their file when they
// open: the checks of the path, the refusal of anything but a regular file, and the first "[]"
// where there is none; and the words of their failed writes. Reading, keeping an unreadable file
// aside and writing are core::StoreRecord's.
//
// GUI thread only, like the stores.
#pragma once

#include "server/core/store_record.h"

#include <QString>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <string>

namespace storesetup {

// The words of a store's log lines: "snippet" and "snippets", "shortcuts" and "shortcuts".
struct Names {
  const char *file;  // "Could not check the <file> file …", "Unable to create default <file> file at"
  const char *items; // "… <items> cannot be saved", "Could not read <items> from"
};

// Files of either store over this size are not read, and none so large is written.
inline constexpr std::uintmax_t kMaxFileSize = std::uintmax_t{64} * 1024 * 1024;

enum class Opened {
  Refused,    // the path could not be checked or holds no regular file: the user's file may be
              // there, and the store must never write
  Unwritable, // the folder could not be made: the store must never write
  Existing,   // a regular file was there (readable or not)
  Created,    // there was none; `writeEmpty` was asked to write one
};

// Checks the path; where nothing stands, makes its folder and asks `writeEmpty` for the empty
// list (a failure is logged, and the store goes on). Anything there but a regular file is
// refused with a logged reason.
Opened prepare(const std::filesystem::path &path, const Names &names,
               const std::function<std::expected<void, QString>()> &writeEmpty);

// Logs, critical, that the file did not read, and when `keptAside`, that the next save keeps it
// aside first.
void warnUnreadable(const std::filesystem::path &path, const Names &names, const core::ReadFailure &failure,
                    bool keptAside);

// `text` as the file may hold it: past kMaxFileSize refused as too large ("more than 64 MiB"),
// since the next start would not read it.
std::expected<void, core::WriteFailure> checkFileSize(const std::string &text);

} // namespace storesetup
