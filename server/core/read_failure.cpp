#include "server/core/read_failure.h"

#include "common/file_read.h"

namespace core {

std::string failureLogText(const ReadFailure &failure) {
  // The JSON reader's name for a file it could not get at.
  std::string line = "file_open_failure";
  switch (failure.step) {
  case ReadFailure::Step::Missing:
  case ReadFailure::Step::Open:
    break;
  case ReadFailure::Step::Status:
    line += ' ' + failure.code.message();
    break;
  case ReadFailure::Step::NotRegular:
    line += ' ' + fileReadErrorText(FileReadError::NotRegularFile, failure.limit);
    break;
  case ReadFailure::Step::TooLarge:
    line += ' ' + fileReadErrorText(FileReadError::TooLarge, failure.limit);
    break;
  case ReadFailure::Step::Read:
    line += ' ' + fileReadErrorText(FileReadError::ReadFailed, failure.limit);
    break;
  case ReadFailure::Step::Unchecked:
    line += " the file could not be checked at start";
    break;
  case ReadFailure::Step::Decode:
    return failure.detail;
  }
  return line;
}

} // namespace core
