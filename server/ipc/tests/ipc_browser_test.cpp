// The browser link's side of the endpoint, end to end: an IpcCommandServer with a real browser
// registry, and bare local-socket clients playing the browser link. Registration, tab and
// permission updates, withdrawal when the link goes, and the eight requests the server sends back.
// Time-outs run on timers the test reads and fires, so nothing waits for 60 seconds.
#include "server/ipc/tests/ipc_test_client.h"

#include "server/browser/browser_extension_service.h"
#include "server/ipc/ipc_browser_peer.h"
#include "server/ipc/ipc_command_server.h"
#include "server/ipc/ipc_connection.h"
#include "server/ipc/ipc_server_service.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <format>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace std::chrono_literals;
using ipctest::errorReply;
using ipctest::kName;
using ipctest::outcome;
using ipctest::RawClient;
using ipctest::text;
using Registry = BrowserExtensionService;

namespace {


std::string okReply(int id) { return std::format(R"({{"id":{},"jsonrpc":"2.0","result":null}})", id); }

// Time-outs the test reads and fires by hand.
class ManualTimeouts : public ipc::AbstractTimeouts {
public:
  struct Armed {
    std::chrono::milliseconds delay;
    std::function<void()> expire;
  };
  Token start(std::chrono::milliseconds delay, std::function<void()> expire) override {
    armed.emplace(m_next, Armed{delay, std::move(expire)});
    return m_next++;
  }
  void cancel(Token token) override { armed.erase(token); }

  // The most recently armed time-out that is still armed.
  std::optional<Token> newest() const {
    if (armed.empty())
      return std::nullopt;
    return armed.rbegin()->first;
  }
  void fire(Token token) {
    auto expire = std::move(armed.at(token).expire);
    armed.erase(token);
    expire();
  }

  std::map<Token, Armed> armed;

private:
  Token m_next = 1;
};

// The registry's signals by name, and whether the watched browser was present at each.
class SignalLog {
public:
  explicit SignalLog(Registry &registry) : m_registry(registry) {
    QObject::connect(&registry, &Registry::tabsChanged, &m_context, [this] { add("tabs"); });
    QObject::connect(&registry, &Registry::bookmarksChanged, &m_context, [this] { add("bookmarks"); });
    QObject::connect(&registry, &Registry::historyChanged, &m_context, [this] { add("history"); });
    QObject::connect(&registry, &Registry::browsersChanged, &m_context, [this] { add("browsers"); });
  }
  std::vector<std::string> take() {
    presence.clear();
    return std::exchange(names, {});
  }
  std::string watched;
  std::vector<std::string> names;
  std::vector<bool> presence;

private:
  void add(const char *name) {
    names.push_back(name);
    presence.push_back(m_registry.browser(watched) != nullptr);
  }
  Registry &m_registry;
  QObject m_context; // disconnects the lambdas when the log goes
};

std::string initParams(std::string_view id, std::string_view protocolVersion = "2") {
  std::string params = std::format(R"({{"req":{{"id":"{}","name":"Firefox","engine":"gecko","version":"1.4",)"
                                   R"("permissions":["tabs","bookmarks","history"],"optionalPermissions":["history"])",
                                   id);
  if (!protocolVersion.empty())
    params += std::format(R"(,"protocolVersion":{})", protocolVersion);
  return params + "}}";
}

std::vector<std::string> ids(const Registry &registry) {
  std::vector<std::string> result;
  for (const auto &browser : registry.browsers())
    result.push_back(browser.id);
  return result;
}

class IpcBrowser : public ::testing::Test {
protected:
  void SetUp() override {
    IpcContext context;
    context.browserExtension = &registry;
    server = std::make_unique<IpcCommandServer>(std::move(context));
    server->setRequestTimeouts(&timeouts);
    ASSERT_TRUE(server->listen(kName));
  }

