// The outgoing side of a connection: the exact messages written, and the life of a request the
// server sends to a client (ids, replies, time-outs, the end of the connection).
#include "server/ipc/tests/ipc_test_client.h"

#include "server/ipc/ipc_frame.h"
#include "server/ipc/ipc_rpc.h"
#include "common/ipc_records.h"

#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace {

using ipctest::outcome;

// Stands in for the socket and keeps the messages in the order they were written. Each test
// declares it before the RpcTransport, so it is destroyed after the object that writes to it.
struct RecordingTransport : ipc_gen::AbstractTransport {
  // Copies the bytes, since a string_view does not keep the sender's buffer alive.
  void send(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

// Returns false when kWaitMs pass first. qWaitFor processes events while it polls, so timers on
// this thread can fire; a blocking wait on the future would hold them up.
template <class T> bool waitFinished(const QFuture<T> &future) {
  return QTest::qWaitFor([&] { return future.isFinished(); }, ipctest::kWaitMs);
}

TEST(IpcRpc, WritersProduceTheExactEnvelopes) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  // The result is JSON text already and goes into the envelope as it is: null stays bare here, and
  // the object on the next line gets no quotes. The error text further down is a plain string and
  // is quoted.
  rpc.sendResponse(9, "null");
  rpc.sendResponse(3, R"({"open":false,"entrypoint":""})");
  rpc.respondError(5, "Unknown command entrypoint: foo");
  rpc.notify("Ipc/mcpMessage", R"({"message":"{}"})");
  ipc_gen::RpcRequest request;
  request.method = "Ipc/browserClearHistory";
  request.id = 4;
  request.params = "{}";
  rpc.sendRequest(request);
  // Compared as text, so key order counts: a result starts with its id, the other envelopes with
  // jsonrpc. An error carries an empty method, and a notification has no id.
  EXPECT_EQ(wire.messages, (std::vector<std::string>{
                               R"({"id":9,"jsonrpc":"2.0","result":null})",
                               R"({"id":3,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                               R"({"jsonrpc":"2.0","method":"","id":5,"error":"Unknown command entrypoint: foo"})",
                               R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})",
                               R"({"jsonrpc":"2.0","method":"Ipc/browserClearHistory","id":4,"params":{}})",
                           }));
}

TEST(IpcRpc, AReplyTooLargeForAFrameBecomesAnErrorReply) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  // The body alone is kMaxIpcFrameBody + 2 bytes with its quotes, so it is over the limit before
  // the envelope adds anything. The error keeps id 2, which lets the caller match it to its
  // request.
  rpc.sendResponse(2, '"' + std::string(kMaxIpcFrameBody, 'a') + '"');
  ASSERT_EQ(wire.messages.size(), 1u);
  EXPECT_EQ(wire.messages[0], R"({"jsonrpc":"2.0","method":"","id":2,"error":"The reply is too large to send"})");
}

TEST(IpcRpc, RequestsAreNumberedFromOneAndCompletedByTheirReplies) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  // With 60s the time-out stays out of the way, and only resolve() can finish these requests.
  auto focus = rpc.call<void>(ipc_gen::method::browserFocusTab, ipc_gen::Ipc_browserFocusTab_Params{.tabId = 12}, 60s);
  auto bookmarks = rpc.call<std::vector<ipc_gen::BrowserBookmarkInfo>>(ipc_gen::method::browserGetBookmarks,
                                                                       ipc_gen::Ipc_browserGetBookmarks_Params{}, 60s);
  ASSERT_EQ(wire.messages.size(), 2u);
  EXPECT_EQ(wire.messages[0], R"({"jsonrpc":"2.0","method":"Ipc/browserFocusTab","id":1,"params":{"tabId":12}})");
  EXPECT_EQ(wire.messages[1], R"({"jsonrpc":"2.0","method":"Ipc/browserGetBookmarks","id":2,"params":{}})");
  EXPECT_EQ(rpc.pendingCount(), 2u);

  // Answered in the other order; a void result's content is not looked at.
  rpc.resolve(2, std::nullopt, R"([{"id":"b1","title":"T","url":"u","folder":["x"],"dateAdded":1,"extra":0}])");
  rpc.resolve(1, std::nullopt, R"("anything")");
  // No waiting is needed: resolve() finishes the future before it returns.
  ASSERT_TRUE(bookmarks.isFinished());
  // Must hold before result() is dereferenced below, because a failed request has no value to
  // read.
  ASSERT_EQ(outcome(bookmarks), "<ok>");
  ASSERT_EQ(bookmarks.result()->size(), 1u);
  EXPECT_EQ(bookmarks.result()->front().id, "b1");
  ASSERT_TRUE(focus.isFinished());
  EXPECT_EQ(outcome(focus), "<ok>");
  EXPECT_EQ(rpc.pendingCount(), 0u);
}

