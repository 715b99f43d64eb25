// The transport of a command run's extension API: each message to the extension (a reply or an
// event) leaves as the "payload" text of one "Manager/messageExtension" request to the extension
// manager, under the run's session id. The manager's acknowledgement is not awaited; a message
// the manager cannot carry (no child runs, or it would exceed a frame) is lost here, as the
// child would lose it.
#pragma once

#include "server/extensions/api/event_emitter.h"

#include <string>
#include <string_view>

class ExtensionManager;

namespace manager {
class Client;
}

class ExtensionManagerBus final : public tsapi::AbstractTransport {
public:
  // The manager (or its client) must outlive the bus.
  explicit ExtensionManagerBus(ExtensionManager &manager);
  explicit ExtensionManagerBus(manager::Client &client);

  // Empty until the run stores the id that "Manager/load" returned; messages written before that
  // carry the empty id.
  void setSessionId(std::string sessionId) { m_sessionId = std::move(sessionId); }
  const std::string &sessionId() const { return m_sessionId; }

  // Always true: delivery is not seen from here.
  bool send(std::string_view message) override;

private:
  manager::Client *m_client;
  std::string m_sessionId;
};
