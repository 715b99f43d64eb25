// The write that replaces a state file and the checks on files the server opens in place. Anything
// in the profile may be a FIFO, a device or a huge file put there by mistake: such a file is an
// error here, never an open that blocks for ever. Writes never leave a half-written file in place.
#pragma once

// The whole-file read (readRegularFile) and its limit live in common, for the client programs too.
#include "common/file_read.h"
#include "server/core/write_failure.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace core {

// Replaces `target` by a file holding `bytes`: they go to `target` with ".tmp" appended to its
// name first, which is flushed to the disk before it is renamed over `target`. On failure the
// temporary file is removed, `target` is untouched, and the failure names the step and the path.
// A target that exists and is no regular file, itself or where its link leads (a folder, FIFO,
// socket or device), is refused untouched (Step::NotRegular).
WriteResult replaceFile(const std::filesystem::path &target, std::string_view bytes);

// The temporary file of replaceFile that a process killed during the write left beside `target`:
// removed when it is a regular file of its own (a link or anything else under that name is left
// alone). True when one was removed. For the owner of `target`, at its start, before its first
// write.
bool removeStaleTemporary(const std::filesystem::path &target);

// Where a file the server opens read-write in place (a database) may be opened. The path must be
// absent or a regular file that the user owns and may read and write; a link counts as the file it
// leads to, under the same rule, and a dangling one is refused, since creating the file would make
// it wherever the link points. So a FIFO is never waited on, and a device, another user's file or
// a file made read-only is never written. Gives the path to open (a link's resolved target), or
// an error that names `path` and says what is wrong with it.
std::expected<std::filesystem::path, std::string> resolveOwnedFile(const std::filesystem::path &path);
// The same checks, the refusal as data: Step::NotRegular for what is no regular file, else
// Step::OpenStore with the system's code (EACCES for another user's file or one that cannot be
// both read and written, with those words as its detail).
std::expected<std::filesystem::path, WriteFailure> checkOwnedFile(const std::filesystem::path &path);

} // namespace core
