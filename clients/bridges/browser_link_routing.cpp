#include "clients/bridges/browser_link_routing.h"

#include "common/ipc_records.h"

#include <cstdio>
#include <format>
#include <utility>
#include <vector>

namespace bridges {

namespace {

constexpr std::string_view kInit = "browser/init";
constexpr std::string_view kTabsChanged = "browser/tabs-changed";
constexpr std::string_view kPermissionsChanged = "browser/permissions-changed";

std::string unreadableSummary(std::size_t bytes) { return std::format("unreadable, {} bytes", bytes); }

template <class T> using Reply = ipc::IpcService::Reply<T>;

} // namespace

void printDiagnostic(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
}

std::string messageSummary(std::string_view method, std::optional<std::int32_t> id, std::size_t bytes) {
  std::string what;
  if (!method.empty()) {
    what = ipc::quotedPrefix(method);
    for (char &c : what)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
        c = '?';
  } else {
    what = id ? "answer" : "no method";
  }
  const std::string number = id ? std::format("id {}", *id) : std::string("no id");
  return std::format("{}, {}, {} bytes", what, number, bytes);
}

ExtensionRouter::ExtensionRouter(ExtensionPort &port, ipc::RpcTransport &rpc, ExtensionPort::Writer writeToExtension,
                                 DiagnosticSink log)
    : m_port(port), m_rpc(rpc), m_write(std::move(writeToExtension)), m_log(std::move(log)) {}

void ExtensionRouter::routeExtensionMessage(std::string_view body) {
  auto message = readExtensionMessage(body);
  if (!message) {
    m_log(std::format("got message from extension: {}", unreadableSummary(body.size())));
    m_log(std::format("Failed to parse extension message: {}", message.error()));
    return;
  }
  m_log(std::format("got message from extension: {}", messageSummary(message->method, message->id, body.size())));
  if (m_port.handleReply(*message))
    return;
  if (message->method == kInit)
    forwardInit(*message);
  else if (message->method == kTabsChanged)
    forwardTabs(*message);
  else if (message->method == kPermissionsChanged)
    forwardPermissions(*message);
  else if (message->id)
    refuseUnknownRequest(*message);
}

// A request nobody answers leaves the extension waiting on it for ever.
void ExtensionRouter::refuseUnknownRequest(const ExtensionMessage &message) {
  const auto answer = writeMethodNotFoundAnswer(*message.id, message.method);
  if (!answer) {
    m_log(std::format("Failed to serialize the answer to an unknown method: {}", answer.error()));
    return;
  }
  m_write(*answer);
}

void ExtensionRouter::forwardInit(const ExtensionMessage &message) {
  auto init = readInitRecord(message.data);
  if (!init) {
    m_log(std::format("Failed to parse browserInit: {}", init.error()));
    return;
  }
  // The extension learns of its registration only once the server has made it, and of a
  // refusal with its kind, so that it need not wait for an answer that does not come.
  m_rpc.request(ipc::method::browserInit, {.req = std::move(*init)},
                [log = m_log, write = m_write, id = message.id](ipc::Outcome<void> outcome) {
                  if (!outcome)
                    log(std::format("browserInit failed: {} ({})", outcome.error().message,
                                    ipc::ipcErrorWords(outcome.error().code)));
                  else
                    log("browserInit ok");
                  if (!id)
                    return;
                  const auto answer = outcome ? writeInitAnswer(*id) : writeFailureAnswer(*id, outcome.error());
                  if (!answer) {
                    log(std::format("Failed to serialize browserInit response: {}", answer.error()));
                    return;
                  }
                  write(*answer);
                });
}

void ExtensionRouter::forwardTabs(const ExtensionMessage &message) {
  auto tabs = readTabList(message.data);
  if (!tabs) {
    m_log(std::format("Failed to parse tabs: {}", tabs.error()));
    return;
  }
  m_rpc.request(ipc::method::browserTabsChanged, {.tabs = std::move(*tabs)},
                [log = m_log](ipc::Outcome<void> outcome) {
                  if (!outcome)
                    log(std::format("browserTabsChanged failed: {} ({})", outcome.error().message,
                                    ipc::ipcErrorWords(outcome.error().code)));
                });
}

void ExtensionRouter::forwardPermissions(const ExtensionMessage &message) {
  auto permissions = readPermissionList(message.data);
  if (!permissions) {
    m_log(std::format("Failed to parse permissions: {}", permissions.error()));
    return;
  }
  m_rpc.request(ipc::method::browserPermissionsChanged, {.permissions = std::move(*permissions)},
                [log = m_log](ipc::Outcome<void> outcome) {
                  if (!outcome)
                    log(std::format("browserPermissionsChanged failed: {} ({})", outcome.error().message,
                                    ipc::ipcErrorWords(outcome.error().code)));
                });
}

void routeServerFrame(ipc::RpcTransport &rpc, std::string_view body, const DiagnosticSink &log) {
  ipc::RpcMessage envelope;
  if (ipc::read(envelope, body))
    log(std::format("got message from orvanta: {}", unreadableSummary(body.size())));
  else
    log(std::format("got message from orvanta: {}",
                    messageSummary(envelope.method.value_or(std::string()), envelope.id, body.size())));
  if (const auto routed = rpc.handleMessage(body); !routed)
    log(std::format("Failed to route orvanta message: {}", routed.error()));
}

void forwardServerRequests(ipc::IpcService &service, ExtensionPort &port) {
  service.browserFocusTab = [&port](std::int32_t tabId, Reply<void> reply) {
    port.request<void>("browser/focus-tab", ipc::Ipc_browserFocusTab_Params{.tabId = tabId}, std::move(reply));
  };
  service.browserCloseTab = [&port](std::int32_t tabId, Reply<void> reply) {
    port.request<void>("browser/close-tab", ipc::Ipc_browserCloseTab_Params{.tabId = tabId}, std::move(reply));
  };
  service.browserGetBookmarks = [&port](Reply<std::vector<ipc::BrowserBookmarkInfo>> reply) {
    port.request<std::vector<ipc::BrowserBookmarkInfo>>("browser/get-bookmarks", ipc::Ipc_browserGetBookmarks_Params{},
                                                        std::move(reply));
  };
  service.browserRemoveBookmark = [&port](const std::string &bookmarkId, Reply<void> reply) {
    port.request<void>("browser/remove-bookmark", ipc::Ipc_browserRemoveBookmark_Params{.bookmarkId = bookmarkId},
                       std::move(reply));
  };
  service.browserSearchHistory = [&port](const std::string &query, std::int32_t maxResults,
                                         Reply<std::vector<ipc::BrowserHistoryItemInfo>> reply) {
    port.request<std::vector<ipc::BrowserHistoryItemInfo>>(
        "browser/search-history", ipc::Ipc_browserSearchHistory_Params{.query = query, .maxResults = maxResults},
        std::move(reply));
  };
  service.browserRemoveHistoryUrl = [&port](const std::string &url, Reply<void> reply) {
    port.request<void>("browser/remove-history-url", ipc::Ipc_browserRemoveHistoryUrl_Params{.url = url},
                       std::move(reply));
  };
  service.browserClearHistory = [&port](Reply<void> reply) {
    port.request<void>("browser/clear-history", ipc::Ipc_browserClearHistory_Params{}, std::move(reply));
  };
  service.browserRequestPermission = [&port](const std::string &permission, Reply<void> reply) {
    port.request<void>("browser/request-permission",
                       ipc::Ipc_browserRequestPermission_Params{.permission = permission}, std::move(reply));
  };
}

} // namespace bridges
