// The JSON-RPC peer over a transport that records what would go onto the wire: the exact
// envelopes, requests and their replies, time-outs (on a clock the test drives), cancellation and
// the end of the connection, requests from the other end (handlers, served futures, unknown
// methods, unreadable messages) and notifications.
#include "common/ipc_rpc_transport.h"

#include "tests/support/recording_transport.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QPromise>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using namespace std::string_literals;
using testsupport::waitUntil;

using testsupport::RecordingTransport;

// Time-outs that expire only when the test says so.
class ManualTimeouts : public ipc::AbstractTimeouts {
public:
  Token start(std::chrono::milliseconds delay, std::function<void()> expire) override {
    armed.emplace(next, Armed{delay, std::move(expire)});
    return next++;
  }
  void cancel(Token token) override { armed.erase(token); }

  // Expires the time-out armed for `delay`; false when there is none.
  bool expire(std::chrono::milliseconds delay) {
    for (auto it = armed.begin(); it != armed.end(); ++it) {
      if (it->second.delay == delay) {
        auto run = std::move(it->second.expire);
        armed.erase(it);
        run();
        return true;
      }
    }
    return false;
  }

  struct Armed {
    std::chrono::milliseconds delay;
    std::function<void()> expire;
  };
  std::map<Token, Armed> armed;
  Token next = 1;
};

// What a request's callback was given: nothing yet, a record or an error text.
template <class T> struct Outcome {
  std::optional<ipc::Result<T>> value;
  int calls = 0;

  Outcome() = default;
  Outcome(const Outcome &) = delete;
  Outcome &operator=(const Outcome &) = delete;
  // The fixture's peer outlives a test's locals and ends what still waits with "Connection
  // closed" when it goes; that late call then finds no outcome to write to.
  ~Outcome() { *m_self = nullptr; }

  auto callback() {
    return [self = m_self](ipc::Result<T> result) {
      if (Outcome *outcome = *self) {
        outcome->value = std::move(result);
        ++outcome->calls;
      }
    };
  }
  std::string error() const { return value && !*value ? value->error() : "<none>"; }

private:
  std::shared_ptr<Outcome *> m_self = std::make_shared<Outcome *>(this);
};

// How a future ended, without ever blocking on it: its error text, "<ok>", or a marker.
template <class T> std::string outcome(const QFuture<ipc::Result<T>> &future) {
  if (!future.isFinished())
    return "<unfinished>";
  if (future.isCanceled() || future.resultCount() == 0)
    return "<no result>";
  const auto result = future.result();
  return result ? "<ok>"s : result.error();
}

template <class T> using PromisePtr = std::shared_ptr<QPromise<ipc::Result<T>>>;

template <class T> PromisePtr<T> startedPromise() {
  auto promise = std::make_shared<QPromise<ipc::Result<T>>>();
  promise->start();
  return promise;
}

template <class T> void finish(const PromisePtr<T> &promise, ipc::Result<T> result) {
  promise->addResult(std::move(result));
  promise->finish();
}

class RpcTransportTest : public ::testing::Test {
protected:
  RecordingTransport wire;
  ManualTimeouts timeouts;
  ipc::RpcTransport rpc{&wire, &timeouts};

  void handle(std::string_view message) {
    auto handled = rpc.handleMessage(message);
    ASSERT_TRUE(handled) << handled.error();
  }
  bool waitForSent(std::size_t count) {
    return waitUntil([&] { return wire.sent.size() >= count; });
  }
};

std::string errorReply(std::int32_t id, std::string_view text) {
  return R"({"jsonrpc":"2.0","method":"","id":)" + std::to_string(id) + R"(,"error":")" + std::string(text) + R"("})";
}

// --- Writing ----------------------------------------------------------------------------------

TEST_F(RpcTransportTest, WritersProduceTheExactEnvelopes) {
  rpc.respondResult(9);
  rpc.respondResult(3, ipc::DescribeResponse{.open = false, .entrypoint = ""});
  rpc.respondError(5, "Unknown command entrypoint: foo");
  rpc.notify(ipc::method::mcpMessage, ipc::Ipc_mcpMessage_Params{.message = "{}"});
  ASSERT_TRUE(rpc.sendRequest({.method = "Ipc/browserClearHistory", .id = 4, .params = "{}"}));
  EXPECT_EQ(wire.sent, (std::vector<std::string>{
                           R"({"id":9,"jsonrpc":"2.0","result":null})",
                           R"({"id":3,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                           R"({"jsonrpc":"2.0","method":"","id":5,"error":"Unknown command entrypoint: foo"})",
                           R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})",
                           R"({"jsonrpc":"2.0","method":"Ipc/browserClearHistory","id":4,"params":{}})",
                       }));
}

