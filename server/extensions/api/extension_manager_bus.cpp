#include "server/extensions/api/extension_manager_bus.h"

#include "server/extensions/manager/extension_manager.h"

ExtensionManagerBus::ExtensionManagerBus(ExtensionManager &manager) : ExtensionManagerBus(manager.client()) {}

ExtensionManagerBus::ExtensionManagerBus(manager::Client &client) : m_client(&client) {}

bool ExtensionManagerBus::send(std::string_view message) {
  // The future is dropped: its failure would only say that the child is gone.
  (void)m_client->service()->messageExtension({.session_id = m_sessionId, .payload = std::string(message)});
  return true;
}
