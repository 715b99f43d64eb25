/*
 * Answers entrypoint lookups and preference requests by forwarding them to the root item manager,
 * keeping no state besides the reference to it.
 */
#include "server/root/root_entrypoints.h"

#include "server/root/root_item_manager.h"
#include "server/views/action_panel_state.h"

std::optional<EntrypointItem> RootEntrypointDirectory::findEntrypoint(const EntrypointId &id) const {
  // An id the manager does not find gives an empty optional, not an entry with blank fields.
  std::shared_ptr<RootItem> item = m_manager.findItemById(id);
  if (!item)
    return std::nullopt;
  // Name, icon, command and arguments are read now, while the panel is built only when
  // `actionPanel` is called, with the context given then.
  EntrypointItem found;
  found.command = item->command();
  found.arguments = item->arguments();
  found.icon = item->iconUrl();
  found.name = item->displayName();
  // The item's share keeps it alive for a panel asked for after a reload.
  found.actionPanel = [item](ApplicationContext *context) { return item->actionPanel(context); };
  return found;
}

void RootEntrypointDirectory::registerVisit(const EntrypointId &id) { m_manager.registerVisit(id); }

PreferenceValues RootPreferenceStore::preferenceValues(const EntrypointId &id) const {
  return m_manager.itemPreferenceValues(id);
}

bool RootPreferenceStore::setPreferenceValues(const EntrypointId &id, const PreferenceValues &values) {
  return m_manager.setPreferenceValues(id, values);
}