TEST(IpcRpc, ErrorsUnreadableResultsAndStrayReplies) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  // Gets id 1 and the next call id 2; the replies below rely on this order.
  auto withError = rpc.call<void>(ipc_gen::method::browserCloseTab, ipc_gen::Ipc_browserCloseTab_Params{}, 60s);
  auto unreadable = rpc.call<std::vector<ipc_gen::BrowserHistoryItemInfo>>(
      ipc_gen::method::browserSearchHistory, ipc_gen::Ipc_browserSearchHistory_Params{}, 60s);

  rpc.resolve(77, std::nullopt, "null"); // never sent: ignored
  rpc.resolve(1, std::string("No tab with id 0"), "null"); // the error wins over the result
  rpc.resolve(1, std::nullopt, "null");                   // already answered: ignored
  rpc.resolve(2, std::nullopt, R"({"not":"an array"})");

  ASSERT_TRUE(withError.isFinished());
  EXPECT_EQ(outcome(withError), "No tab with id 0");
  ASSERT_TRUE(unreadable.isFinished());
  // A reply that cannot be decoded still finishes its request, with the decoder's error as the
  // outcome.
  EXPECT_EQ(outcome(unreadable), "expected_bracket");
}

TEST(IpcRpc, ARequestTimesOutAndALateReplyIsDropped) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  auto request = rpc.call<void>(ipc_gen::method::browserRemoveBookmark, ipc_gen::Ipc_browserRemoveBookmark_Params{},
                                1ms);
  ASSERT_TRUE(waitFinished(request));
  EXPECT_EQ(outcome(request), "Ipc/browserRemoveBookmark timed out");
  // The time-out already finished request 1, so this reply must neither change the outcome nor
  // bring the entry back.
  rpc.resolve(1, std::nullopt, "null");
  EXPECT_EQ(outcome(request), "Ipc/browserRemoveBookmark timed out");
  EXPECT_EQ(rpc.pendingCount(), 0u);
}

TEST(IpcRpc, TheEndOfTheConnectionEndsWaitingRequests) {
  RecordingTransport wire;
  // Held by pointer so the test can destroy the transport while the futures and the wire live on.
  auto rpc = std::make_unique<ipc_gen::RpcTransport>(wire);
  auto first = rpc->call<void>(ipc_gen::method::browserClearHistory, ipc_gen::Ipc_browserClearHistory_Params{}, 60s);
  auto second = rpc->call<void>(ipc_gen::method::browserRequestPermission,
                                ipc_gen::Ipc_browserRequestPermission_Params{}, 1ms);
  // No events are processed between the calls and this line, so a timer on this thread cannot fire
  // first, even if 1ms has passed. Both requests therefore end with the same error.
  rpc.reset();
  ASSERT_TRUE(first.isFinished());
  EXPECT_EQ(outcome(first), "Connection closed");
  ASSERT_TRUE(second.isFinished());
  EXPECT_EQ(outcome(second), "Connection closed");
  // The time-out of the second would have fired by now if it had outlived the transport.
  QTest::qWait(20);
}

} // namespace
