/*
 * Converts provider entries and tool arguments to and from JSON with glaze, passing failures back
 * in the return value.
 */
#include "server/ai/ai_json.h"

#include <glaze/glaze.hpp>

namespace AI {

namespace {

// glaze takes the JSON key from the member's name, so renaming `names` changes the accepted input.
struct ToolNamesArguments {
  std::vector<std::string> names;
};

} // namespace

std::string providerEntryJson(const AiProviderEntry &entry) {
  glz::generic::object_t object;
  object["type"] = entry.type;
  object["fields"] = entry.fields;
  std::string text;
  if (glz::write_json(glz::generic(std::move(object)), text))
    return {};
  return text;
}

std::expected<std::vector<std::string>, std::string> readToolNames(const std::string &arguments) {
  ToolNamesArguments parsed;
  if (const glz::error_ctx error = glz::read<glz::opts{.error_on_unknown_keys = false}>(parsed, arguments))
    return std::unexpected(glz::format_error(error, arguments));
  return std::move(parsed.names);
}

} // namespace AI
