// Reading and writing configuration values as JSON. Every entry point returns glaze's error
// context (code, byte offset where reading stopped, optional message) and throws nothing.
// Two reading flavours: JSONC for files that users edit (comments allowed, unknown keys skipped)
// and strict for text the program made (plain JSON, an unknown key is "unknown_key").
// Reading overlays the text on the value given: members the text does not name keep their values,
// records and maps merge, lists are replaced, null empties an optional member. A failed read
// leaves the value half-updated; callers throw it away.
// The glaze instantiations live in the codec's own translation units: include this header freely.
#pragma once

#include "server/config/config_value.h"

#include <glaze/core/context.hpp>

#include <cstddef>
#include <string>
#include <string_view>

namespace config {

// The text of a codec error: the code's name ("unknown_key"), then a blank and glaze's message
// when it has one. No line or column.
std::string errorText(const glz::error_ctx &error);

// Partial configurations.

// The deepest nesting of objects and lists a user's file may hold: far beyond what a
// configuration needs (preference values included), far below what would strain a reader's stack.
inline constexpr std::size_t kMaxNestingDepth = 64;

// Reads a whole file (path in UTF-8) into `buffer`, then the buffer into `partial` in the JSONC
// flavour. "file_open_failure" when it cannot be opened or read, with a message when it is no
// regular file or larger than the profile file limit (never opened, never read in either case);
// "no_read_input" when empty; "syntax_error NUL byte" for a NUL byte anywhere in it; and
// "exceeded_max_recursive_depth" for nesting deeper than kMaxNestingDepth, before any of it is read.
glz::error_ctx readJsoncFile(const std::string &path, PartialConfig &partial, std::string &buffer);
// Strict flavour; "no_read_input" for an empty text.
glz::error_ctx readJsonText(PartialConfig &partial, const std::string &text);
// Compact JSON: "$schema" first, then the engaged members in member order.
glz::error_ctx writeJsonText(const PartialConfig &partial, std::string &out);

// Whole configuration values.

glz::error_ctx readConfigJsonc(ConfigValue &value, const std::string &text);
glz::error_ctx readConfigJson(ConfigValue &value, const std::string &text);
// Every member, optional ones only when set.
glz::error_ctx writeConfigJson(const ConfigValue &value, std::string &out);

// One object holding the members of `first`, then those of `second`, each as its own writer
// writes them; keys may repeat. Read back, the second value wins member by member.
glz::error_ctx writeMergedJson(const PartialConfig &first, const PartialConfig &second, std::string &out);
glz::error_ctx writeMergedJson(const ConfigValue &first, const PartialConfig &second, std::string &out);

// The compact form with a line break after every comma and non-empty opening bracket, three
// blanks of indentation per level and ": " between key and value.
std::string prettyJson(const std::string &compact);

// The argument object of the write_config tool: a JSON merge patch kept as raw text.
struct WriteConfigArgs {
  std::string patch;
};
// Strict: an object whose only accepted key is "patch", holding any JSON value.
glz::error_ctx readWriteConfigArgs(WriteConfigArgs &args, const std::string &text);

} // namespace config
