// glaze's side of typed preferences: writing a member's JSON form and reading a stored value back
// as the member's type. Included only by translation units that do so (the schema's readers and
// the codec of each custom member, see `PreferenceCustomCodec`), never by a widely used header:
// glaze's instantiations are the costly part of a build.
#pragma once

#include <glaze/glaze.hpp>

#include <expected>
#include <optional>
#include <string>

namespace preferences {

// Keys that a record does not know are skipped, so an older or newer stored value still reads.
inline constexpr glz::opts kReadOptions{.error_on_unknown_keys = false};

// The reader's error name and where in the JSON text it stopped ("expected_quote at 0"). Never the
// text around it: stored values can be passwords, and this description goes to the log.
inline std::string describeReadError(const glz::error_ctx &error) {
  return glz::format_error(error.ec) + " at " + std::to_string(error.count);
}

// The member's JSON form as a generic value: written, then read back. None when either fails.
template <class T> std::optional<glz::generic> jsonFormOf(const T &value) {
  std::string text;
  if (glz::write_json(value, text))
    return std::nullopt;
  glz::generic generic;
  if (glz::read_json(generic, text))
    return std::nullopt;
  return generic;
}

// Reads `json` into `value`; on failure `value` may be partly written and the error is described.
template <class T> std::expected<void, std::string> readJsonForm(const std::string &json, T &value) {
  if (const glz::error_ctx error = glz::read<kReadOptions>(value, json))
    return std::unexpected(describeReadError(error));
  return {};
}

} // namespace preferences
