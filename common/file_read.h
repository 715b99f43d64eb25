// Whole-file reads of files that anyone may have put in the user's folders: the profile's settings,
// imports and theme files, script commands. Any of them may be a FIFO, a device or a huge file put
// there by mistake: such a file is an error here, never a read that blocks for ever or fills the
// memory. The server and the command-line client both read such files, so this lives in common.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

namespace core {

// The most a profile file read as a whole may hold.
inline constexpr std::uintmax_t kMaxProfileFileSize = std::uintmax_t{4} * 1024 * 1024;

enum class FileReadError {
  OpenFailed,     // missing, not permitted, or any other failure to open it
  NotRegularFile, // a folder, FIFO, socket or device (links are followed first)
  TooLarge,       // more bytes than the reader's limit
  ReadFailed,
};

// A short lower-case text for the error, e.g. "not a regular file"; lives as long as the program.
// The text of TooLarge names kMaxProfileFileSize: for reads with the default limit.
std::string_view fileReadErrorText(FileReadError error);
// The same for a read with the limit `maxSize`, which TooLarge names ("larger than 64 KiB").
std::string fileReadErrorText(FileReadError error, std::uintmax_t maxSize);

// The whole content of a regular file of at most `maxSize` bytes. The file's type is checked
// before it is opened and again on the open file, which is opened without blocking, so a FIFO in
// its place is refused rather than waited on. A file reported larger than the limit is refused
// unread; one that grows past it while it is read is refused too.
std::expected<std::string, FileReadError> readRegularFile(const std::filesystem::path &path,
                                                          std::uintmax_t maxSize = kMaxProfileFileSize);

} // namespace core
