#include "server/ipc/ipc_browser_peer.h"

#include "server/ipc/ipc_server_service.h"

#include "common/ipc_records.h"

IpcBrowserPeer::IpcBrowserPeer(IpcService &service) : m_service(&service) {}

IpcService *IpcBrowserPeer::service() const { return m_service; }

template <class Response, class Params>
AbstractBrowserPeer::Future<Response> IpcBrowserPeer::send(std::string_view method, const Params &params,
                                                           std::chrono::milliseconds timeout) {
  if (!m_service)
    return QtFuture::makeReadyValueFuture(ipc::Result<Response>(std::unexpected(std::string(ipc::kConnectionClosed))));
  return m_service->rpc().call<Response>(method, params, timeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::focusTab(std::int32_t tabId) {
  return send<void>(ipc_gen::method::browserFocusTab, ipc_gen::Ipc_browserFocusTab_Params{.tabId = tabId},
                    kShortTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::closeTab(std::int32_t tabId) {
  return send<void>(ipc_gen::method::browserCloseTab, ipc_gen::Ipc_browserCloseTab_Params{.tabId = tabId},
                    kShortTimeout);
}

AbstractBrowserPeer::Future<std::vector<ipc_gen::BrowserBookmarkInfo>> IpcBrowserPeer::getBookmarks() {
  return send<std::vector<ipc_gen::BrowserBookmarkInfo>>(ipc_gen::method::browserGetBookmarks,
                                                         ipc_gen::Ipc_browserGetBookmarks_Params{}, kListTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::removeBookmark(const std::string &bookmarkId) {
  return send<void>(ipc_gen::method::browserRemoveBookmark,
                    ipc_gen::Ipc_browserRemoveBookmark_Params{.bookmarkId = bookmarkId}, kShortTimeout);
}

AbstractBrowserPeer::Future<std::vector<ipc_gen::BrowserHistoryItemInfo>>
IpcBrowserPeer::searchHistory(const std::string &query, std::int32_t maxResults) {
  return send<std::vector<ipc_gen::BrowserHistoryItemInfo>>(
      ipc_gen::method::browserSearchHistory,
      ipc_gen::Ipc_browserSearchHistory_Params{.query = query, .maxResults = maxResults}, kListTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::removeHistoryUrl(const std::string &url) {
  return send<void>(ipc_gen::method::browserRemoveHistoryUrl, ipc_gen::Ipc_browserRemoveHistoryUrl_Params{.url = url},
                    kShortTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::clearHistory() {
  return send<void>(ipc_gen::method::browserClearHistory, ipc_gen::Ipc_browserClearHistory_Params{}, kClearTimeout);
}

AbstractBrowserPeer::Future<void> IpcBrowserPeer::requestPermission(const std::string &permission) {
  return send<void>(ipc_gen::method::browserRequestPermission,
                    ipc_gen::Ipc_browserRequestPermission_Params{.permission = permission}, kShortTimeout);
}
