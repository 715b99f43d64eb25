// The script-command templates that `orvanta script template` prints, and the header check of
// `orvanta script check`.
#pragma once

#include "common/script_metadata.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

enum class ScriptLanguage : std::uint8_t { bash, python, javascript, typescript, ruby, perl, php, lua, go, swift };

std::vector<std::string> supportedScriptLanguages();
std::optional<ScriptLanguage> parseScriptLanguage(std::string_view name);
std::optional<ScriptOutputMode> parseScriptOutputMode(std::string_view name);
// A mode's name; anything but the four other modes is "fullOutput".
std::string_view scriptOutputModeName(ScriptOutputMode mode);
std::string scriptTemplateFor(std::string_view title, ScriptLanguage language, ScriptOutputMode mode);

} // namespace cli
