// A browser peer for tests: every request is recorded as a line and waits until the test answers
// it, by its position among the requests of its kind still waiting; a reply set in advance answers
// requests without a result at once. Requests never answered stay unfinished, like a silent
// browser.
//
// Lines: "focus <tab>", "close <tab>", "bookmarks", "remove-bookmark <id>", "search <query> <max>",
// "remove-url <url>", "clear", "permission <name>".
//
// GUI thread only.
#pragma once

#include "server/browser/abstract_browser_peer.h"

#include <QPromise>

#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

class ScriptedBrowserPeer : public AbstractBrowserPeer {
public:
  Future<void> focusTab(std::int32_t tabId) override;
  Future<void> closeTab(std::int32_t tabId) override;
  Future<std::vector<ipc_gen::BrowserBookmarkInfo>> getBookmarks() override;
  Future<void> removeBookmark(const std::string &bookmarkId) override;
  Future<std::vector<ipc_gen::BrowserHistoryItemInfo>> searchHistory(const std::string &query,
                                                                    std::int32_t maxResults) override;
  Future<void> removeHistoryUrl(const std::string &url) override;
  Future<void> clearHistory() override;
  Future<void> requestPermission(const std::string &permission) override;

  // Answer the waiting request of that kind at `index` (0 the oldest) and forget it.
  void answer(ipc::Result<void> result, std::size_t index = 0);
  void answerBookmarks(ipc::Result<std::vector<ipc_gen::BrowserBookmarkInfo>> result, std::size_t index = 0);
  void answerHistory(ipc::Result<std::vector<ipc_gen::BrowserHistoryItemInfo>> result, std::size_t index = 0);

  std::size_t waiting() const { return m_voids.size(); }
  std::size_t waitingBookmarks() const { return m_bookmarks.size(); }
  std::size_t waitingHistory() const { return m_history.size(); }
  std::vector<std::string> takeRequests() { return std::exchange(requests, {}); }

  std::vector<std::string> requests;
  // When set, requests without a result are answered with it at once.
  std::optional<ipc::Result<void>> immediateReply;

private:
  template <class T> using Pending = std::deque<std::shared_ptr<QPromise<ipc::Result<T>>>>;

  Future<void> waitVoid(std::string line);

  Pending<void> m_voids;
  Pending<std::vector<ipc_gen::BrowserBookmarkInfo>> m_bookmarks;
  Pending<std::vector<ipc_gen::BrowserHistoryItemInfo>> m_history;
};

// Records as the browser link delivers them.
ipc_gen::BrowserBookmarkInfo bookmarkInfo(std::string id, std::string title, std::string url,
                                          std::vector<std::string> folder = {}, double dateAdded = 0);
ipc_gen::BrowserHistoryItemInfo historyInfo(std::string id, std::string title, std::string url,
                                            double lastVisitTime = 0, std::int32_t visitCount = 1);

} // namespace testsupport
