// The server of one run: every row of the method index served on the channel as the row's
// binding says (method_binding.h), with the run's services and the serving limit.
#include "server/extensions/api/server.h"

#include "server/extensions/api/api_codec.h"

#include <format>
#include <tuple>

namespace tsapi {

Server::Server(RpcTransport *channel, const Services &services, QObject *parent)
    : QObject(parent), m_host{nullptr, channel, this},
      m_services{services.application, services.ui,        services.windowManagement, services.clipboard,
                 services.storage,     services.fileSearch, services.command,          services.oauth,
                 services.wallpaper,   services.browserExtension, services.eventCore,  services.ai} {
  for (const QPointer<EventEmitter> &service : m_services)
    if (service)
      service->setParent(this);
  channel->setServingLimit(
      kMaxRequestsInFlight,
      std::format("Too many requests in flight: at most {} may wait for their answers", kMaxRequestsInFlight));
  std::apply(
      [this](const auto &...rows) {
        (rows.operation.bind(m_host, rows.name, m_services[std::size_t(*namespaceOf(rows.name))]), ...);
      },
      kMethodTable);
}

Server::~Server() {
  // The services die with us, and with them whatever the served operations reach.
  m_host.channel->close();
}

void Server::handleMessage(std::string_view message) { (void)m_host.channel->handleMessage(message); }

} // namespace tsapi
