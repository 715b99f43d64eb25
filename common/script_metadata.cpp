#include "common/script_metadata.h"

#include "common/file_read.h"
#include "common/paths.h"

#include <glaze/glaze.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <format>
#include <istream>
#include <limits>

namespace {

// What the metadata grammar counts as white space: the C locale's isspace set.
constexpr std::string_view kWhiteSpace = " \t\n\v\f\r";

constexpr std::array<std::string_view, 2> kPrefixes = {"@orvanta", "@raycast"};

// The JSON form of an argument key. "secure" only folds into the type, so it stays here.
struct ArgumentJson {
  std::string type;
  std::optional<std::string> placeholder;
  std::optional<bool> optional;
  std::optional<bool> percentEncoded;
  std::optional<glz::raw_json> data; // an array of choices or one choice, read below
  std::optional<bool> secure;
};

std::unexpected<QString> failure(const std::string &text) {
  return std::unexpected(QString::fromStdString(text));
}

std::string_view trimSpaces(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos)
    return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Reading a file must look the same on every platform, so the file is read as bytes and the
// CR of a CR LF pair dropped here, as a Windows text-mode stream would. With `fileLines`, the
// line of the file (1 for the first) that each line of the text came from.
std::string headerText(std::string_view bytes, bool crLfEnds, std::vector<std::size_t> *fileLines = nullptr) {
  std::string text;
  text.reserve(bytes.size() + 1);
  std::size_t number = 0;
  while (!bytes.empty()) {
    const auto end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end);
    ++number;
    // Only a line that an LF ends can end in a CR LF pair.
    if (crLfEnds && end != std::string_view::npos && line.ends_with('\r'))
      line.remove_suffix(1);
    bytes.remove_prefix(end == std::string_view::npos ? bytes.size() : end + 1);
    if (line.empty())
      continue;
    text += trimSpaces(line);
    text += '\n';
    if (fileLines)
      fileLines->push_back(number);
  }
  return text;
}

std::string_view trimCarriageReturns(std::string_view text) {
  while (text.starts_with('\r'))
    text.remove_prefix(1);
  while (text.ends_with('\r'))
    text.remove_suffix(1);
  return text;
}

// Tried in this order; only the first that fits is removed.
constexpr std::array<std::string_view, 4> kCommentLeaders = {"//", "--", "#", ";"};

// Words and paths in a header are UTF-8, whatever the platform's narrow encoding.
std::filesystem::path pathFromUtf8(std::string_view text) {
  return std::filesystem::path(std::u8string_view(reinterpret_cast<const char8_t *>(text.data()), text.size()));
}

// The value must be the whole text: glaze stops after the value unless told to look further,
// and a header line such as `{"type":"text"} junk` is a mistake, not a valid argument.
struct WholeTextOptions : glz::opts {
  bool validate_trailing_whitespace = true;
};

// What the reader's short error name leaves out, so that a script's author finds the fault: the
// unknown key by name, a comma before a closing bracket as a trailing comma.
std::string errorDetail(const glz::error_ctx &error, std::string_view buffer) {
  const std::size_t at = std::min(error.count, buffer.size());
  if (error.ec == glz::error_code::unknown_key) {
    // The reader stops just inside the key's opening quote.
    const std::string_view rest = buffer.substr(at);
    return std::format(" \"{}\"", rest.substr(0, rest.find('"')));
  }
  const auto before = buffer.substr(0, at).find_last_not_of(kWhiteSpace);
  const auto next = buffer.find_first_not_of(kWhiteSpace, at);
  if (before != std::string_view::npos && buffer[before] == ',' && next != std::string_view::npos &&
      (buffer[next] == '}' || buffer[next] == ']'))
    return std::format(" (trailing comma before \"{}\")", buffer[next]);
  return {};
}

// Glaze reads null-terminated buffers, so the value is copied out of its line. The error is the
// reader's short name, then a blank and its detail when it gives one.
template <typename T> std::optional<std::string> readJson(T &value, std::string_view json) {
  const std::string buffer(json);
  const glz::error_ctx error = glz::read<WholeTextOptions{}>(value, buffer);
  if (!error)
    return std::nullopt;
  return glz::format_error(error) + errorDetail(error, buffer);
}

