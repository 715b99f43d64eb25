#include "server/extensions/core/core_extensions.h"

#include "server/extensions/core/developer_extension.h"
#include "server/extensions/core/orvanta_extension.h"
#include "server/root/root_item_manager.h"

#include <memory>
#include <utility>

core::HookGuard installCore(RootItemManager &rootItems, std::vector<AI::ToolContribution> tools) {
  rootItems.addBuiltinExtension(std::make_shared<OrvantaExtension>(std::move(tools)));
  rootItems.addBuiltinExtension(std::make_shared<DeveloperExtension>());
  return {};
}