// Where error codes are given, every error reply is the error object with the code of why it
// failed; the words are those a bare reply carries.
TEST(RpcTransport, ErrorRepliesCarryTheCodeOfWhyTheyFailed) {
  RecordingTransport wire;
  ipc::RpcTransport rpc(&wire);
  rpc.setErrorCodes(true);
  rpc.serve(ipc::method::describe, [](ipc::Ipc_describe_Params) {
    return QtFuture::makeReadyValueFuture(ipc::Result<ipc::DescribeResponse>(std::unexpected(std::string("No window"))));
  });
  rpc.serve(ipc::method::deeplink, [](ipc::Ipc_deeplink_Params) {
    return QFuture<ipc::Result<ipc::DeeplinkResponse>>(); // ends without a result
  });
  // An operation that says its kind where it fails.
  rpc.serve(ipc::method::launchApp, [](ipc::Ipc_launchApp_Params) {
    return QtFuture::makeReadyValueFuture(
        ipc::Outcome<ipc::LaunchAppResponse>(ipc::fail(ipc::IpcErrorCode::NotFound, "No app with id")));
  });
  const struct {
    const char *name;
    std::string message;
    std::string reply;
  } cases[] = {
      {"the operation's failure", R"({"method":"Ipc/describe","id":1,"params":{}})",
       R"({"jsonrpc":"2.0","method":"","id":1,"error":{"code":-32000,"message":"No window"}})"},
      {"params that do not decode", R"({"method":"Ipc/deeplink","id":2,"params":{"req":7}})",
       R"({"jsonrpc":"2.0","method":"","id":2,"error":{"code":-32602,"message":"expected_brace"}})"},
      {"a cancelled operation", R"({"method":"Ipc/deeplink","id":3,"params":{"req":{"url":"x"}}})",
       R"({"jsonrpc":"2.0","method":"","id":3,"error":{"code":-32004,"message":"The request was cancelled"}})"},
      {"an operation's own kind", R"({"method":"Ipc/launchApp","id":6,"params":{"req":{}}})",
       R"({"jsonrpc":"2.0","method":"","id":6,"error":{"code":-32005,"message":"No app with id"}})"},
      {"no such method", R"({"method":"Ipc/nothing","id":4})",
       R"({"jsonrpc":"2.0","method":"","id":4,"error":{"code":-32601,"message":"Method not found: Ipc/nothing"}})"},
      {"an unreadable message", R"({"id":5,"method":7})",
       R"({"jsonrpc":"2.0","method":"","id":5,"error":{"code":-32600,"message":"Invalid message: expected_quote"}})"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wire.sent.clear();
    (void)rpc.handleMessage(c.message);
    EXPECT_EQ(wire.sent, std::vector<std::string>{c.reply});
  }
  // Each code is read back as its kind; one of no row is a failure.
  for (const ipc::IpcErrorKind &kind : ipc::kIpcErrorKinds) {
    auto read = ipc::fromJson<ipc::RpcMessage>(
        std::format(R"({{"id":1,"error":{{"code":{},"message":"m"}}}})", std::int32_t(kind.code)));
    ASSERT_TRUE(read && read->errorCode) << kind.words;
    EXPECT_EQ(ipc::ipcErrorCodeOf(*read->errorCode), kind.code) << kind.words;
    EXPECT_FALSE(kind.words.empty());
  }
  EXPECT_EQ(ipc::ipcErrorCodeOf(12345), ipc::IpcErrorCode::Failed);
}

// A request hears why it failed as a kind: the reply's code (a bare text or a code of no row is
// the other end's own failure), or this end's time-out or the end of the connection.
TEST_F(RpcTransportTest, ARequestLearnsTheKindOfItsFailure) {
  std::vector<ipc::IpcFailure> failures;
  const auto send = [&](std::optional<std::chrono::milliseconds> timeout = std::nullopt) {
    rpc.request<void>(ipc::method::browserClearHistory, ipc::Ipc_browserClearHistory_Params{},
                      [&](ipc::Outcome<void> outcome) { failures.push_back(outcome ? ipc::IpcFailure{} : outcome.error()); },
                      timeout);
  };
  send();
  handle(R"({"id":1,"error":{"code":-32005,"message":"No such history"}})");
  send();
  handle(R"({"id":2,"error":"The server is busy"})");
  send();
  handle(R"({"id":3,"error":{"code":12345,"message":"From a newer server"}})");
  send(10ms);
  ASSERT_TRUE(timeouts.expire(10ms));
  send();
  rpc.failPending("The child ended");
  send();
  rpc.close();
  send();
  using enum ipc::IpcErrorCode;
  EXPECT_EQ(failures, (std::vector<ipc::IpcFailure>{
                          {NotFound, "No such history"},
                          {Failed, "The server is busy"},
                          {Failed, "From a newer server"},
                          {TimedOut, "Ipc/browserClearHistory timed out"},
                          {ConnectionLost, "The child ended"},
                          {ConnectionLost, "Connection closed"},
                          {ConnectionLost, "Connection closed"},
                      }));
}

// A caller of the words alone gets the value as it came: a false stays false, as it would not
// through the library's conversion of one expected into another.
TEST_F(RpcTransportTest, ACallerOfTheWordsGetsTheValueAsItCame) {
  std::vector<std::string> seen;
  const auto ask = [&] {
    rpc.request<bool>("Test/flag", ipc::Ipc_ping_Params{}, [&](ipc::Result<bool> result) {
      seen.push_back(!result ? "error " + result.error() : *result ? "true" : "false");
    });
  };
  ask();
  handle(R"({"id":1,"result":false})");
  ask();
  handle(R"({"id":2,"result":true})");
  ask();
  handle(R"({"id":3,"error":{"code":-32005,"message":"No flag"}})");
  auto called = rpc.call<bool>("Test/flag", ipc::Ipc_ping_Params{});
  handle(R"({"id":4,"result":false})");
  EXPECT_EQ(seen, (std::vector<std::string>{"false", "true", "error No flag"}));
  ASSERT_TRUE(called.isFinished());
  ASSERT_TRUE(called.result().has_value());
  EXPECT_FALSE(*called.result());
}

// Neither end sends a frame the other would refuse: a request fails at once, a reply becomes
// the size error, so that the request it answers ends now.
TEST_F(RpcTransportTest, NothingLargerThanAFrameIsSent) {
  Outcome<ipc::DMenuResponse> outcome;
  rpc.request<ipc::DMenuResponse>(ipc::method::dmenu,
                                  ipc::Ipc_dmenu_Params{.req = {.rawContent = std::string(ipc::kMaxFrameSize, 'x')}},
                                  outcome.callback());
  ASSERT_EQ(outcome.calls, 1);
  EXPECT_TRUE(outcome.error().starts_with("Message of ")) << outcome.error();
  EXPECT_EQ(rpc.pendingCount(), 0u);

  rpc.respondRawResult(2, '"' + std::string(ipc::kMaxFrameSize, 'a') + '"');
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_TRUE(wire.sent[0].starts_with(R"({"jsonrpc":"2.0","method":"","id":2,"error":"Message of )")) << wire.sent[0];
  // An error text too large for a frame is replaced the same way.
  rpc.respondError(3, std::string(ipc::kMaxFrameSize, 'e'));
  ASSERT_EQ(wire.sent.size(), 2u);
  EXPECT_TRUE(wire.sent[1].starts_with(R"({"jsonrpc":"2.0","method":"","id":3,"error":"Message of )")) << wire.sent[1];
  EXPECT_LT(wire.sent[1].size(), 200u);
  wire.sent.erase(wire.sent.begin() + 1);

  // The refused request used an id all the same.
  Outcome<ipc::PingResponse> ping;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, ping.callback());
  EXPECT_EQ(wire.sent.at(1), R"({"jsonrpc":"2.0","method":"Ipc/ping","id":2,"params":{}})");
}

// --- Requests to the other end -----------------------------------------------------------------

TEST_F(RpcTransportTest, RequestsAreNumberedFromOnePerConnection) {
  Outcome<ipc::PingResponse> first, second;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, first.callback());
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, second.callback());
  auto focus = rpc.call<void>(ipc::method::browserFocusTab, ipc::Ipc_browserFocusTab_Params{.tabId = 12});
  EXPECT_EQ(wire.sent, (std::vector<std::string>{
                           R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})",
                           R"({"jsonrpc":"2.0","method":"Ipc/ping","id":2,"params":{}})",
                           R"({"jsonrpc":"2.0","method":"Ipc/browserFocusTab","id":3,"params":{"tabId":12}})",
                       }));
  EXPECT_EQ(first.calls + second.calls, 0);
  EXPECT_EQ(rpc.pendingCount(), 3u);

  // Another connection has a peer of its own, counting from 1 again.
  RecordingTransport otherWire;
  ipc::RpcTransport other(&otherWire);
  Outcome<ipc::PingResponse> third;
  other.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, third.callback());
  EXPECT_EQ(otherWire.sent.at(0), R"({"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}})");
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
      {"an error object's message", R"({"jsonrpc":"2.0","method":"","id":1,"error":{"code":-32001,"message":"Busy","data":1}})",
       std::nullopt, "Busy"},
      {"null error and null method are absent", R"({"id":1,"method":null,"error":null,"result":{"pid":3}})",
       ipc::PingResponse{"", 3}, {}},
      {"no result", R"({"jsonrpc":"2.0","id":1})", std::nullopt, "no_read_input"},
      {"result that does not fit", R"({"id":1,"result":{"pid":1,"extra":true}})", std::nullopt, "unknown_key"},
      {"result of the wrong kind", R"({"id":1,"result":[1]})", std::nullopt, "expected_brace"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTransport caseWire;
    ipc::RpcTransport layer(&caseWire);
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
    // A repeated reply finds nothing waiting and changes nothing.
    ASSERT_TRUE(layer.handleMessage(c.reply));
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(caseWire.sent.size(), 1u);
    EXPECT_EQ(layer.pendingCount(), 0u);
  }
}

