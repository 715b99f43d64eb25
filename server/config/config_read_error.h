// Where a configuration text stopped reading, told the way a person fixes it: the line and column,
// the member whose value is wrong (as a dotted path, "launcher_window.opacity"), and what that
// place wanted ("a number"). The codec only says an error code and a byte offset; this walks the
// text up to that offset to name the rest.
#pragma once

#include <glaze/core/context.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace config {

struct ReadErrorPlace {
  // From 1; 0 when the error has no place in the text (the file could not be read at all).
  std::size_t line = 0;
  std::size_t column = 0;
  // The member whose value did not read; empty for a fault in the text's shape (a comma too many).
  std::string key;
  // What the place wanted, in words; empty when the code says nothing more.
  std::string expected;
  // What went wrong, in words, whatever the place ("the file is empty", "a number was expected").
  std::string problem;

  // "line 3, column 5: ", then what went wrong in words: "\"launcher_window.opacity\" should be a
  // number", or what was wanted ("a key in double quotes was expected (a comma too many, ...)"),
  // or the problem. The codec's codes are for the log, not for the person.
  std::string describe() const;
};

// `text` is what the reader was given; the offset is taken from `error`. Comments are skipped as
// the JSONC reader skips them.
ReadErrorPlace locateReadError(const glz::error_ctx &error, std::string_view text);

} // namespace config
