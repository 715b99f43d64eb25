// The notification-area icon, shown or hidden by the configuration: its version text, its links,
// and its menu's entries wired to the launcher, the settings, the update service and quitting.
// Without an update service the menu has no update entry.
#pragma once

class ApplicationContext;
class ServiceRegistry;

void createTray(ServiceRegistry &registry, ApplicationContext &context);
