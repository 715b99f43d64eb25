// The open tabs as root items: their titles from the address, their order across browsers, ids,
// sound accessory and the reload on every tab change.
#include "server/browser/views/browser_tab_provider.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// Fills in what the provider orders and shows. The title comes from the id, so tab 42 is "Page
// 42".
ipc_gen::BrowserTabInfo tabRecord(std::int32_t id, std::string url, double lastAccessed) {
  ipc_gen::BrowserTabInfo tab;
  tab.id = id;
  tab.url = std::move(url);
  tab.title = "Page " + std::to_string(id);
  tab.lastAccessed = lastAccessed;
  return tab;
}

// A browser with nothing but an id; pushing tabs needs no name, permissions or peer.
BrowserExtensionService::Browser connectedBrowser(std::string id) {
  BrowserExtensionService::Browser browser;
  browser.id = std::move(id);
  return browser;
}

TEST(BrowserTabProviderTest, TheTitleIsTheHostWithoutWww) {
  const std::vector<std::pair<std::string, QString>> cases = {
      {"https://www.example.com/page", "example.com"},
      {"https://WWW.Example.com", "example.com"},
      {"http://docs.example.org:8080/a?b", "docs.example.org"},
      {"about:blank", ""},
      {"file:///home/user/a.html", ""},
      {"http://[::1", "http://[::1"},
      {"", ""},
  };
  for (const auto &[url, name] : cases)
    EXPECT_EQ(browserTabDisplayName(url), name) << url;
}

TEST(BrowserTabProviderTest, TabsOfAllBrowsersAreOrderedByLastAccessTiesInBrowserOrder) {
  // Declared before the provider that is built on it, so the service is destroyed after it.
  BrowserExtensionService service;
  BrowserTabProvider provider(service);
  EXPECT_TRUE(provider.loadItems().empty()) << "no browser, no items";

  // The spy is in place before the browsers register, so the count of 2 below means one reload per
  // setTabs and none for registering a browser without tabs.
  QSignalSpy reloads(&provider, &RootProvider::itemsChanged);
  service.registerBrowser(connectedBrowser("b1"));
  service.registerBrowser(connectedBrowser("b2"));
  // The last access times 30, 20, 10 and 10 give b1-7, b2-1 and then a tie. Browser b1 registered
  // first, so its tab 42 comes before tab 2 of b2.
  service.setTabs("b1", {tabRecord(42, "https://a.example", 10), tabRecord(7, "https://b.example", 30)});
  service.setTabs("b2", {tabRecord(1, "https://c.example", 20), tabRecord(2, "https://d.example", 10)});
  EXPECT_EQ(reloads.count(), 2);

  std::vector<std::string> ids;
  for (const std::shared_ptr<RootItem> &item : provider.loadItems())
    ids.push_back(item->uniqueId().toString());
  EXPECT_EQ(ids, (std::vector<std::string>{"browser-tabs:b1-7", "browser-tabs:b2-1", "browser-tabs:b1-42",
                                           "browser-tabs:b2-2"}));
  EXPECT_TRUE(provider.isTransient());
  EXPECT_EQ(provider.uniqueId(), "browser-tabs");
}

TEST(BrowserTabProviderTest, AnItemShowsItsTabAndItsSound) {
  struct Case {
    bool audible;
    bool muted;
    std::optional<QString> emoji;
  };
  // Sound decides first and muting second: an audible tab gets one of two emoji depending on
  // whether it is muted, a silent one gets none even when muted.
  const std::vector<Case> cases = {
      {true, true, QStringLiteral("\U0001F507")},
      {true, false, QStringLiteral("\U0001F50A")},
      {false, true, std::nullopt},
      {false, false, std::nullopt},
  };
  for (const Case &entry : cases) {
    BrowserExtensionService::BrowserTab tab;
    tab.id = 42;
    tab.browserId = "b1";
    tab.title = "Example Domain";
    tab.url = "https://www.example.com/";
    tab.active = true;
    tab.audible = entry.audible;
    tab.muted = entry.muted;
    const BrowserTabRootItem item(tab);
    EXPECT_EQ(item.uniqueId().entrypoint, "b1-42");
    EXPECT_EQ(item.displayName(), "example.com");
    EXPECT_EQ(item.subtitle(), "Example Domain");
    // The full address is a keyword, so a search can match the path that the displayed host leaves
    // out.
    EXPECT_EQ(item.keywords(), QStringList{"https://www.example.com/"});
    EXPECT_TRUE(item.isActive());
    const std::vector<ListItemAccessory> accessories = item.accessories();
    // The "Tab" accessory is there in all four cases; just its icon depends on the sound.
    ASSERT_EQ(accessories.size(), 1u);
    EXPECT_EQ(accessories[0].text, "Tab");
    if (entry.emoji) {
      ASSERT_TRUE(accessories[0].icon);
      EXPECT_EQ(accessories[0].icon->toString(), ImageURL::emoji(*entry.emoji).toString());
    } else {
      EXPECT_FALSE(accessories[0].icon);
    }
  }
}

} // namespace
