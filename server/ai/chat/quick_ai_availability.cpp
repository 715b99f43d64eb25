/*
 * Works the answer out anew on each call, stopping at the first condition that fails.
 */
#include "server/ai/chat/quick_ai_availability.h"

#include "server/ai/ai_preferences.h"
#include "server/ai/ai_service.h"
#include "server/config/config_manager.h"
#include "server/core/entrypoint_id.h"
#include "server/root/root_item_manager.h"

bool QuickAIAvailability::available() const {
  const auto &providers = m_config.value().providers;
  const auto extension = providers.find(std::string(AI::kAiProviderId));
  // A missing entry and an entry with `enabled` unset both count as enabled; only an explicit
  // false switches the extension off.
  const bool extensionEnabled =
      extension == providers.end() || !extension->second.enabled || *extension->second.enabled;
  if (!extensionEnabled || !m_rootItems.itemMetadata(EntrypointId{"ai", "quick"}).enabled)
    return false;
  const std::optional<AI::ModelRef> model = AI::defaultModel(m_config);
  return model && m_ai.isModelAvailable(*model, AI::kCompletion);
}