  std::unique_ptr<RawClient> connectClient() {
    const qsizetype before = server->connections().size();
    auto client = std::make_unique<RawClient>(server->fullServerName());
    EXPECT_TRUE(client->isConnected());
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->connections().size() > before; }, ipctest::kWaitMs));
    return client;
  }

  // A connected browser link whose browser `id` is registered.
  std::unique_ptr<RawClient> connectBrowser(std::string_view id, std::string_view protocolVersion = "2") {
    auto client = connectClient();
    EXPECT_EQ(text(client->call("Ipc/browserInit", initParams(id, protocolVersion), 1)), okReply(1));
    return client;
  }

  std::shared_ptr<AbstractBrowserPeer> peerOf(std::string_view id) {
    const Registry::Browser *browser = registry.browser(id);
    return browser ? browser->peer : nullptr;
  }

  // Closes the client and waits until the server has let go of its connection.
  void closeAndWait(RawClient &client) {
    const qsizetype before = server->connections().size();
    client.disconnect();
    EXPECT_TRUE(QTest::qWaitFor([&] { return server->connections().size() < before; }, ipctest::kWaitMs));
  }

  testsupport::TempProfile profile;
  // Declared before the server: it outlives the endpoint, as in the program.
  Registry registry;
  ManualTimeouts timeouts;
  std::unique_ptr<IpcCommandServer> server;
};

template <class T> bool waitFor(const QFuture<T> &future) {
  return testsupport::waitUntil([&] { return future.isFinished(); });
}

// --- Registration and updates -------------------------------------------------------------------

TEST_F(IpcBrowser, InitRegistersWithAPeerOnlyFromProtocolVersionTwo) {
  const struct {
    const char *id;
    const char *protocolVersion; // "" leaves the key out
    bool peer;
  } cases[] = {{"v2", "2", true}, {"v3", "3", true}, {"v1", "1", false}, {"v0", "0", false},
               {"none", "", false}, {"null", "null", false}};
  std::vector<std::unique_ptr<RawClient>> clients;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.id);
    testsupport::LogCapture log;
    clients.push_back(connectBrowser(c.id, c.protocolVersion));
    const Registry::Browser *browser = registry.browser(c.id);
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->peer != nullptr, c.peer);
    EXPECT_EQ(browser->name, "Firefox");
    EXPECT_EQ(browser->engine, "gecko");
    EXPECT_EQ(browser->version, std::optional<std::string>("1.4"));
    EXPECT_EQ(browser->permissions, (std::optional<std::vector<std::string>>({"tabs", "bookmarks", "history"})));
    EXPECT_EQ(browser->optionalPermissions, (std::optional<std::vector<std::string>>({"history"})));
    const auto warnings = log.texts(QtWarningMsg);
    const std::vector<std::string> expected =
        c.peer ? std::vector<std::string>{}
               : std::vector<std::string>{"Browser extension in Firefox is too old, it needs to be updated"};
    EXPECT_EQ(warnings, expected);
  }
  EXPECT_EQ(ids(registry), (std::vector<std::string>{"v2", "v3", "v1", "v0", "none", "null"}));
}

TEST_F(IpcBrowser, SameIdFromAnotherConnectionReplacesTheEntryInPlace) {
  auto other = connectBrowser("chrome");
  auto first = connectBrowser("firefox");
  auto last = connectBrowser("edge");
  ASSERT_EQ(text(first->call("Ipc/browserTabsChanged", R"({"tabs":[{"id":1},{"id":2}]})", 2)), okReply(2));
  SignalLog log(registry);

  auto second = connectBrowser("firefox");
  EXPECT_EQ(log.take(), std::vector<std::string>{"browsers"});
  EXPECT_EQ(ids(registry), (std::vector<std::string>{"chrome", "firefox", "edge"}));
  EXPECT_TRUE(registry.browser("firefox")->tabs.empty());

  // Requests now go over the second connection.
  auto focus = peerOf("firefox")->focusTab(4);
  auto request = second->nextRequest();
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "Ipc/browserFocusTab");
  second->reply(request->id, "null");
  ASSERT_TRUE(waitFor(focus));
  EXPECT_EQ(outcome(focus), "<ok>");

  // The first connection with that id to close removes it, though the entry is the second's now.
  closeAndWait(*first);
  EXPECT_EQ(ids(registry), (std::vector<std::string>{"chrome", "edge"}));
  closeAndWait(*second);
  closeAndWait(*other);
  EXPECT_EQ(ids(registry), std::vector<std::string>{"edge"});
}

