// The server's dispatch table over the connection's peer, the client programs' calls held
// against it, and the operations of the server's service. How requests, replies and unreadable
// messages are routed is the peer's, tested with it.
#include "server/ipc/ipc_dispatch.h"
#include "server/ipc/ipc_server_service.h"
#include "clients/bridges/browser_link_routing.h"
#include "clients/bridges/mcp_lines.h"
#include "clients/ipc/ipc_client.h"
#include "common/ipc_records.h"
#include "tests/support/fake_ipc_server.h"
#include "tests/support/recording_transport.h"
#include "tests/support/temp_profile.h"

#include <QCoreApplication>
#include <QFuture>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace std::string_literals;

// Stands in for the connection and keeps what is sent, in order, so a test can compare the exact
// text. The view is copied into a string because its characters need not outlive the call, and
// returning true reports each message as sent.
struct RecordingTransport : ipc::AbstractTransport {
  bool send(std::string_view message) override {
    messages.emplace_back(message);
    return true;
  }
  std::vector<std::string> messages;
};

// The operations of the method table's rows, answering at once and counting their calls.
class CountingIpc : public QObject {
public:
  // The future is already finished when it is returned, so the reply is on the transport by the
  // time handleMessage returns and the tests can read it without an event loop. The fixed values
  // show up in the reply as version "v9" and pid 9.
  ipc_gen::IpcFuture<ipc_gen::PingResponse> ping() {
    ++pings;
    return QtFuture::makeReadyValueFuture(ipc::Outcome<ipc_gen::PingResponse>(ipc_gen::PingResponse{"v9", 9}));
  }
  ipc_gen::IpcFuture<ipc_gen::DescribeResponse> describe() {
    ++describes;
    return QtFuture::makeReadyValueFuture(
        ipc::Outcome<ipc_gen::DescribeResponse>(ipc_gen::DescribeResponse{.open = true, .entrypoint = "a:b"}));
  }
  ipc_gen::IpcFuture<ipc_gen::DeeplinkResponse> deeplink(const ipc_gen::DeeplinkRequest &request) {
    calls.push_back("link " + request.url);
    return QtFuture::makeReadyValueFuture(ipc::Outcome<ipc_gen::DeeplinkResponse>(ipc_gen::DeeplinkResponse{}));
  }
  // The recorded line packs the request into one string: appId "ed", one argument and newInstance
  // true give "app ed 1 new". Without newInstance the suffix is absent.
  ipc_gen::IpcFuture<ipc_gen::LaunchAppResponse> launchApp(const ipc_gen::LaunchAppRequest &request) {
    calls.push_back("app " + request.appId + " " + std::to_string(request.args.size()) +
                    (request.newInstance ? " new" : ""));
    return QtFuture::makeReadyValueFuture(
        ipc::Outcome<ipc_gen::LaunchAppResponse>(ipc_gen::LaunchAppResponse{.focusedWindowTitle = "T"}));
  }
  ipc_gen::IpcFuture<ipc_gen::ListCommandsResponse> listCommands() {
    calls.push_back("list");
    // The braces nest as the response, its list of commands, then one command, which is written as
    // {"id":"a:b","name":"B"}.
    return QtFuture::makeReadyValueFuture(
        ipc::Outcome<ipc_gen::ListCommandsResponse>(ipc_gen::ListCommandsResponse{{{"a:b", "B"}}}));
  }
  // Absent optional fields are recorded as "-", which keeps them apart from empty strings: a
  // request with query "q" and no cwd gives "launch a:b q -". The operation then fails on purpose,
  // so the error path of the table is exercised too; the reply carries the text "x" but not the
  // error code.
  ipc_gen::IpcFuture<ipc_gen::LaunchCommandResponse> launchCommand(const ipc_gen::LaunchCommandRequest &request) {
    calls.push_back("launch " + request.entrypoint + " " + request.query.value_or("-") + " " + request.cwd.value_or("-"));
    return QtFuture::makeReadyValueFuture(ipc::Outcome<ipc_gen::LaunchCommandResponse>(ipc::fail(ipc::IpcErrorCode::Failed, "x")));
  }
  ipc_gen::IpcFuture<ipc_gen::DMenuResponse> dmenu(const ipc_gen::DMenuRequest &request) {
    calls.push_back("dmenu " + request.rawContent);
    return QtFuture::makeReadyValueFuture(ipc::Outcome<ipc_gen::DMenuResponse>(ipc_gen::DMenuResponse{"b"}));
  }
  ipc_gen::IpcFuture<void> browserInit(const ipc_gen::BrowserInitRequest &request) {
    calls.push_back("init " + request.id);
    return ok();
  }
  // Records just the number of tabs, so the two empty objects sent by the table test count as
  // "tabs 2" whatever their fields hold.
  ipc_gen::IpcFuture<void> browserTabsChanged(const std::vector<ipc_gen::BrowserTabInfo> &tabs) {
    calls.push_back("tabs " + std::to_string(tabs.size()));
    return ok();
  }
  ipc_gen::IpcFuture<void> browserPermissionsChanged(const std::vector<std::string> &permissions) {
    calls.push_back("permissions " + std::to_string(permissions.size()));
    return ok();
  }
  // Takes two arguments rather than one request record, so its params on the wire have the keys
  // "q" and "params" where others have a single "req". The limit and category are recorded to show
  // that the nested record was read: "fs abc 7 image".
  ipc_gen::IpcFuture<std::vector<ipc_gen::FileResult>> fsQuery(const std::string &query,
                                                               const ipc_gen::FsQueryParams &params) {
    calls.push_back("fs " + query + " " + std::to_string(params.limit) + " " + params.category.value_or("-"));
    return QtFuture::makeReadyValueFuture(ipc::Outcome<std::vector<ipc_gen::FileResult>>(
        std::vector<ipc_gen::FileResult>{{.path = "/a", .score = 3, .category = "other"}}));
  }
  ipc_gen::IpcFuture<ipc_gen::AiListModelsResponse> aiListModels() {
    calls.push_back("models");
    return QtFuture::makeReadyValueFuture(ipc::Outcome<ipc_gen::AiListModelsResponse>(ipc_gen::AiListModelsResponse{}));
  }
  // The second operation that answers with a failure; callers see its text "no" as the error of
  // the reply.
  ipc_gen::IpcFuture<ipc_gen::AiAskResponse> aiAsk(const ipc_gen::AiAskRequest &request) {
    calls.push_back("ask " + request.prompt);
    return QtFuture::makeReadyValueFuture(ipc::Outcome<ipc_gen::AiAskResponse>(ipc::fail(ipc::IpcErrorCode::Unavailable, "no")));
  }
  ipc_gen::IpcFuture<void> mcpSend(const std::string &message) {
    calls.push_back("mcp " + message);
    return ok();
  }
  // A default Outcome<void> is a success without a value, which the peer writes as "result":null.
  static ipc_gen::IpcFuture<void> ok() { return QtFuture::makeReadyValueFuture(ipc::Outcome<void>()); }
  // Pings and describes are counted here and not added to calls, so the expected call lists leave
  // them out.
  int pings = 0;
  int describes = 0;
  std::vector<std::string> calls;
};

