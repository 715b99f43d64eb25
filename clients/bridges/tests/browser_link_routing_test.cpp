// The browser link's routing with its peer over a recording transport: which extension message
// becomes which request to the server, when "browser/init" is answered, what each line says, and
// server frames handed to the peer.
#include "clients/bridges/browser_link_routing.h"

#include "tests/support/ipc_failure_kinds.h"
#include "tests/support/recording_transport.h"

#include <gtest/gtest.h>

#include <format>
#include <string>
#include <vector>

namespace {

// Wires the link's routing together without a process or a connection and lets the tests play both
// the extension and the server. A message given to router.routeExtensionMessage shows up in
// server.sent, in toExtension or just in lines. A frame given to fromServer either answers an
// earlier request, which may add a line and an answer to the extension, or is a new request that
// goes to the extension through the port. Requests to the server are numbered from 1 in each
// fixture and those to the extension from 0, so the ids in the expected texts depend on the order
// of the calls.
struct RoutingFixture {
  testsupport::RecordingTransport server; // what the peer sends to the server
  // The members are built in this order and depend on it: rpc points at server, service uses rpc,
  // and the port and the router write into the two lists declared above them.
  ipc::RpcTransport rpc{&server};
  ipc::IpcService service{rpc};
  std::vector<std::string> toExtension;
  std::vector<std::string> lines;
  // The port's requests and the router's answers go into one list, so it shows what the extension
  // would read, in that order.
  bridges::ExtensionPort port{[this](std::string_view body) { toExtension.emplace_back(body); }};
  bridges::ExtensionRouter router{port, rpc, [this](std::string_view body) { toExtension.emplace_back(body); },
                                  [this](std::string_view line) { lines.emplace_back(line); }};

  // Ties the server's requests to the port; the browser/clear-history request further down gets to
  // the extension this way.
  RoutingFixture() { bridges::forwardServerRequests(service, port); }

