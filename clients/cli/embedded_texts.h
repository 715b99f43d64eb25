// Texts of the server that the client prints byte for byte, embedded from the server's own files
// when orvanta is built.
#pragma once

#include <string_view>

namespace cli {

// server/resources/config.jsonc, the server's built-in configuration.
std::string_view defaultConfigText();
// server/resources/themes/template.toml, the annotated theme file.
std::string_view themeTemplateText();

} // namespace cli