// A dropdown's "data": an array of choices, or a single choice object.
std::optional<std::string> readChoices(std::vector<ScriptArgumentData> &choices, std::string_view json) {
  const auto first = json.find_first_not_of(kWhiteSpace);
  if (first != std::string_view::npos && json[first] == '[')
    return readJson(choices, json);
  ScriptArgumentData one;
  if (auto error = readJson(one, json))
    return error;
  choices.push_back(std::move(one));
  return std::nullopt;
}

// The words of the first line after "#!", split at every single blank: "env  python3" is two
// words, not three.
std::vector<std::string> shebangWords(std::string_view text) {
  std::vector<std::string> words;
  std::string_view line = text.substr(0, text.find('\n'));
  line.remove_prefix(2);
  while (true) {
    const auto blank = line.find(' ');
    const std::string_view word = trimCarriageReturns(line.substr(0, blank));
    if (!word.empty())
      words.emplace_back(word);
    if (blank == std::string_view::npos)
      break;
    line.remove_prefix(blank + 1);
  }
  return words;
}

// What one key line does to the record; an error text ends the parse.
std::optional<std::string> applyKey(ScriptMetadata &metadata, const MetadataLine &line) {
  const std::string_view key = line.key;
  const std::string_view value = line.value;
  const bool orvantaScope = line.prefix == "@orvanta";
  if (key == "schemaVersion") {
    metadata.schemaVersion = value;
  } else if (key == "title") {
    metadata.title = value;
  } else if (key == "mode") {
    const auto mode = outputModeFromName(value);
    if (!mode)
      return std::format("Invalid mode: \"{}\"", value);
    metadata.mode = *mode;
  } else if (key == "packageName") {
    metadata.packageName = std::string(value);
  } else if (key == "icon") {
    metadata.icon = std::string(value);
  } else if (key == "iconDark") {
    metadata.iconDark = std::string(value);
  } else if (key == "currentDirectoryPath") {
    metadata.currentDirectoryPath = pathFromUtf8(value);
  } else if (key == "needsConfirmation") {
    if (value == "true")
      metadata.needsConfirmation = true;
    else if (value == "false")
      metadata.needsConfirmation = false;
    else
      return "needsConfirmation needs to be either true or false";
  } else if (key == "refreshTime") {
    auto seconds = parseRefreshTime(value);
    if (!seconds)
      return "Failed to parse refreshTime: " + seconds.error().toStdString();
    metadata.refreshTime = *seconds;
  } else if (key == "author") {
    metadata.author = std::string(value);
  } else if (key == "authorURL") {
    metadata.authorURL = std::string(value);
  } else if (key == "description") {
    metadata.description = std::string(value);
  } else if (key == "keywords" || key == "exec") {
    if (!orvantaScope)
      return std::format("{} field is only supported in @orvanta scope", key);
    std::vector<std::string> words;
    if (auto error = readJson(words, value))
      return std::format("Failed to parse {}: {}", key, *error);
    (key == "keywords" ? metadata.keywords : metadata.exec) = std::move(words);
  } else if (key == "terminal") {
    if (!orvantaScope)
      return "terminal field is only supported in @orvanta scope";
    auto options = parseScriptTerminalOptions(value);
    if (!options)
      return "Failed to parse terminal: " + options.error().toStdString();
    metadata.terminal = std::move(*options);
  } else if (key == "argument1" || key == "argument2" || key == "argument3") {
    auto argument = parseScriptArgument(value);
    if (!argument)
      return std::format("Failed to parse {}: {}", key, argument.error().toStdString());
    metadata.arguments.push_back(std::move(*argument));
  }
  return std::nullopt;
}

} // namespace

std::string readScriptHeaderText(std::istream &input) { return headerText(core::readStreamToString(input), false); }

std::string scriptHeaderTextOfFile(std::string_view bytes) { return headerText(bytes, true); }

