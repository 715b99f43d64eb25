// The JSON-RPC layer and the receiver of the server's own messages, over a transport that only
// records what would go onto the wire.
#include "clients/ipc/ipc_service.h"
#include "clients/ipc/rpc_transport.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

class RecordingTransport : public ipc::AbstractTransport {
public:
  bool send(std::string_view message) override {
    sent.emplace_back(message);
    return true;
  }
  std::vector<std::string> sent;
};

// What a request's callback was given: nothing yet, a record or an error text.
template <class T> struct Outcome {
  std::optional<ipc::Result<T>> value;
  int calls = 0;
  auto callback() {
    return [this](ipc::Result<T> result) {
      value = std::move(result);
      ++calls;
    };
  }
};

class RpcTransportTest : public ::testing::Test {
protected:
  RecordingTransport transport;
  ipc::RpcTransport rpc{&transport};

  void handle(std::string_view message) {
    auto handled = rpc.handleMessage(message);
    ASSERT_TRUE(handled) << handled.error();
  }
};

TEST_F(RpcTransportTest, RequestsAreCompactEnvelopesNumberedFromOne) {
  Outcome<ipc::PingResponse> first, second;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, first.callback());
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, second.callback());
  ASSERT_EQ(transport.sent.size(), 2u);
  EXPECT_EQ(transport.sent[0], R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
  EXPECT_EQ(transport.sent[1], R"({"jsonrpc":"2.0","method":"Ipc/ping","id":2,"params":{}})");

  Outcome<ipc::DeeplinkResponse> link;
  rpc.request<ipc::DeeplinkResponse>(ipc::method::deeplink,
                                     ipc::Ipc_deeplink_Params{.req = {.url = "orvanta://toggle"}}, link.callback());
  EXPECT_EQ(transport.sent[2],
            R"({"jsonrpc":"2.0","method":"Ipc/deeplink","id":3,"params":{"req":{"url":"orvanta://toggle"}}})");
  EXPECT_EQ(first.calls + second.calls + link.calls, 0);

  // A new connection has a layer of its own, counting from 1 again.
  RecordingTransport otherTransport;
  ipc::RpcTransport other(&otherTransport);
  Outcome<ipc::PingResponse> third;
  other.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, third.callback());
  EXPECT_EQ(otherTransport.sent.at(0), R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
}

TEST_F(RpcTransportTest, RepliesCompleteTheirRequest) {
  struct Case {
    const char *name;
    std::string reply;
    std::optional<ipc::PingResponse> response; // else the error below
    std::string error;
  };
  const std::vector<Case> cases = {
      {"result", R"({"id":1,"jsonrpc":"2.0","result":{"version":"v1.2.3","pid":42}})", ipc::PingResponse{"v1.2.3", 42},
       {}},
      {"members in any order, no jsonrpc, unknown members", R"( {"result":{"pid":7},"x":[1,{}],"id":1} )",
       ipc::PingResponse{"", 7}, {}},
      {"error reply with empty method", R"({"jsonrpc":"2.0","method":"","id":1,"error":"Not a valid URL"})",
       std::nullopt, "Not a valid URL"},
      {"error wins over result", R"({"id":1,"result":{"pid":1},"error":"boom"})", std::nullopt, "boom"},
      {"null error and null method are absent", R"({"id":1,"method":null,"error":null,"result":{"pid":3}})",
       ipc::PingResponse{"", 3}, {}},
      {"no result", R"({"jsonrpc":"2.0","id":1})", std::nullopt, "no_read_input"},
      {"result that does not fit", R"({"id":1,"result":{"pid":1,"extra":true}})", std::nullopt, "unknown_key"},
      {"result of the wrong kind", R"({"id":1,"result":[1]})", std::nullopt, "expected_brace"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTransport wire;
    ipc::RpcTransport layer(&wire);
    Outcome<ipc::PingResponse> outcome;
    layer.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, outcome.callback());
    ASSERT_TRUE(layer.handleMessage(c.reply));
    ASSERT_EQ(outcome.calls, 1);
    if (c.response) {
      ASSERT_TRUE(*outcome.value) << outcome.value->error();
      EXPECT_EQ((*outcome.value)->version, c.response->version);
      EXPECT_EQ((*outcome.value)->pid, c.response->pid);
    } else {
      ASSERT_FALSE(*outcome.value);
      EXPECT_TRUE(outcome.value->error().starts_with(c.error)) << outcome.value->error();
    }
    // A repeated reply finds nothing pending and changes nothing.
    ASSERT_TRUE(layer.handleMessage(c.reply));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(wire.sent.size(), 1u);
  }
}

TEST_F(RpcTransportTest, RepliesFindTheirRequestByIdAndStrangersAreIgnored) {
  Outcome<ipc::DescribeResponse> first, second;
  rpc.request<ipc::DescribeResponse>(ipc::method::describe, ipc::Ipc_describe_Params{}, first.callback());
  rpc.request<ipc::DescribeResponse>(ipc::method::describe, ipc::Ipc_describe_Params{}, second.callback());

  handle(R"({"id":99,"result":{"open":true}})");
  handle(R"({"result":{"open":true}})"); // neither method nor id
  EXPECT_EQ(first.calls + second.calls, 0);

  handle(R"({"id":2,"result":{"open":true,"entrypoint":"a:b"}})");
  EXPECT_EQ(first.calls, 0);
  ASSERT_EQ(second.calls, 1);
  EXPECT_TRUE((*second.value)->open);
  EXPECT_EQ((*second.value)->entrypoint, "a:b");
}

TEST_F(RpcTransportTest, MessagesThatAreNoEnvelopeAreErrorsAndTouchNothing) {
  Outcome<ipc::PingResponse> outcome;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, outcome.callback());
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"", "no_read_input"},
      {"[1,2]", "expected_brace"},
      {R"({"id":"one","result":{}})", ""}, // a text where the id number belongs
      {R"({"id":1,"result":{})", ""},      // cut short
  };
  for (const auto &[message, error] : cases) {
    auto handled = rpc.handleMessage(message);
    ASSERT_FALSE(handled) << message;
    EXPECT_FALSE(handled.error().empty());
    if (!error.empty()) {
      EXPECT_EQ(handled.error(), error);
    }
  }
  EXPECT_EQ(outcome.calls, 0);
  // Still pending: the real reply completes it.
  handle(R"({"id":1,"result":{}})");
  EXPECT_EQ(outcome.calls, 1);
}

