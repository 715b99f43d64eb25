// The MCP server over a real tool registry, fed message texts as a bridge's connection would:
// what each request gets back byte for byte, which tools are offered and how, calls that run,
// fail, ask for approval or are cancelled, and when the list change is announced.
#include "server/ai/mcp/mcp_server.h"

#include "mcp_fixture.h"

#include "build_info.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <chrono>
#include <expected>
#include <string>
#include <vector>

namespace {

using AI::ToolPolicy;
using mcptest::FakeTool;
using mcptest::ToolSpec;

constexpr std::string_view kAskingPolicyText = "This tool is set to \\\"Ask every time\\\"; set it to \\\"Always "
                                               "allow\\\" in the AI settings to use it from other programs.";
constexpr std::string_view kAskingCallText =
    "This call needs your approval, which cannot be given from another program; make it in the launcher's chat.";

class McpServerTest : public mcptest::McpRegistryTest {
protected:
  AI::McpServer &server() {
    if (!m_server) {
      m_server = std::make_unique<AI::McpServer>(registry());
      QObject::connect(m_server.get(), &AI::McpServer::messageReady,
                       [this](const std::string &message) { sent.push_back(message); });
    }
    return *m_server;
  }

  // What handling one message emitted before it returned.
  std::vector<std::string> answer(const std::string &message) {
    sent.clear();
    server().handleMessage(message);
    return sent;
  }

  // The reply to a call, which comes on a later turn of the event loop.
  std::string callReply(const std::string &message) {
    sent.clear();
    server().handleMessage(message);
    EXPECT_TRUE(testsupport::waitUntil([this] { return !sent.empty(); })) << message;
    return sent.empty() ? std::string() : sent.front();
  }

  void destroyServer() { m_server.reset(); }

  std::vector<std::string> sent;

private:
  std::unique_ptr<AI::McpServer> m_server;
};

using Lines = std::vector<std::string>;

TEST_F(McpServerTest, RequestsAreAnsweredByteForByteAndWhatIsNoRequestGetsNothing) {
  setTools({});
  const std::string version = std::string("v") + build_info::version;
  const struct {
    std::string in;
    Lines out;
  } cases[] = {
      {R"({"jsonrpc":"2.0","id":7,"method":"ping"})", {R"({"jsonrpc":"2.0","id":7,"result":{}})"}},
      {R"({"jsonrpc":"2.0","id":"ab","method":"ping","params":null})", {R"({"jsonrpc":"2.0","id":"ab","result":{}})"}},
      {R"({"id":1.50,"method":"ping"})", {R"({"jsonrpc":"2.0","id":1.50,"result":{}})"}},
      {R"({"jsonrpc":"2.0","id":3,"method":"resources/list"})",
       {R"({"jsonrpc":"2.0","id":3,"error":{"code":-32601,"message":"Method not found: resources/list"}})"}},
      {R"({"jsonrpc":"2.0","id":4,"method":"tools/call","params":[]})",
       {R"({"jsonrpc":"2.0","id":4,"error":{"code":-32602,"message":"Invalid tool call"}})"}},
      {R"({"jsonrpc":"2.0","id":5,"method":"tools/call","params":{"name":null}})",
       {R"({"jsonrpc":"2.0","id":5,"error":{"code":-32602,"message":"Invalid tool call"}})"}},
      {R"({"jsonrpc":"2.0","id":6,"method":"tools/call","params":{}})",
       {R"({"jsonrpc":"2.0","id":6,"error":{"code":-32602,"message":"Unknown tool: "}})"}},
      {R"({"jsonrpc":"2.0","id":8,"method":"tools/list"})", {R"({"jsonrpc":"2.0","id":8,"result":{"tools":[]}})"}},
      {R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})",
       {R"({"jsonrpc":"2.0","id":1,"result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{"listChanged":true}},"serverInfo":{"name":"orvanta","title":"Orvanta","version":")" +
        version + R"("}}})"}},
      {R"({"id":2,"method":"initialize","params":{"protocolVersion":"2025-06-18","capabilities":{}}})",
       {R"({"jsonrpc":"2.0","id":2,"result":{"protocolVersion":"2025-06-18","capabilities":{"tools":{"listChanged":true}},"serverInfo":{"name":"orvanta","title":"Orvanta","version":")" +
        version + R"("}}})"}},
      {R"({"id":9,"method":"initialize","params":{"protocolVersion":5}})",
       {R"({"jsonrpc":"2.0","id":9,"result":{"protocolVersion":"2025-11-25","capabilities":{"tools":{"listChanged":true}},"serverInfo":{"name":"orvanta","title":"Orvanta","version":")" +
        version + R"("}}})"}},
      {R"({"jsonrpc":"2.0","id":null,"method":"ping"})", {}},
      {R"(hello)", {}},
      {R"({"jsonrpc":"2.0","id":10})", {}},
      {R"({"jsonrpc":"2.0","id":11,"result":{}})", {}},
      {R"({"jsonrpc":"2.0","id":12,"method":7})", {}},
      {R"([1,2])", {}},
      {"", {}},
      {R"({"jsonrpc":"2.0","method":"notifications/unknown"})", {}},
  };
  for (const auto &[in, out] : cases)
    EXPECT_EQ(answer(in), out) << in;
}

