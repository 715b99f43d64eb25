// Whole-file reads of what the user's profile holds (settings, imported and override files, theme
// files) and the write that replaces a state file. Anything in the profile may be a FIFO, a
// device or a huge file put there by mistake: such a file is an error here, never a read that
// blocks for ever or fills the memory. Writes never leave a half-written file in place.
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
  OpenFailed, // missing, not permitted, or any other failure to open it
  NotRegularFile, // a folder, FIFO, socket or device (links are followed first)
  TooLarge, // more than the limit (kMaxProfileFileSize unless the caller says)
  ReadFailed,
};

// A short lower-case text for the error, e.g. "not a regular file"; lives as long as the program.
std::string_view fileReadErrorText(FileReadError error);

// The whole content of a regular file of at most `maxSize` bytes. The file's type is checked
// before it is opened and again on the open file, which is opened without blocking, so a FIFO in
// its place is refused rather than waited on. A file that grows past the limit while it is read
// is refused too.
std::expected<std::string, FileReadError> readRegularFile(const std::filesystem::path &path,
                                                          std::uintmax_t maxSize = kMaxProfileFileSize);

// Replaces `target` by a file holding `bytes`: they go to `target` with ".tmp" appended to its
// name first, which is flushed to the disk before it is renamed over `target`. On failure the
// temporary file is removed, `target` is untouched, and the error names the step that failed.
std::expected<void, std::string> replaceFile(const std::filesystem::path &target, std::string_view bytes);

// Where a file the server opens read-write in place (a database) may be opened. The path must be
// absent or a regular file that the user owns and may read and write; a link counts as the file it
// leads to, under the same rule, and a dangling one is refused, since creating the file would make
// it wherever the link points. So a FIFO is never waited on, and a device, another user's file or
// a file made read-only is never written. Gives the path to open (a link's resolved target), or
// an error that names `path` and says what is wrong with it.
std::expected<std::filesystem::path, std::string> resolveOwnedFile(const std::filesystem::path &path);

// Renames a state file that could not be read to its name with ".bad" appended (".bad-2",
// ".bad-3" … when that is taken), so that the next save cannot drop what it held and an older
// such copy is never overwritten. Gives the new path, or the rename's error message.
std::expected<std::filesystem::path, std::string> setFileAside(const std::filesystem::path &path);

} // namespace core