  void fromServer(std::string_view frame) {
    bridges::routeServerFrame(rpc, frame, [this](std::string_view line) { lines.emplace_back(line); });
  }
};

// The order of the keys counts, since this text is also compared with what the peer itself sends
// as an answer. With a one-digit id it is 38 bytes long, the number in the lines below.
std::string okReply(int id) { return R"({"id":)" + std::to_string(id) + R"(,"jsonrpc":"2.0","result":null})"; }

TEST(BrowserLinkRouting, InitIsForwardedAndAnsweredOnlyOnceTheServerAccepted) {
  RoutingFixture f;
  const std::string init = R"({"id":7,"method":"browser/init","data":{"id":"c","name":"Chrome","engine":"chromium",)"
                           R"("version":null,"protocolVersion":2,"icons":[1]}})";
  f.router.routeExtensionMessage(init);
  ASSERT_EQ(f.server.sent.size(), 1u);
  // The data moves into params.req; version, which is null, and icons, which the request has no
  // place for, are left out. The id is the link's own 1, while the extension's 7 is kept for the
  // answer.
  EXPECT_EQ(f.server.sent[0], R"({"jsonrpc":"2.0","method":"Ipc/browserInit","id":1,"params":{"req":{"id":"c",)"
                              R"("name":"Chrome","engine":"chromium","protocolVersion":2}}})");
  EXPECT_TRUE(f.toExtension.empty());
  f.fromServer(okReply(1));
  EXPECT_EQ(f.toExtension, std::vector<std::string>{R"({"id":7,"result":{}})"});

  // Without an id there is nothing to answer; a refusal of one with an id is answered with its
  // kind, a bare text as the server's own failure.
  f.router.routeExtensionMessage(R"({"method":"browser/init","data":{"id":"d"}})");
  // The link's ids count on with each request, also for an init that had no id itself, so this
  // answer is for 2 and the next for 3.
  f.fromServer(okReply(2));
  f.router.routeExtensionMessage(R"({"id":8,"method":"browser/init","data":{"id":"e"}})");
  f.fromServer(R"({"jsonrpc":"2.0","method":"","id":3,"error":"Browser integration is not available"})");
  // The list holds the whole history of the fixture: the answer to 7 from above, nothing for the
  // init without an id, then the refusal of 8.
  EXPECT_EQ(f.toExtension, (std::vector<std::string>{
                               R"({"id":7,"result":{}})",
                               R"({"id":8,"error":{"code":-32000,"message":"Browser integration is not available"}})",
                           }));
  EXPECT_EQ(f.lines, (std::vector<std::string>{
                         "got message from extension: browser/init, id 7, " + std::to_string(init.size()) + " bytes",
                         "got message from orvanta: answer, id 1, 38 bytes",
                         "browserInit ok",
                         "got message from extension: browser/init, no id, 43 bytes",
                         "got message from orvanta: answer, id 2, 38 bytes",
                         "browserInit ok",
                         "got message from extension: browser/init, id 8, 50 bytes",
                         "got message from orvanta: answer, id 3, 83 bytes",
                         "browserInit failed: Browser integration is not available (failed)",
                     }));
}

// The extension hears of a refused init with the refusal's kind as the error's code, told by the
// server's code and never by its words, and the line says the kind too.
TEST(BrowserLinkRouting, ARefusedInitIsAnsweredWithTheCodeOfItsKind) {
  for (const testsupport::IpcFailureRow &row : testsupport::kIpcFailureRows) {
    SCOPED_TRACE(ipc_gen::ipcErrorWords(row.kind));
    // A new fixture for each row keeps the id of the forwarded init at 1, the id that errorReplyOf
    // is given.
    RoutingFixture f;
    f.router.routeExtensionMessage(R"({"id":5,"method":"browser/init","data":{"id":"c"}})");
    f.fromServer(testsupport::errorReplyOf(1, row));
    // The enumerator's value is itself the code, so renumbering a kind changes what the extension
    // receives.
    EXPECT_EQ(f.toExtension, std::vector<std::string>{std::format(R"({{"id":5,"error":{{"code":{},"message":"{}"}}}})",
                                                                  std::int32_t(row.kind), row.message)});
    ASSERT_FALSE(f.lines.empty());
    EXPECT_EQ(f.lines.back(), std::format("browserInit failed: {} ({})", row.message, ipc_gen::ipcErrorWords(row.kind)));
  }
}

// What the extension sends that is not forwarded, each with the lines it leaves.
TEST(BrowserLinkRouting, MessagesThatAreNotForwarded) {
  struct Case {
    const char *name;
    std::string message;
    std::vector<std::string> lines; // after the "got message" line, or instead of it for the unreadable
  };
  // A message can stop at three steps: its envelope cannot be read (error must be a text, not an
  // object), its data does not fit the method, or no method matches. The first replaces the usual
  // line, the second adds a line with the reason, the third leaves the usual line alone. One
  // unknown member, groupId, drops the whole list of tabs, the good first tab included. A line
  // break in a method is shown as ?, so that one message cannot take up two lines.
  const Case cases[] = {
      {"unreadable", R"({"id":3,"error":{"message":"x"}})",
       {"got message from extension: unreadable, 32 bytes", "Failed to parse extension message: expected_quote"}},
      {"init without data", R"({"id":1,"method":"browser/init","params":{"id":"c"}})",
       {"got message from extension: browser/init, id 1, 52 bytes", "Failed to parse browserInit: no_read_input"}},
      {"tabs in an object", R"({"method":"browser/tabs-changed","data":{"tabs":[]}})",
       {"got message from extension: browser/tabs-changed, no id, 52 bytes",
        "Failed to parse tabs: expected_bracket"}},
      {"a tab with a tenth member",
       R"({"method":"browser/tabs-changed","data":[{"id":1},{"id":2,"url":"https://a/?k=v","groupId":3}]})",
       {"got message from extension: browser/tabs-changed, no id, 95 bytes", "Failed to parse tabs: unknown_key"}},
      {"permissions holding a number", R"({"method":"browser/permissions-changed","data":[1]})",
       {"got message from extension: browser/permissions-changed, no id, 51 bytes",
        "Failed to parse permissions: expected_quote"}},
      {"a method in other letters", R"({"method":"Browser/Init","data":{}})",
       {"got message from extension: Browser/Init, no id, 35 bytes"}},
      {"an unknown method", R"({"method":"browser/hello","data":{}})",
       {"got message from extension: browser/hello, no id, 36 bytes"}},
      {"neither method nor id", R"({"data":{}})", {"got message from extension: no method, no id, 11 bytes"}},
      {"a method with a line break", "{\"method\":\"a\\nb\"}", {"got message from extension: a?b, no id, 17 bytes"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    RoutingFixture f;
    f.router.routeExtensionMessage(c.message);
    EXPECT_EQ(f.lines, c.lines);
    EXPECT_TRUE(f.server.sent.empty());
    EXPECT_TRUE(f.toExtension.empty());
  }
}

// A request the link does not serve is answered, so the extension does not wait on it for ever.
TEST(BrowserLinkRouting, ARequestOfAnUnknownMethodIsAnsweredMethodNotFound) {
  // The id 0 is an id like the others and is answered. Method names are matched by exact letters,
  // so Browser/Init is unknown, and the answer repeats the name as it came, with its quotes
  // escaped again.
  const std::vector<std::pair<std::string, std::string>> cases{
      {R"({"id":9,"method":"browser/hello","data":{}})",
       R"({"id":9,"error":{"code":-32601,"message":"Method not found: browser/hello"}})"},
      {R"({"id":0,"method":"Browser/Init","data":{}})",
       R"({"id":0,"error":{"code":-32601,"message":"Method not found: Browser/Init"}})"},
      {R"({"id":4,"method":"say \"hi\""})", R"({"id":4,"error":{"code":-32601,"message":"Method not found: say \"hi\""}})"},
  };
  for (const auto &[message, answer] : cases) {
    SCOPED_TRACE(message);
    RoutingFixture f;
    f.router.routeExtensionMessage(message);
    EXPECT_EQ(f.toExtension, std::vector<std::string>{answer});
    EXPECT_TRUE(f.server.sent.empty());
  }
}

TEST(BrowserLinkRouting, TabsAndPermissionsAreForwardedAndOnlyTheirFailuresLogged) {
  RoutingFixture f;
  const std::string tabs = R"({"id":4,"method":"browser/tabs-changed","data":[{"id":3,"windowId":1,)"
                           R"("title":"Inbox","url":"https://mail.example.org/#token=abc","active":true,"muted":false,)"
                           R"("audible":false,"lastAccessed":12.5,"pinned":true}]})";
  f.router.routeExtensionMessage(tabs);
  f.router.routeExtensionMessage(R"({"method":"browser/permissions-changed","data":[]})");
  ASSERT_EQ(f.server.sent.size(), 2u);
  // The array in data becomes params.tabs, and 12.5 keeps its fraction. The extension's id 4 goes
  // no further than the line: the request leaves as 1.
  EXPECT_EQ(f.server.sent[0], R"({"jsonrpc":"2.0","method":"Ipc/browserTabsChanged","id":1,"params":{"tabs":[{"id":3,)"
                              R"("windowId":1,"title":"Inbox","url":"https://mail.example.org/#token=abc","active":true,)"
                              R"("muted":false,"audible":false,"lastAccessed":12.5,"pinned":true}]}})");
  // An empty list is sent on like a full one, not taken as missing data.
  EXPECT_EQ(f.server.sent[1],
            R"({"jsonrpc":"2.0","method":"Ipc/browserPermissionsChanged","id":2,"params":{"permissions":[]}})");
  f.fromServer(R"({"jsonrpc":"2.0","method":"","id":1,"error":"Only browser extensions can do this"})");
  f.fromServer(R"({"jsonrpc":"2.0","method":"","id":2,"error":"Only browser extensions can do this"})");
  EXPECT_TRUE(f.toExtension.empty()); // neither is ever answered
  EXPECT_EQ(f.lines, (std::vector<std::string>{
                         "got message from extension: browser/tabs-changed, id 4, " + std::to_string(tabs.size()) +
                             " bytes",
                         "got message from extension: browser/permissions-changed, no id, 50 bytes",
                         "got message from orvanta: answer, id 1, 82 bytes",
                         "browserTabsChanged failed: Only browser extensions can do this (failed)",
                         "got message from orvanta: answer, id 2, 82 bytes",
                         "browserPermissionsChanged failed: Only browser extensions can do this (failed)",
                     }));
  // The address, with the token behind it, goes to the server but into none of the lines, although
  // the request failed.
  for (const std::string &line : f.lines)
    EXPECT_EQ(line.find("mail.example.org"), std::string::npos) << line;
}

TEST(BrowserLinkRouting, ServerFramesAreHandedToThePeer) {
  RoutingFixture f;
  f.fromServer("not json");
  f.fromServer(R"({"jsonrpc":"2.0","method":"Ipc/browserClearHistory","id":5,"params":{}})");
  f.fromServer(R"({"jsonrpc":"2.0","method":"Ipc/mcpMessage","params":{"message":"{}"}})");
  // The request with id 5 goes out under the port's first number, 0; the unreadable frame before
  // it used none, and mcpMessage leaves just its line.
  EXPECT_EQ(f.toExtension, std::vector<std::string>{R"({"id":0,"method":"browser/clear-history","data":{}})"});
  // The answer comes in by the router and finds its request by the id 0, so the server is answered
  // under its own 5.
  f.router.routeExtensionMessage(R"({"id":0,"result":null})");
  ASSERT_EQ(f.server.sent.size(), 2u);
  // The peer answers an unreadable frame itself, with id 0.
  EXPECT_EQ(f.server.sent[0], R"({"jsonrpc":"2.0","method":"","id":0,"error":"Invalid message: expected_brace"})");
  EXPECT_EQ(f.server.sent[1], okReply(5));
  EXPECT_EQ(f.lines, (std::vector<std::string>{
                         "got message from orvanta: unreadable, 8 bytes",
                         "Failed to route orvanta message: Invalid message: expected_brace",
                         "got message from orvanta: Ipc/browserClearHistory, id 5, 71 bytes",
                         "got message from orvanta: Ipc/mcpMessage, no id, 69 bytes",
                         "got message from extension: answer, id 0, 22 bytes",
                     }));
}

TEST(BrowserLinkRouting, ALongMethodIsCutInItsLine) {
  const std::string method(300, 'm');
  // The name is cut to 120 letters, with an ellipsis (U+2026 in UTF-8) in place of the other 180.
  // The size is the number the caller gave and is not shortened with it.
  EXPECT_EQ(bridges::messageSummary(method, 2, 400), std::string(120, 'm') + "\xE2\x80\xA6, id 2, 400 bytes");
}

} // namespace
