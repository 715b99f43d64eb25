#include "clients/bridges/extension_port.h"

namespace bridges {

void ExtensionPort::send(std::string_view method, std::string data, ReplyCompletion completion) {
  const auto id = static_cast<std::int32_t>(m_nextId++);
  auto text = writeExtensionRequest(ExtensionRequest{.id = id, .method = std::string(method), .data = std::move(data)});
  if (!text) {
    completion(std::unexpected(std::move(text.error())));
    return;
  }
  // Stored before the write: the answer is read on this thread, so it can never come first. An
  // entry still here after the ids went round once belongs to a request the server gave up on
  // long ago.
  m_pending.insert_or_assign(id, std::move(completion));
  m_write(*text);
}

bool ExtensionPort::handleReply(const ExtensionMessage &message) {
  if (!message.method.empty() || !message.id)
    return false;
  const auto found = m_pending.find(*message.id);
  if (found == m_pending.end())
    return true; // unknown, or answered already
  // Out of the table before it runs, so that a second answer with this id finds nothing.
  ReplyCompletion completion = std::move(found->second);
  m_pending.erase(found);
  if (message.error)
    completion(std::unexpected(*message.error));
  else
    completion(message.result);
  return true;
}

} // namespace bridges
