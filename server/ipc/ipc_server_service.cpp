#include "server/ipc/ipc_server_service.h"

#include "server/browser/browser_extension_service.h"
#include "server/ipc/ipc_browser_peer.h"

#include "build_info.h"

#include <QCoreApplication>
#include <QFuture>
#include <QLoggingCategory>

#include <algorithm>
#include <memory>
#include <utility>

Q_LOGGING_CATEGORY(lcIpcService, "orvanta.ipc")

namespace {

constexpr std::string_view kOnlyBrowserExtensions = "Only browser extensions can do this";
// Only where a context was built without the registry; the server always sets it.
constexpr std::string_view kNoBrowserIntegration = "Browser integration is not available";

ipc_gen::IpcFuture<void> done() { return QtFuture::makeReadyValueFuture(ipc::Result<void>()); }

ipc_gen::IpcFuture<void> failed(std::string_view error) {
  return QtFuture::makeReadyValueFuture(ipc::Result<void>(std::unexpected(std::string(error))));
}

} // namespace

IpcService::IpcService(ipc::RpcTransport &transport, IpcContext context)
    : EventEmitter(transport), m_context(std::move(context)) {}

std::string IpcService::versionText() { return std::string("v") + build_info::version; }

ipc_gen::IpcFuture<ipc_gen::PingResponse> IpcService::ping() {
  ipc_gen::PingResponse response;
  response.version = versionText();
  response.pid = static_cast<std::int32_t>(QCoreApplication::applicationPid());
  return QtFuture::makeReadyValueFuture(std::expected<ipc_gen::PingResponse, std::string>(std::move(response)));
}

ipc_gen::IpcFuture<ipc_gen::DescribeResponse> IpcService::describe() {
  // Without a launcher window there is nothing open and no active command.
  const IpcLauncherState state = m_context.launcherState ? m_context.launcherState() : IpcLauncherState{};
  ipc_gen::DescribeResponse response;
  response.open = state.open;
  response.entrypoint = state.entrypoint;
  return QtFuture::makeReadyValueFuture(std::expected<ipc_gen::DescribeResponse, std::string>(std::move(response)));
}

ipc_gen::IpcFuture<void> IpcService::browserInit(const ipc_gen::BrowserInitRequest &request) {
  BrowserExtensionService *registry = m_context.browserExtension;
  if (!registry)
    return failed(kNoBrowserIntegration);

  BrowserExtensionService::Browser browser;
  browser.id = request.id;
  browser.name = request.name;
  browser.engine = request.engine;
  browser.version = request.version;
  browser.permissions = request.permissions;
  browser.optionalPermissions = request.optionalPermissions;
  if (request.protocolVersion && *request.protocolVersion >= 2)
    browser.peer = std::make_shared<IpcBrowserPeer>(*this);
  else
    qCWarning(lcIpcService, "Browser extension in %s is too old, it needs to be updated", request.name.c_str());

  // Kept before the registry signals: a receiver may already send over this connection.
  m_browserRegistration = request;
  registry->registerBrowser(std::move(browser));
  return done();
}

ipc_gen::IpcFuture<void> IpcService::browserTabsChanged(const std::vector<ipc_gen::BrowserTabInfo> &tabs) {
  if (!m_browserRegistration)
    return failed(kOnlyBrowserExtensions);
  if (m_context.browserExtension)
    m_context.browserExtension->setTabs(m_browserRegistration->id, tabs);
  return done();
}

ipc_gen::IpcFuture<void> IpcService::browserPermissionsChanged(const std::vector<std::string> &permissions) {
  if (!m_browserRegistration)
    return failed(kOnlyBrowserExtensions);
  if (m_context.browserExtension)
    m_context.browserExtension->setPermissions(m_browserRegistration->id, permissions);
  return done();
}

void IpcService::withdrawBrowsers() {
  BrowserExtensionService *registry = m_context.browserExtension;
  if (!registry || !m_browserRegistration)
    return;
  // The registration's id goes even when another connection re-registered it since: entries are
  // keyed by id, and the first connection with that id to close removes it.
  const std::string registered = std::exchange(m_browserRegistration, std::nullopt)->id;
  registry->unregisterBrowser(registered);
  // An earlier init of this connection with another id left an entry of its own; its peer would
  // send over a connection that is about to be deleted.
  for (;;) {
    const auto &browsers = registry->browsers();
    const auto ours = std::find_if(browsers.begin(), browsers.end(), [this](const BrowserExtensionService::Browser &b) {
      const auto *peer = dynamic_cast<const IpcBrowserPeer *>(b.peer.get());
      return peer && peer->service() == this;
    });
    if (ours == browsers.end())
      break;
    const std::string id = ours->id; // the registry changes under the call
    registry->unregisterBrowser(id);
  }
}
