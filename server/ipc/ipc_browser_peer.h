// The browser peer of one browser link connection: each operation sends one "Ipc/browser..."
// request over that connection's JSON-RPC peer and returns its future unchanged, so replies,
// time-outs ("<method> timed out") and "Connection closed" are the peer's. Created by
// "Ipc/browserInit" for an extension of protocol version 2 or later and owned by the browser's
// registry entry.
//
// It refers to the connection's service without owning it. The withdrawal at close removes every
// entry holding one of a connection's peers; a peer that still outlived its service answers
// "Connection closed" rather than reaching a connection that is gone.
//
// Always called from the GUI thread.
#pragma once

#include "server/browser/abstract_browser_peer.h"

#include <QPointer>

#include <chrono>
#include <type_traits>

class IpcService;
namespace ipc_gen {
template <class ParamsRecord, class ResultRecord> struct Method;
}

class IpcBrowserPeer final : public AbstractBrowserPeer {
public:
  // How long each request waits for the browser link's reply.
  static constexpr std::chrono::milliseconds kShortTimeout{5000};
  static constexpr std::chrono::milliseconds kListTimeout{15000};   // getBookmarks, searchHistory
  static constexpr std::chrono::milliseconds kClearTimeout{60000};  // clearHistory

  explicit IpcBrowserPeer(IpcService &service);

  // The connection's service, or null once it is gone.
  IpcService *service() const;

  Future<void> focusTab(std::int32_t tabId) override;
  Future<void> closeTab(std::int32_t tabId) override;
  Future<std::vector<ipc_gen::BrowserBookmarkInfo>> getBookmarks() override;
  Future<void> removeBookmark(const std::string &bookmarkId) override;
  Future<std::vector<ipc_gen::BrowserHistoryItemInfo>> searchHistory(const std::string &query,
                                                                    std::int32_t maxResults) override;
  Future<void> removeHistoryUrl(const std::string &url) override;
  Future<void> clearHistory() override;
  Future<void> requestPermission(const std::string &permission) override;

private:
  template <class Params, class Response>
  Future<Response> send(const ipc_gen::Method<Params, Response> &method, const std::type_identity_t<Params> &params,
                        std::chrono::milliseconds timeout);

  QPointer<IpcService> m_service;
};