TEST_F(McpServerTest, ListsOfferedToolsInRegistryOrderWithTheirTextsAndHints) {
  setTools({{.id = "first", .readOnly = true},
            {.id = "hidden", .mcp = false},
            {.id = "off", .policy = ToolPolicy::Disabled},
            {.id = "asking", .policy = ToolPolicy::Ask, .destructive = false},
            {.id = "self_asking", .asksItself = true},
            {.id = "confirming", .asksItself = true, .onlyConfirms = true},
            {.id = "both", .readOnly = false, .destructive = true}});
  // Tools that would need an approval nobody here can give are left out: every call of them fails.
  EXPECT_EQ(answer(R"({"id":1,"method":"tools/list","params":{"cursor":"x"}})"),
            Lines{R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)"
                  R"({"name":"t_first","title":"Title of first","description":"Model text of first","inputSchema":{"type":"object"},"annotations":{"readOnlyHint":true}},)"
                  R"({"name":"t_confirming","title":"Title of confirming","description":"Model text of confirming","inputSchema":{"type":"object"},"annotations":{}},)"
                  R"({"name":"t_both","title":"Title of both","description":"Model text of both","inputSchema":{"type":"object"},"annotations":{"readOnlyHint":false,"destructiveHint":true}})"
                  R"(]}})"});
  ASSERT_TRUE(setPolicy("asking", ToolPolicy::Allow));
  EXPECT_EQ(answer(R"({"id":1,"method":"tools/list"})"),
            Lines{R"({"jsonrpc":"2.0","id":1,"result":{"tools":[)"
                  R"({"name":"t_first","title":"Title of first","description":"Model text of first","inputSchema":{"type":"object"},"annotations":{"readOnlyHint":true}},)"
                  R"({"name":"t_asking","title":"Title of asking","description":"Model text of asking","inputSchema":{"type":"object"},"annotations":{"destructiveHint":false}},)"
                  R"({"name":"t_confirming","title":"Title of confirming","description":"Model text of confirming","inputSchema":{"type":"object"},"annotations":{}},)"
                  R"({"name":"t_both","title":"Title of both","description":"Model text of both","inputSchema":{"type":"object"},"annotations":{"readOnlyHint":false,"destructiveHint":true}})"
                  R"(]}})"})
      << "allowed in the settings, it is offered";

  // Absent from the list means absent for calls too.
  for (const char *name : {"t_hidden", "t_off", "t_nothing"})
    EXPECT_EQ(answer(std::string(R"({"id":2,"method":"tools/call","params":{"name":")") + name + R"("}})"),
              Lines{std::string(R"({"jsonrpc":"2.0","id":2,"error":{"code":-32602,"message":"Unknown tool: )") + name +
                    R"("}})"});
  EXPECT_TRUE(log("hidden").runs.empty());
  EXPECT_TRUE(log("off").runs.empty());
}