TEST_F(IpcBrowser, UpdatesNeedAnInitOnTheSameConnection) {
  auto browser = connectBrowser("firefox");
  auto stranger = connectClient();
  SignalLog log(registry);
  EXPECT_EQ(text(stranger->call("Ipc/browserTabsChanged", R"({"tabs":[{"id":1}]})", 5)),
            errorReply(5, "Only browser extensions can do this", ipc::IpcErrorCode::NotAllowed));
  EXPECT_EQ(text(stranger->call("Ipc/browserPermissionsChanged", R"({"permissions":[]})", 6)),
            errorReply(6, "Only browser extensions can do this", ipc::IpcErrorCode::NotAllowed));
  EXPECT_TRUE(log.take().empty());
  EXPECT_TRUE(registry.browser("firefox")->tabs.empty());

  // A closing connection that never registered withdraws nothing.
  closeAndWait(*stranger);
  EXPECT_TRUE(log.take().empty());
  EXPECT_EQ(ids(registry), std::vector<std::string>{"firefox"});
}

TEST_F(IpcBrowser, TabUpdatesReplaceTheListAndCarryTheBrowsersId) {
  auto browser = connectBrowser("firefox", "");
  SignalLog log(registry);
  ASSERT_EQ(text(browser->call("Ipc/browserTabsChanged",
                               R"({"tabs":[{"id":3,"windowId":9,"title":"News","url":"https://news.example",)"
                               R"("active":true,"muted":true,"audible":false,"lastAccessed":1700000000123.5,)"
                               R"("pinned":true},{"id":4}]})",
                               2)),
            okReply(2));
  const auto &tabs = registry.browser("firefox")->tabs;
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].id, 3);
  EXPECT_EQ(tabs[0].windowId, 9);
  EXPECT_EQ(tabs[0].title, "News");
  EXPECT_EQ(tabs[0].url, "https://news.example");
  EXPECT_TRUE(tabs[0].active);
  EXPECT_TRUE(tabs[0].muted);
  EXPECT_FALSE(tabs[0].audible);
  EXPECT_EQ(tabs[0].lastAccessed, 1700000000123.5);
  EXPECT_TRUE(tabs[0].pinned);
  EXPECT_EQ(tabs[1].id, 4);
  for (const auto &tab : tabs)
    EXPECT_EQ(tab.browserId, "firefox");
  EXPECT_EQ(log.take(), std::vector<std::string>{"tabs"});

  // Params that do not decode are answered with the decoder's error and change nothing.
  for (const char *params : {R"({"tabs":null})", R"({"tabs":[{"id":5,"discarded":false}]})"}) {
    SCOPED_TRACE(params);
    const auto reply = text(browser->call("Ipc/browserTabsChanged", params, 3));
    EXPECT_NE(reply.find(R"("error":{"code":)"), std::string::npos) << reply;
    EXPECT_EQ(registry.browser("firefox")->tabs.size(), 2u);
  }
  EXPECT_TRUE(log.take().empty());

  ASSERT_EQ(text(browser->call("Ipc/browserTabsChanged", R"({"tabs":[]})", 4)), okReply(4));
  EXPECT_TRUE(registry.browser("firefox")->tabs.empty());
  EXPECT_EQ(log.take(), std::vector<std::string>{"tabs"});
}

