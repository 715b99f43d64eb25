/*
 * Holds the one configuration pointer behind wrap-around stepping; as a QPointer it turns null,
 * not dangling, when the configuration is destroyed.
 */
#include "server/views/list_stepping.h"

#include "server/config/config_manager.h"

#include <QPointer>

namespace {

QPointer<const config::Manager> navigationConfig;

} // namespace

bool navigationWraps() { return navigationConfig && navigationConfig->value().wrap_navigation; }

core::HookGuard scopedNavigationConfig(const config::Manager &config) {
  core::HookGuard guard;
  guard.assign(navigationConfig, QPointer<const config::Manager>(&config));
  return guard;
}
