// Why a write of a store did not land, as data: the step, the path it failed on and the code of
// whoever refused it (the system's, SQLite's, or the store's own writer's). What the person reads,
// what the log says and whether trying again may help all come from these fields; no one reads a
// reason back out of a text. Every store's failures travel in this form, those of a JSON file
// (core::StateFile) and those of a database (core::DatabaseFile) alike.
#pragma once

#include <expected>
#include <filesystem>
#include <string>
#include <system_error>

namespace core {

// Why a store's writer made no text for its state (WriteFailure::Step::Make). The code says what
// the person reads; the failure's detail adds the figures ("more than 64 MiB").
enum class WriterRefusal {
  Refused = 1, // the writer's own words are the detail (a JSON writer's error, a key that failed)
  TooLarge,    // "File too large": the next start would not read it
  Invalid,     // "Invalid data": what the store was asked to keep breaks its own rules (an id, a part)
};
const std::error_category &writerCategory();
std::error_code make_error_code(WriterRefusal refusal);

// A category whose codes know whether a write they refused may land once something outside the
// program changes (room on the disk, the rights given, a lock let go). SQLite's is one
// (db::errorCode); the system's codes count as such, a writer's refusal never does.
class StoreErrorCategory : public std::error_category {
public:
  virtual bool retryable(int code) const = 0;
};

struct WriteFailure {
  enum class Step {
    NotRegular, // something that is no regular file stands at `path`: nothing was written
    Open,       // the steps of replaceFile, on its temporary file
    Write,      // for a database: a statement that changes it
    Flush,
    Close,
    Rename,
    KeepAside,  // the file that could not be read was not copied aside to `path` first
    Make,       // the store's writer refused its state: a core::WriterRefusal code
    OpenStore,  // the database at `path` did not open: its checks, its key, its schema
  };
  Step step = Step::Open;
  std::filesystem::path path;
  std::error_code code;
  // More words of whoever refused: SQLite's message for a statement, a refusal's figures, the
  // checks' words for a database that did not open ("owned by another user").
  std::string detail;

  bool operator==(const WriteFailure &) const = default;
};
using WriteResult = std::expected<void, WriteFailure>;

WriteFailure systemFailure(WriteFailure::Step step, std::filesystem::path path, int error);
// The writer's own words (WriterRefusal::Refused).
WriteFailure madeNoText(std::string words);
WriteFailure madeNoText(WriterRefusal refusal, std::string detail = {});

// The words a person reads, capitalised: the system's ("No space left on device", "Not a
// directory"), SQLite's ("Database or disk is full"), "Not a regular file", or the writer's ("File
// too large (more than 64 MiB)"). No path and no step: those are the log's.
std::string failureReason(const WriteFailure &failure);
// As the log says it: "open <path>: No space left on device", "<path>: not a regular file",
// "could not keep the unreadable file as <path>: …", "<path>: file is not a database", or the
// writer's words ("file_too_large more than 64 MiB").
std::string describeFailure(const WriteFailure &failure);
// The log's line of a failed write of a JSON file, in the words its failed read uses:
// "file_open_failure " and describeFailure's line, or the writer's words as they are.
std::string failureLogText(const WriteFailure &failure);
// Whether trying the same write again may land once something outside changes (room on the
// disk, the folder back, rights given); false for a writer's refusal, which only a new state
// mends, and for a code whose category says so (a statement SQLite refuses for what it says).
bool retryable(const WriteFailure &failure);
// Whether it failed for want of room (a full disk, a quota used up: the system's ENOSPC or EDQUOT,
// SQLite's SQLITE_FULL), which a write landing anywhere on the same disk shows to be back.
bool wantsRoom(const WriteFailure &failure);

} // namespace core

template <> struct std::is_error_code_enum<core::WriterRefusal> : std::true_type {};