TEST_F(IpcBrowser, PermissionUpdatesGiveTheirSignalSequences) {
  const struct {
    const char *permissions;
    std::vector<std::string> signalNames;
  } cases[] = {
      {R"(["bookmarks"])", {"history", "browsers"}},
      {R"([])", {"bookmarks", "history", "browsers"}},
      {R"(["Bookmarks","history"])", {"bookmarks", "browsers"}},
  };
  auto browser = connectBrowser("firefox");
  int id = 2;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.permissions);
    SignalLog log(registry);
    ASSERT_EQ(text(browser->call("Ipc/browserPermissionsChanged", std::format(R"({{"permissions":{}}})", c.permissions),
                                 id)),
              okReply(id));
    ++id;
    EXPECT_EQ(log.names, c.signalNames);
    EXPECT_EQ(registry.browser("firefox")->optionalPermissions, (std::optional<std::vector<std::string>>({"history"})));
  }
  EXPECT_EQ(registry.browser("firefox")->permissions,
            (std::optional<std::vector<std::string>>({"Bookmarks", "history"})));
}

TEST_F(IpcBrowser, ClosingTheLinkWithdrawsItsBrowserAfterwardsSignalled) {
  auto firefox = connectBrowser("firefox");
  auto chrome = connectBrowser("chrome");
  auto edge = connectBrowser("edge");
  SignalLog log(registry);
  log.watched = "chrome";
  closeAndWait(*chrome);
  EXPECT_EQ(log.names, (std::vector<std::string>{"tabs", "bookmarks", "history", "browsers"}));
  EXPECT_EQ(log.presence, std::vector<bool>(4, false));
  EXPECT_EQ(ids(registry), (std::vector<std::string>{"firefox", "edge"}));
}

// Two inits with different ids on one connection: its close withdraws both, and a peer kept
// beyond that never reaches the deleted connection.
TEST_F(IpcBrowser, ClosingWithdrawsEveryEntryWhosePeerUsesTheConnection) {
  auto other = connectBrowser("chrome");
  auto link = connectBrowser("firefox");
  ASSERT_EQ(text(link->call("Ipc/browserInit", initParams("firefox-2"), 2)), okReply(2));
  EXPECT_EQ(ids(registry), (std::vector<std::string>{"chrome", "firefox", "firefox-2"}));
  std::shared_ptr<AbstractBrowserPeer> kept = peerOf("firefox");
  ASSERT_TRUE(kept);

  closeAndWait(*link);
  EXPECT_EQ(ids(registry), std::vector<std::string>{"chrome"});
  auto late = kept->searchHistory("news", 20);
  ASSERT_TRUE(late.isFinished());
  EXPECT_EQ(outcome(late), "Connection closed");
}

// A link registers a handful of browsers at most, however many inits it sends: one more is
// refused with an error it sees, one it has registered may come again, and closing the link
// withdraws exactly its own entries.
TEST_F(IpcBrowser, ALinkMayRegisterOnlyAFewBrowsers) {
  auto other = connectBrowser("chrome");
  auto link = connectClient();
  const std::size_t most = IpcService::kMaxBrowsersPerConnection;
  int id = 1;
  for (std::size_t i = 0; i < most; ++i, ++id)
    ASSERT_EQ(text(link->call("Ipc/browserInit", initParams(std::format("firefox-{}", i)), id)), okReply(id));
  EXPECT_EQ(text(link->call("Ipc/browserInit", initParams("one-too-many"), id)),
            errorReply(id, std::format("A browser link may register at most {} browsers", most)));
  ++id;
  EXPECT_EQ(text(link->call("Ipc/browserInit", initParams("firefox-0"), id)), okReply(id));
  ++id;
  // An id another link holds is one more of this link's, and is refused as well.
  EXPECT_EQ(text(link->call("Ipc/browserInit", initParams("chrome"), id)),
            errorReply(id, std::format("A browser link may register at most {} browsers", most)));
  EXPECT_EQ(registry.browsers().size(), most + 1);
  EXPECT_EQ(registry.browser("one-too-many"), nullptr);

  closeAndWait(*link);
  EXPECT_EQ(ids(registry), std::vector<std::string>{"chrome"});
}

