// The client's receiver for what the server sends on its own initiative: the notifications
// "Ipc/aiData", "Ipc/aiFailed", "Ipc/aiNotice" and "Ipc/mcpMessage", and the eight requests that the server
// sends to the browser link. Each becomes a call of a hook that the program fills in.
//
// An empty hook drops its notification, and answers its request at once with
// "Method not implemented: <method>". Undecodable notification params call no hook. Hooks run on
// the connection's thread, inside the processing of one message; assigning a hook takes effect
// for the next message. A request hook owns its reply and may call it later, on the same thread.
//
// Built together with its connection, over that connection's RpcTransport, and never moved: the
// registrations made by the constructor hold its address.
#pragma once

#include "common/ipc_rpc_transport.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace ipc {

class IpcService {
public:
  template <class T> using Reply = RpcTransport::Reply<T>;

  explicit IpcService(RpcTransport &rpc);
  IpcService(const IpcService &) = delete;
  IpcService &operator=(const IpcService &) = delete;
  // The registrations stay on the RpcTransport; its owner destroys this service first and
  // handles no message in between.
  ~IpcService() = default;

  // Requests from the server (the browser link fills these in).
  std::function<void(std::int32_t tabId, Reply<void> reply)> browserFocusTab;
  std::function<void(std::int32_t tabId, Reply<void> reply)> browserCloseTab;
  std::function<void(Reply<std::vector<BrowserBookmarkInfo>> reply)> browserGetBookmarks;
  std::function<void(const std::string &bookmarkId, Reply<void> reply)> browserRemoveBookmark;
  std::function<void(const std::string &query, std::int32_t maxResults,
                     Reply<std::vector<BrowserHistoryItemInfo>> reply)>
      browserSearchHistory;
  std::function<void(const std::string &url, Reply<void> reply)> browserRemoveHistoryUrl;
  std::function<void(Reply<void> reply)> browserClearHistory;
  std::function<void(const std::string &permission, Reply<void> reply)> browserRequestPermission;

  // Notifications from the server.
  std::function<void(const std::string &completionId, const std::string &data, bool done)> aiData;
  std::function<void(const std::string &completionId, const std::string &error)> aiFailed;
  std::function<void(const std::string &completionId, const std::string &message)> aiNotice;
  std::function<void(const std::string &message)> mcpMessage;

private:
  RpcTransport &m_rpc;
};

} // namespace ipc
