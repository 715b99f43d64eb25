#include "server/browser/browser_extension_service.h"

#include "server/browser/abstract_browser_peer.h"

#include <algorithm>
#include <utility>

namespace {

bool contains(const std::vector<std::string> &list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

BrowserExtensionService::BrowserExtensionService(QObject *parent) : QObject(parent) {}

BrowserExtensionService::~BrowserExtensionService() = default;

const BrowserExtensionService::Browser *BrowserExtensionService::browser(std::string_view id) const {
  const auto found = std::find_if(m_browsers.begin(), m_browsers.end(), [id](const Browser &b) { return b.id == id; });
  return found == m_browsers.end() ? nullptr : &*found;
}

BrowserExtensionService::Browser *BrowserExtensionService::find(std::string_view id) {
  return const_cast<Browser *>(std::as_const(*this).browser(id));
}

bool BrowserExtensionService::hasPermission(const Browser &browser, std::string_view permission) {
  return browser.peer && browser.permissions && contains(*browser.permissions, permission);
}

std::vector<BrowserExtensionService::BrowserTab> BrowserExtensionService::tabs() const {
  std::vector<BrowserTab> all;
  for (const Browser &browser : m_browsers)
    all.insert(all.end(), browser.tabs.begin(), browser.tabs.end());
  return all;
}

QFuture<ipc::Result<void>> BrowserExtensionService::closeTab(std::string_view browserId, std::int32_t tabId) {
  const auto refuse = [](const char *error) {
    return QtFuture::makeReadyValueFuture(ipc::Result<void>(std::unexpected(std::string(error))));
  };
  Browser *browser = find(browserId);
  if (!browser)
    return refuse("No such browser");
  if (!browser->peer)
    return refuse("The browser extension needs to be updated");
  const auto tab = std::find_if(browser->tabs.begin(), browser->tabs.end(),
                                [tabId](const BrowserTab &known) { return known.id == tabId; });
  if (tab == browser->tabs.end())
    return refuse("No such tab");
  // The peer is held across the signal: a receiver may change the registry.
  const std::shared_ptr<AbstractBrowserPeer> peer = browser->peer;
  browser->tabs.erase(tab);
  emit tabsChanged();
  return peer->closeTab(tabId);
}

void BrowserExtensionService::registerBrowser(Browser browser) {
  // A new registration starts clean, whatever the caller left in these.
  browser.tabs.clear();
  browser.bookmarks.reset();
  browser.pendingBookmarksRequest.reset();
  browser.history.clear();
  browser.historyHasMore = false;
  browser.pendingHistoryRequest.reset();

  std::shared_ptr<AbstractBrowserPeer> oldPeer;
  if (Browser *existing = find(browser.id)) {
    oldPeer = std::move(existing->peer);
    *existing = std::move(browser);
  } else {
    m_browsers.push_back(std::move(browser));
  }
  emit browsersChanged();
  // oldPeer is released here, after the receivers have run.
}

void BrowserExtensionService::setTabs(std::string_view id, const std::vector<ipc_gen::BrowserTabInfo> &tabs) {
  Browser *browser = find(id);
  if (!browser)
    return;
  std::vector<BrowserTab> converted;
  converted.reserve(tabs.size());
  for (const ipc_gen::BrowserTabInfo &tab : tabs)
    converted.push_back({tab.id, tab.windowId, tab.title, tab.url, tab.active, tab.muted, tab.audible,
                         tab.lastAccessed, tab.pinned, browser->id});
  browser->tabs = std::move(converted);
  emit tabsChanged();
}

void BrowserExtensionService::setPermissions(std::string_view id, std::vector<std::string> permissions) {
  Browser *browser = find(id);
  if (!browser)
    return;
  browser->permissions = std::move(permissions);
  // Whether a cache goes depends on the list alone: a browser without peer that still reports
  // the permission keeps its (necessarily empty) cache, and one that lost it drops it on every
  // update, also when there was nothing cached.
  const bool bookmarks = contains(*browser->permissions, "bookmarks");
  const bool history = contains(*browser->permissions, "history");
  if (!bookmarks) {
    browser->bookmarks.reset();
    browser->pendingBookmarksRequest.reset();
  }
  if (!history) {
    browser->history.clear();
    browser->historyHasMore = false;
    browser->pendingHistoryRequest.reset();
  }
  // `browser` is not touched past this point: a receiver may change the registry.
  if (!bookmarks)
    emit bookmarksChanged();
  if (!history)
    emit historyChanged();
  emit browsersChanged();
}

void BrowserExtensionService::unregisterBrowser(std::string_view id) {
  const auto found = std::find_if(m_browsers.begin(), m_browsers.end(), [id](const Browser &b) { return b.id == id; });
  if (found == m_browsers.end())
    return;
  std::shared_ptr<AbstractBrowserPeer> peer = std::move(found->peer);
  m_browsers.erase(found);
  emit tabsChanged();
  emit bookmarksChanged();
  emit historyChanged();
  emit browsersChanged();
  // peer is released here, after the receivers have run.
}
