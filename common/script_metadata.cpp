#include "common/script_metadata.h"

#include <glaze/glaze.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <format>
#include <fstream>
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
  std::optional<ScriptArgumentData> data;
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
// CR of a CR LF pair dropped here, as a Windows text-mode stream would.
std::string headerText(std::istream &input, bool crLfEnds) {
  std::string text;
  std::string line;
  while (std::getline(input, line)) {
    // eof() is set only when the line ran to the end of the input without an LF.
    if (crLfEnds && !input.eof() && line.ends_with('\r'))
      line.pop_back();
    if (line.empty())
      continue;
    text += trimSpaces(line);
    text += '\n';
  }
  return text;
}

// The value must be the whole text: glaze stops after the value unless told to look further,
// and a header line such as `{"type":"text"} junk` is a mistake, not a valid argument.
struct WholeTextOptions : glz::opts {
  bool validate_trailing_whitespace = true;
};

// Glaze needs an owned buffer for its error description, which quotes the failing spot.
template <typename T> std::optional<std::string> readJson(T &value, std::string_view json) {
  const std::string buffer(json);
  const glz::error_ctx error = glz::read<WholeTextOptions{}>(value, buffer);
  if (!error)
    return std::nullopt;
  return glz::format_error(error, buffer);
}

} // namespace

std::string readScriptHeaderText(std::istream &input) { return headerText(input, false); }

std::string readScriptHeaderFile(const std::filesystem::path &path) {
  std::ifstream input(path, std::ios::binary);
  if (!input)
    return {};
  return headerText(input, true);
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
  else if (argument.type == ScriptArgumentType::dropdown && !read.data)
    return failure("Dropdown argument must have a 'data' field");

  argument.placeholder = std::move(read.placeholder);
  argument.optional = read.optional.value_or(false);
  argument.percentEncoded = read.percentEncoded.value_or(false);
  argument.data = std::move(read.data);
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
