// The one translation unit that instantiates the JSON library for "shortcuts.json".
#include "server/snippets/shortcut_database.h"

#include <glaze/glaze.hpp>

namespace {

// A key of another name makes the file unreadable; so does text after the array.
struct ShortcutReadOptions : glz::opts {
  bool validate_trailing_whitespace = true;
};
constexpr ShortcutReadOptions kShortcutReadOptions{{.error_on_unknown_keys = true}};

} // namespace

namespace shortcut {

std::expected<void, std::string> readShortcuts(const std::string &text, std::vector<ShortcutRecord> &out) {
  out.clear();
  if (text.empty())
    return std::unexpected(glz::format_error(glz::error_code::no_read_input));
  if (const glz::error_ctx error = glz::read<kShortcutReadOptions>(out, text)) {
    out.clear();
    return std::unexpected(glz::format_error(error));
  }
  return {};
}

std::expected<void, std::string> writeShortcuts(const std::vector<ShortcutRecord> &records, std::string &out) {
  out.clear();
  if (const glz::error_ctx error = glz::write_json(records, out))
    return std::unexpected(glz::format_error(error));
  return {};
}

} // namespace shortcut