TEST_F(RpcTransportTest, RepliesFindTheirRequestByIdInAnyOrderAndStrangersAreIgnored) {
  auto closeTab = rpc.call<void>(ipc::method::browserCloseTab, ipc::Ipc_browserCloseTab_Params{.tabId = 4});
  auto bookmarks = rpc.call<std::vector<ipc::BrowserBookmarkInfo>>(ipc::method::browserGetBookmarks,
                                                                   ipc::Ipc_browserGetBookmarks_Params{});
  handle(R"({"id":99,"result":null})");
  handle(R"({"result":null})"); // neither method nor id
  EXPECT_EQ(outcome(closeTab), "<unfinished>");
  EXPECT_EQ(outcome(bookmarks), "<unfinished>");

  handle(R"({"id":2,"result":[{"id":"b1","title":"T","url":"u","folder":["x"],"dateAdded":1,"extra":0}]})");
  ASSERT_EQ(outcome(bookmarks), "<ok>");
  ASSERT_EQ(bookmarks.result()->size(), 1u);
  EXPECT_EQ(bookmarks.result()->front().id, "b1");
  EXPECT_EQ(outcome(closeTab), "<unfinished>");
  // A void result's content is not looked at.
  handle(R"({"id":1,"result":"anything at all"})");
  EXPECT_EQ(outcome(closeTab), "<ok>");
  EXPECT_EQ(rpc.pendingCount(), 0u);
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

TEST_F(RpcTransportTest, ARequestTimesOutAndItsLateReplyIsDropped) {
  auto slow = rpc.call<void>(ipc::method::browserRemoveBookmark, ipc::Ipc_browserRemoveBookmark_Params{}, 5000ms);
  auto answered = rpc.call<void>(ipc::method::browserClearHistory, ipc::Ipc_browserClearHistory_Params{}, 7000ms);
  auto patient = rpc.call<void>(ipc::method::browserCloseTab, ipc::Ipc_browserCloseTab_Params{});
  ASSERT_EQ(timeouts.armed.size(), 2u); // none for a request without a time-out

  // An answered request's time-out is given back.
  handle(R"({"id":2,"result":null})");
  EXPECT_EQ(outcome(answered), "<ok>");
  EXPECT_EQ(timeouts.armed.size(), 1u);

  ASSERT_TRUE(timeouts.expire(5000ms));
  EXPECT_EQ(outcome(slow), "Ipc/browserRemoveBookmark timed out");
  handle(R"({"id":1,"result":null})");
  EXPECT_EQ(outcome(slow), "Ipc/browserRemoveBookmark timed out");
  EXPECT_EQ(outcome(patient), "<unfinished>");
  EXPECT_EQ(rpc.pendingCount(), 1u);
}

// A caller that cancels its future gives the request up: it waits no more, and a reply that
// comes later reaches nothing.
TEST_F(RpcTransportTest, ACancelledCallIsForgotten) {
  auto request = rpc.call<std::vector<ipc::BrowserHistoryItemInfo>>(
      ipc::method::browserSearchHistory, ipc::Ipc_browserSearchHistory_Params{.query = "q", .maxResults = 2}, 60s);
  ASSERT_EQ(rpc.pendingCount(), 1u);
  request.cancel();
  ASSERT_TRUE(waitUntil([&] { return rpc.pendingCount() == 0; }));
  EXPECT_TRUE(timeouts.armed.empty());
  handle(R"({"id":1,"result":[]})");
  EXPECT_TRUE(request.isCanceled());
  EXPECT_EQ(wire.sent.size(), 1u);
}

TEST_F(RpcTransportTest, TheEndOfTheConnectionEndsWaitingRequests) {
  auto first = rpc.call<void>(ipc::method::browserClearHistory, ipc::Ipc_browserClearHistory_Params{}, 60s);
  Outcome<ipc::PingResponse> second;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, second.callback());
  rpc.close();
  EXPECT_EQ(outcome(first), "Connection closed");
  EXPECT_EQ(second.error(), "Connection closed");
  EXPECT_TRUE(timeouts.armed.empty()); // no time-out fires later
  EXPECT_EQ(rpc.pendingCount(), 0u);

  // Nothing goes out any more, and nothing more is routed.
  const std::size_t sent = wire.sent.size();
  Outcome<ipc::PingResponse> late;
  rpc.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, late.callback());
  EXPECT_EQ(late.error(), "Connection closed");
  handle(R"({"jsonrpc":"2.0","method":"Ipc/unknown","id":8})");
  rpc.notify(ipc::method::aiFailed, ipc::Ipc_aiFailed_Params{});
  EXPECT_EQ(wire.sent.size(), sent);
}