std::string readScriptHeaderFile(const std::filesystem::path &path) {
  const auto bytes = core::readRegularFile(path, kMaxScriptFileSize);
  if (!bytes)
    return {};
  return headerText(*bytes, true);
}

namespace {

// The parse of parseScriptMetadata; on a failure `*problemLine` is the line of the text at fault
// (1 for the first), or 0 when none is: a key that is missing altogether.
Result<ScriptMetadata> parseHeader(std::string_view text, std::size_t *problemLine) {
  ScriptMetadata metadata;
  if (text.starts_with("#!"))
    metadata.shebang = shebangWords(text);

  std::optional<std::string_view> scope;
  std::size_t number = 0;
  // The lines of the last "schemaVersion", "title" and "refreshTime", which the checks after the
  // last line are about.
  std::size_t versionLine = 0;
  std::size_t titleLine = 0;
  std::size_t refreshLine = 0;
  const auto failAt = [problemLine](std::size_t line, const std::string &message) {
    *problemLine = line;
    return failure(message);
  };
  while (true) {
    const auto end = text.find('\n');
    ++number;
    std::string_view line = trimSpaces(trimCarriageReturns(text.substr(0, end)));
    const auto leader = std::ranges::find_if(kCommentLeaders, [line](std::string_view l) { return line.starts_with(l); });
    if (leader != kCommentLeaders.end()) {
      line.remove_prefix(leader->size());
      if (const auto keyLine = parseMetadataLine(line)) {
        if (!scope)
          scope = keyLine->prefix;
        else if (*scope != keyLine->prefix)
          return failAt(number, "Mixing @orvanta and @raycast keys is not allowed");
        if (auto error = applyKey(metadata, *keyLine))
          return failAt(number, *error);
        if (keyLine->key == "schemaVersion")
          versionLine = number;
        else if (keyLine->key == "title")
          titleLine = number;
        else if (keyLine->key == "refreshTime")
          refreshLine = number;
      }
    }
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }

  if (metadata.schemaVersion != "1")
    return failAt(versionLine, "Invalid schema version, expected 1");
  if (metadata.title.empty())
    return failAt(titleLine, "Title should not be empty");
  if (metadata.refreshTime && metadata.mode != ScriptOutputMode::inline_)
    return failAt(refreshLine, "refreshTime is only allowed when output mode is inline");
  return metadata;
}

} // namespace

Result<ScriptMetadata> parseScriptMetadata(std::string_view text) {
  std::size_t problemLine = 0;
  return parseHeader(text, &problemLine);
}

Result<ScriptMetadata> parseScriptMetadataFile(const std::filesystem::path &path) {
  return parseScriptMetadata(readScriptHeaderFile(path));
}

std::optional<ScriptHeaderProblem> checkScriptHeaderFile(const std::filesystem::path &path) {
  const auto bytes = core::readRegularFile(path, kMaxScriptFileSize);
  std::vector<std::size_t> fileLines;
  const std::string text = bytes ? headerText(*bytes, true, &fileLines) : std::string();
  std::size_t problemLine = 0;
  const Result<ScriptMetadata> metadata = parseHeader(text, &problemLine);
  if (metadata)
    return std::nullopt;
  // The parse counts the text's lines, of which the empty ones of the file are no part.
  const std::size_t line = problemLine > 0 && problemLine <= fileLines.size() ? fileLines[problemLine - 1] : 0;
  return ScriptHeaderProblem{line, metadata.error()};
}

std::optional<MetadataLine> parseMetadataLine(std::string_view line) {
  const auto at = line.find_first_not_of(kWhiteSpace);
  if (at == std::string_view::npos || line[at] != '@')
    return std::nullopt;
  const auto dot = line.find('.', at + 1);
  if (dot == std::string_view::npos)
    return std::nullopt;
  const std::string_view prefix = line.substr(at, dot - at);
  if (std::ranges::find(kPrefixes, prefix) == kPrefixes.end())
    return std::nullopt;

  auto keyEnd = line.find_first_of(kWhiteSpace, dot + 1);
  if (keyEnd == std::string_view::npos)
    keyEnd = line.size();
  auto valueStart = line.find_first_not_of(kWhiteSpace, keyEnd);
  if (valueStart == std::string_view::npos)
    valueStart = line.size();
  return MetadataLine{prefix, line.substr(dot + 1, keyEnd - dot - 1), line.substr(valueStart)};
}

