// The tail every root item's action panel shares: copying its deep link, ranking, favourites, the
// alias, the global launch shortcut, copying its id and disabling, in one fixed order. Command
// items, application items and the items of other providers append it as one section of their own
// panels; browser tabs do not.
//
// Which actions a list holds depends on the item's metadata at the moment the list is built
// (favourite or not, its place among the favourites) and on whether global shortcuts can be bound
// at all; keybind shortcuts are read then too, so a panel built later shows a changed keybind.
// "Set alias" waits until the QML module has the alias form's component.
//
// GUI thread only.
#pragma once

#include <memory>
#include <vector>

class AbstractAction;
class RootItem;
class RootItemManager;

class RootSearchActionGenerator {
public:
  // New actions for `item`, in panel order; the caller moves them into one section. Reads the
  // item's id, name, icon and metadata; changes nothing.
  static std::vector<std::shared_ptr<AbstractAction>> generateActionPanel(const RootItem &item,
                                                                          const RootItemManager &manager);
};
