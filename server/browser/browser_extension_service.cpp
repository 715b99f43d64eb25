#include "server/browser/browser_extension_service.h"

#include "server/browser/abstract_browser_peer.h"

#include <QLoggingCategory>

#include <algorithm>
#include <utility>

Q_LOGGING_CATEGORY(lcBrowserExtension, "orvanta.browser")

namespace {

template <class T> QFuture<ipc::Result<T>> refused(const char *error) {
  return QtFuture::makeReadyValueFuture(ipc::Result<T>(std::unexpected(std::string(error))));
}

bool contains(const std::vector<std::string> &list, std::string_view value) {
  return std::find(list.begin(), list.end(), value) != list.end();
}

} // namespace

BrowserExtensionService::BrowserExtensionService(QObject *parent) : QObject(parent) {
  m_bookmarkCacheTimer.setSingleShot(true);
  m_bookmarkCacheTimer.setInterval(kBookmarkCacheLifetime);
  connect(&m_bookmarkCacheTimer, &QTimer::timeout, this, &BrowserExtensionService::expireBookmarks);
}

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
  std::ranges::stable_sort(all, std::ranges::greater{}, &BrowserTab::lastAccessed);
  return all;
}

BrowserExtensionService::Future<void> BrowserExtensionService::focusTab(std::string_view browserId,
                                                                       std::int32_t tabId) {
  const Browser *known = browser(browserId);
  if (!known)
    return refused<void>("No such browser");
  if (!known->peer)
    return refused<void>("The browser extension needs to be updated");
  return known->peer->focusTab(tabId);
}

BrowserExtensionService::Future<void> BrowserExtensionService::requestPermission(std::string_view browserId,
                                                                                std::string_view permission) {
  const Browser *known = browser(browserId);
  if (!known)
    return refused<void>("No such browser");
  if (!known->peer)
    return refused<void>("The browser extension needs to be updated");
  return known->peer->requestPermission(std::string(permission));
}

void BrowserExtensionService::fetchBookmarks() { loadBookmarks(); }

void BrowserExtensionService::loadBookmarks() {
  for (Browser &browser : m_browsers) {
    if (!hasPermission(browser, "bookmarks") || browser.bookmarks || browser.pendingBookmarksRequest)
      continue;
    const std::int32_t requestId = takeRequestId();
    browser.pendingBookmarksRequest = requestId;
    browser.peer->getBookmarks().then(
        this, [this, browserId = browser.id, requestId](ipc::Result<std::vector<ipc_gen::BrowserBookmarkInfo>> answer) {
          Browser *target = find(browserId);
          if (!target || target->pendingBookmarksRequest != requestId)
            return;
          target->pendingBookmarksRequest.reset();
          if (answer) {
            std::vector<BrowserBookmark> bookmarks;
            bookmarks.reserve(answer->size());
            for (ipc_gen::BrowserBookmarkInfo &info : *answer)
              bookmarks.push_back({std::move(info.id), std::move(info.title), std::move(info.url),
                                   std::move(info.folder), info.dateAdded, browserId});
            target->bookmarks = std::move(bookmarks);
            if (!m_bookmarkCacheTimer.isActive())
              m_bookmarkCacheTimer.start();
          } else {
            qCWarning(lcBrowserExtension).noquote()
                << "BrowserExtensionService: Failed to load bookmarks from browser"
                << QString::fromStdString(target->name) + u':' << QString::fromStdString(answer.error());
          }
          emit bookmarksChanged();
        });
  }
}

void BrowserExtensionService::reloadBookmarks(const std::string &browserId) {
  if (Browser *target = find(browserId)) {
    target->bookmarks.reset();
    target->pendingBookmarksRequest.reset();
  }
  loadBookmarks();
  emit bookmarksChanged();
}

void BrowserExtensionService::expireBookmarks() {
  // Quietly: views ask again when they next need bookmarks.
  for (Browser &browser : m_browsers)
    browser.bookmarks.reset();
}