// --- Requests to the browser ----------------------------------------------------------------------

struct RequestCase {
  const char *name;
  std::function<QFuture<std::string>(AbstractBrowserPeer &)> send; // the outcome, as text
  std::string method;
  std::string params;
  std::chrono::milliseconds timeout;
  std::string result;   // what the client answers with
  std::string received; // what the caller then gets
};

template <class T> QFuture<std::string> described(QFuture<ipc::Result<T>> future) {
  return future.then([](const ipc::Result<T> &result) -> std::string {
    if (!result)
      return "error: " + result.error();
    if constexpr (std::is_void_v<T>) {
      return "<ok>";
    } else {
      std::string items;
      for (const auto &item : *result)
        items += (items.empty() ? "" : ",") + item.id + "=" + item.url;
      return "[" + items + "]";
    }
  });
}

const std::vector<RequestCase> &requestCases() {
  static const std::vector<RequestCase> cases = {
      {"focusTab", [](AbstractBrowserPeer &p) { return described(p.focusTab(12)); }, "Ipc/browserFocusTab",
       R"({"tabId":12})", 5000ms, R"({"any":[1]})", "<ok>"},
      {"closeTab", [](AbstractBrowserPeer &p) { return described(p.closeTab(-3)); }, "Ipc/browserCloseTab",
       R"({"tabId":-3})", 5000ms, "null", "<ok>"},
      {"getBookmarks", [](AbstractBrowserPeer &p) { return described(p.getBookmarks()); }, "Ipc/browserGetBookmarks",
       "{}", 15000ms,
       R"([{"id":"b1","title":"A","url":"https://a.example","folder":["Bar"],"dateAdded":5,"extra":1},)"
       R"({"id":"b2","url":"https://b.example"}])",
       "[b1=https://a.example,b2=https://b.example]"},
      {"removeBookmark", [](AbstractBrowserPeer &p) { return described(p.removeBookmark("b\"1")); },
       "Ipc/browserRemoveBookmark", R"({"bookmarkId":"b\"1"})", 5000ms, "null", "<ok>"},
      {"searchHistory", [](AbstractBrowserPeer &p) { return described(p.searchHistory("news", 200)); },
       "Ipc/browserSearchHistory", R"({"query":"news","maxResults":200})", 15000ms,
       R"([{"id":"h1","url":"https://news.example","visitCount":3,"lastVisitTime":7.5}])", "[h1=https://news.example]"},
      {"removeHistoryUrl",
       [](AbstractBrowserPeer &p) { return described(p.removeHistoryUrl("https://x.example/?q=1")); },
       "Ipc/browserRemoveHistoryUrl", R"({"url":"https://x.example/?q=1"})", 5000ms, "null", "<ok>"},
      {"clearHistory", [](AbstractBrowserPeer &p) { return described(p.clearHistory()); }, "Ipc/browserClearHistory",
       "{}", 60000ms, "true", "<ok>"},
      {"requestPermission", [](AbstractBrowserPeer &p) { return described(p.requestPermission("history")); },
       "Ipc/browserRequestPermission", R"({"permission":"history"})", 5000ms, "null", "<ok>"},
  };
  return cases;
}

std::string result(const QFuture<std::string> &future) {
  return future.isFinished() && future.resultCount() == 1 ? future.result() : "<unfinished>";
}

// Each request: its exact frame and time-out, then each way it can end: the reply, its time-out
// (a late reply then changes nothing) and the client going away.
TEST_F(IpcBrowser, EachRequestSendsItsParamsAndEndsOnce) {
  for (const RequestCase &c : requestCases()) {
    SCOPED_TRACE(c.name);
    auto link = connectBrowser(c.name);
    std::shared_ptr<AbstractBrowserPeer> peer = peerOf(c.name);
    ASSERT_TRUE(peer);

    // Answered.
    auto answered = c.send(*peer);
    auto request = link->nextRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->frame,
              std::format(R"({{"jsonrpc":"2.0","method":"{}","id":1,"params":{}}})", c.method, c.params));
    ASSERT_EQ(timeouts.armed.size(), 1u);
    EXPECT_EQ(timeouts.armed.begin()->second.delay, c.timeout);
    link->reply(request->id, c.result);
    ASSERT_TRUE(waitFor(answered));
    EXPECT_EQ(result(answered), c.received);
    EXPECT_TRUE(timeouts.armed.empty());

    // Timed out; the late reply is dropped.
    auto unanswered = c.send(*peer);
    request = link->nextRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->id, 2);
    timeouts.fire(*timeouts.newest());
    ASSERT_TRUE(waitFor(unanswered));
    EXPECT_EQ(result(unanswered), "error: " + c.method + " timed out");
    link->reply(request->id, c.result);
    EXPECT_NE(text(link->call("Ipc/ping", "{}", 9)).find(R"("id":9)"), std::string::npos);
    EXPECT_EQ(result(unanswered), "error: " + c.method + " timed out");

    // The link goes while the request waits.
    auto abandoned = c.send(*peer);
    ASSERT_TRUE(link->nextRequest());
    closeAndWait(*link);
    ASSERT_TRUE(waitFor(abandoned));
    EXPECT_EQ(result(abandoned), "error: Connection closed");
    EXPECT_TRUE(timeouts.armed.empty());
  }
}