// Each method of the table reaches its operation; every other name, the protocol's methods that
// have no operation yet among them, is "Method not found" and runs nothing.
TEST(IpcDispatch, ServesExactlyTheOperationsOfItsTable) {
  // Declared before the peer, which keeps a pointer to it, so that it is destroyed after the peer.
  RecordingTransport wire;
  ipc::RpcTransport rpc(&wire);
  auto *ipc = new CountingIpc;
  ipc_gen::Server server(rpc, ipc);
  // The server becomes the parent of the operations object and deletes it with itself, which is
  // why the plain new above needs no matching delete.
  EXPECT_EQ(ipc->parent(), &server);

  // Each row gives a method, the complete reply expected and the params to send, which default to
  // an empty object for methods without arguments. Replies are compared as text, so the order of
  // keys matters: successes start with "id", errors with "jsonrpc" and an empty "method".
  const struct {
    const char *method;
    std::string reply;
    std::string params = "{}";
  } cases[] = {
      {"Ipc/ping", R"({"id":1,"jsonrpc":"2.0","result":{"version":"v9","pid":9}})"},
      {"Ipc/describe", R"({"id":1,"jsonrpc":"2.0","result":{"open":true,"entrypoint":"a:b"}})"},
      {"Ipc/browserInit", R"({"id":1,"jsonrpc":"2.0","result":null})", R"({"req":{"id":"f"}})"},
      {"Ipc/browserTabsChanged", R"({"id":1,"jsonrpc":"2.0","result":null})", R"({"tabs":[{},{}]})"},
      {"Ipc/browserPermissionsChanged", R"({"id":1,"jsonrpc":"2.0","result":null})", R"({"permissions":["a"]})"},
      {"Ipc/deeplink", R"({"id":1,"jsonrpc":"2.0","result":{}})", R"({"req":{"url":"orvanta://toggle"}})"},
      {"Ipc/launchApp", R"({"id":1,"jsonrpc":"2.0","result":{"focusedWindowTitle":"T"}})",
       R"({"req":{"appId":"ed","args":["a"],"newInstance":true}})"},
      {"Ipc/listCommands", R"({"id":1,"jsonrpc":"2.0","result":{"commands":[{"id":"a:b","name":"B"}]}})"},
      {"Ipc/launchCommand", R"({"jsonrpc":"2.0","method":"","id":1,"error":"x"})",
       R"({"req":{"entrypoint":"a:b","query":"q"}})"},
      {"Ipc/dmenu", R"({"id":1,"jsonrpc":"2.0","result":{"output":"b"}})", R"({"req":{"rawContent":"a\nb"}})"},
      {"Ipc/fsQuery", R"({"id":1,"jsonrpc":"2.0","result":[{"path":"/a","score":3,"category":"other"}]})",
       R"({"q":"abc","params":{"limit":7,"category":"image"}})"},
      {"Ipc/aiListModels", R"({"id":1,"jsonrpc":"2.0","result":{"models":[]}})"},
      {"Ipc/aiAsk", R"({"jsonrpc":"2.0","method":"","id":1,"error":"no"})", R"({"req":{"prompt":"hi"}})"},
      {"Ipc/mcpSend", R"({"id":1,"jsonrpc":"2.0","result":null})", R"({"message":"{}"})"},
      {"Ipc/PING", R"({"jsonrpc":"2.0","method":"","id":1,"error":"Method not found: Ipc/PING"})"},
  };
  // Each request reuses id 1, which is free again because the previous one was answered before the
  // next is sent. The first row, for instance, sends
  // {"jsonrpc":"2.0","method":"Ipc/ping","id":1,"params":{}}. An unknown method still makes
  // handleMessage return true, since it is answered with an error reply.
  for (const auto &c : cases) {
    wire.messages.clear();
    ASSERT_TRUE(rpc.handleMessage(R"({"jsonrpc":"2.0","method":")"s + c.method + R"(","id":1,"params":)" + c.params +
                                  "}"));
    EXPECT_EQ(wire.messages, std::vector<std::string>{c.reply}) << c.method;
  }
  EXPECT_EQ(ipc->pings, 1);
  EXPECT_EQ(ipc->describes, 1);
  // The order is that of the rows above. "Ipc/PING" leaves no entry and does not raise the ping
  // count, so names are matched with their case. The "\n" of the dmenu row is a JSON escape inside
  // a raw string and arrives here as a real line break.
  EXPECT_EQ(ipc->calls, (std::vector<std::string>{"init f", "tabs 2", "permissions 1", "link orvanta://toggle",
                                                  "app ed 1 new", "list", "launch a:b q -", "dmenu a\nb", "fs abc 7 image",
                                                  "models", "ask hi", "mcp {}"}));
}

// The method table, on the peer of a connection, with the operations of CountingIpc.
struct TableServer {
  // The order of members matters: the peer points at wire, and the server uses both the peer and
  // the operations. Destruction runs in reverse, so the server goes first and takes ipc with it
  // while the peer and wire still exist.
  RecordingTransport wire;
  ipc::RpcTransport rpc{&wire};
  CountingIpc *ipc = new CountingIpc;
  ipc_gen::Server server{rpc, ipc};

  // The messages the server sends for one it receives.
  std::vector<std::string> answer(std::string_view message) {
    // Clearing first drops messages left from earlier and also gives the vector a known state
    // again after the move below.
    wire.messages.clear();
    EXPECT_TRUE(rpc.handleMessage(message)) << message;
    return std::move(wire.messages);
  }
};

// The error text of a result, or "<ok>".
template <class T> std::string outcomeOf(const ipc::Result<T> &result) { return result ? "<ok>" : result.error(); }
// The client's calls fail with a record holding a message, where ipc::Result holds the text
// itself; the overloads let the test treat both alike.
template <class T> std::string outcomeOf(const cli::CallResult<T> &result) { return result ? "<ok>" : result.error().message; }

// Every call the client programs make, through their own code, reaches its operation over the
// server's method table, the client writing the params record the server reads and reading the
// result record it writes (a record read strictly refuses a key it does not know); and every
// method of the table is called by one of them, so the two sides cannot drift apart unseen.
TEST(IpcMethodTable, TheClientsCallEveryMethodTheServerServes) {
  testsupport::TempProfile profile;
  // Collects method names from both halves of the test, the pipe client and the bridges, for the
  // comparison with the table at the end.
  std::set<std::string> called;
  // The command line's calls, on the pipe; the table answers on the fake endpoint's thread.
  std::unique_ptr<TableServer> pipeServer;
  testsupport::FakeIpcServer endpoint([&pipeServer](const testsupport::FakeIpcServer::Message &message) {
    // Built on the first message, so that its objects are created on the thread that uses them and
    // not on the test's. Later messages share the same server. The pointer is declared before the
    // endpoint because the handler refers to it and must not outlive it.
    if (!pipeServer)
      pipeServer = std::make_unique<TableServer>();
    return testsupport::FakeIpcServer::Answer{.messages = pipeServer->answer(message.raw)};
  });
  ASSERT_TRUE(endpoint.listening());
  {
    // The inner block destroys the client before the endpoint's received messages are read.
    auto client = cli::IpcClient::connect();
    ASSERT_TRUE(client) << client.error();
    EXPECT_EQ(outcomeOf(client->ping()), "<ok>");
    EXPECT_EQ(outcomeOf(client->describe()), "<ok>");
    EXPECT_EQ(outcomeOf(client->listCommands()), "<ok>");
    EXPECT_EQ(outcomeOf(client->aiListModels()), "<ok>");
    // "no" is the failure CountingIpc returns, so seeing it proves that the request was read and
    // reached the operation; a request refused earlier would carry another text. The "x" of
    // launchCommand works the same way.
    EXPECT_EQ(outcomeOf(client->aiAsk({.prompt = "hi", .model = "p:m", .attachments = {"/a"}})), "no");
    EXPECT_EQ(outcomeOf(client->deeplink({.url = "orvanta://toggle"})), "<ok>");
    EXPECT_EQ(outcomeOf(client->dmenu({.rawContent = "a\nb", .format = ipc::DMenuOutputFormat::Index})), "<ok>");
    EXPECT_EQ(outcomeOf(client->launchApp({.appId = "ed", .args = {"a"}, .newInstance = true})), "<ok>");
    EXPECT_EQ(outcomeOf(client->launchCommand({.entrypoint = "a:b", .args = {}, .cwd = "/", .query = "q"})), "x");
    EXPECT_EQ(outcomeOf(client->fsQuery("abc", 7, "image")), "<ok>");
  }
  for (const auto &message : endpoint.received())
    called.insert(message.method);

  // The browser link's requests, from the extension's messages, over a peer wired to the table.
  TableServer linkServer;
  // Requests pile up here unanswered until the loop below carries them to linkServer and brings
  // the replies back, which makes the exchange run in one thread and in a fixed order.
  testsupport::RecordingTransport toServer;
  ipc::RpcTransport rpc(&toServer);
  std::vector<std::string> lines;
  bridges::ExtensionPort port{[](std::string_view) {}};
  bridges::ExtensionRouter router{port, rpc, [](std::string_view) {},
                                  [&](std::string_view line) { lines.emplace_back(line); }};
  router.routeExtensionMessage(R"({"id":7,"method":"browser/init","data":{"id":"c","name":"Chrome",)"
                               R"("engine":"chromium","version":null,"protocolVersion":2,"icons":[1]}})");
  router.routeExtensionMessage(R"({"method":"browser/tabs-changed","data":[{"id":3,"windowId":1,"title":"Inbox",)"
                               R"("url":"https://a/","active":true,"muted":false,"audible":false,"lastAccessed":1,)"
                               R"("pinned":false}]})");
  router.routeExtensionMessage(R"({"method":"browser/permissions-changed","data":["tabs"]})");
  // The MCP bridge relays a line of its client; what it answers that client itself (a refusal, a
  // relay that failed) is kept apart.
  const std::string mcpLine = R"({"jsonrpc":"2.0","id":4,"method":"tools/list"})";
  std::vector<std::string> mcpAnswers;
  bridges::relayMcpLine(rpc, mcpLine, [&](const std::string &answer) { mcpAnswers.push_back(answer); });
  // The exchange empties the queue before the loop, so anything the peer sends while handling a
  // reply is appended to a fresh vector and cannot disturb the iteration.
  for (const std::string &request : std::exchange(toServer.sent, {})) {
    // A message without a method would add an empty name, which would show up in the comparison of
    // names below.
    called.insert(ipc::fromJson<ipc::RpcMessage>(request)->method.value_or(""));
    for (const std::string &reply : linkServer.answer(request))
      EXPECT_TRUE(rpc.handleMessage(reply)) << reply;
  }
  EXPECT_EQ(rpc.pendingCount(), 0u) << "every request was answered";
  EXPECT_EQ(std::ranges::count(lines, std::string("browserInit ok")), 1) << testing::PrintToString(lines);
  // The line must arrive unchanged, as one string inside the params, and exactly once.
  EXPECT_EQ(std::ranges::count(linkServer.ipc->calls, "mcp " + mcpLine), 1) << testing::PrintToString(linkServer.ipc->calls);
  EXPECT_EQ(mcpAnswers, std::vector<std::string>{}) << "the relay failed";
  // Only the init has its success line looked for by name; for the other calls the test relies on
  // no line containing "failed".
  EXPECT_EQ(std::ranges::count_if(lines, [](const std::string &line) { return line.contains("failed"); }), 0)
      << testing::PrintToString(lines);

  const std::vector<std::string_view> table = ipc_gen::Server::methods();
  // Equality checks both directions: a row that no client calls and a call that has no row each
  // make the sets differ.
  EXPECT_EQ(called, std::set<std::string>(table.begin(), table.end()));
  // The comparison above works on sets and so cannot see a repeated name. Two rows for one method
  // would make the table one longer than its set.
  EXPECT_EQ(table.size(), std::set<std::string_view>(table.begin(), table.end()).size()) << "a method has two rows";
}

// The operations of the server's own service.
TEST(IpcService, PingAndDescribeWithoutALauncher) {
  RecordingTransport wire;
  ipc::RpcTransport rpc(&wire);
  // With an empty context there is no launcherState callback, and describe must then report a
  // closed launcher with an empty entrypoint instead of failing.
  IpcService service(rpc, IpcContext{});
  // result() waits until the future is finished, and this test runs no event loop, so the
  // operation has to complete without one.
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
  ipc::RpcTransport rpc(&wire);
  // The callback supplies both values, and the test expects describe to pass them on as they are.
  IpcService service(rpc, IpcContext{.launcherState = [] { return IpcLauncherState{true, "clipboard:history"}; }});
  const auto state = service.describe().result();
  ASSERT_TRUE(state.has_value());
  EXPECT_TRUE(state->open);
  EXPECT_EQ(state->entrypoint, "clipboard:history");
}

TEST(IpcService, NotificationsGoThroughItsOwnTransport) {
  RecordingTransport wire;
  ipc::RpcTransport rpc(&wire);
  IpcService service(rpc, IpcContext{});
  service.aiData({.completionId = "completion-0", .data = "hi", .done = false});
  service.aiFailed({.completionId = "completion-0", .error = "bad"});
  service.mcpMessage({.message = "{}"});
  // Notifications carry no "id", as no reply is expected. The three messages are compared in one
  // go, so their order must be that of the calls.
  EXPECT_EQ(wire.messages,
            (std::vector<std::string>{
                R"({"jsonrpc":"2.0","method":"Ipc/aiData","params":{"completionId":"completion-0","data":"hi","done":false}})",
                R"({"jsonrpc":"2.0","method":"Ipc/aiFailed","params":{"completionId":"completion-0","error":"bad"}})",
                R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})",
            }));
}

} // namespace
