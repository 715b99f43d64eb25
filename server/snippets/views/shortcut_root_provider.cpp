/*
 * Brings snippets and saved links into the root search. installSnippets() registers both
 * extensions and, given a shortcut service, a provider that turns the service's save, remove and
 * update signals into itemsChanged and builds its items anew on each loadItems().
 */
#include "server/snippets/views/shortcut_root_provider.h"

#include "server/root/root_item_manager.h"
#include "server/snippets/views/shortcut_actions.h"
#include "server/snippets/views/shortcut_extension.h"
#include "server/snippets/views/snippet_extension.h"

// The provider is the receiver of these connections, so Qt drops them when it is destroyed, while
// the service lives on.
ShortcutRootProvider::ShortcutRootProvider(ShortcutService &service) : m_service(service) {
  // A visit changes no item.
  connect(&service, &ShortcutService::shortcutSaved, this, &RootProvider::itemsChanged);
  connect(&service, &ShortcutService::shortcutRemoved, this, &RootProvider::itemsChanged);
  connect(&service, &ShortcutService::shortcutUpdated, this, &RootProvider::itemsChanged);
}

ImageURL ShortcutRootProvider::icon() const {
  return ImageURL(BuiltinIcon::Bolt).setBackgroundTint(ThemeColorRole::AccentPurple);
}

std::vector<std::shared_ptr<RootItem>> ShortcutRootProvider::loadItems() {
  std::vector<std::shared_ptr<RootItem>> items;
  items.reserve(m_service.shortcuts().size());
  for (const ShortcutPtr &shortcut : m_service.shortcuts())
    items.push_back(std::make_shared<RootShortcutItem>(shortcut));
  return items;
}

core::HookGuard installSnippets(RootItemManager &rootItems, SnippetService *snippets, ShortcutService *shortcuts) {
  // Both extensions are added even when a service is null; the provider is not, because it holds
  // its service by reference.
  rootItems.addBuiltinExtension(std::make_shared<ShortcutExtension>());
  rootItems.addBuiltinExtension(std::make_shared<SnippetExtension>(snippets));
  if (shortcuts)
    rootItems.addProvider(std::make_unique<ShortcutRootProvider>(*shortcuts));
  return {};
}
