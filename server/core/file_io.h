// The write that replaces a state file and the checks on files the server opens in place. Anything
// in the profile may be a FIFO, a device or a huge file put there by mistake: such a file is an
// error here, never an open that blocks for ever. Writes never leave a half-written file in place.
#pragma once

// The whole-file read (readRegularFile) and its limit live in common, for the client programs too.
#include "common/file_read.h"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

namespace core {

// Why a file was not put in place, as data: the step, the path it failed on and the system's
// error code. failureReason() gives the words a person reads, describeFailure() the log's line;
// nobody reads the reason back out of a text.
struct WriteFailure {
  enum class Step {
    NotRegular, // something that is no regular file stands at `path`: nothing was written
    Open,       // the steps of replaceFile, on its temporary file
    Write,
    Flush,
    Close,
    Rename,
    KeepAside,  // the file that could not be read was not copied aside to `path` first
    Make,       // the store's writer refused its state: `detail` says why, no code
  };
  Step step = Step::Open;
  std::filesystem::path path;
  std::error_code code;
  // Make: the writer's own words, a code of lower-case words joined by "_" first
  // ("file_too_large more than 64 MiB").
  std::string detail;

  bool operator==(const WriteFailure &) const = default;
};
using WriteResult = std::expected<void, WriteFailure>;

WriteFailure systemFailure(WriteFailure::Step step, std::filesystem::path path, int error);
WriteFailure madeNoText(std::string detail);

// The words a person reads, capitalised: the system's ("No space left on device", "Not a
// directory"), "Not a regular file", or the writer's with its code spelt out ("File too large
// (more than 64 MiB)"). No path and no step: those are the log's.
std::string failureReason(const WriteFailure &failure);
// As the log says it: "open <path>: No space left on device", "<path>: not a regular file",
// "could not keep the unreadable file as <path>: …", or the writer's words.
std::string describeFailure(const WriteFailure &failure);
// Whether trying the same write again may land once something outside changes (room on the
// disk, the folder back, rights given); false for a writer's refusal, which only a new state mends.
bool retryable(const WriteFailure &failure);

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

} // namespace core