BrowserExtensionService::Future<void> BrowserExtensionService::removeBookmark(const BrowserBookmark &given) {
  // A copy: the caller may hand a record of the cache this edits.
  const BrowserBookmark bookmark = given;
  Browser *target = find(bookmark.browserId);
  if (!target)
    return refused<void>("No such browser");
  if (!target->peer)
    return refused<void>("The browser extension needs to be updated");
  const std::shared_ptr<AbstractBrowserPeer> peer = target->peer;
  if (target->bookmarks) {
    std::erase_if(*target->bookmarks, [&](const BrowserBookmark &cached) { return cached.id == bookmark.id; });
    emit bookmarksChanged();
  }
  return peer->removeBookmark(bookmark.id).then(this, [this, browserId = bookmark.browserId](ipc::Result<void> answer) {
    if (!answer)
      reloadBookmarks(browserId);
    return answer;
  });
}

void BrowserExtensionService::searchHistory(const std::string &query) {
  m_lastHistoryQuery = query;
  for (Browser &browser : m_browsers) {
    if (!hasPermission(browser, "history"))
      continue;
    const std::int32_t requestId = takeRequestId();
    browser.pendingHistoryRequest = requestId;
    browser.peer->searchHistory(query, kHistoryLimit)
        .then(this, [this, browserId = browser.id,
                     requestId](ipc::Result<std::vector<ipc_gen::BrowserHistoryItemInfo>> answer) {
          Browser *target = find(browserId);
          if (!target || target->pendingHistoryRequest != requestId)
            return;
          target->pendingHistoryRequest.reset();
          if (answer) {
            std::vector<BrowserHistoryItem> items;
            items.reserve(answer->size());
            for (ipc_gen::BrowserHistoryItemInfo &info : *answer)
              items.push_back({std::move(info.id), std::move(info.title), std::move(info.url), info.lastVisitTime,
                               info.visitCount, browserId});
            target->historyHasMore = std::ssize(items) >= kHistoryLimit;
            target->history = std::move(items);
          } else {
            qCWarning(lcBrowserExtension).noquote()
                << "BrowserExtensionService: Failed to load history from browser"
                << QString::fromStdString(target->name) + u':' << QString::fromStdString(answer.error());
          }
          emit historyChanged();
        });
  }
}

void BrowserExtensionService::repeatHistorySearch() {
  if (m_lastHistoryQuery)
    searchHistory(std::string(*m_lastHistoryQuery));
}

BrowserExtensionService::Future<void> BrowserExtensionService::clearHistory(std::string_view browserId) {
  Browser *target = find(browserId);
  if (!target)
    return refused<void>("No such browser");
  if (!target->peer)
    return refused<void>("The browser extension needs to be updated");
  if (!hasPermission(*target, "history"))
    return refused<void>("History access not granted");
  const std::shared_ptr<AbstractBrowserPeer> peer = target->peer;
  target->history.clear();
  target->historyHasMore = false;
  // A search answered after this would bring the cleared entries back.
  target->pendingHistoryRequest.reset();
  emit historyChanged();
  return peer->clearHistory().then(this, [this](ipc::Result<void> answer) {
    if (!answer)
      repeatHistorySearch();
    return answer;
  });
}

BrowserExtensionService::Future<void> BrowserExtensionService::removeHistoryUrl(const BrowserHistoryItem &given) {
  // A copy: the caller may hand a record of the history this edits.
  const BrowserHistoryItem item = given;
  Browser *target = find(item.browserId);
  if (!target)
    return refused<void>("No such browser");
  if (!target->peer)
    return refused<void>("The browser extension needs to be updated");
  if (!hasPermission(*target, "history"))
    return refused<void>("History access not granted");
  const std::shared_ptr<AbstractBrowserPeer> peer = target->peer;
  std::erase_if(target->history, [&](const BrowserHistoryItem &cached) { return cached.url == item.url; });
  emit historyChanged();
  return peer->removeHistoryUrl(item.url).then(this, [this](ipc::Result<void> answer) {
    if (!answer)
      repeatHistorySearch();
    return answer;
  });
}

void BrowserExtensionService::resetHistory() {
  m_lastHistoryQuery.reset();
  for (Browser &browser : m_browsers) {
    browser.history.clear();
    browser.historyHasMore = false;
    browser.pendingHistoryRequest.reset();
  }
}

QFuture<ipc::Result<void>> BrowserExtensionService::closeTab(std::string_view browserId, std::int32_t tabId) {
  const auto refuse = refused<void>;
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
