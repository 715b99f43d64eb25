/*
 * Connects the hooks of an IpcService to the RpcTransport it is given: the constructor registers
 * one lambda for each method, and that lambda decides at message time what to do. The lambdas
 * capture `this` and read the hook member when a message arrives, so hooks can be filled in or
 * replaced after construction without registering again. Notifications go through subscribe() and
 * end there, while requests go through handle() and must end in a reply, either from the hook or
 * from the lambda itself.
 */
#include "clients/ipc/ipc_service.h"

#include <utility>

namespace ipc {

namespace {

std::string notImplemented(std::string_view method) { return "Method not implemented: " + std::string(method); }

// Calls a copy of the hook, so that a hook which reassigns itself does not destroy the callable
// that is running. False when the hook is empty.
template <class Hook, class... Args> bool callHook(const Hook &hook, Args &&...args) {
  // Tested before the copy because calling an empty std::function throws std::bad_function_call.
  // The false result is what lets the request lambdas answer in the hook's place; the notification
  // lambdas ignore it.
  if (!hook)
    return false;
  // The copy also means that a hook which changes its own by-value captures changes only this
  // copy; state that must last between messages has to live outside the callable.
  Hook running = hook;
  running(std::forward<Args>(args)...);
  return true;
}

} // namespace

IpcService::IpcService(RpcTransport &rpc) : m_rpc(rpc) {
  m_rpc.subscribe(method::aiData, [this](Result<Ipc_aiData_Params> params) {
    // `params` holds either the decoded record or an error text, so it has to be tested before
    // `->` is used on it.
    if (params)
      callHook(aiData, params->completionId, params->data, params->done);
  });
  m_rpc.subscribe(method::aiFailed, [this](Result<Ipc_aiFailed_Params> params) {
    if (params)
      callHook(aiFailed, params->completionId, params->error);
  });
  m_rpc.subscribe(method::aiNotice, [this](Result<Ipc_aiNotice_Params> params) {
    if (params)
      callHook(aiNotice, params->completionId, params->message);
  });
  m_rpc.subscribe(method::mcpMessage, [this](Result<Ipc_mcpMessage_Params> params) {
    if (params)
      callHook(mcpMessage, params->message);
  });

  m_rpc.handle(method::browserFocusTab, [this](Ipc_browserFocusTab_Params params, Reply<void> reply) {
    // `reply` is passed as an lvalue, so the hook's by-value parameter gets its own copy and the
    // one here stays usable for the fallback. The fallback runs only when no hook was called, so
    // the two paths never both answer.
    if (!callHook(browserFocusTab, params.tabId, reply))
      reply(std::unexpected(notImplemented(method::browserFocusTab)));
  });
  m_rpc.handle(method::browserCloseTab, [this](Ipc_browserCloseTab_Params params, Reply<void> reply) {
    if (!callHook(browserCloseTab, params.tabId, reply))
      reply(std::unexpected(notImplemented(method::browserCloseTab)));
  });
  m_rpc.handle(method::browserGetBookmarks,
               [this](Ipc_browserGetBookmarks_Params, Reply<std::vector<BrowserBookmarkInfo>> reply) {
                 if (!callHook(browserGetBookmarks, reply))
                   reply(std::unexpected(notImplemented(method::browserGetBookmarks)));
               });
  m_rpc.handle(method::browserRemoveBookmark, [this](Ipc_browserRemoveBookmark_Params params, Reply<void> reply) {
    if (!callHook(browserRemoveBookmark, params.bookmarkId, reply))
      reply(std::unexpected(notImplemented(method::browserRemoveBookmark)));
  });
  m_rpc.handle(method::browserSearchHistory,
               [this](Ipc_browserSearchHistory_Params params, Reply<std::vector<BrowserHistoryItemInfo>> reply) {
                 if (!callHook(browserSearchHistory, params.query, params.maxResults, reply))
                   reply(std::unexpected(notImplemented(method::browserSearchHistory)));
               });
  m_rpc.handle(method::browserRemoveHistoryUrl, [this](Ipc_browserRemoveHistoryUrl_Params params, Reply<void> reply) {
    if (!callHook(browserRemoveHistoryUrl, params.url, reply))
      reply(std::unexpected(notImplemented(method::browserRemoveHistoryUrl)));
  });
  m_rpc.handle(method::browserClearHistory, [this](Ipc_browserClearHistory_Params, Reply<void> reply) {
    if (!callHook(browserClearHistory, reply))
      reply(std::unexpected(notImplemented(method::browserClearHistory)));
  });
  m_rpc.handle(method::browserRequestPermission,
               [this](Ipc_browserRequestPermission_Params params, Reply<void> reply) {
                 if (!callHook(browserRequestPermission, params.permission, reply))
                   reply(std::unexpected(notImplemented(method::browserRequestPermission)));
               });
}

} // namespace ipc
