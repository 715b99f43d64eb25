// The one translation unit that instantiates the JSON library for the emoji metadata file.
#include "server/pickers/emoji_metadata.h"

#include <glaze/glaze.hpp>

namespace {

// The library's defaults (unknown keys fail, absent members are left out when written), plus
// comments, which state files accept everywhere.
constexpr glz::opts kEmojiReadOptions{.comments = true};

} // namespace

std::expected<void, std::string> readEmojiMetadata(const std::string &text, std::vector<EmojiMetadata> &out) {
  out.clear();
  if (text.empty())
    return std::unexpected(glz::format_error(glz::error_code::no_read_input));
  if (const glz::error_ctx error = glz::read<kEmojiReadOptions>(out, text))
    return std::unexpected(glz::format_error(error));
  return {};
}

std::expected<void, std::string> writeEmojiMetadata(const std::vector<EmojiMetadata> &records, std::string &out) {
  out.clear();
  if (const glz::error_ctx error = glz::write_json(records, out))
    return std::unexpected(glz::format_error(error));
  return {};
}
