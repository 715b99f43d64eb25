// The client's receiver of what the server sends on its own, over a peer whose transport only
// records what would go onto the wire.
#include "clients/ipc/ipc_service.h"
#include "tests/support/recording_transport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using testsupport::RecordingTransport;

class IpcServiceTest : public ::testing::Test {
protected:
  RecordingTransport transport;
  ipc::RpcTransport rpc{&transport};
  ipc::IpcService service{rpc};

  void handle(std::string_view message) {
    auto handled = rpc.handleMessage(message);
    ASSERT_TRUE(handled) << handled.error();
  }
};

TEST_F(IpcServiceTest, RequestsWithEmptyHooksAreNotImplemented) {
  const std::vector<std::string> methods = {
      "Ipc/browserFocusTab",      "Ipc/browserCloseTab",       "Ipc/browserGetBookmarks",
      "Ipc/browserRemoveBookmark", "Ipc/browserSearchHistory",  "Ipc/browserRemoveHistoryUrl",
      "Ipc/browserClearHistory",  "Ipc/browserRequestPermission"};
  int id = 10;
  for (const std::string &method : methods) {
    handle(R"({"jsonrpc":"2.0","method":")" + method + R"(","id":)" + std::to_string(id) + R"(,"params":{}})");
    EXPECT_EQ(transport.sent.back(), R"({"jsonrpc":"2.0","method":"","id":)" + std::to_string(id) +
                                         R"(,"error":"Method not implemented: )" + method + R"("})");
    ++id;
  }
  EXPECT_EQ(transport.sent.size(), methods.size());
}

TEST_F(IpcServiceTest, AHookTakesOverItsRequestUntilEmptiedAgain) {
  service.browserCloseTab = [](std::int32_t tabId, ipc::IpcService::Reply<void> reply) {
    if (tabId == 3)
      reply({});
    else
      reply(std::unexpected(std::string("No tab")));
  };
  handle(R"({"method":"Ipc/browserCloseTab","id":1,"params":{"tabId":3}})");
  handle(R"({"method":"Ipc/browserCloseTab","id":2,"params":{"tabId":4}})");
  service.browserCloseTab = nullptr;
  handle(R"({"method":"Ipc/browserCloseTab","id":3,"params":{"tabId":3}})");
  ASSERT_EQ(transport.sent.size(), 3u);
  EXPECT_EQ(transport.sent[0], R"({"id":1,"jsonrpc":"2.0","result":null})");
  EXPECT_EQ(transport.sent[1], R"({"jsonrpc":"2.0","method":"","id":2,"error":"No tab"})");
  EXPECT_EQ(transport.sent[2],
            R"({"jsonrpc":"2.0","method":"","id":3,"error":"Method not implemented: Ipc/browserCloseTab"})");
}

TEST_F(IpcServiceTest, AHookMayReplyLater) {
  std::string query;
  std::int32_t maxResults = 0;
  ipc::IpcService::Reply<std::vector<ipc::BrowserHistoryItemInfo>> stored;
  service.browserSearchHistory = [&](const std::string &q, std::int32_t max,
                                     ipc::IpcService::Reply<std::vector<ipc::BrowserHistoryItemInfo>> reply) {
    query = q;
    maxResults = max;
    stored = std::move(reply);
  };
  handle(R"({"method":"Ipc/browserSearchHistory","id":4,"params":{"query":"qt docs","maxResults":25}})");
  EXPECT_EQ(query, "qt docs");
  EXPECT_EQ(maxResults, 25);
  EXPECT_TRUE(transport.sent.empty());

  stored(std::vector<ipc::BrowserHistoryItemInfo>{{.id = "h1", .title = "Qt", .url = "https://doc.qt.io",
                                                   .lastVisitTime = 1.5, .visitCount = 3}});
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0], R"({"id":4,"jsonrpc":"2.0","result":[{"id":"h1","title":"Qt","url":"https://doc.qt.io",)"
                               R"("lastVisitTime":1.5,"visitCount":3}]})");
}

TEST_F(IpcServiceTest, NotificationsReachTheirHookOnlyWhenSetAndDecodable) {
  std::vector<std::string> data;
  handle(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})"); // no hook: nothing
  service.aiData = [&](const std::string &id, const std::string &text, bool done) {
    data.push_back(id + "|" + text + "|" + (done ? "done" : "more"));
  };
  handle(R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{"completionId":"c","data":"Hi","done":false}})");
  handle(R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{"completionId":"c","data":7}})");
  handle(R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{"completionId":"c","done":true}})");
  EXPECT_EQ(data, (std::vector<std::string>{"c|Hi|more", "c||done"}));
  EXPECT_TRUE(transport.sent.empty());
}

} // namespace
