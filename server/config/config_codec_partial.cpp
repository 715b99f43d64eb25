// The partial configuration's reader and writer, the merged writer of two partials, and the
// small entry points around them.
#include "server/config/config_codec.h"
#include "server/config/config_glaze.h"

#include <cstdio>
#include <filesystem>
#include <memory>

namespace config {

std::string errorText(const glz::error_ctx &error) { return glz::format_error(error); }

glz::error_ctx readJsoncFile(const std::string &path, PartialConfig &partial, std::string &buffer) {
  const auto fileError = [](glz::error_code code) { return glz::error_ctx{0, code}; };

  std::FILE *file = std::fopen(path.c_str(), "rb");
  if (!file)
    return fileError(glz::error_code::file_open_failure);
  // Closed by hand below, since a failed close is an error of its own.
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> guard(file, &std::fclose);
  // The size comes from the file system: a folder opens on some systems, and seeking to its
  // end there reports a size no buffer can take.
  std::error_code sizeError;
  const auto size = std::filesystem::file_size(std::filesystem::path(path), sizeError);
  if (sizeError)
    return fileError(glz::error_code::file_open_failure);
  try {
    buffer.resize(static_cast<std::size_t>(size));
  } catch (const std::exception &) { // length_error or bad_alloc: too large to read
    return fileError(glz::error_code::file_open_failure);
  }
  if (std::fread(buffer.data(), 1, buffer.size(), file) != buffer.size())
    return fileError(glz::error_code::file_open_failure);
  if (std::fclose(guard.release()) != 0)
    return fileError(glz::error_code::file_close_failure);

  if (buffer.empty())
    return fileError(glz::error_code::no_read_input);
  return glz::read<detail::kJsoncOptions>(partial, buffer);
}

glz::error_ctx readJsonText(PartialConfig &partial, const std::string &text) {
  if (text.empty())
    return {0, glz::error_code::no_read_input};
  return glz::read<detail::kStrictOptions>(partial, text);
}

glz::error_ctx writeJsonText(const PartialConfig &partial, std::string &out) {
  out.clear();
  return glz::write_json(partial, out);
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
