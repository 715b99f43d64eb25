/*
 * Picks the settings models' services out of the registry; without a registry all stay null.
 */
#include "server/settings/settings_services.h"

#include "server/core/service_registry.h"

namespace settings {

Services servicesOf(const ServiceRegistry *registry) {
  if (!registry)
    return {};
  return {.rootItems = registry->rootItemManager(), .config = registry->config(), .apps = registry->appService()};
}

} // namespace settings
