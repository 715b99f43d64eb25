/*
 * Turns each browser request into a text line and, for most, a promise that waits in one of three
 * queues: one for requests without a result, one for bookmarks and one for history. The request
 * methods record the line and return the promise's future; the answer methods settle a promise by
 * its place in the queue and remove it.
 */
#include "tests/support/browser/scripted_browser_peer.h"

#include <utility>

namespace testsupport {

namespace {

// The queue keeps the promise alive; dropping it unanswered, as when the peer is destroyed,
// cancels the future.
template <class T> QFuture<ipc::Result<T>> enqueue(std::deque<std::shared_ptr<QPromise<ipc::Result<T>>>> &queue) {
  auto promise = std::make_shared<QPromise<ipc::Result<T>>>();
  promise->start();
  queue.push_back(promise);
  return promise->future();
}

// An index past the end is ignored. Later entries move up: after settling index 1 of A, B, C,
// index 1 is C.
template <class T>
void settle(std::deque<std::shared_ptr<QPromise<ipc::Result<T>>>> &queue, ipc::Result<T> result, std::size_t index) {
  if (index >= queue.size())
    return;
  const auto promise = queue[index];
  // Removed before it is finished, since code waiting on the future may run inside finish() and
  // send a new request or count the waiting ones.
  queue.erase(queue.begin() + std::ptrdiff_t(index));
  promise->addResult(std::move(result));
  promise->finish();
}

} // namespace

ScriptedBrowserPeer::Future<void> ScriptedBrowserPeer::waitVoid(std::string line) {
  requests.push_back(std::move(line));
  // The reply is copied and stays set for later requests; a request answered here never enters the
  // queue, so waiting() does not count it.
  if (immediateReply)
    return QtFuture::makeReadyValueFuture(*immediateReply);
  return enqueue(m_voids);
}

ScriptedBrowserPeer::Future<void> ScriptedBrowserPeer::focusTab(std::int32_t tabId) {
  return waitVoid("focus " + std::to_string(tabId));
}

ScriptedBrowserPeer::Future<void> ScriptedBrowserPeer::closeTab(std::int32_t tabId) {
  return waitVoid("close " + std::to_string(tabId));
}

ScriptedBrowserPeer::Future<std::vector<ipc_gen::BrowserBookmarkInfo>> ScriptedBrowserPeer::getBookmarks() {
  // Bypasses waitVoid(), so this waits for answerBookmarks() even while immediateReply is set.
  requests.push_back("bookmarks");
  return enqueue(m_bookmarks);
}

ScriptedBrowserPeer::Future<void> ScriptedBrowserPeer::removeBookmark(const std::string &bookmarkId) {
  return waitVoid("remove-bookmark " + bookmarkId);
}

ScriptedBrowserPeer::Future<std::vector<ipc_gen::BrowserHistoryItemInfo>>
ScriptedBrowserPeer::searchHistory(const std::string &query, std::int32_t maxResults) {
  // The query is not quoted: "qt docs" with a limit of 20 gives "search qt docs 20".
  requests.push_back("search " + query + " " + std::to_string(maxResults));
  return enqueue(m_history);
}

ScriptedBrowserPeer::Future<void> ScriptedBrowserPeer::removeHistoryUrl(const std::string &url) {
  return waitVoid("remove-url " + url);
}

ScriptedBrowserPeer::Future<void> ScriptedBrowserPeer::clearHistory() { return waitVoid("clear"); }

ScriptedBrowserPeer::Future<void> ScriptedBrowserPeer::requestPermission(const std::string &permission) {
  return waitVoid("permission " + permission);
}

// Requests of different methods share this queue: after focusTab(3) and clearHistory(), index 1 is
// the clear.
void ScriptedBrowserPeer::answer(ipc::Result<void> result, std::size_t index) {
  settle(m_voids, std::move(result), index);
}

void ScriptedBrowserPeer::answerBookmarks(ipc::Result<std::vector<ipc_gen::BrowserBookmarkInfo>> result,
                                          std::size_t index) {
  settle(m_bookmarks, std::move(result), index);
}

void ScriptedBrowserPeer::answerHistory(ipc::Result<std::vector<ipc_gen::BrowserHistoryItemInfo>> result,
                                        std::size_t index) {
  settle(m_history, std::move(result), index);
}

ipc_gen::BrowserBookmarkInfo bookmarkInfo(std::string id, std::string title, std::string url,
                                          std::vector<std::string> folder, double dateAdded) {
  ipc_gen::BrowserBookmarkInfo info;
  info.id = std::move(id);
  info.title = std::move(title);
  info.url = std::move(url);
  info.folder = std::move(folder);
  info.dateAdded = dateAdded;
  return info;
}

ipc_gen::BrowserHistoryItemInfo historyInfo(std::string id, std::string title, std::string url, double lastVisitTime,
                                            std::int32_t visitCount) {
  ipc_gen::BrowserHistoryItemInfo info;
  info.id = std::move(id);
  info.title = std::move(title);
  info.url = std::move(url);
  info.lastVisitTime = lastVisitTime;
  info.visitCount = visitCount;
  return info;
}

} // namespace testsupport
