#include "server/config/config_read_error.h"

#include <algorithm>
#include <format>
#include <vector>

namespace config {

namespace {

// Codes that carry no place in the text: the file was never read.
bool hasNoPlace(glz::error_code code) {
  return code == glz::error_code::file_open_failure || code == glz::error_code::no_read_input ||
         code == glz::error_code::none;
}

struct Frame {
  bool object = false;
  std::string key;
  std::size_t index = 0;
};

std::string pathOf(const std::vector<Frame> &stack, std::size_t frames) {
  std::string path;
  for (std::size_t i = 0; i < frames && i < stack.size(); ++i) {
    const Frame &frame = stack[i];
    if (frame.object) {
      if (frame.key.empty())
        break;
      if (!path.empty())
        path += '.';
      path += frame.key;
    } else {
      path += std::format("[{}]", frame.index);
    }
  }
  return path;
}

std::string_view valueWanted(glz::error_code code) {
  switch (code) {
  case glz::error_code::parse_number_failure:
    return "a number";
  case glz::error_code::expected_true_or_false:
    return "true or false";
  case glz::error_code::expected_brace:
    return "an object in braces { }";
  case glz::error_code::expected_bracket:
    return "a list in brackets [ ]";
  case glz::error_code::expected_quote:
    return "a text in double quotes";
  case glz::error_code::unexpected_enum:
    return "one of the names it accepts";
  default:
    return {};
  }
}

std::string_view shapeWanted(glz::error_code code, bool atKey) {
  switch (code) {
  case glz::error_code::expected_quote:
    return atKey ? "a key in double quotes was expected (a comma too many, or a key without quotes?)"
                 : "a text in double quotes was expected";
  case glz::error_code::expected_colon:
    return "a colon was expected after the key";
  case glz::error_code::expected_comma:
    return "a comma was expected between two members (or a closing brace is missing)";
  case glz::error_code::expected_brace:
    return "the text should begin with { and end with }";
  case glz::error_code::unexpected_end:
    return "the text ends too early (a closing brace or quote is missing)";
  case glz::error_code::expected_end_comment:
    return "a comment is not closed with */";
  case glz::error_code::invalid_escape:
    return "a backslash in a text must be doubled (\\\\) or start an escape such as \\n";
  default:
    return {};
  }
}

// What went wrong, in words, for a code that says nothing more in place.
std::string problemOf(const glz::error_ctx &error) {
  const std::string_view why = error.custom_error_message;
  switch (error.ec) {
  case glz::error_code::no_read_input:
    return "the file is empty";
  case glz::error_code::file_open_failure:
    return why.empty() ? std::string("the file could not be opened") : "the file could not be read: " + std::string(why);
  case glz::error_code::parse_number_failure:
    return "a number was expected";
  case glz::error_code::expected_true_or_false:
    return "true or false was expected";
  case glz::error_code::expected_bracket:
    return "a list in brackets [ ] was expected";
  case glz::error_code::unexpected_enum:
    return "the name given is not one this setting accepts";
  case glz::error_code::exceeded_max_recursive_depth:
    return why.empty() ? std::string("the text is nested too deep") : "the text is " + std::string(why);
  case glz::error_code::unknown_key:
    return "a key this place does not take";
  case glz::error_code::u_requires_hex_digits:
  case glz::error_code::unicode_escape_conversion_failure:
    return "a \\u escape needs four hexadecimal digits of a character";
  case glz::error_code::invalid_variant_object:
  case glz::error_code::invalid_variant_array:
  case glz::error_code::invalid_variant_string:
  case glz::error_code::no_matching_variant_type:
    return "a value of a kind this setting does not take";
  case glz::error_code::constraint_violated:
    return "a value outside what this setting accepts";
  default:
    return why.empty() ? std::string("the text does not read as JSON here") : std::string(why);
  }
}

} // namespace

std::string ReadErrorPlace::describe() const {
  std::string text = line > 0 ? std::format("line {}, column {}: ", line, column) : std::string();
  if (!key.empty() && !expected.empty())
    return text + std::format("\"{}\" should be {}", key, expected);
  return text + (expected.empty() ? problem : expected);
}

ReadErrorPlace locateReadError(const glz::error_ctx &error, std::string_view text) {
  ReadErrorPlace place;
  place.problem = problemOf(error);
  if (hasNoPlace(error.ec))
    return place;
  const std::size_t offset = std::min<std::size_t>(error.count, text.size());
  const auto setPlace = [&place, text](std::size_t at) {
    const std::string_view before = text.substr(0, at);
    place.line = static_cast<std::size_t>(std::ranges::count(before, '\n')) + 1;
    const std::size_t lineStart = before.rfind('\n');
    const std::string_view lineText = before.substr(lineStart == std::string_view::npos ? 0 : lineStart + 1);
    // Characters, not bytes: UTF-8 continuation bytes do not count.
    place.column = static_cast<std::size_t>(std::ranges::count_if(
                       lineText, [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; })) +
                   1;
  };
  setPlace(offset);

  // The reader takes every "/" outside a text for a comment's start and stops just past one that
  // is not: the person looks for the slash.
  if (error.ec == glz::error_code::expected_end_comment && offset > 0 && text[offset - 1] == '/' &&
      (offset == text.size() || (text[offset] != '*' && text[offset] != '/'))) {
    setPlace(offset - 1);
    place.expected = "a \"/\" outside a text starts no comment (a comment begins with // or /*)";
    return place;
  }

  // Where the reader stood at the offset: inside which members, and whether a key came next.
  std::vector<Frame> stack;
  bool atKey = false;
  bool afterValue = false;
  std::size_t valueStart = 0; // where the last value the walk passed over began
  for (std::size_t i = 0; i < offset;) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
    } else if (c == '/' && next == '/') {
      const std::size_t end = text.find('\n', i);
      i = end == std::string_view::npos ? text.size() : end + 1;
    } else if (c == '/' && next == '*') {
      const std::size_t end = text.find("*/", i + 2);
      i = end == std::string_view::npos ? text.size() : end + 2;
    } else if (c == '"') {
      std::size_t j = i + 1;
      while (j < text.size() && text[j] != '"')
        j += text[j] == '\\' ? 2 : 1;
      if (!stack.empty() && stack.back().object && atKey) {
        stack.back().key.assign(text.substr(i + 1, std::min(j, text.size()) - i - 1));
        atKey = false;
        afterValue = false;
      } else {
        afterValue = true;
        valueStart = i;
      }
      i = j + 1;
    } else if (c == '{' || c == '[') {
      stack.emplace_back();
      stack.back().object = c == '{';
      atKey = c == '{';
      afterValue = false;
      ++i;
    } else if (c == '}' || c == ']') {
      if (!stack.empty())
        stack.pop_back();
      atKey = false;
      afterValue = true;
      ++i;
    } else if (c == ':') {
      atKey = false;
      afterValue = false;
      ++i;
    } else if (c == ',') {
      if (!stack.empty() && stack.back().object)
        atKey = true;
      else if (!stack.empty())
        ++stack.back().index;
      afterValue = false;
      ++i;
    } else {
      // A number or a literal, up to the next delimiter. Its first character is taken whatever it
      // is, so a lone "/" (no comment) moves the walk on as well.
      valueStart = i;
      do
        ++i;
      while (i < offset && std::string_view(" \t\r\n,:{}[]\"/").find(text[i]) == std::string_view::npos);
      afterValue = true;
    }
  }

  // A value of the wrong kind: the reader stood at a value (or inside one) under a named member.
  const std::string_view wanted = valueWanted(error.ec);
  const bool atValue = !atKey && !stack.empty() && (!stack.back().object || !stack.back().key.empty());
  if (atValue && !wanted.empty() && !(afterValue && error.ec == glz::error_code::expected_quote)) {
    place.key = pathOf(stack, stack.size());
    place.expected = std::string(wanted);
    // The reader may stop inside the value: the person looks for where it begins.
    if (afterValue)
      setPlace(valueStart);
    if (!place.key.empty())
      return place;
  }
  place.key.clear();
  place.expected = std::string(shapeWanted(error.ec, atKey || stack.empty()));
  return place;
}

} // namespace config