TEST(RpcTransport, DestroyingThePeerEndsWaitingRequests) {
  RecordingTransport wire;
  auto rpc = std::make_unique<ipc::RpcTransport>(&wire);
  auto request = rpc->call<void>(ipc::method::browserFocusTab, ipc::Ipc_browserFocusTab_Params{.tabId = 2});
  Outcome<void> callback;
  rpc->request<void>(ipc::method::mcpSend, ipc::Ipc_mcpSend_Params{.message = "{}"}, callback.callback());
  rpc.reset();
  EXPECT_EQ(outcome(request), "Connection closed");
  EXPECT_EQ(callback.error(), "Connection closed");
}

// A child started anew after its end: what waited fails, the numbering goes on, and requests may
// be sent again.
TEST(RpcTransport, FailingWhatWaitsKeepsThePeerOpen) {
  RecordingTransport wire;
  ipc::RpcTransport rpc(&wire);
  auto first = rpc.call<void>(ipc::method::browserFocusTab, ipc::Ipc_browserFocusTab_Params{.tabId = 1});
  auto second = rpc.call<void>(ipc::method::browserFocusTab, ipc::Ipc_browserFocusTab_Params{.tabId = 2});
  rpc.failPending("Local inference stopped unexpectedly");
  EXPECT_EQ(outcome(first), "Local inference stopped unexpectedly");
  EXPECT_EQ(outcome(second), "Local inference stopped unexpectedly");
  EXPECT_EQ(rpc.pendingCount(), 0u);
  EXPECT_FALSE(rpc.isClosed());
  auto third = rpc.call<void>(ipc::method::browserFocusTab, ipc::Ipc_browserFocusTab_Params{.tabId = 3});
  ASSERT_EQ(wire.sent.size(), 3u);
  EXPECT_TRUE(wire.sent[2].find(R"("id":3)") != std::string::npos) << wire.sent[2];
  ASSERT_TRUE(rpc.handleMessage(R"({"id":3,"jsonrpc":"2.0","result":null})"));
  EXPECT_EQ(outcome(third), "<ok>");
}

