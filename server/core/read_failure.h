// Why a store's file gave nothing to read, as data: the step, the path and the system's code.
// The log line comes from these fields (failureLogText), in the JSON reader's words that the
// stores' logs have always used ("file_open_failure not a regular file"); no store spells them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <system_error>

namespace core {

struct ReadFailure {
  enum class Step {
    Missing,    // no file there, where the store needs one
    Status,     // the path could not be looked at (`code`: a loop of links, no rights)
    Open,       // it is there and did not open (`code`, when the system gave one)
    NotRegular, // a folder, FIFO, socket or device stands there
    TooLarge,   // more than `limit` bytes
    Read,       // it opened and reading it failed (`code`)
    Unchecked,  // the store could not check the file when it started, and keeps away from it
    Decode,     // the store's reader refused the text: `detail` holds its words
  };
  Step step = Step::Open;
  std::filesystem::path path;
  std::error_code code;
  std::uintmax_t limit = 0;
  std::string detail;

  bool operator==(const ReadFailure &) const = default;
};

// The log's words for a failed read: "file_open_failure", then what was wrong when more than
// that it did not open ("not a regular file", "larger than 64 MiB", "cannot be read", the
// system's message for a path that cannot be looked at); a reader's refusal in its own words.
std::string failureLogText(const ReadFailure &failure);

} // namespace core
