// Dispatch of requests to operations and the replies written for them.
#include "server/ipc/ipc_dispatch.h"
#include "server/ipc/ipc_server_service.h"
#include "common/ipc_records.h"

#include <QCoreApplication>
#include <QPromise>
#include <QTest>
#include <QFuture>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct RecordingTransport : ipc_gen::AbstractTransport {
  void send(std::string_view message) override { messages.emplace_back(message); }
  std::vector<std::string> messages;
};

constexpr int kWaitMs = 10000;

// Operations whose futures the test finishes.
class ControlledIpc : public ipc_gen::AbstractIpc {
public:
  ipc_gen::IpcFuture<ipc_gen::PingResponse> ping() override {
    ++pings;
    pingPromise = std::make_unique<QPromise<std::expected<ipc_gen::PingResponse, std::string>>>();
    pingPromise->start();
    return pingPromise->future();
  }
  ipc_gen::IpcFuture<ipc_gen::DescribeResponse> describe() override {
    ++describes;
    if (describeFuture)
      return *describeFuture;
    describePromise = std::make_unique<QPromise<std::expected<ipc_gen::DescribeResponse, std::string>>>();
    describePromise->start();
    return describePromise->future();
  }

  int pings = 0;
  int describes = 0;
  std::unique_ptr<QPromise<std::expected<ipc_gen::PingResponse, std::string>>> pingPromise;
  std::unique_ptr<QPromise<std::expected<ipc_gen::DescribeResponse, std::string>>> describePromise;
  std::optional<ipc_gen::IpcFuture<ipc_gen::DescribeResponse>> describeFuture;
};

ipc_gen::RpcRequest request(std::string method, std::int32_t id, std::string params = "{}") {
  ipc_gen::RpcRequest result;
  result.method = std::move(method);
  result.id = id;
  result.params = std::move(params);
  return result;
}

struct IpcDispatch : ::testing::Test {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc{wire};
  ControlledIpc *ipc = new ControlledIpc;
  ipc_gen::Server server{rpc, ipc};

  bool waitForMessages(std::size_t count) {
    return QTest::qWaitFor([&] { return wire.messages.size() >= count; }, kWaitMs);
  }
};

TEST_F(IpcDispatch, RepliesLeaveInTheOrderOperationsFinish) {
  server.dispatch(request("Ipc/ping", 1));
  server.dispatch(request("Ipc/describe", 2));
  EXPECT_TRUE(wire.messages.empty());

  ipc->describePromise->addResult(ipc_gen::DescribeResponse{.open = true, .entrypoint = "clipboard:history"});
  ipc->describePromise->finish();
  ASSERT_TRUE(waitForMessages(1));
  ipc->pingPromise->addResult(std::unexpected(std::string("Failed to do the thing")));
  ipc->pingPromise->finish();
  ASSERT_TRUE(waitForMessages(2));
  EXPECT_EQ(wire.messages, (std::vector<std::string>{
                               R"({"id":2,"jsonrpc":"2.0","result":{"open":true,"entrypoint":"clipboard:history"}})",
                               R"({"jsonrpc":"2.0","method":"","id":1,"error":"Failed to do the thing"})",
                           }));
}

TEST_F(IpcDispatch, UnknownMethodsGetNoReplyAndRunNothing) {
  for (const char *name : {"Ipc/Ping", "ipc/ping", "Ipc/ping ", "Ipc/deeplink", "Ipc/launchApp", "Ipc/mcpSend", "x"})
    server.dispatch(request(name, 3));
  QCoreApplication::processEvents();
  EXPECT_TRUE(wire.messages.empty());
  EXPECT_EQ(ipc->pings + ipc->describes, 0);
}

// Params that do not decode are answered with the decoder's error; the operation never runs.
TEST_F(IpcDispatch, ParamsThatFailToDecodeAreAnsweredWithTheError) {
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
    wire.messages.clear();
    server.dispatch(request("Ipc/describe", id, c.params));
    ASSERT_EQ(wire.messages.size(), 1u) << c.params;
    EXPECT_EQ(wire.messages[0],
              std::string(R"({"jsonrpc":"2.0","method":"","id":)") + std::to_string(id) + R"(,"error":")" + c.error +
                  R"("})")
        << c.params;
    ++id;
  }
  EXPECT_EQ(ipc->describes, 0);
}

TEST_F(IpcDispatch, AbsentOrBlankParamsRunTheOperation) {
  ipc->describeFuture = QtFuture::makeReadyValueFuture(
      std::expected<ipc_gen::DescribeResponse, std::string>(ipc_gen::DescribeResponse{}));
  server.dispatch(request("Ipc/describe", 0, ""));
  server.dispatch(request("Ipc/describe", 4, " { \n\t} "));
  // Finished futures are answered within the dispatch.
  EXPECT_EQ(wire.messages, (std::vector<std::string>{
                               R"({"id":0,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                               R"({"id":4,"jsonrpc":"2.0","result":{"open":false,"entrypoint":""}})",
                           }));
}

// A future without a result is answered with an error instead of being read.
TEST_F(IpcDispatch, AFutureWithoutAResultIsAnsweredWithAnError) {
  const std::string expected = R"({"jsonrpc":"2.0","method":"","id":6,"error":"The request was cancelled"})";

  ipc->describeFuture = QtFuture::makeExceptionalFuture<std::expected<ipc_gen::DescribeResponse, std::string>>(
      std::make_exception_ptr(std::runtime_error("boom")));
  server.dispatch(request("Ipc/describe", 6));
  ASSERT_EQ(wire.messages.size(), 1u);
  EXPECT_EQ(wire.messages[0], expected);

  wire.messages.clear();
  server.dispatch(request("Ipc/ping", 6));
  ipc->pingPromise->future().cancel();
  ipc->pingPromise->finish();
  ASSERT_TRUE(waitForMessages(1));
  EXPECT_EQ(wire.messages[0], expected);
}

// The operations of the server's own service.
TEST(IpcService, PingAndDescribeWithoutALauncher) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  IpcService service(rpc, IpcContext{});
  const auto ping = service.ping().result();
  ASSERT_TRUE(ping.has_value());
  EXPECT_EQ(ping->version, IpcService::versionText());
  EXPECT_EQ(ping->version.front(), 'v');
  EXPECT_EQ(ping->pid, QCoreApplication::applicationPid());

  const auto closed = service.describe().result();
  ASSERT_TRUE(closed.has_value());
  EXPECT_FALSE(closed->open);
  EXPECT_EQ(closed->entrypoint, "");
}

TEST(IpcService, DescribeReportsTheLauncherState) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  IpcService service(rpc, IpcContext{.launcherState = [] { return IpcLauncherState{true, "clipboard:history"}; }});
  const auto state = service.describe().result();
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->open);
  EXPECT_EQ(state->entrypoint, "clipboard:history");
}

TEST(IpcService, NotificationsGoThroughItsOwnTransport) {
  RecordingTransport wire;
  ipc_gen::RpcTransport rpc(wire);
  IpcService service(rpc, IpcContext{});
  service.aiData({.completionId = "completion-0", .data = "hi", .done = false});
  service.aiFailed({.completionId = "completion-0", .error = "bad"});
  service.mcpMessage({.message = "{}"});
  EXPECT_EQ(wire.messages,
            (std::vector<std::string>{
                R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{"completionId":"completion-0","data":"hi","done":false}})",
                R"({"jsonrpc":"2.0","method":"Ipc/aiFailed","params":{"completionId":"completion-0","error":"bad"}})",
                R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})",
            }));
}

} // namespace
