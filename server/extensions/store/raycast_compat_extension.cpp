/*
 * Registers a built-in extension whose single command opens a store listing behind a welcome page.
 * installStore() adds the extension to the root items, its constructor adds the command, and
 * execute() passes the welcome text, icon and listing factory to openStoreBehindIntro().
 */
#include "server/extensions/store/raycast_compat_extension.h"

#include "server/extensions/store/raycast_store_view_host.h"
#include "server/extensions/store/store_intro.h"
#include "server/images/builtin_icons.h"
#include "server/root/root_item_manager.h"

namespace {

// Shared by the extension, its command and the welcome page. It returns a new value each time, so
// the badge the command adds does not show up on the others.
ImageURL raycastIcon() { return ImageURL(BuiltinIcon::Raycast).setBackgroundTint(ThemeColorRole::AccentRed); }

} // namespace

RaycastCompatExtension::RaycastCompatExtension() {
  addCommand(std::make_shared<RaycastStoreCommand>());
}

ImageURL RaycastCompatExtension::iconUrl() const { return raycastIcon(); }

ImageURL RaycastStoreCommand::iconUrl() const { return raycastIcon().setBadge(BuiltinIcon::ArrowDown); }

const QString &RaycastStoreCommand::introMarkdown() {
  static const QString markdown =
      tr("\n"
         "# Welcome to the Raycast Extension Store\n"
         "\n"
         "Orvanta provides direct integration with the official [Raycast store](%1), allowing you to search and "
         "install Raycast extensions directly from Orvanta.\n")
          .arg(QString::fromLatin1(kRaycastStoreListingUrl)) +
      tr("\n"
         "Orvanta also has its own [extension store](orvanta://launch/core/store).\n");
  return markdown;
}

void RaycastStoreCommand::execute(const TypedCommandController<StoreIntroPreferences, NoPreferences> &controller) {
  // The listing is passed as a factory, so no view is built until the factory is called.
  openStoreBehindIntro(controller, StoreIntro{.markdown = introMarkdown(),
                                              .icon = raycastIcon(),
                                              .continueTitle = tr("Continue to store"),
                                              .makeListing = [] { return new RaycastStoreViewHost; }});
}

core::HookGuard installStore(RootItemManager &rootItems) {
  rootItems.addBuiltinExtension(std::make_shared<RaycastCompatExtension>());
  // The guard is default-constructed: no cleanup is attached to it here.
  return {};
}
