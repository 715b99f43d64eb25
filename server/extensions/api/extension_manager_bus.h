// The transport of a command run's extension API: each message to the extension (a reply or an
// event) leaves as the "payload" text of one "Manager/messageExtension" request to the extension
// manager, under the run's session id. The manager's acknowledgement is not awaited, and nothing
// is kept per message, so a flood of messages holds no memory here. A message the manager cannot
// carry (no child runs) is lost here, as the child would lose it; one that would exceed a frame
// once wrapped is refused by the channel before it leaves, through wireSize, so a reply of that
// size is answered with the size error instead.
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

  // False when the request could not be sent.
  bool send(std::string_view message) override;
  // The size of the whole request `message` travels in, its payload escaped as a JSON string;
  // never less than the request written, at most the id's few digits more.
  std::size_t wireSize(std::string_view message) const override;

private:
  manager::Client *m_client;
  std::string m_sessionId;
};
