/*
 * Decides whether a command may launch, letting anything but extension commands straight through.
 * An extension command faces two checks in turn: a manager that isn't running refuses it with a
 * toast, and a missing preference refuses it by pushing a form.
 */
#include "server/app/extension_launch_guard.h"

#include "server/commands/abstract_cmd.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/extensions/manager/extension_manager.h"
#include "server/extensions/views/missing_preference_view_host.h"
#include "server/root/root_item_manager.h"
#include "server/views/navigation_controller.h"

#include <algorithm>

namespace {

constexpr int kRefusalToastMs = 2000;

} // namespace

bool ExtensionLaunchGuard::admit(const std::shared_ptr<AbstractCmd> &command, ApplicationContext &context) {
  if (!command->isExtension())
    return true;
  ServiceRegistry *services = context.services;
  if (!m_manager || !m_manager->isRunning()) {
    // Without a registry or toast service the launch is still refused, only silently.
    if (ToastService *toasts = services ? services->toastService() : nullptr)
      toasts->setToast(QStringLiteral("Extension manager is not running"), ToastStyle::danger, {}, kRefusalToastMs);
    return false;
  }
  const RootItemManager *rootItems = services ? services->rootItemManager() : nullptr;
  NavigationController *navigation = context.navigation;
  // Preferences can't be read without the root items, nor the form shown without navigation, so
  // the command passes unchecked.
  if (!rootItems || !navigation)
    return true;
  const std::vector<Preference> declarations = rootItems->itemPreferences(command->uniqueId());
  const PreferenceValues values = rootItems->itemPreferenceValues(command->uniqueId());
  // One missing preference is enough to refuse; with no declarations none_of is true and the
  // command passes.
  if (std::ranges::none_of(declarations, [&](const Preference &p) { return isMissingPreference(p, values); }))
    return true;
  navigation->pushView(new MissingPreferenceViewHost(command, declarations, values));
  navigation->setNavigationTitle(command->name());
  navigation->setNavigationIcon(command->iconUrl());
  return false;
}