TEST_F(McpServerTest, CallsRunOnlyToolsThatNeedNoApproval) {
  setTools({{.id = "plain", .mode = FakeTool::Mode::WorkerThread, .result = "ran \"ok\""},
            {.id = "failing", .result = "it broke", .resultFailed = true},
            {.id = "throwing", .mode = FakeTool::Mode::Throwing, .result = "thrown at start"},
            {.id = "throwing_work", .mode = FakeTool::Mode::ThrowingWork, .result = "thrown in the work"},
            {.id = "unanswered", .mode = FakeTool::Mode::Unanswered},
            {.id = "asking", .policy = ToolPolicy::Ask},
            {.id = "self_asking", .asksItself = true},
            {.id = "confirming", .asksItself = true, .onlyConfirms = true}});

  EXPECT_EQ(callReply(R"({"id":1,"method":"tools/call","params":{"name":"t_plain"}})"),
            R"({"jsonrpc":"2.0","id":1,"result":{"content":[{"type":"text","text":"ran \"ok\""}],"isError":false}})");
  EXPECT_EQ(callReply(R"({"id":2,"method":"tools/call","params":{"name":"t_plain","arguments":[1, 2]}})"),
            R"({"jsonrpc":"2.0","id":2,"result":{"content":[{"type":"text","text":"ran \"ok\""}],"isError":false}})");
  EXPECT_EQ(log("plain").runs, (std::vector<std::string>{"{}", "[1, 2]"})) << "no arguments run with {}";

  EXPECT_EQ(callReply(R"({"id":3,"method":"tools/call","params":{"name":"t_failing","arguments":{}}})"),
            R"({"jsonrpc":"2.0","id":3,"result":{"content":[{"type":"text","text":"it broke"}],"isError":true}})");
  EXPECT_EQ(answer(R"({"id":4,"method":"tools/call","params":{"name":"t_throwing"}})"),
            Lines{R"({"jsonrpc":"2.0","id":4,"result":{"content":[{"type":"text","text":"thrown at start"}],"isError":true}})"});
  EXPECT_EQ(callReply(R"({"id":5,"method":"tools/call","params":{"name":"t_throwing_work"}})"),
            R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"thrown in the work"}],"isError":true}})");
  EXPECT_EQ(callReply(R"({"id":6,"method":"tools/call","params":{"name":"t_unanswered"}})"),
            R"({"jsonrpc":"2.0","id":6,"result":{"content":[{"type":"text","text":"The tool did not return a result."}],"isError":true}})");

  // Nobody is there to approve: "ask every time", or a tool asking for this call, never runs, and
  // the answer says which of the two it was.
  const auto refused = [](std::string_view text) {
    return std::string(R"({"type":"text","text":")") + std::string(text) + R"("})";
  };
  EXPECT_EQ(answer(R"({"id":7,"method":"tools/call","params":{"name":"t_asking"}})"),
            Lines{R"({"jsonrpc":"2.0","id":7,"result":{"content":[)" + refused(kAskingPolicyText) + R"(],"isError":true}})"});
  EXPECT_EQ(answer(R"({"id":8,"method":"tools/call","params":{"name":"t_self_asking"}})"),
            Lines{R"({"jsonrpc":"2.0","id":8,"result":{"content":[)" + refused(kAskingCallText) + R"(],"isError":true}})"});
  EXPECT_TRUE(log("asking").runs.empty());
  EXPECT_TRUE(log("self_asking").runs.empty());
  // A tool whose question only confirms what allowing it allows runs.
  EXPECT_EQ(callReply(R"({"id":10,"method":"tools/call","params":{"name":"t_confirming"}})"),
            R"({"jsonrpc":"2.0","id":10,"result":{"content":[{"type":"text","text":"done"}],"isError":false}})");

  // Allowed in the settings, it runs.
  ASSERT_TRUE(setPolicy("asking", ToolPolicy::Allow));
  EXPECT_EQ(callReply(R"({"id":9,"method":"tools/call","params":{"name":"t_asking"}})"),
            R"({"jsonrpc":"2.0","id":9,"result":{"content":[{"type":"text","text":"done"}],"isError":false}})");
  EXPECT_EQ(log("asking").runs.size(), 1u);
}