TEST_F(RpcTransportTest, ServerRequestsWithoutAHandlerGetMethodNotFound) {
  handle(R"({"jsonrpc":"2.0","method":"Ipc/unknownThing","id":5,"params":{}})");
  ASSERT_EQ(transport.sent.size(), 1u);
  EXPECT_EQ(transport.sent[0], R"({"jsonrpc":"2.0","method":"","id":5,"error":"Method not found: Ipc/unknownThing"})");

  // Without an id the same message is a notification: no subscriber, no answer.
  handle(R"({"jsonrpc":"2.0","method":"Ipc/unknownThing","params":{}})");
  EXPECT_EQ(transport.sent.size(), 1u);
}

TEST_F(RpcTransportTest, HandlersReplyWithTheirResultOrError) {
  std::vector<std::string> seen;
  rpc.handle<void, ipc::Ipc_browserRemoveHistoryUrl_Params>(
      "Ipc/browserRemoveHistoryUrl",
      [&](ipc::Ipc_browserRemoveHistoryUrl_Params params, ipc::RpcTransport::Reply<void> reply) {
        seen.push_back(params.url);
        if (params.url == "bad")
          reply(std::unexpected(std::string("No such url")));
        else
          reply({});
      });
  handle(R"({"jsonrpc":"2.0","method":"Ipc/browserRemoveHistoryUrl","id":7,"params":{"url":"https://a","extra":1}})");
  handle(R"({"method":"Ipc/browserRemoveHistoryUrl","id":8,"params":{"url":"bad"}})");
  handle(R"({"method":"Ipc/browserRemoveHistoryUrl","id":9,"params":{"url":12}})");
  EXPECT_EQ(seen, (std::vector<std::string>{"https://a", "bad"}));
  ASSERT_EQ(transport.sent.size(), 3u);
  EXPECT_EQ(transport.sent[0], R"({"id":7,"jsonrpc":"2.0","result":null})");
  EXPECT_EQ(transport.sent[1], R"({"jsonrpc":"2.0","method":"","id":8,"error":"No such url"})");
  // Params that do not decode are answered with the codec's error; the handler never runs.
  EXPECT_TRUE(transport.sent[2].starts_with(R"({"jsonrpc":"2.0","method":"","id":9,"error":"expected_quote)"))
      << transport.sent[2];
}

TEST_F(RpcTransportTest, SubscribersAreCalledInOrderWithTheDecodedParams) {
  std::vector<std::string> calls;
  rpc.subscribe<ipc::Ipc_mcpMessage_Params>("Ipc/mcpMessage", [&](ipc::Result<ipc::Ipc_mcpMessage_Params> p) {
    calls.push_back("first " + (p ? p->message : "error " + p.error()));
  });
  rpc.subscribe<ipc::Ipc_mcpMessage_Params>("Ipc/mcpMessage", [&](ipc::Result<ipc::Ipc_mcpMessage_Params> p) {
    calls.push_back("second " + (p ? p->message : "error " + p.error()));
  });
  handle(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"m1"}})");
  handle(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"m2","other":1}})");
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0], "first m1");
  EXPECT_EQ(calls[1], "second m1");
  EXPECT_TRUE(calls[2].starts_with("first error unknown_key")) << calls[2];
  EXPECT_TRUE(calls[3].starts_with("second error unknown_key")) << calls[3];
  EXPECT_TRUE(transport.sent.empty());
}

