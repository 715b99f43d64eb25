#include "server/system/system_extensions.h"

#include "server/core/service_registry.h"
#include "server/desktop/abstract_power_manager.h"
#include "server/root/root_item_manager.h"
#include "server/system/media_extension.h"
#include "server/system/power_management_extension.h"
#include "server/system/screenshot_service.h"
#include "server/system/screenshots_extension.h"
#include "server/system/window_management_extension.h"

#include <memory>

core::HookGuard installSystem(ServiceRegistry &registry) {
  RootItemManager &rootItems = *registry.rootItemManager();
  if (PowerManagerHolder *power = registry.powerManager(); power && power->manager)
    rootItems.addBuiltinExtension(std::make_shared<PowerManagementExtension>(), BuiltinExtensionOrder::PowerManagement);
  // Its commands follow what the window manager can do, asked once here.
  rootItems.addBuiltinExtension(std::make_shared<WindowManagementExtension>(registry.windowManager()),
                                BuiltinExtensionOrder::WindowManagement);
  if (const ScreenshotService *screenshots = registry.screenshotService(); screenshots && screenshots->provider())
    rootItems.addBuiltinExtension(std::make_shared<ScreenshotsExtension>(), BuiltinExtensionOrder::Screenshots);
  rootItems.addBuiltinExtension(std::make_shared<MediaExtension>(), BuiltinExtensionOrder::Media);
  return {};
}