TEST_F(McpServerTest, ACancelledCallIsNeverAnsweredAndItsToolStopsOnce) {
  setTools({{.id = "long", .mode = FakeTool::Mode::Cancellable}});
  server();
  EXPECT_TRUE(answer(R"({"id":5,"method":"tools/call","params":{"name":"t_long"}})").empty());
  EXPECT_TRUE(answer(R"({"id":6,"method":"tools/call","params":{"name":"t_long"}})").empty());
  EXPECT_TRUE(answer(R"({"id":5,"method":"tools/call","params":{"name":"t_long"}})").empty());
  ASSERT_EQ(log("long").pending.size(), 3u);

  // The string "5" is not the number 5; a null id matches nothing.
  for (const char *params : {R"({"requestId":"5"})", R"({"requestId":null})", R"({"requestId":99})", "[]"})
    EXPECT_TRUE(answer(std::string(R"({"method":"notifications/cancelled","params":)") + params + "}").empty());
  EXPECT_EQ(log("long").cancels, 0);

  EXPECT_TRUE(answer(R"({"method":"notifications/cancelled","params":{"requestId":5,"reason":"user"}})").empty());
  EXPECT_EQ(log("long").cancels, 1);
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_TRUE(sent.empty()) << "the cancelled run's end sends nothing, not even for the other call with its id";

  // The later call with the same id is still there: it alone is answered when it ends.
  log("long").pending[2]->addResult(std::expected<AI::ToolOutput, std::string>(AI::ToolOutput{.content = "second five"}));
  log("long").pending[2]->finish();
  EXPECT_TRUE(testsupport::waitUntil([this] { return !sent.empty(); }));
  EXPECT_EQ(sent, Lines{R"({"jsonrpc":"2.0","id":5,"result":{"content":[{"type":"text","text":"second five"}],"isError":false}})"});

  // Closing the bridge stops what still runs, without a word.
  sent.clear();
  destroyServer();
  EXPECT_EQ(log("long").cancels, 2);
  testsupport::settle(std::chrono::milliseconds(100));
  EXPECT_TRUE(sent.empty());
}

TEST_F(McpServerTest, TheListChangeIsAnnouncedAfterInitializedAndOnlyForChangedIds) {
  const std::string changed(AI::McpServer::kListChanged);
  setTools({{.id = "a"}, {.id = "b"}});
  server();
  EXPECT_TRUE(answer(R"({"id":1,"method":"initialize","params":{}})").size() == 1);
  sent.clear();
  ASSERT_TRUE(setPolicy("a", ToolPolicy::Disabled));
  EXPECT_TRUE(testsupport::waitUntil([this] { return registry().effectivePolicy("t_a") == ToolPolicy::Disabled; }));
  EXPECT_TRUE(sent.empty()) << "not before notifications/initialized";

  EXPECT_TRUE(answer(R"({"jsonrpc":"2.0","method":"notifications/initialized"})").empty());
  ASSERT_TRUE(setPolicy("a", ToolPolicy::Ask));
  EXPECT_TRUE(sent.empty()) << "asking every time, t_a still cannot be called from here";
  ASSERT_TRUE(setPolicy("a", ToolPolicy::Allow));
  EXPECT_EQ(sent, Lines{changed}) << "allowed, t_a is offered again";

  sent.clear();
  setTools({{.id = "a"}, {.id = "b", .result = "another text"}});
  EXPECT_TRUE(sent.empty()) << "a text changed, the ids did not";

  setTools({{.id = "b"}, {.id = "a"}});
  EXPECT_EQ(sent, Lines{changed}) << "reordered";
  sent.clear();
  setTools({{.id = "b"}, {.id = "a"}, {.id = "c", .mcp = false}});
  EXPECT_TRUE(sent.empty()) << "a tool not offered over MCP";
  setTools({{.id = "b"}});
  EXPECT_EQ(sent, Lines{changed}) << "removed";
}

} // namespace
