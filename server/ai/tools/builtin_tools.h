// The contributions of the built-in tools, as the built-in extensions hand them to the tool
// registry: the configuration and theme tools of "core", the clipboard tools of "clipboard", the
// file tools of "files".
// Each factory makes its tool over the service handed to the contributions, and none without it
// (or, for the configuration, the themes and the clipboard, once it is gone).
#pragma once

#include "server/commands/ai_tool.h"

#include <vector>

class ClipboardService;
class FileService;
class ThemeService;
namespace config {
class Manager;
}

namespace AI {

// "read_config", "write_config", "read_themes", "write_theme", "set_theme"; the theme tools act on
// `themes`.
std::vector<ToolContribution> coreToolContributions(config::Manager *config, ThemeService *themes);
// "search_history", "read_entry".
std::vector<ToolContribution> clipboardToolContributions(ClipboardService *clipboard);
// "search", "read"; "read" asks every time until the user allows it and is never offered over MCP.
// `files` outlives the tools.
std::vector<ToolContribution> fileToolContributions(FileService *files);

} // namespace AI