TEST_F(RpcTransportTest, ARequestThatCannotBeSentFailsAtOnce) {
  Outcome<ipc::DMenuResponse> outcome;
  ipc::DMenuRequest huge{.rawContent = std::string(ipc::kMaxFrameSize, 'x')};
  rpc.request<ipc::DMenuResponse>(ipc::method::dmenu, ipc::Ipc_dmenu_Params{.req = std::move(huge)},
                                  outcome.callback());
  ASSERT_EQ(outcome.calls, 1);
  ASSERT_FALSE(*outcome.value);
  EXPECT_TRUE(outcome.value->error().starts_with("Message of ")) << outcome.value->error();
  EXPECT_TRUE(transport.sent.empty());

  // It used an id all the same; nothing of it is pending.
  Outcome<ipc::PingResponse> ping;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, ping.callback());
  EXPECT_EQ(transport.sent.at(0), R"({"jsonrpc":"2.0","method":"Ipc/ping","id":2,"params":{}})");
  handle(R"({"id":1,"result":{}})");
  EXPECT_EQ(outcome.calls, 1);
}

TEST_F(RpcTransportTest, ACompletionMayIssueTheNextRequest) {
  Outcome<ipc::PingResponse> second;
  int firstCalls = 0;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, [&](ipc::Result<ipc::PingResponse>) {
    ++firstCalls;
    rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, second.callback());
  });
  handle(R"({"id":1,"result":{}})");
  handle(R"({"id":1,"result":{}})");
  EXPECT_EQ(firstCalls, 1);
  handle(R"({"id":2,"result":{"pid":2}})");
  ASSERT_EQ(second.calls, 1);
  EXPECT_EQ((*second.value)->pid, 2);
}

TEST_F(RpcTransportTest, PendingCompletionsAreDestroyedUncalled) {
  auto alive = std::make_shared<int>(0);
  int calls = 0;
  {
    RecordingTransport wire;
    ipc::RpcTransport layer(&wire);
    layer.request<void>(ipc::method::mcpSend, ipc::Ipc_mcpSend_Params{.message = "{}"},
                        [alive, &calls](ipc::Result<void>) { ++calls; });
    EXPECT_EQ(alive.use_count(), 2);
  }
  EXPECT_EQ(alive.use_count(), 1);
  EXPECT_EQ(calls, 0);
}

TEST_F(RpcTransportTest, ARequestWithoutResponseRecordIgnoresTheResultText) {
  Outcome<void> outcome;
  rpc.request<void>(ipc::method::mcpSend, ipc::Ipc_mcpSend_Params{.message = "{}"}, outcome.callback());
  handle(R"({"id":1,"result":"anything at all"})");
  ASSERT_EQ(outcome.calls, 1);
  EXPECT_TRUE(*outcome.value);
}

// --- The receiver of the server's own messages ---------------------------------------------

class IpcServiceTest : public RpcTransportTest {
protected:
  ipc::IpcService service{rpc};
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
