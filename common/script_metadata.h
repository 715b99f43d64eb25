// The pieces a script command's header is read with: the header text of a script file, one
// "@orvanta."/"@raycast." metadata line, and the values of the argument, terminal and
// refresh-time keys. Shared by the server and the command-line client, so Qt Core only.
#pragma once

#include "common/result.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One metadata line, as views into the line it was parsed from.
struct MetadataLine {
  std::string_view prefix; // "@orvanta" or "@raycast"
  std::string_view key;    // the text after the dot, up to white space
  std::string_view value;  // the rest of the line, trailing white space included
};

// How a script's output is shown; the byte values are stored, so they never change.
enum class ScriptOutputMode : std::uint8_t {
  fullOutput = 0,
  compact = 1,
  inline_ = 2, // "inline"; the trailing underscore only dodges the keyword
  silent = 3,
  terminal = 4,
};

enum class ScriptArgumentType : std::uint8_t {
  text = 0,
  password = 1,
  dropdown = 2,
};

// The "data" entry of a dropdown argument.
struct ScriptArgumentData {
  std::string title;
  std::string value;
};

// One argument a script command declares (keys "argument1" to "argument3").
struct ScriptArgument {
  ScriptArgumentType type = ScriptArgumentType::text;
  std::optional<std::string> placeholder;
  bool optional = false;
  bool percentEncoded = false;
  std::optional<ScriptArgumentData> data;
};

// The value of the "terminal" key; every member is absent unless the script sets it.
struct ScriptTerminalOptions {
  std::optional<bool> hold;
  std::optional<std::string> title;
  std::optional<std::string> appId;
  std::optional<std::string> workingDirectory;
};

// What the header parser makes of a script's header.
struct ScriptMetadata {
  // The words of a "#!" first line, split at spaces; absent when the script has no such line.
  std::optional<std::vector<std::string>> shebang;
};

// The text the header parser reads: every non-empty line, stripped of spaces (only ' ') at
// both ends, each followed by "\n". Lines end at LF; any CR stays part of its line.
std::string readScriptHeaderText(std::istream &input);

// The same for a file, whose CR LF line ends count as LF. A file that cannot be opened
// reads as empty text; the header parser then rejects it.
std::string readScriptHeaderFile(const std::filesystem::path &path);

// Splits a comment line (marker already removed) into prefix, key and value; nothing when
// the line is not a metadata line.
std::optional<MetadataLine> parseMetadataLine(std::string_view line);

// Reads the JSON object of an argument key. Unknown keys and wrongly typed values are errors.
Result<ScriptArgument> parseScriptArgument(std::string_view json);

// Reads the JSON object of the "terminal" key; the error is the JSON reader's description.
Result<ScriptTerminalOptions> parseScriptTerminalOptions(std::string_view json);

// Reads a refresh time: a whole number with an optional unit "s", "m", "h" or "d".
Result<std::chrono::seconds> parseRefreshTime(std::string_view text);

// The mode's text form; an unknown byte value reads as "fullOutput".
std::string_view outputModeName(ScriptOutputMode mode);
