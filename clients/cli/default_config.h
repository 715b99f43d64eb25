// The server's built-in config.jsonc, embedded byte for byte when orvanta is built.
#pragma once

#include <string_view>

namespace cli {

std::string_view defaultConfigText();

} // namespace cli
