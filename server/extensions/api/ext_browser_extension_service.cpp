/*
 * Serves the tab requests of an extension from the borrowed browser service. Listing copies the
 * service's tabs into records and answers at once, while focusing and closing pass on the future
 * they get from the browser's peer or the service. Without a service the list is empty and the
 * other two fail as for an unknown browser.
 */
#include "server/extensions/api/ext_browser_extension_service.h"

#include "server/browser/abstract_browser_peer.h"
#include "server/browser/browser_extension_service.h"

namespace {

constexpr const char *kBrowserUnknown = "No such browser";
constexpr const char *kBrowserWithoutPeer = "The browser extension needs to be updated";

} // namespace

ExtBrowserExtensionService::ExtBrowserExtensionService(tsapi::RpcTransport *channel, BrowserExtensionService *browsers)
    : tsapi::AbstractBrowserExtension(channel), m_browsers(browsers) {}

tsapi::Future<std::vector<tsapi::BrowserTab>> ExtBrowserExtensionService::getTabs() {
  std::vector<tsapi::BrowserTab> records;
  if (m_browsers)
    for (const BrowserExtensionService::BrowserTab &tab : m_browsers->tabs())
      records.push_back(tsapi::BrowserTab{
          .id = tab.id,
          // Browsers report an unknown title as an empty one.
          .title = tab.title.empty() ? std::nullopt : std::optional<std::string>(tab.title),
          .url = tab.url,
          .active = tab.active,
          .browserId = tab.browserId,
          .lastAccessed = tab.lastAccessed,
          .pinned = tab.pinned,
          .audible = tab.audible});
  return tsapi::ready<std::vector<tsapi::BrowserTab>>(std::move(records));
}

tsapi::Future<void> ExtBrowserExtensionService::focusTab(std::string browserId, std::int32_t tabId) {
  // A missing service and a browser that is not found both end as null here, so they share one
  // error.
  const BrowserExtensionService::Browser *browser = m_browsers ? m_browsers->browser(browserId) : nullptr;
  if (!browser)
    return tsapi::failed<void>(kBrowserUnknown);
  // A browser can be known and still have no peer, so this test has to come before the call
  // through it.
  if (!browser->peer)
    return tsapi::failed<void>(kBrowserWithoutPeer);
  // The tab is the browser's to look up: it knows tabs the last list did not have yet.
  return browser->peer->focusTab(tabId);
}

tsapi::Future<void> ExtBrowserExtensionService::closeTab(std::string browserId, std::int32_t tabId) {
  if (!m_browsers)
    return tsapi::failed<void>(kBrowserUnknown);
  // The browser id is not looked up here as in focusTab: the service receives it as it came and
  // its future carries the outcome.
  return m_browsers->closeTab(browserId, tabId);
}
