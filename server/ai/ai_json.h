// The JSON texts the AI core writes and reads itself. glaze's instantiations stay in ai_json.cpp.
#pragma once

#include "server/commands/builtin_preferences.h"

#include <expected>
#include <string>
#include <vector>

namespace AI {

// {"type":...,"fields":{...}} as compact JSON; empty when it cannot be written.
std::string providerEntryJson(const AiProviderEntry &entry);

// The "names" of a load_tools argument object ({"names": [...]}); a missing list reads as empty.
// An unreadable text gives the reader's error description.
std::expected<std::vector<std::string>, std::string> readToolNames(const std::string &arguments);

} // namespace AI
