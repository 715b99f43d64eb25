// The services the extension pages reach through the service registry, each null while the
// registry or the service is absent.
#pragma once

#include "server/core/service_registry.h"

#include <QString>
#include <QUrl>

class RootItemManager;
namespace config {
class Manager;
}

namespace settings {

inline RootItemManager *rootItems() {
  ServiceRegistry *registry = ServiceRegistry::instance();
  return registry ? registry->rootItemManager() : nullptr;
}

inline config::Manager *configManager() {
  ServiceRegistry *registry = ServiceRegistry::instance();
  return registry ? registry->config() : nullptr;
}

} // namespace settings
