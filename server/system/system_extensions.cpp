#include "server/system/system_extensions.h"

#include "server/desktop/abstract_power_manager.h"
#include "server/root/root_item_manager.h"
#include "server/system/media_extension.h"
#include "server/system/power_management_extension.h"
#include "server/system/screenshot_service.h"
#include "server/system/screenshots_extension.h"
#include "server/system/window_management_extension.h"

#include <memory>

core::HookGuard installSystem(RootItemManager &rootItems, const AbstractPowerManager *power, WindowManager *windows,
                              const ScreenshotService *screenshots) {
  if (power)
    rootItems.addBuiltinExtension(std::make_shared<PowerManagementExtension>());
  // Its commands follow what the window manager can do, asked once here.
  rootItems.addBuiltinExtension(std::make_shared<WindowManagementExtension>(windows));
  if (screenshots && screenshots->provider())
    rootItems.addBuiltinExtension(std::make_shared<ScreenshotsExtension>());
  rootItems.addBuiltinExtension(std::make_shared<MediaExtension>());
  return {};
}
