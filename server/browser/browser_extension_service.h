// The server's record of the web browsers connected through the browser extension and its link
// program: one entry per browser id, in registration order, with the browser's identity, the
// permissions granted to the extension, the peer through which requests reach it, its open tabs
// and the room for its bookmark and history caches.
//
// The IPC end feeds the registry: an init registers (or replaces) a browser, tab and permission
// updates replace its lists, and the closing of the link's connection withdraws it. Everything
// the launcher shows about browsers reads this service and listens to its four signals.
//
// Requests go through the browser's peer and complete later. Bookmarks are cached per browser for
// up to a minute after the first load; history holds the answer to the latest search. Edits
// (closing a tab, removing a bookmark or history entries, clearing history) change the cached
// lists before the browser answers; a refused bookmark or history edit loads that data again, a
// refused tab close waits for the browser's next push.
//
// Invariants: at most one entry per id (ids compared byte for byte); entries keep the order of
// their first registration. Signals are emitted synchronously, after the registry has changed; a
// peer leaving the registry is released only after the signals, so a receiver may still use it.
// An answer is applied only while it is the browser's latest request of its kind: every other
// answer is dropped, unseen.
//
// GUI thread only; no locks. Continuations run with the service as context.
#pragma once

#include "common/ipc_browser_records.h"
#include "common/result.h"

#include <QFuture>

#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class AbstractBrowserPeer;

class BrowserExtensionService : public QObject {
  Q_OBJECT

public:
  // The fields of the records the browser sends, copied unchanged, and the id of the browser
  // they came from.
  struct BrowserTab {
    std::int32_t id = 0;
    std::int32_t windowId = 0;
    std::string title;
    std::string url;
    bool active = false;
    bool muted = false;
    bool audible = false;
    double lastAccessed = 0; // ms since the epoch, as the browser sends it
    bool pinned = false;
    std::string browserId;
  };

  struct BrowserBookmark {
    std::string id;
    std::string title;
    std::string url;
    std::vector<std::string> folder; // from the top, one element per level
    double dateAdded = 0;
    std::string browserId;
  };

  struct BrowserHistoryItem {
    std::string id;
    std::string title;
    std::string url;
    double lastVisitTime = 0;
    std::int32_t visitCount = 0;
    std::string browserId;
  };

  struct Browser {
    std::string id;
    std::string name;
    std::string engine;
    std::optional<std::string> version;
    std::optional<std::vector<std::string>> permissions; // absent: none granted
    std::optional<std::vector<std::string>> optionalPermissions;
    // Empty for an extension too old to answer requests; such a browser is still connected.
    std::shared_ptr<AbstractBrowserPeer> peer;
    std::vector<BrowserTab> tabs;
    std::optional<std::vector<BrowserBookmark>> bookmarks; // absent: not loaded
    std::optional<std::int32_t> pendingBookmarksRequest;
    std::vector<BrowserHistoryItem> history;
    bool historyHasMore = false;
    std::optional<std::int32_t> pendingHistoryRequest;
  };

  template <class T> using Future = QFuture<ipc::Result<T>>;

  // Items asked of each browser per history search; an answer this long may have more.
  static constexpr std::int32_t kHistoryLimit = 200;
  static constexpr std::chrono::milliseconds kBookmarkCacheLifetime{60000};

  explicit BrowserExtensionService(QObject *parent = nullptr);
  ~BrowserExtensionService() override;

  // The connected browsers in registration order.
  const std::vector<Browser> &browsers() const { return m_browsers; }
  // The entry with that id, or null. Valid until the registry next changes.
  const Browser *browser(std::string_view id) const;

  // The open tabs of every browser, most recently accessed first; equal times keep browser order,
  // then each browser's own order.
  std::vector<BrowserTab> tabs() const;
  // The peer's answer; "No such browser" and "The browser extension needs to be updated" at once.
  Future<void> focusTab(std::string_view browserId, std::int32_t tabId);
  // Closes a known tab through its browser's peer: the tab leaves the list at once (tabsChanged),
  // and the future is the peer's answer. "No such browser", "The browser extension needs to be
  // updated" (no peer) and "No such tab" answer at once and change nothing.
  QFuture<ipc::Result<void>> closeTab(std::string_view browserId, std::int32_t tabId);

  // Loads the bookmarks of every browser with "bookmarks" whose cache is absent and that has no
  // load in flight; bookmarksChanged follows each answer. Emits nothing itself.
  void fetchBookmarks();
  // Drops the bookmark from its browser's cache (bookmarksChanged) and asks the browser to remove
  // it; a refusal loads that browser's bookmarks again before the future reports it.
  Future<void> removeBookmark(const BrowserBookmark &bookmark);
  // The peer's answer; the permission list changes only with the browser's next report.
  Future<void> requestPermission(std::string_view browserId, std::string_view permission);

  // Asks every browser with "history" for at most kHistoryLimit matches; each answer replaces that
  // browser's history and emits historyChanged, unless a newer search went to it meanwhile.
  void searchHistory(const std::string &query);
  // Empties the browser's history (historyChanged), forgets a search in flight so that its late
  // answer cannot bring the cleared entries back, and asks the browser to clear. A refusal
  // searches again with the last query.
  Future<void> clearHistory(std::string_view browserId);
  // Drops every entry of the item's browser with exactly the item's URL (historyChanged) and asks
  // the browser to remove them; a refusal searches again with the last query.
  Future<void> removeHistoryUrl(const BrowserHistoryItem &item);
  // When the history view goes: no last query, every browser's history empty and nothing in
  // flight, so late answers are dropped. Emits nothing.
  void resetHistory();
  const std::optional<std::string> &lastHistoryQuery() const { return m_lastHistoryQuery; }

  // Drops every bookmark cache when it fires; started by the first load while idle.
  QTimer &bookmarkCacheTimer() { return m_bookmarkCacheTimer; }

  // A browser has permission P when it has a peer and its granted list holds P exactly.
  static bool hasPermission(const Browser &browser, std::string_view permission);

  // Adds `browser` with empty tabs and caches, or overwrites the entry with its id in place
  // (its tabs, caches and old peer go with it). Emits browsersChanged only.
  void registerBrowser(Browser browser);
  // Replaces the browser's tab list, each tab stamped with the browser's id, and emits
  // tabsChanged, also for an empty or unchanged list. An unknown id: nothing.
  void setTabs(std::string_view id, const std::vector<ipc_gen::BrowserTabInfo> &tabs);
  // Replaces the browser's permission list (optionalPermissions stay). A list without
  // "bookmarks" drops the bookmark cache and emits bookmarksChanged; one without "history"
  // empties the history and emits historyChanged; then browsersChanged. An unknown id: nothing.
  void setPermissions(std::string_view id, std::vector<std::string> permissions);
  // Removes the entry; emits tabsChanged, bookmarksChanged, historyChanged, browsersChanged.
  // An unknown id: nothing.
  void unregisterBrowser(std::string_view id);

signals:
  void tabsChanged();
  void bookmarksChanged();
  void historyChanged();
  void browsersChanged();

private:
  Browser *find(std::string_view id);
  // The loads of fetchBookmarks.
  void loadBookmarks();
  void reloadBookmarks(const std::string &browserId);
  void expireBookmarks();
  // Searches again after a refused history edit.
  void repeatHistorySearch();
  std::int32_t takeRequestId() { return m_nextRequestId++; }

  std::vector<Browser> m_browsers;
  QTimer m_bookmarkCacheTimer;
  std::optional<std::string> m_lastHistoryQuery;
  std::int32_t m_nextRequestId = 0;
};
