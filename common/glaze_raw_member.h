// glaze for a record member of type std::optional<std::string> that holds a JSON value's source
// text: read verbatim, JSON null as no value; written verbatim, no value as null. The agent and
// MCP protocols keep "id", "params" and the like this way, untouched by our own records.
#pragma once

#include <glaze/glaze.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace glaze_raw {

template <class T, auto Member> inline constexpr auto readOptionalRaw = [](T &self, const glz::raw_json_view &value) {
  if (value.str == "null")
    (self.*Member).reset();
  else
    self.*Member = std::string(value.str);
};
template <class T, auto Member> inline constexpr auto writeOptionalRaw = [](const T &self) {
  const std::optional<std::string> &text = self.*Member;
  return glz::raw_json_view{text ? std::string_view{*text} : std::string_view{"null"}};
};
template <class T, auto Member>
inline constexpr auto optionalRaw = glz::custom<readOptionalRaw<T, Member>, writeOptionalRaw<T, Member>>;

} // namespace glaze_raw
