// The items an activation can open, as the root search knows them. The launcher sits below the
// root search, which owns the items, so activation finds them through this small interface; the
// composition root hands the navigation controller the root search's implementation.
//
// GUI thread only.
#pragma once

#include "server/commands/abstract_cmd.h"
#include "server/core/entrypoint_id.h"
#include "server/images/image_url.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class ActionPanelState;
class ApplicationContext;

// What activation needs of one item. A copy holds its own share of the item.
struct EntrypointItem {
  // Set for a command item: activation launches it. Null for every other item.
  std::shared_ptr<AbstractCmd> command;
  // The inputs of a non-command item, asked for by the root view's argument fields.
  std::vector<CommandArgument> arguments;
  ImageURL icon;
  // The name the root search finds it by.
  QString name;
  // The item's action panel, primary action first; activation runs its primary action.
  std::function<std::unique_ptr<ActionPanelState>(ApplicationContext *)> actionPanel;
};

class AbstractEntrypointDirectory {
public:
  virtual ~AbstractEntrypointDirectory() = default;

  // The item registered under `id`, or nothing.
  virtual std::optional<EntrypointItem> findEntrypoint(const EntrypointId &id) const = 0;
  // One more launch of the item, now.
  virtual void registerVisit(const EntrypointId &id) = 0;
};
