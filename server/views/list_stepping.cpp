#include "server/views/list_stepping.h"

#include "server/config/config_manager.h"
#include "server/core/service_registry.h"

bool navigationWraps() {
  const ServiceRegistry *registry = ServiceRegistry::instance();
  return registry && registry->config() && registry->config()->value().wrap_navigation;
}
