/*
 * Maps each browser operation to one typed request and hands it to a shared send step, the only
 * place that looks at the connection. The method constant fixes both the parameter record and the
 * result type. Nothing is cached or retried here, so each call stands for one request at most.
 */
#include "server/ipc/ipc_browser_peer.h"

#include "server/ipc/ipc_server_service.h"

#include "common/ipc_records.h"

// The QPointer becomes null by itself when the service is destroyed, which is what the check in
// send() relies on.
IpcBrowserPeer::IpcBrowserPeer(IpcService &service) : m_service(&service) {}

IpcService *IpcBrowserPeer::service() const { return m_service; }

// Params is deduced from the method alone: type_identity_t keeps the second argument out of
// deduction, which lets callers pass a braced list such as {.tabId = 7}.
template <class Params, class Response>
AbstractBrowserPeer::Future<Response> IpcBrowserPeer::send(const ipc_gen::Method<Params, Response> &method,
                                                           const std::type_identity_t<Params> &params,
                                                           std::chrono::milliseconds timeout) {
  // A lost connection comes back as an already finished future holding an error, so callers handle
  // it the same way as a failed reply.
  if (!m_service)
    return QtFuture::makeReadyValueFuture(ipc::Result<Response>(std::unexpected(std::string(ipc::kConnectionClosed))));
  return m_service->rpc().call(method, params, timeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::focusTab(std::int32_t tabId) {
  return send(ipc_gen::method::browserFocusTab, {.tabId = tabId}, kShortTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::closeTab(std::int32_t tabId) {
  return send(ipc_gen::method::browserCloseTab, {.tabId = tabId}, kShortTimeout);
}

AbstractBrowserPeer::Future<std::vector<ipc_gen::BrowserBookmarkInfo>> IpcBrowserPeer::getBookmarks() {
  return send(ipc_gen::method::browserGetBookmarks, {}, kListTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::removeBookmark(const std::string &bookmarkId) {
  return send(ipc_gen::method::browserRemoveBookmark, {.bookmarkId = bookmarkId}, kShortTimeout);
}

AbstractBrowserPeer::Future<std::vector<ipc_gen::BrowserHistoryItemInfo>>
IpcBrowserPeer::searchHistory(const std::string &query, std::int32_t maxResults) {
  // Both values go out unchanged; an empty query or a zero count is left for the other side to
  // interpret.
  return send(ipc_gen::method::browserSearchHistory, {.query = query, .maxResults = maxResults}, kListTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::removeHistoryUrl(const std::string &url) {
  return send(ipc_gen::method::browserRemoveHistoryUrl, {.url = url}, kShortTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::clearHistory() {
  // A time-out here says only that no reply came within 60 seconds, not that the history is
  // untouched.
  return send(ipc_gen::method::browserClearHistory, {}, kClearTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::requestPermission(const std::string &permission) {
  return send(ipc_gen::method::browserRequestPermission, {.permission = permission}, kShortTimeout);
}