TEST_F(IpcBrowser, RepliesAreMatchedByIdAndErrorsPassThrough) {
  auto link = connectBrowser("firefox");
  std::shared_ptr<AbstractBrowserPeer> peer = peerOf("firefox");

  auto first = described(peer->getBookmarks());
  auto second = described(peer->getBookmarks());
  auto one = link->nextRequest();
  auto two = link->nextRequest();
  ASSERT_TRUE(one && two);
  EXPECT_EQ(one->id, 1);
  EXPECT_EQ(two->id, 2);
  link->reply(2, R"([{"id":"second"}])");
  link->reply(1, R"([{"id":"first"}])");
  ASSERT_TRUE(waitFor(first) && waitFor(second));
  EXPECT_EQ(result(first), "[first=]");
  EXPECT_EQ(result(second), "[second=]");

  auto refused = described(peer->focusTab(12));
  auto request = link->nextRequest();
  ASSERT_TRUE(request);
  link->replyError(request->id, "No tab with id 12");
  ASSERT_TRUE(waitFor(refused));
  EXPECT_EQ(result(refused), "error: No tab with id 12");
}

// A list result that is no list of records fails with the reader's error; an empty one is empty.
TEST_F(IpcBrowser, ListResultsAreReadAsRecords) {
  auto link = connectBrowser("firefox");
  std::shared_ptr<AbstractBrowserPeer> peer = peerOf("firefox");
  const auto readerError = [](std::string_view json) {
    return "error: " + ipc_gen::fromJson<std::vector<ipc_gen::BrowserHistoryItemInfo>>(json).error();
  };
  const struct {
    const char *result;
    std::string expected;
  } cases[] = {
      {"[]", "[]"},
      {"null", readerError("null")},
      {R"([{"id":"h","visitCount":3.5}])", readerError(R"([{"id":"h","visitCount":3.5}])")},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.result);
    auto history = described(peer->searchHistory("x", 20));
    auto request = link->nextRequest();
    ASSERT_TRUE(request);
    link->reply(request->id, c.result);
    ASSERT_TRUE(waitFor(history));
    EXPECT_EQ(result(history), c.expected);
    EXPECT_NE(c.expected, "error: ");
  }
}

} // namespace
