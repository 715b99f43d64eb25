// The partial configuration's reader and writer, the merged writer of two partials, and the
// small entry points around them.
#include "server/config/config_codec.h"
#include "server/config/config_glaze.h"
#include "server/core/file_io.h"

#include <filesystem>
#include <format>
#include <string>
#include <string_view>

namespace config {

std::string errorText(const glz::error_ctx &error) { return glz::format_error(error); }

namespace {

// What glaze lets pass in a user's text: a NUL byte ends its reading as if the text ended there,
// and values under unknown keys are skipped at any depth. The first JSON value is scanned
// (strings and comments skipped) for its nesting; what follows it is never read anyway.
glz::error_ctx checkUserText(std::string_view text) {
  if (const std::size_t nul = text.find('\0'); nul != std::string_view::npos)
    return {nul, glz::error_code::syntax_error, "NUL byte"};
  static const std::string tooDeep = std::format("nested deeper than {} levels", kMaxNestingDepth);
  std::size_t depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    const char next = i + 1 < text.size() ? text[i + 1] : '\0';
    if (c == '"') {
      for (++i; i < text.size() && text[i] != '"'; ++i)
        if (text[i] == '\\')
          ++i;
    } else if (c == '/' && next == '/') {
      i = text.find('\n', i);
      if (i == std::string_view::npos)
        break;
    } else if (c == '/' && next == '*') {
      i = text.find("*/", i + 2);
      if (i == std::string_view::npos)
        break;
      ++i;
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxNestingDepth)
        return {i, glz::error_code::exceeded_max_recursive_depth, tooDeep};
    } else if (c == '}' || c == ']') {
      if (depth <= 1)
        break;
      --depth;
    }
  }
  return {};
}

} // namespace

glz::error_ctx readJsoncFile(const std::string &path, PartialConfig &partial, std::string &buffer) {
  auto content = core::readRegularFile(std::filesystem::path(std::u8string(path.begin(), path.end())));
  if (!content) {
    // A missing or unopenable file is the plain code; a FIFO, a device or an oversized file says why.
    const core::FileReadError error = content.error();
    const std::string_view why = error == core::FileReadError::OpenFailed ? "" : core::fileReadErrorText(error);
    return {0, glz::error_code::file_open_failure, why};
  }
  buffer = std::move(*content);
  if (buffer.empty())
    return {0, glz::error_code::no_read_input};
  if (const glz::error_ctx error = checkUserText(buffer))
    return error;
  return glz::read<detail::kJsoncOptions>(partial, buffer);
}

glz::error_ctx readJsonText(PartialConfig &partial, const std::string &text) {
  if (text.empty())
    return {0, glz::error_code::no_read_input};
  return glz::read<detail::kStrictOptions>(partial, text);
}

namespace {

// A set "font" whose "normal" holds nothing is written without it: a change of the rendering alone
// must not add an empty "normal" record to the user's file. Reading gives the same partial back.
// The top-level "font" is the first member of that name in the text: the members before it are
// scalars and records of fixed keys, and a string cannot hold the unescaped key.
void dropEmptyFontNormal(const PartialConfig &partial, std::string &out) {
  if (!partial.font || partial.font->normal.family || partial.font->normal.size)
    return;
  std::string font;
  if (glz::write_json(*partial.font, font))
    return;
  constexpr std::string_view kEmptyNormal = "\"normal\":{}}";
  const std::string member = "\"font\":" + font;
  const std::size_t at = out.find(member);
  if (at == std::string::npos || !font.ends_with(kEmptyNormal))
    return;
  std::string shorter = font.substr(0, font.size() - kEmptyNormal.size());
  if (shorter.ends_with(','))
    shorter.pop_back();
  shorter += '}';
  out.replace(at + member.size() - font.size(), font.size(), shorter);
}

} // namespace

glz::error_ctx writeJsonText(const PartialConfig &partial, std::string &out) {
  out.clear();
  const glz::error_ctx error = glz::write_json(partial, out);
  if (!error)
    dropEmptyFontNormal(partial, out);
  return error;
}

namespace detail {

std::string joinObjects(std::string_view first, std::string_view second) {
  std::string out = "{";
  for (const std::string_view text : {first, second}) {
    if (text.size() <= 2)
      continue;
    if (out.size() > 1)
      out += ',';
    out.append(text.substr(1, text.size() - 2));
  }
  out += '}';
  return out;
}

} // namespace detail

glz::error_ctx writeMergedJson(const PartialConfig &first, const PartialConfig &second, std::string &out) {
  std::string firstText;
  std::string secondText;
  if (const glz::error_ctx error = writeJsonText(first, firstText))
    return error;
  if (const glz::error_ctx error = writeJsonText(second, secondText))
    return error;
  out = detail::joinObjects(firstText, secondText);
  return {out.size(), glz::error_code::none};
}

std::string prettyJson(const std::string &compact) { return glz::prettify_json(compact); }

namespace {

struct RawWriteConfigArgs {
  glz::raw_json patch;
};

} // namespace

glz::error_ctx readWriteConfigArgs(WriteConfigArgs &args, const std::string &text) {
  if (text.empty())
    return {0, glz::error_code::no_read_input};
  RawWriteConfigArgs raw;
  const glz::error_ctx error = glz::read<detail::kStrictOptions>(raw, text);
  if (!error)
    args.patch = std::move(raw.patch.str);
  return error;
}

} // namespace config
