// The notification-area icon, shown or hidden by the configuration: its version text, its links,
// and its menu's entries wired to the launcher, the settings, the update service and quitting.
// Without an update service the menu has no update entry.
#pragma once

#include <memory>

class ApplicationContext;
class ServiceRegistry;
class TrayService;

// The start-up's own: it follows the configuration as the start-up applies it.
std::unique_ptr<TrayService> createTray(ServiceRegistry &registry, ApplicationContext &context);
