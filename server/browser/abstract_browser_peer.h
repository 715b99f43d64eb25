// The way to one connected browser: each operation sends one request to the browser extension
// and completes later with the browser's answer or an error text. Implemented over the IPC
// connection of the browser link (IpcBrowserPeer); time-outs and connection loss are the
// implementation's, and every future it returns completes exactly once.
//
// Always called from the GUI thread; futures complete there too.
#pragma once

#include "common/ipc_browser_records.h"
#include "common/result.h"

#include <QFuture>

#include <cstdint>
#include <string>
#include <vector>

class AbstractBrowserPeer {
public:
  template <class T> using Future = QFuture<ipc::Result<T>>;

  virtual ~AbstractBrowserPeer() = default;

  virtual Future<void> focusTab(std::int32_t tabId) = 0;
  virtual Future<void> closeTab(std::int32_t tabId) = 0;
  virtual Future<std::vector<ipc_gen::BrowserBookmarkInfo>> getBookmarks() = 0;
  virtual Future<void> removeBookmark(const std::string &bookmarkId) = 0;
  // maxResults is only passed on; the browser decides how many items it sends.
  virtual Future<std::vector<ipc_gen::BrowserHistoryItemInfo>> searchHistory(const std::string &query,
                                                                            std::int32_t maxResults) = 0;
  virtual Future<void> removeHistoryUrl(const std::string &url) = 0;
  virtual Future<void> clearHistory() = 0;
  // Asks the user, in the browser, to grant "bookmarks" or "history".
  virtual Future<void> requestPermission(const std::string &permission) = 0;
};
