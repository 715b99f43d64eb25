// The contributions of the built-in tools, as the built-in extensions hand them to the tool
// registry: the configuration and theme tools of "core", the clipboard tools of "clipboard", the
// file tools of "files".
// Each factory takes its services from the service registry when it runs and makes no tool while
// a service it needs is missing.
#pragma once

#include "server/commands/ai_tool.h"

#include <vector>

namespace AI {

// "read_config", "write_config", "read_themes", "write_theme", "set_theme".
std::vector<ToolContribution> coreToolContributions();
// "search_history", "read_entry".
std::vector<ToolContribution> clipboardToolContributions();
// "search", "read"; "read" asks every time until the user allows it and is never offered over MCP.
std::vector<ToolContribution> fileToolContributions();

} // namespace AI
