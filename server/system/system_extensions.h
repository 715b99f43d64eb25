// The system layer's built-in extensions, as the start-up installs them: power management, when
// the registry has a power manager; window management, with the commands the window manager can
// serve; screenshots, when the screenshot service has a provider; and media.
#pragma once

#include "server/core/hook_guard.h"

class ServiceRegistry;

core::HookGuard installSystem(ServiceRegistry &registry);
