/*
 * Builds the shared actions from one reading of the item's metadata. What is read here, such as
 * the favourite state and the current shortcut, is passed into the actions, so a change of
 * metadata needs a new list rather than a change to an old one.
 */
#include "server/root/root_search_action_generator.h"

#include "server/config/keybind_manager.h"
#include "server/core/platform_capabilities.h"
#include "server/root/root_item.h"
#include "server/root/root_item_actions.h"
#include "server/root/root_item_manager.h"
#include "server/views/copy_to_clipboard_action.h"

#include <QCoreApplication>

std::vector<std::shared_ptr<AbstractAction>> RootSearchActionGenerator::generateActionPanel(
    const RootItem &item, const RootItemManager &manager) {
  const EntrypointId id = item.uniqueId();
  const RootItemMetadata metadata = manager.itemMetadata(id);
  const bool favorite = metadata.favoriteIndex.has_value();
  const std::size_t favorites = manager.favoriteCount();

  // "Set alias" is not offered while the module has no component for its form.
  std::vector<std::shared_ptr<AbstractAction>> actions;
  actions.push_back(std::make_shared<CopyItemDeeplink>(id));
  actions.push_back(std::make_shared<ResetItemRanking>(id));
  actions.push_back(std::make_shared<ToggleItemAsFavorite>(id, favorite));
  // The index counts from 0: of 3 favourites the last has index 2, and 2 + 1 < 3 fails, so it gets
  // no move down, as index 0 gets no move up. A sole favourite gets neither.
  if (favorite && *metadata.favoriteIndex + 1 < favorites)
    actions.push_back(std::make_shared<MoveFavoriteDownAction>(id));
  if (favorite && *metadata.favoriteIndex != 0)
    actions.push_back(std::make_shared<MoveFavoriteUpAction>(id));
  actions.push_back(std::make_shared<SetRootItemAliasAction>(id));
  // An item without a shortcut passes an empty string.
  if (isPlatformFeatureSupported(PlatformFeature::GlobalShortcuts))
    actions.push_back(std::make_shared<SetRootItemShortcutAction>(
        id, item.displayName(), item.iconUrl(), QString::fromStdString(metadata.shortcut.value_or(std::string()))));
  actions.push_back(std::make_shared<OpenItemPreferencesAction>(id));

  actions.push_back(std::make_shared<CopyToClipboardAction>(
      ClipboardText{QString::fromStdString(id.toString())},
      QCoreApplication::translate("RootSearchActionGenerator", "Copy ID")));

  auto disable = std::make_shared<DisableApplication>(id);
  disable->shortcuts = {Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction)};
  actions.push_back(std::move(disable));
  // They manage the item; running one is no visit of it.
  for (const std::shared_ptr<AbstractAction> &action : actions)
    action->usesItem = false;
  return actions;
}