TEST(RpcTransport, ASendLimitOfItsOwnReplacesTheFrameLimit) {
  RecordingTransport wire;
  ipc::RpcTransport rpc(&wire);
  const std::string large(ipc::kMaxFrameSize, 'x');
  auto refused = rpc.call<void>(ipc::method::mcpSend, ipc::Ipc_mcpSend_Params{.message = large});
  EXPECT_TRUE(outcome(refused).starts_with("Message of ")) << outcome(refused).substr(0, 80);
  EXPECT_TRUE(wire.sent.empty());
  rpc.setSendLimit(2 * ipc::kMaxFrameSize);
  auto sent = rpc.call<void>(ipc::method::mcpSend, ipc::Ipc_mcpSend_Params{.message = large});
  EXPECT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(rpc.pendingCount(), 1u);
}

// --- What the other end sends -----------------------------------------------------------------

TEST_F(RpcTransportTest, HandlersReplyWithTheirResultOrError) {
  std::vector<std::string> seen;
  rpc.handle<void, ipc::Ipc_browserRemoveHistoryUrl_Params>(
      ipc::method::browserRemoveHistoryUrl,
      [&](ipc::Ipc_browserRemoveHistoryUrl_Params params, ipc::RpcTransport::Reply<void> reply) {
        seen.push_back(params.url);
        if (params.url == "bad")
          reply(std::unexpected("No such url"s));
        else
          reply({});
      });
  handle(R"({"jsonrpc":"2.0","method":"Ipc/browserRemoveHistoryUrl","id":7,"params":{"url":"https://a","extra":1}})");
  handle(R"({"method":"Ipc/browserRemoveHistoryUrl","id":8,"params":{"url":"bad"}})");
  handle(R"({"method":"Ipc/browserRemoveHistoryUrl","id":9,"params":{"url":12}})");
  handle(R"({"method":"Ipc/browserRemoveHistoryUrl","id":10})");
  EXPECT_EQ(seen, (std::vector<std::string>{"https://a", "bad"}));
  ASSERT_EQ(wire.sent.size(), 4u);
  EXPECT_EQ(wire.sent[0], R"({"id":7,"jsonrpc":"2.0","result":null})");
  EXPECT_EQ(wire.sent[1], errorReply(8, "No such url"));
  // Params that do not decode are answered with the codec's error; the handler never runs.
  EXPECT_TRUE(wire.sent[2].starts_with(R"({"jsonrpc":"2.0","method":"","id":9,"error":"expected_quote)"))
      << wire.sent[2];
  // Nor on defaults when the params are missing.
  EXPECT_EQ(wire.sent[3], errorReply(10, "no_read_input"));
}

TEST(RpcTransport, AReplyCalledAfterThePeerIsGoneSendsNothing) {
  RecordingTransport wire;
  ipc::RpcTransport::Reply<void> stored;
  {
    ipc::RpcTransport rpc(&wire);
    rpc.handle<void, ipc::Ipc_browserClearHistory_Params>(
        ipc::method::browserClearHistory,
        [&](ipc::Ipc_browserClearHistory_Params, ipc::RpcTransport::Reply<void> reply) { stored = std::move(reply); });
    ASSERT_TRUE(rpc.handleMessage(R"({"method":"Ipc/browserClearHistory","id":3,"params":{}})"));
  }
  stored({});
  EXPECT_TRUE(wire.sent.empty());
}

// Ping and describe as the server serves them, with futures the test finishes.
class ServedTest : public RpcTransportTest {
protected:
  void SetUp() override {
    rpc.serve<ipc::PingResponse, ipc::Ipc_ping_Params>(ipc::method::ping, [this](const ipc::Ipc_ping_Params &) {
      ++pings;
      pingPromise = startedPromise<ipc::PingResponse>();
      return pingPromise->future();
    });
    rpc.serve<ipc::DescribeResponse, ipc::Ipc_describe_Params>(
        ipc::method::describe, [this](const ipc::Ipc_describe_Params &) {
          ++describes;
          if (describeFuture)
            return *describeFuture;
          describePromise = startedPromise<ipc::DescribeResponse>();
          return describePromise->future();
        });
  }

  std::string request(std::string_view method, std::int32_t id, std::string_view params = "{}") {
    return R"({"jsonrpc":"2.0","method":")" + std::string(method) + R"(","id":)" + std::to_string(id) +
           R"(,"params":)" + std::string(params) + "}";
  }

  int pings = 0;
  int describes = 0;
  PromisePtr<ipc::PingResponse> pingPromise;
  PromisePtr<ipc::DescribeResponse> describePromise;
  std::optional<ipc::RpcTransport::Future<ipc::DescribeResponse>> describeFuture;
};

TEST_F(ServedTest, RepliesLeaveInTheOrderOperationsFinish) {
  handle(request("Ipc/ping", 1));
  handle(request("Ipc/describe", 2));
  EXPECT_TRUE(wire.sent.empty());

  finish<ipc::DescribeResponse>(describePromise, ipc::DescribeResponse{.open = true, .entrypoint = "clipboard:history"});
  ASSERT_TRUE(waitForSent(1));
  finish<ipc::PingResponse>(pingPromise, std::unexpected("Failed to do the thing"s));
  ASSERT_TRUE(waitForSent(2));
  EXPECT_EQ(wire.sent, (std::vector<std::string>{
                           R"({"id":2,"jsonrpc":"2.0","result":{"open":true,"entrypoint":"clipboard:history"}})",
                           errorReply(1, "Failed to do the thing"),
                       }));
}

// A future that is already finished is answered inside the routing of its request.
TEST_F(ServedTest, AbsentOrBlankParamsRunTheOperationAndAFinishedFutureIsAnsweredAtOnce) {
  describeFuture = QtFuture::makeReadyValueFuture(ipc::Result<ipc::DescribeResponse>(ipc::DescribeResponse{}));
  handle(R"({"jsonrpc":"2.0","method":"Ipc/describe","id":3})");
  handle(request("Ipc/describe", 4, " { \n\t} "));
  EXPECT_EQ(wire.sent, (std::vector<std::string>{
                           R"({"id":3,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                           R"({"id":4,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                       }));
}

// Params that do not decode are answered with the decoder's error; the operation never runs.
TEST_F(ServedTest, ParamsThatFailToDecodeAreAnsweredWithTheError) {
  const struct {
    const char *params;
    const char *error;
  } cases[] = {
      {R"({"a":1})", "unknown_key"},
      {"[]", "expected_brace"},
      {"null", "expected_brace"},
      {R"("{}")", "expected_brace"},
  };
  std::int32_t id = 10;
  for (const auto &c : cases) {
    wire.sent.clear();
    handle(request("Ipc/describe", id, c.params));
    ASSERT_EQ(wire.sent.size(), 1u) << c.params;
    EXPECT_EQ(wire.sent[0], errorReply(id, c.error)) << c.params;
    ++id;
  }
  EXPECT_EQ(describes, 0);
}

// A future without a result is answered with an error instead of being read.
TEST_F(ServedTest, AFutureWithoutAResultIsAnsweredWithAnError) {
  describeFuture = QtFuture::makeExceptionalFuture<ipc::Result<ipc::DescribeResponse>>(
      std::make_exception_ptr(std::runtime_error("boom")));
  handle(request("Ipc/describe", 6));
  ASSERT_EQ(wire.sent.size(), 1u);
  EXPECT_EQ(wire.sent[0], errorReply(6, "The request was cancelled"));

  handle(request("Ipc/ping", 7));
  pingPromise->future().cancel();
  pingPromise->finish();
  ASSERT_TRUE(waitForSent(2));
  EXPECT_EQ(wire.sent[1], errorReply(7, "The request was cancelled"));
}

// Operations still running when the connection ends are told so, and their results go nowhere.
TEST_F(ServedTest, ClosingCancelsRunningOperations) {
  handle(request("Ipc/ping", 1));
  rpc.close();
  EXPECT_TRUE(pingPromise->isCanceled());
  // The watcher that waited for it is gone; nothing is left to hear of its end.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  finish<ipc::PingResponse>(pingPromise, ipc::PingResponse{});
  QCoreApplication::processEvents();
  EXPECT_TRUE(wire.sent.empty());
}

// Both ends answer a method they do not serve the same way; names are matched exactly.
TEST_F(ServedTest, UnknownMethodsAreAnsweredMethodNotFound) {
  std::int32_t id = 20;
  for (const char *name : {"Ipc/toggle", "Ipc/Ping", "ipc/ping", "Ipc/ping ", "Ipc/deeplink", "x"}) {
    handle(request(name, id));
    EXPECT_EQ(wire.sent.back(), errorReply(id, "Method not found: "s + name));
    ++id;
  }
  EXPECT_EQ(pings + describes, 0);
  // The connection goes on.
  handle(request("Ipc/ping", 30));
  EXPECT_EQ(pings, 1);
}

// An error reply quotes the caller's method up to a short prefix, cut between characters, so that
// it stays small whatever was sent: a name that fills a whole frame is answered too.
TEST_F(ServedTest, MethodNotFoundQuotesAShortPrefixOfTheName) {
  const std::string ellipsis = "\xE2\x80\xA6";
  std::string accented = "a";
  for (int i = 0; i < 100; ++i)
    accented += "\xC3\xA9";
  const std::string prefix59 = accented.substr(0, 119);
  const struct {
    const char *name;
    std::string method;
    std::string quoted;
  } cases[] = {
      {"at the limit", std::string(ipc::kQuotedPrefixBytes, 'm'), std::string(ipc::kQuotedPrefixBytes, 'm')},
      {"one past it", std::string(ipc::kQuotedPrefixBytes + 1, 'm'), std::string(ipc::kQuotedPrefixBytes, 'm') + ellipsis},
      {"a cut inside a character", accented, prefix59 + ellipsis},
      {"a name that fills the frame", std::string(ipc::kMaxFrameSize - 60, 'm'),
       std::string(ipc::kQuotedPrefixBytes, 'm') + ellipsis},
  };
  std::int32_t id = 40;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    wire.sent.clear();
    const std::string message = request(c.method, id);
    ASSERT_LE(message.size(), ipc::kMaxFrameSize);
    handle(message);
    ASSERT_EQ(wire.sent.size(), 1u);
    EXPECT_EQ(wire.sent[0], errorReply(id, "Method not found: " + c.quoted));
    ++id;
  }
}

// A method that is empty or null names nothing to call, and the message is no reply either when
// it carries params or no result: it is answered, and a request of ours with the same id keeps
// waiting for its own reply.
TEST_F(RpcTransportTest, ARequestWithoutAMethodNameIsAnswered) {
  const std::string error = "Invalid message: no method name";
  const char *messages[] = {
      R"({"jsonrpc":"2.0","method":"","id":41,"params":{}})",
      R"({"jsonrpc":"2.0","method":null,"id":41,"params":{}})",
      R"({"jsonrpc":"2.0","method":"","id":41})",
      R"({"method":null,"id":41})",
      R"({"id":41,"params":{}})",
  };
  for (const char *message : messages) {
    SCOPED_TRACE(message);
    RecordingTransport caseWire;
    ipc::RpcTransport peer(&caseWire);
    Outcome<ipc::PingResponse> waiting;
    for (int i = 0; i < 41; ++i)
      peer.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, waiting.callback());
    caseWire.sent.clear();
    ASSERT_TRUE(peer.handleMessage(message));
    EXPECT_EQ(caseWire.sent, std::vector<std::string>{errorReply(41, error)});
    EXPECT_EQ(waiting.calls, 0);
    EXPECT_EQ(peer.pendingCount(), 41u);
  }
}

// A method without an id is a notification, except for a peer that left the id out of a request
// for something served: that one runs, and its reply carries id 0.
TEST_F(ServedTest, MessagesWithoutIdAreNotificationsOrRequestsWithIdZero) {
  std::vector<std::string> notes;
  rpc.subscribe<ipc::Ipc_mcpMessage_Params>(ipc::method::mcpMessage, [&](ipc::Result<ipc::Ipc_mcpMessage_Params> p) {
    notes.push_back(p ? p->message : "error " + p.error());
  });
  handle(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"m"}})");
  handle(R"({"jsonrpc":"2.0","method":"Ipc/somethingNew","params":{}})");
  EXPECT_EQ(notes, std::vector<std::string>{"m"});
  EXPECT_TRUE(wire.sent.empty());

  describeFuture = QtFuture::makeReadyValueFuture(ipc::Result<ipc::DescribeResponse>(ipc::DescribeResponse{}));
  handle(R"({"jsonrpc":"2.0","method":"Ipc/describe","params":{}})");
  handle(R"({"jsonrpc":"2.0","method":"Ipc/describe","id":null})");
  EXPECT_EQ(wire.sent, (std::vector<std::string>{
                           R"({"id":0,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                           R"({"id":0,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                       }));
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
  EXPECT_TRUE(wire.sent.empty());
}

// Whatever cannot be read is answered, so that no caller waits for a reply that cannot come:
// with the id when it was read before the fault, else with id 0. What reads as a reply (an id, no
// method) completes the request it answers with the error instead, and nothing is sent.
TEST_F(RpcTransportTest, UnreadableMessagesAreAnswered) {
  struct Case {
    const char *name;
    std::string message;
    std::string error;                    // returned by handleMessage
    std::optional<std::int32_t> repliedId; // the id of the error reply; none when nothing is sent
    bool completesRequestOne = false;      // the waiting request 1 ends with the error
  };
  const std::vector<Case> cases = {
      {"empty", "", "Invalid message: no_read_input", 0},
      {"not JSON", "not json", "Invalid message: expected_brace", 0},
      {"an array", R"([{"id":1}])", "Invalid message: expected_brace", 0},
      {"cut short", R"({"jsonrpc":"2.0","method":"Ipc/ping","id":4,"params":{)", "Invalid message: unexpected_end", 4},
      {"a string id", R"({"jsonrpc":"2.0","method":"Ipc/ping","id":"4","params":{}})",
       "Invalid message: parse_number_failure", 0},
      {"a string id first", R"({"id":"4","jsonrpc":"2.0","method":"Ipc/ping","params":{}})",
       "Invalid message: parse_number_failure", 0},
      {"a fractional id", R"({"method":"Ipc/ping","id":4.5})", "Invalid message: parse_number_failure", 0},
      {"an id past 32 bits", R"({"method":"Ipc/ping","id":2147483648})", "Invalid message: parse_number_failure", 0},
      {"an id below 32 bits", R"({"method":"Ipc/ping","id":-2147483649})", "Invalid message: parse_number_failure",
       0},
      {"an id of 64 bits", R"({"method":"Ipc/ping","id":4294967297})", "Invalid message: parse_number_failure", 0},
      {"a method that is no string", R"({"jsonrpc":"2.0","method":7,"id":4})", "Invalid message: expected_quote", 0},
      {"a method that is no string, after the id", R"({"jsonrpc":"2.0","id":4,"method":["Ipc/ping"]})",
       "Invalid message: expected_quote", 4},
      {"invalid UTF-8 in the method", "{\"method\":\"Ipc/p\xC3(ing\",\"id\":4}", "Invalid message: invalid_utf8", 0},
      {"invalid UTF-8 in the method, after the id", "{\"id\":4,\"method\":\"Ipc/p\xC3(ing\",\"params\":{}}",
       "Invalid message: invalid_utf8", 4},
      {"invalid UTF-8 in the params", "{\"method\":\"Ipc/ping\",\"id\":4,\"params\":{\"x\":\"\xFF\"}}",
       "Invalid message: invalid_utf8", 4},
      {"an overlong form in an unknown member", "{\"id\":4,\"method\":\"Ipc/ping\",\"x\":\"\xC0\xAF\"}",
       "Invalid message: invalid_utf8", 4},
      {"an encoded surrogate", "{\"id\":4,\"method\":\"Ipc/ping\",\"params\":\"\xED\xA0\x80\"}",
       "Invalid message: invalid_utf8", 4},
      {"invalid UTF-8 after the object", "{\"id\":4,\"method\":\"Ipc/ping\"} \xE2\x82",
       "Invalid message: not valid UTF-8", 4},
      {"a reply whose error is a number", R"({"id":1,"error":7})", "Invalid message: expected_quote", std::nullopt,
       true},
      {"an error reply whose error object is broken", R"({"jsonrpc":"2.0","method":"","id":1,"error":{"code":"x"}})",
       "Invalid message: expected_quote", std::nullopt, true},
      {"a reply to nothing waiting", R"({"id":7,"error":[1]})", "Invalid message: expected_quote", std::nullopt},
      {"a reply cut short", R"({"id":1,"result":{"pid":)", "Invalid message: unexpected_end", std::nullopt, true},
      {"a reply with invalid UTF-8", "{\"id\":1,\"result\":\"\xF5\"}", "Invalid message: invalid_utf8",
       std::nullopt, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RecordingTransport caseWire;
    ipc::RpcTransport peer(&caseWire);
    Outcome<ipc::PingResponse> waiting;
    peer.request<ipc::PingResponse>(ipc::method::ping, ipc::Ipc_ping_Params{}, waiting.callback());
    caseWire.sent.clear();

    const auto handled = peer.handleMessage(c.message);
    ASSERT_FALSE(handled);
    EXPECT_EQ(handled.error(), c.error);
    if (c.repliedId) {
      EXPECT_EQ(caseWire.sent, std::vector<std::string>{errorReply(*c.repliedId, c.error)});
    } else {
      EXPECT_TRUE(caseWire.sent.empty());
    }
    EXPECT_EQ(waiting.error(), c.completesRequestOne ? c.error : "<none>");

    // The connection goes on: a valid reply still completes the request.
    ASSERT_TRUE(peer.handleMessage(R"({"id":1,"result":{"pid":5}})"));
    EXPECT_EQ(waiting.calls, 1);
  }
}

// --- Time-outs on the event loop ---------------------------------------------------------------

TEST(QtTimeouts, ArmsSingleShotTimersThatFireOnceUnlessCancelled) {
  ipc::QtTimeouts timeouts;
  int fired = 0;
  const auto later = timeouts.start(90s, [&] { ++fired; });
  EXPECT_EQ(timeouts.interval(later), 90s);
  timeouts.cancel(later);
  EXPECT_EQ(timeouts.interval(later), std::nullopt);

  const auto now = timeouts.start(0ms, [&] { ++fired; });
  ASSERT_TRUE(waitUntil([&] { return fired > 0; }));
  EXPECT_EQ(fired, 1);
  EXPECT_EQ(timeouts.interval(now), std::nullopt);
  timeouts.cancel(now); // expired already: nothing
}

// Without time-outs of its own, the peer runs them on the event loop.
TEST(RpcTransport, TimesOutOnTheEventLoopByDefault) {
  RecordingTransport wire;
  ipc::RpcTransport rpc(&wire);
  auto request = rpc.call<void>(ipc::method::browserFocusTab, ipc::Ipc_browserFocusTab_Params{}, 0ms);
  ASSERT_TRUE(waitUntil([&] { return request.isFinished(); }));
  EXPECT_EQ(outcome(request), "Ipc/browserFocusTab timed out");
}

} // namespace
