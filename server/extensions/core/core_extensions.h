// The core's built-in extensions, as the start-up installs them: Orvanta's own commands, with the
// AI tools it offers (they stand on the AI layer, which stands on this one), and the developer's.
#pragma once

#include "server/commands/ai_tool.h"
#include "server/core/hook_guard.h"

#include <vector>

class RootItemManager;

core::HookGuard installCore(RootItemManager &rootItems, std::vector<AI::ToolContribution> tools);
