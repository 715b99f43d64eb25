// The server's record of the web browsers connected through the browser extension and its link
// program: one entry per browser id, in registration order, with the browser's identity, the
// permissions granted to the extension, the peer through which requests reach it, its open tabs
// and the room for its bookmark and history caches.
//
// The IPC end feeds the registry: an init registers (or replaces) a browser, tab and permission
// updates replace its lists, and the closing of the link's connection withdraws it. Everything
// the launcher shows about browsers reads this service and listens to its four signals.
//
// Invariants: at most one entry per id (ids compared byte for byte); entries keep the order of
// their first registration. Signals are emitted synchronously, after the registry has changed; a
// peer leaving the registry is released only after the signals, so a receiver may still use it.
//
// GUI thread only; no locks.
#pragma once

#include "common/ipc_browser_records.h"
#include "common/result.h"

#include <QFuture>

#include <QObject>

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

  explicit BrowserExtensionService(QObject *parent = nullptr);
  ~BrowserExtensionService() override;

  // The connected browsers in registration order.
  const std::vector<Browser> &browsers() const { return m_browsers; }
  // The entry with that id, or null. Valid until the registry next changes.
  const Browser *browser(std::string_view id) const;

  // The open tabs of every browser, browser after browser, each in the order it reported them.
  std::vector<BrowserTab> tabs() const;
  // Closes a known tab through its browser's peer: the tab leaves the list at once (tabsChanged),
  // and the future is the peer's answer. "No such browser", "The browser extension needs to be
  // updated" (no peer) and "No such tab" answer at once and change nothing.
  QFuture<ipc::Result<void>> closeTab(std::string_view browserId, std::int32_t tabId);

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

  std::vector<Browser> m_browsers;
};
