// glaze's side of the IPC codec; included by the codec's translation units only.
// Records are reflected from their members (member name = key, declaration order = written
// order); the envelopes name their keys explicitly because "params" and "result" are raw JSON.
#pragma once

#include "common/ipc_codec.h"

#include <glaze/glaze.hpp>

namespace ipc_gen::detail {

// Input is never assumed to be null-terminated: readers get views into received frames.
inline constexpr glz::opts kStrict{.null_terminated = false};
inline constexpr glz::opts kLenient{.null_terminated = false, .error_on_unknown_keys = false};
// Compact, optional members without a value left out. Control characters without a short escape
// are written as \u escapes: glaze would copy them raw, which no JSON reader accepts.
struct WriteOptions : glz::opts {
  bool escape_control_characters = true;
};
inline constexpr WriteOptions kCompact{};
inline constexpr WriteOptions kIndented = [] {
  WriteOptions options{};
  options.prettify = true; // three blanks per level, ": " after keys
  return options;
}();

template <auto Opts, class T> glz::error_ctx readWith(T &record, std::string_view text) {
  return glz::read<Opts>(record, text);
}

template <class T> glz::error_ctx writeCompact(const T &record, std::string &out) {
  out.clear();
  return glz::write<kCompact>(record, out);
}

// A member (std::string or std::string_view) that holds raw JSON text: read as the value's text,
// written verbatim. An empty text is written as null so that the message stays valid JSON.
template <class T, auto Member>
inline constexpr auto readRaw = [](T &self, const glz::raw_json_view &value) { self.*Member = value.str; };
template <class T, auto Member> inline constexpr auto writeRaw = [](const T &self) {
  const std::string_view text = self.*Member;
  return glz::raw_json_view{text.empty() ? std::string_view{"null"} : text};
};
template <class T, auto Member> inline constexpr auto rawJson = glz::custom<readRaw<T, Member>, writeRaw<T, Member>>;

} // namespace ipc_gen::detail

#define ORVANTA_IPC_CODEC_WITH(Type, ReadOpts)                                                     \
  glz::error_ctx read(Type &record, std::string_view text) { return detail::readWith<ReadOpts>(record, text); } \
  glz::error_ctx write(const Type &record, std::string &out) { return detail::writeCompact(record, out); }

#define ORVANTA_IPC_STRICT_CODEC(Type) ORVANTA_IPC_CODEC_WITH(Type, detail::kStrict)
#define ORVANTA_IPC_LENIENT_CODEC(Type) ORVANTA_IPC_CODEC_WITH(Type, detail::kLenient)
