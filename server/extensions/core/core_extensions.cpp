#include "server/extensions/core/core_extensions.h"

#include "server/core/service_registry.h"
#include "server/extensions/core/developer_extension.h"
#include "server/extensions/core/orvanta_extension.h"
#include "server/root/root_item_manager.h"

#include <memory>
#include <utility>

core::HookGuard installCore(ServiceRegistry &registry, std::vector<AI::ToolContribution> tools) {
  RootItemManager &rootItems = *registry.rootItemManager();
  rootItems.addBuiltinExtension(std::make_shared<OrvantaExtension>(std::move(tools)), BuiltinExtensionOrder::Core);
  rootItems.addBuiltinExtension(std::make_shared<DeveloperExtension>(), BuiltinExtensionOrder::Developer);
  return {};
}
