// What the settings models read and write, handed to them by the window that makes them: the
// root items (the extensions, their commands and preferences), the configuration and the
// application index the preference forms' pickers list. Each is null where the server has none.
#pragma once

class AppService;
class RootItemManager;
class ServiceRegistry;
namespace config {
class Manager;
}

namespace settings {

struct Services {
  RootItemManager *rootItems = nullptr;
  config::Manager *config = nullptr;
  AppService *apps = nullptr;
};

// The registry's (none without one).
Services servicesOf(const ServiceRegistry *registry);

} // namespace settings