Result<ScriptArgument> parseScriptArgument(std::string_view json) {
  ArgumentJson read;
  if (auto error = readJson(read, json))
    return failure("Failed to parse JSON: " + *error);
  std::optional<std::vector<ScriptArgumentData>> choices;
  if (read.data && read.data->str != "null") {
    choices.emplace();
    if (auto error = readChoices(*choices, read.data->str))
      return failure("Failed to parse JSON: " + *error);
  }

  ScriptArgument argument;
  if (read.type == "text")
    argument.type = ScriptArgumentType::text;
  else if (read.type == "password")
    argument.type = ScriptArgumentType::password;
  else if (read.type == "dropdown")
    argument.type = ScriptArgumentType::dropdown;
  else
    return failure(std::format("Unknown argument type: \"{}\"", read.type));

  // A secure argument is a password, whatever it was declared as; only a real dropdown needs data.
  if (read.secure.value_or(false))
    argument.type = ScriptArgumentType::password;
  else if (argument.type == ScriptArgumentType::dropdown && !choices)
    return failure("Dropdown argument must have a 'data' field");

  argument.placeholder = std::move(read.placeholder);
  argument.optional = read.optional.value_or(false);
  argument.percentEncoded = read.percentEncoded.value_or(false);
  argument.data = std::move(choices);
  return argument;
}

Result<ScriptTerminalOptions> parseScriptTerminalOptions(std::string_view json) {
  ScriptTerminalOptions options;
  if (auto error = readJson(options, json))
    return failure(*error);
  return options;
}

Result<std::chrono::seconds> parseRefreshTime(std::string_view text) {
  using Seconds = std::chrono::seconds;
  static_assert(std::numeric_limits<Seconds::rep>::digits == 63, "refresh times are signed 64-bit counts");

  if (text.empty())
    return failure("Time string is empty");
  if (text.front() < '0' || text.front() > '9')
    return failure(std::format("Invalid time format: {}", text));

  std::uint64_t number = 0;
  const auto [digitsEnd, status] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (status != std::errc())
    return failure(std::format("Invalid number in time string: {}", text));

  const std::string_view unit = trimSpaces(text.substr(digitsEnd - text.data()));
  std::uint64_t factor = 0;
  if (unit.empty() || unit == "s")
    factor = 1;
  else if (unit == "m")
    factor = 60;
  else if (unit == "h")
    factor = 3600;
  else if (unit == "d")
    factor = 86400;
  else
    return failure(std::format("Unknown time unit: {}", unit));

  // A count the result cannot hold would wrap into a negative or tiny interval.
  constexpr auto kMaxCount = static_cast<std::uint64_t>(std::numeric_limits<Seconds::rep>::max());
  if (number > kMaxCount / factor)
    return failure(std::format("Invalid number in time string: {}", text));
  return Seconds(static_cast<Seconds::rep>(number * factor));
}

std::string_view outputModeName(ScriptOutputMode mode) {
  switch (mode) {
  case ScriptOutputMode::compact:
    return "compact";
  case ScriptOutputMode::inline_:
    return "inline";
  case ScriptOutputMode::silent:
    return "silent";
  case ScriptOutputMode::terminal:
    return "terminal";
  case ScriptOutputMode::fullOutput:
    break;
  }
  return "fullOutput";
}

std::optional<ScriptOutputMode> outputModeFromName(std::string_view name) {
  for (const auto mode : {ScriptOutputMode::fullOutput, ScriptOutputMode::compact, ScriptOutputMode::inline_,
                          ScriptOutputMode::silent, ScriptOutputMode::terminal}) {
    if (outputModeName(mode) == name)
      return mode;
  }
  return std::nullopt;
}
