// A script command's header: the comment lines of a script file that carry "@orvanta." or
// "@raycast." keys (title, output mode, arguments and the rest), read into a ScriptMetadata or
// into the one error text that names the first problem. The server reads every script it finds
// with it and the command-line client's `script check` reads one, so both give the same texts;
// Qt Core only.
//
// The grammar, line by line over the whole text (there is no end-of-header marker):
//   - A first line beginning "#!" also gives the shebang words.
//   - Each line loses CRs, then spaces, at both ends. It must begin with a comment leader ("//",
//     "--", "#" or ";", the first that fits); then optional white space, "@orvanta." or
//     "@raycast.", the key up to white space, white space, and the value to the end of the line.
//     Any other line is skipped without a word.
//   - The first key line fixes the scope; a key line of the other scope is an error. Unknown keys
//     are ignored; a repeated key replaces the earlier value, except that "argument1" to
//     "argument3" each add an argument in line order ("argument4" is no key at all).
//   - After the last line: schemaVersion must be "1", the title not empty, and a refreshTime
//     needs mode inline.
#pragma once

#include "common/result.h"

#include <chrono>
#include <cstddef>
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

// One choice of a dropdown argument.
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
  // The dropdown's choices, in the script's order. Scripts write an array of {"title", "value"};
  // a lone object reads as the one choice.
  std::optional<std::vector<ScriptArgumentData>> data;
};

// The value of the "terminal" key; every member is absent unless the script sets it.
struct ScriptTerminalOptions {
  std::optional<bool> hold;
  std::optional<std::string> title;
  std::optional<std::string> appId;
  std::optional<std::string> workingDirectory;
};

// What a script's header declares, one field per key. Texts are UTF-8 as written in the file.
struct ScriptMetadata {
  std::vector<std::string> exec;    // "@orvanta" only: the words that run the script
  std::vector<std::string> shebang; // the words of a "#!" first line
  std::string schemaVersion;
  std::string title;
  ScriptOutputMode mode = ScriptOutputMode::fullOutput;
  std::optional<std::string> packageName;
  std::optional<std::string> icon;
  std::optional<std::string> iconDark;
  std::optional<std::filesystem::path> currentDirectoryPath;
  bool needsConfirmation = false;
  std::optional<std::chrono::seconds> refreshTime; // only with mode inline
  std::optional<std::string> author;
  std::optional<std::string> authorURL;
  std::optional<std::string> description;
  std::vector<std::string> keywords; // "@orvanta" only
  std::vector<ScriptArgument> arguments;
  std::optional<ScriptTerminalOptions> terminal; // "@orvanta" only
};

// Script files are read whole; a header lies at the top of a small text file, so anything larger
// is no script command (and a FIFO or a device never is).
inline constexpr std::uintmax_t kMaxScriptFileSize = std::uintmax_t{16} * 1024 * 1024;

// The text the header parser reads: every non-empty line, stripped of spaces (only ' ') at
// both ends, each followed by "\n". Lines end at LF; any CR stays part of its line.
std::string readScriptHeaderText(std::istream &input);

// The same for the bytes of a script file, whose CR LF line ends count as LF.
std::string scriptHeaderTextOfFile(std::string_view bytes);

// The same for a file, read only when it is a regular file of at most kMaxScriptFileSize bytes.
// A file that cannot be read reads as empty text; the header parser then rejects it.
std::string readScriptHeaderFile(const std::filesystem::path &path);

// The header of a text as readScriptHeaderText prepares it (any text will do: CRs at line ends
// are dropped here too). Pure: safe on any number of threads at once.
Result<ScriptMetadata> parseScriptMetadata(std::string_view text);

// The header of a script file: readScriptHeaderFile, then parseScriptMetadata. A file that cannot
// be read fails with "Invalid schema version, expected 1".
Result<ScriptMetadata> parseScriptMetadataFile(const std::filesystem::path &path);

// Where a script file's header first goes wrong: the message, and the line of the file it stands
// on (1 for the first), or 0 when no one line is at fault (a key missing altogether).
struct ScriptHeaderProblem {
  std::size_t line = 0;
  QString message;
};

// What parseScriptMetadataFile finds wrong first, with its line, as an author fixing the file
// wants it; nothing when the header is valid.
std::optional<ScriptHeaderProblem> checkScriptHeaderFile(const std::filesystem::path &path);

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

// The mode whose text form is exactly `name` (case-sensitive), or nothing.
std::optional<ScriptOutputMode> outputModeFromName(std::string_view name);
