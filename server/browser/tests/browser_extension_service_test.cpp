// The browser registry on its own: registration in place, tab and permission updates with their
// signal sequences, withdrawal and when a leaving peer is released.
#include "server/browser/abstract_browser_peer.h"
#include "server/browser/browser_extension_service.h"


#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Only its lifetime matters here: no request is sent by the registry.
class IdlePeer : public AbstractBrowserPeer {
public:
  explicit IdlePeer(bool *alive) : m_alive(alive) { *m_alive = true; }
  ~IdlePeer() override { *m_alive = false; }
  template <class T> static Future<T> never() { return {}; }
  Future<void> focusTab(std::int32_t) override { return never<void>(); }
  Future<void> closeTab(std::int32_t) override { return never<void>(); }
  Future<std::vector<ipc_gen::BrowserBookmarkInfo>> getBookmarks() override {
    return never<std::vector<ipc_gen::BrowserBookmarkInfo>>();
  }
  Future<void> removeBookmark(const std::string &) override { return never<void>(); }
  Future<std::vector<ipc_gen::BrowserHistoryItemInfo>> searchHistory(const std::string &, std::int32_t) override {
    return never<std::vector<ipc_gen::BrowserHistoryItemInfo>>();
  }
  Future<void> removeHistoryUrl(const std::string &) override { return never<void>(); }
  Future<void> clearHistory() override { return never<void>(); }
  Future<void> requestPermission(const std::string &) override { return never<void>(); }

private:
  bool *m_alive;
};

using Service = BrowserExtensionService;

// Records the service's signals by name, in the order emitted.
class SignalLog {
public:
  explicit SignalLog(Service &service) {
    QObject::connect(&service, &Service::tabsChanged, &m_context, [this] { names.push_back("tabs"); });
    QObject::connect(&service, &Service::bookmarksChanged, &m_context, [this] { names.push_back("bookmarks"); });
    QObject::connect(&service, &Service::historyChanged, &m_context, [this] { names.push_back("history"); });
    QObject::connect(&service, &Service::browsersChanged, &m_context, [this] { names.push_back("browsers"); });
  }
  std::vector<std::string> take() { return std::exchange(names, {}); }
  std::vector<std::string> names;

private:
  QObject m_context; // disconnects the lambdas when the log goes
};

Service::Browser entry(std::string id, std::shared_ptr<AbstractBrowserPeer> peer = {}) {
  Service::Browser browser;
  browser.id = std::move(id);
  browser.name = "Firefox";
  browser.engine = "gecko";
  browser.permissions = std::vector<std::string>{"bookmarks", "history"};
  browser.peer = std::move(peer);
  return browser;
}

// Fills both caches as the browser integration will once it loads them.
void fillCaches(const Service &service, const std::string &id) {
  auto *browser = const_cast<Service::Browser *>(service.browser(id));
  browser->bookmarks = std::vector<Service::BrowserBookmark>{{.id = "b1", .browserId = id}};
  browser->pendingBookmarksRequest = 3;
  browser->history = {{.id = "h1", .url = "https://a.example", .browserId = id}};
  browser->historyHasMore = true;
  browser->pendingHistoryRequest = 4;
}

ipc_gen::BrowserTabInfo tab(int id, double lastAccessed = 0) {
  ipc_gen::BrowserTabInfo info;
  info.id = id;
  info.windowId = 7;
  info.title = "Tab " + std::to_string(id);
  info.url = "https://example.org/" + std::to_string(id);
  info.active = id == 1;
  info.audible = true;
  info.lastAccessed = lastAccessed;
  info.pinned = true;
  return info;
}

std::vector<std::string> ids(const Service &service) {
  std::vector<std::string> result;
  for (const auto &browser : service.browsers())
    result.push_back(browser.id);
  return result;
}

TEST(BrowserRegistry, RegistrationAppendsAndReplacesInPlace) {
  Service service;
  SignalLog log(service);
  bool firstAlive = false, secondAlive = false;
  service.registerBrowser(entry("chrome"));
  service.registerBrowser(entry("firefox", std::make_shared<IdlePeer>(&firstAlive)));
  service.registerBrowser(entry("edge"));
  EXPECT_EQ(ids(service), (std::vector<std::string>{"chrome", "firefox", "edge"}));
  EXPECT_EQ(log.take(), (std::vector<std::string>{"browsers", "browsers", "browsers"}));

  service.setTabs("firefox", {tab(1), tab(2)});
  fillCaches(service, "firefox");
  log.take();

  // Same id again: same place, a clean record with the new peer, the old peer released.
  Service::Browser again = entry("firefox", std::make_shared<IdlePeer>(&secondAlive));
  again.name = "Firefox Nightly";
  again.tabs = {{.id = 99}}; // never kept: a registration starts without tabs
  service.registerBrowser(std::move(again));
  EXPECT_EQ(log.take(), std::vector<std::string>{"browsers"});
  EXPECT_EQ(ids(service), (std::vector<std::string>{"chrome", "firefox", "edge"}));
  const Service::Browser *firefox = service.browser("firefox");
  ASSERT_NE(firefox, nullptr);
  EXPECT_EQ(firefox->name, "Firefox Nightly");
  EXPECT_TRUE(firefox->tabs.empty());
  EXPECT_FALSE(firefox->bookmarks.has_value());
  EXPECT_FALSE(firefox->pendingBookmarksRequest.has_value());
  EXPECT_TRUE(firefox->history.empty());
  EXPECT_FALSE(firefox->historyHasMore);
  EXPECT_FALSE(firefox->pendingHistoryRequest.has_value());
  EXPECT_FALSE(firstAlive);
  EXPECT_TRUE(secondAlive);

  // Ids are exact byte strings.
  EXPECT_EQ(service.browser("Firefox"), nullptr);
}

