#include "server/extensions/api/extension_manager_bus.h"

#include "server/extensions/manager/extension_manager.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcManagerBus, "orvanta.extensions.bus")

namespace {

// The request around a payload, without the id's digits, the session id and the payload.
constexpr std::string_view kEnvelope =
    R"({"jsonrpc":"2.0","method":"Manager/messageExtension","id":,"params":{"session_id":"","payload":""}})";
// The most digits an id of 32 bits takes.
constexpr std::size_t kIdDigits = 10;

// The length of `text` written as the inside of a JSON string: a quote, a backslash and the
// short control escapes take two bytes, the other control characters six (\u00XX).
std::size_t escapedSize(std::string_view text) {
  std::size_t size = text.size();
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == '"' || byte == '\\' || byte == '\b' || byte == '\f' || byte == '\n' || byte == '\r' || byte == '\t')
      size += 1;
    else if (byte < 0x20)
      size += 5;
  }
  return size;
}

} // namespace

ExtensionManagerBus::ExtensionManagerBus(ExtensionManager &manager) : ExtensionManagerBus(manager.client()) {}

ExtensionManagerBus::ExtensionManagerBus(manager::Client &client) : m_client(&client) {}

bool ExtensionManagerBus::send(std::string_view message) {
  const auto sent = m_client->service()->postMessageExtension({.session_id = m_sessionId, .payload = std::string(message)});
  if (!sent)
    qCDebug(lcManagerBus).noquote() << "bus: message to the extension not sent:" << QString::fromStdString(sent.error());
  return sent.has_value();
}

std::size_t ExtensionManagerBus::wireSize(std::string_view message) const {
  return kEnvelope.size() + kIdDigits + escapedSize(m_sessionId) + escapedSize(message);
}
