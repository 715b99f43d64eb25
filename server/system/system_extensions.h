// The system layer's built-in extensions, as the start-up installs them: power management, when
// there is a power manager; window management, with the commands the window manager (none: only
// the window switcher) can serve; screenshots, when the screenshot service has a provider; and
// media.
#pragma once

#include "server/core/hook_guard.h"

class AbstractPowerManager;
class RootItemManager;
class ScreenshotService;
class WindowManager;

core::HookGuard installSystem(RootItemManager &rootItems, const AbstractPowerManager *power, WindowManager *windows,
                              const ScreenshotService *screenshots);