TEST(BrowserRegistry, TabsCarryTheirBrowsersIdAndUnknownIdsChangeNothing) {
  Service service;
  service.registerBrowser(entry("a"));
  service.registerBrowser(entry("b")); // without peer: tabs still apply
  SignalLog log(service);

  service.setTabs("b", {tab(1, 5.5), tab(2, 1.25)});
  const auto &tabs = service.browser("b")->tabs;
  ASSERT_EQ(tabs.size(), 2u);
  EXPECT_EQ(tabs[0].id, 1);
  EXPECT_EQ(tabs[0].windowId, 7);
  EXPECT_EQ(tabs[0].title, "Tab 1");
  EXPECT_EQ(tabs[0].url, "https://example.org/1");
  EXPECT_TRUE(tabs[0].active);
  EXPECT_FALSE(tabs[0].muted);
  EXPECT_TRUE(tabs[0].audible);
  EXPECT_EQ(tabs[0].lastAccessed, 5.5);
  EXPECT_TRUE(tabs[0].pinned);
  EXPECT_EQ(tabs[1].id, 2);
  for (const auto &t : tabs)
    EXPECT_EQ(t.browserId, "b");
  EXPECT_TRUE(service.browser("a")->tabs.empty());

  // An empty list empties and still signals.
  service.setTabs("b", {});
  EXPECT_TRUE(service.browser("b")->tabs.empty());
  EXPECT_EQ(log.take(), (std::vector<std::string>{"tabs", "tabs"}));

  service.setTabs("nobody", {tab(1)});
  service.setPermissions("nobody", {});
  service.unregisterBrowser("nobody");
  EXPECT_TRUE(log.take().empty());
  EXPECT_EQ(ids(service), (std::vector<std::string>{"a", "b"}));
}

// What a permission update drops and signals depends on the new list alone.
TEST(BrowserRegistry, PermissionUpdatesDropTheCachesTheyNoLongerCover) {
  struct Case {
    const char *name;
    bool withPeer;
    std::vector<std::string> permissions;
    std::vector<std::string> signalNames;
    bool keepsBookmarks;
    bool keepsHistory;
  };
  const std::vector<Case> cases = {
      {"bookmarks only", true, {"bookmarks"}, {"history", "browsers"}, true, false},
      {"nothing", true, {}, {"bookmarks", "history", "browsers"}, false, false},
      {"case matters", true, {"Bookmarks", "history"}, {"bookmarks", "browsers"}, false, true},
      {"both", true, {"history", "bookmarks"}, {"browsers"}, true, true},
      {"history only", true, {"history"}, {"bookmarks", "browsers"}, false, true},
      {"both, without peer", false, {"bookmarks", "history"}, {"browsers"}, true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Service service;
    bool alive = false;
    service.registerBrowser(entry("x", c.withPeer ? std::make_shared<IdlePeer>(&alive) : nullptr));
    Service::Browser before = *service.browser("x");
    fillCaches(service, "x");
    SignalLog log(service);

    service.setPermissions("x", c.permissions);
    EXPECT_EQ(log.take(), c.signalNames);
    const Service::Browser &after = *service.browser("x");
    EXPECT_EQ(after.permissions, std::optional(c.permissions));
    EXPECT_EQ(after.optionalPermissions, before.optionalPermissions);
    EXPECT_EQ(after.bookmarks.has_value(), c.keepsBookmarks);
    EXPECT_EQ(after.pendingBookmarksRequest.has_value(), c.keepsBookmarks);
    EXPECT_EQ(after.history.empty(), !c.keepsHistory);
    EXPECT_EQ(after.historyHasMore, c.keepsHistory);
    EXPECT_EQ(after.pendingHistoryRequest.has_value(), c.keepsHistory);
  }
}

TEST(BrowserRegistry, HasPermissionNeedsPeerAndExactName) {
  bool alive = false;
  Service::Browser browser = entry("x", std::make_shared<IdlePeer>(&alive));
  EXPECT_TRUE(Service::hasPermission(browser, "history"));
  EXPECT_FALSE(Service::hasPermission(browser, "History"));
  browser.permissions.reset();
  EXPECT_FALSE(Service::hasPermission(browser, "history"));
  Service::Browser old = entry("y");
  EXPECT_FALSE(Service::hasPermission(old, "history"));
}

// The four signals come once each, after the entry is gone, while the peer is still alive.
TEST(BrowserRegistry, WithdrawalSignalsThenReleasesThePeer) {
  Service service;
  bool alive = false;
  service.registerBrowser(entry("a"));
  service.registerBrowser(entry("b", std::make_shared<IdlePeer>(&alive)));
  service.registerBrowser(entry("c"));
  service.setTabs("b", {tab(1)});

  struct Seen {
    std::string name;
    bool present;
    bool peerAlive;
  };
  std::vector<Seen> seen;
  const auto watch = [&](const char *name) {
    return [&, name] { seen.push_back({name, service.browser("b") != nullptr, alive}); };
  };
  QObject::connect(&service, &Service::tabsChanged, watch("tabs"));
  QObject::connect(&service, &Service::bookmarksChanged, watch("bookmarks"));
  QObject::connect(&service, &Service::historyChanged, watch("history"));
  QObject::connect(&service, &Service::browsersChanged, watch("browsers"));

  service.unregisterBrowser("b");
  ASSERT_EQ(seen.size(), 4u);
  const char *order[] = {"tabs", "bookmarks", "history", "browsers"};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(seen[i].name, order[i]);
    EXPECT_FALSE(seen[i].present);
    EXPECT_TRUE(seen[i].peerAlive);
  }
  EXPECT_FALSE(alive);
  EXPECT_EQ(ids(service), (std::vector<std::string>{"a", "c"}));
}

} // namespace
