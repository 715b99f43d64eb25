// The tab, bookmark and history rows and their panels over a real launcher: what a row shows,
// how the sections rank a query, the panels' orders and shortcuts, and what their actions do in
// the browser service and the launcher.
#include "server/browser/views/browser_bookmarks_section.h"
#include "server/browser/views/browser_history_section.h"
#include "server/browser/views/browser_rows.h"
#include "server/browser/views/browser_tabs_section.h"

#include "server/browser/views/tests/browser_views_fixture.h"

#include "server/snippets/views/create_shortcut_action.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/section_list_model.h"

using namespace browsertest;

namespace {

using Tab = BrowserExtensionService::BrowserTab;
using Bookmark = BrowserExtensionService::BrowserBookmark;
using HistoryItem = BrowserExtensionService::BrowserHistoryItem;

// Makes a tab of the fixed browser "chrome" without a service, so row ids come out as "chrome-1".
// Callers pass audible before muted, while the initializer names muted first, because designated
// initializers must follow the struct's declaration order.
Tab pageTab(std::int32_t id, std::string title, std::string url, bool audible = false, bool muted = false) {
  return Tab{.id = id, .title = std::move(title), .url = std::move(url), .muted = muted, .audible = audible,
             .browserId = "chrome"};
}

// Reads the rows in the order the section shows them, as "subtitle|title", so one comparison
// checks ranking and texts together. A page on example.org titled "github" becomes
// "example.org|github".
template <class Section> std::vector<std::string> rowTitles(const Section &section) {
  std::vector<std::string> out;
  for (int i = 0; i < section.count(); ++i)
    out.push_back(section.itemSubtitle(i).toStdString() + "|" + section.itemTitle(i).toStdString());
  return out;
}

// Reads what a copy action holds without running it or touching the clipboard. The casts yield
// null for another action type or another kind of content, and a null action also ends in the
// first marker text, so a wrong panel fails a comparison instead of crashing.
std::string copied(const AbstractAction *action) {
  const auto *copy = dynamic_cast<const CopyToClipboardAction *>(action);
  if (!copy)
    return "<no copy action>";
  const auto *text = std::get_if<ClipboardText>(&copy->content());
  return text ? text->text.toStdString() : "<not text>";
}

TEST(BrowserRows, HostsIconsAndSoundAccessories) {
  struct Case {
    std::string url;
    std::string subtitle;
    std::string iconKind; // "favicon <host>" or "builtin"
  };
  const std::vector<Case> cases{
      {"https://www.example.org/path", "example.org", "favicon www.example.org"},
      {"http://www.www.example.org", "www.example.org", "favicon www.www.example.org"},
      {"https://WWW.Example.org", "example.org", "favicon www.example.org"}, // hosts come lower-cased
      {"chrome://settings", "settings", "builtin"},
      {"about:blank", "", "builtin"},
      {"file:///home/me/page.html", "", "builtin"},
      {"http://[broken", "http://[broken", "builtin"},
  };
  for (const Case &each : cases) {
    EXPECT_EQ(displayHost(each.url).toStdString(), each.subtitle) << each.url;
    const ImageURL icon = browserPageIcon(each.url, BuiltinIcon::AppWindowSidebarLeft);
    if (each.iconKind == "builtin") {
      EXPECT_EQ(icon, ImageURL::builtin(BuiltinIcon::AppWindowSidebarLeft)) << each.url;
    } else {
      ImageURL expected = ImageURL::favicon(QString::fromStdString(each.iconKind.substr(8)));
      // The expected favicon carries as its fallback the same builtin icon that was passed to
      // browserPageIcon.
      expected.setFallback(ImageURL::builtin(BuiltinIcon::AppWindowSidebarLeft));
      EXPECT_EQ(icon, expected) << each.url;
    }
  }

  // The flag picks the section's title: true gives "Tabs", false gives "Playing Media", as the
  // last two checks show.
  BrowserTabsSection section(true);
  // The three tabs are audible and muted, audible alone, and muted alone, in that order.
  section.setItems({pageTab(1, "Muted", "https://a.example", true, true), pageTab(2, "Loud", "https://b.example", true),
                    pageTab(3, "Silent muted", "https://c.example", false, true)});
  ASSERT_EQ(section.count(), 3);
  ASSERT_EQ(section.itemAccessories(0).size(), 1u);
  // Muted wins over playing when a tab is both. The third tab shows that muting counts just for a
  // tab with sound: being silent, it gets no accessory at all.
  EXPECT_EQ(section.itemAccessories(0)[0].text, "Muted");
  EXPECT_FALSE(section.itemAccessories(0)[0].color.has_value());
  EXPECT_FALSE(section.itemAccessories(0)[0].icon.has_value());
  ASSERT_EQ(section.itemAccessories(1).size(), 1u);
  EXPECT_EQ(section.itemAccessories(1)[0].text, "Playing");
  EXPECT_TRUE(section.itemAccessories(2).empty());
  // Row ids join the browser's id and the tab's id, so tab 1 of two browsers gives two different
  // rows.
  EXPECT_EQ(section.itemId(0), "chrome-1");
  // The title keeps "{count}" as a literal placeholder; the section does not fill in its three
  // rows here.
  EXPECT_EQ(section.title(), "Tabs ({count})");
  EXPECT_EQ(BrowserTabsSection(false).title(), "Playing Media ({count})");
}

TEST(BrowserRows, TabsRankTheAddressFirstBookmarksAndHistoryTheTitle) {
  // The same word once in a title and once in an address.
  BrowserTabsSection tabs(true);
  // The third tab has the word in neither title nor address, so the filter must drop it.
  tabs.setItems({pageTab(1, "github", "https://example.org/a"), pageTab(2, "example", "https://github.com/a"),
                 pageTab(3, "nothing", "https://nothing.example")});
  tabs.setFilter("github");
  // The tab on github.com comes before the one titled "github", although it was added second, so
  // the order comes from the ranking and not from the input.
  EXPECT_EQ(rowTitles(tabs), (std::vector<std::string>{"github.com|example", "example.org|github"}));

  BrowserBookmarksSection bookmarks;
  // The same two pages as bookmarks give the opposite order: the exact title now comes before the
  // matching host.
  bookmarks.setItems({{.id = "1", .title = "github", .url = "https://example.org/a", .folder = {}, .browserId = "a"},
                      {.id = "2", .title = "example", .url = "https://github.com/a", .folder = {}, .browserId = "a"}});
  bookmarks.setFilter("github");
  EXPECT_EQ(rowTitles(bookmarks), (std::vector<std::string>{"example.org|github", "github.com|example"}));

  BrowserHistorySection history;
  // The third entry has no title and no match for "github". It is filtered out at first and is
  // read once the filter is cleared.
  history.setItems({{.id = "1", .title = "github", .url = "https://example.org/a", .browserId = "a"},
                    {.id = "2", .title = "example", .url = "https://github.com/a", .browserId = "a"},
                    {.id = "3", .title = "", .url = "https://www.rust-lang.org", .browserId = "b"}});
  history.setFilter("github");
  EXPECT_EQ(rowTitles(history), (std::vector<std::string>{"example.org|github", "github.com|example"}));
  // An empty filter brings back all three entries in input order, which puts the untitled one of
  // browser "b" at index 2.
  history.setFilter("");
  EXPECT_EQ(history.itemTitle(2), "rust-lang.org") << "an untitled entry shows its host";
  EXPECT_EQ(history.itemId(2), "b-3");
}

TEST(BrowserRows, TheTabPanelAndItsCopies) {
  Launcher launcher;
  const Tab tab = pageTab(1234, "Docs", "https://docs.example/page");
  // The panel is built with a null context, so generating it and reading its titles, shortcuts and
  // copy contents must work without one.
  std::unique_ptr<ActionPanelState> panel = BrowserTabActionGenerator::generate(nullptr, tab);
  EXPECT_EQ(panelSections(*panel), (std::vector<std::vector<std::string>>{
                                       {"Switch to tab", "Convert to shortcut", "Close tab"},
                                       {"Copy URL", "Copy Title", "Copy ID"}}));
  // value(0) on an empty list returns a default shortcut instead of reading out of range, so a
  // missing shortcut shows up as a failed comparison.
  EXPECT_EQ(titled(*panel, "Close tab")->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction));
  EXPECT_EQ(titled(*panel, "Copy URL")->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::CopyAction));
  EXPECT_TRUE(titled(*panel, "Copy Title")->shortcuts.isEmpty());
  // The primary action and its Return key are read after prepare(), since it is prepare() that
  // gets a panel ready for use.
  panel->prepare();
  EXPECT_EQ(panel->primaryAction()->title(), "Switch to tab");
  EXPECT_EQ(panel->primaryAction()->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
  // The copied id is the bare tab number, not the row id with the browser's name in front.
  EXPECT_EQ(copied(titled(*panel, "Copy ID")), "1234");
  EXPECT_EQ(copied(titled(*panel, "Copy URL")), "https://docs.example/page");
  EXPECT_EQ(copied(titled(*panel, "Copy Title")), "Docs");

  // The cast gives null if the action is missing or of another type, and the assertion then stops
  // the test before prefill() is called.
  auto *convert = dynamic_cast<CreateShortcutAction *>(titled(*panel, "Convert to shortcut"));
  ASSERT_NE(convert, nullptr);
  // The address goes into the first field of the prefill and the tab's title into the second; the
  // other two stay empty.
  EXPECT_EQ(convert->prefill(), (ShortcutPrefill{"https://docs.example/page", "Docs", {}, {}}));
}

TEST(BrowserRows, SwitchingClosesTheWindowAndAFailureBringsItBackWithAToast) {
  Launcher launcher;
  // The browser is registered with an empty permission list, so switching to a tab must not depend
  // on a granted permission.
  auto peer = launcher.connect("chrome", "Chrome", std::vector<std::string>{});
  launcher.browsers().setTabs("chrome", {ipc_gen::BrowserTabInfo{.id = 4, .title = "Four", .url = "https://four.example"}});
  // The tab is read back from the service, so it carries the browser id that the switch needs to
  // find its peer. It is a copy and stays valid when the service's list changes.
  const Tab tab = launcher.browsers().tabs().front();

  std::unique_ptr<ActionPanelState> panel = BrowserTabActionGenerator::generate(&launcher.context, tab);
  // Running the action hides the window and sends the request in the same call. Both are checked
  // before the peer has answered.
  titled(*panel, "Switch to tab")->execute(&launcher.context);
  EXPECT_FALSE(launcher.navigation->isWindowVisible()) << "closed without waiting for the browser";
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"focus 4"});
  // The answer reaches the action through the event loop, so drain() has to run before its effects
  // are checked.
  peer->answer(ipc::Result<void>());
  drain();
  EXPECT_FALSE(launcher.navigation->isWindowVisible());
  EXPECT_EQ(launcher.toast(), "");

  // The first switch left the window hidden, so it is shown again to start the failing switch from
  // the same state. The same panel and action are used for each attempt.
  launcher.navigation->showWindow();
  titled(*panel, "Switch to tab")->execute(&launcher.context);
  // The peer's error text ends up in the toast after the fixed prefix "Failed to switch to tab: ".
  peer->answer(refusal<void>("Tab was closed"));
  drain();
  EXPECT_TRUE(launcher.navigation->isWindowVisible()) << "the failure is shown where it can be seen";
  EXPECT_EQ(launcher.toast(), "Failed to switch to tab: Tab was closed");
  EXPECT_EQ(launcher.toastStyle(), int(ToastStyle::danger));

  // The browser went away after the panel was built.
  launcher.browsers().unregisterBrowser("chrome");
  // The action still holds the old tab. The error now comes from the service itself, as no peer is
  // asked and nothing is answered here.
  titled(*panel, "Switch to tab")->execute(&launcher.context);
  drain();
  EXPECT_EQ(launcher.toast(), "Failed to switch to tab: No such browser");
}

TEST(BrowserRows, ClosingATabThatIsGoneSaysSo) {
  Launcher launcher;
  auto peer = launcher.connect("chrome", "Chrome", std::vector<std::string>{});
  launcher.browsers().setTabs("chrome", {ipc_gen::BrowserTabInfo{.id = 4, .url = "https://four.example"}});
  const Tab tab = launcher.browsers().tabs().front();
  std::unique_ptr<ActionPanelState> panel = BrowserTabActionGenerator::generate(&launcher.context, tab);

  // Closing drops the tab from the service at once, before the browser has answered, and unlike
  // switching it leaves the window open. A successful close stays silent.
  titled(*panel, "Close tab")->execute(&launcher.context);
  EXPECT_TRUE(launcher.browsers().tabs().empty());
  EXPECT_TRUE(launcher.navigation->isWindowVisible());
  peer->answer(ipc::Result<void>());
  drain();
  EXPECT_EQ(launcher.toast(), "");

  // The second run uses the same panel, whose tab has already left the service. The browser is
  // still connected, so the message names the tab and not the browser, and no answer from the peer
  // is needed.
  titled(*panel, "Close tab")->execute(&launcher.context);
  drain();
  EXPECT_EQ(launcher.toast(), "Failed to close tab: No such tab");
}

TEST(BrowserRows, BookmarkAndHistoryPanels) {
  Launcher launcher;
  BrowserBookmarksSection bookmarks;
  int toggles = 0;
  // "Show Details" calls this handler. The counter is captured by reference, so it has to live as
  // long as the section can call back.
  bookmarks.detailToggleHandler = [&] { ++toggles; };
  // The empty title separates the two uses of a title: a row may show something else in its place,
  // but "Copy Title" copies the empty text.
  const Bookmark bookmark{.id = "7", .title = "", .url = "https://www.example.org/x", .folder = {}, .browserId = "a"};
  std::unique_ptr<ActionPanelState> panel = bookmarks.buildActionPanel(bookmark);
  EXPECT_EQ(panelSections(*panel),
            (std::vector<std::vector<std::string>>{
                {"Open in browser", "Show Details", "Copy URL", "Copy Title", "Convert to shortcut"},
                {"Delete Bookmark"}}));
  EXPECT_EQ(titled(*panel, "Show Details")->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_I, Qt::ControlModifier));
  // Deleting a bookmark has its own keybind, different from the RemoveAction that closes a tab.
  EXPECT_EQ(titled(*panel, "Delete Bookmark")->shortcuts.value(0),
            Keyboard::Shortcut::fromKeybind(Keybind::DangerousRemoveAction));
  EXPECT_EQ(titled(*panel, "Delete Bookmark")->style, AbstractAction::Style::Danger);
  EXPECT_EQ(copied(titled(*panel, "Copy Title")), "") << "the title as stored";
  titled(*panel, "Show Details")->execute(&launcher.context);
  EXPECT_EQ(toggles, 1);
  bookmarks.detailShown = true;
  // The label follows detailShown at the time the panel is built, so a new panel is needed to see
  // "Hide Details". That panel is a temporary; it lives to the end of this statement, which is
  // long enough for the null check.
  EXPECT_NE(titled(*bookmarks.buildActionPanel(bookmark), "Hide Details"), nullptr);

  BrowserHistorySection history;
  // The history panel repeats the bookmark panel's first section and differs in the second, which
  // holds two removals.
  std::unique_ptr<ActionPanelState> entryPanel =
      history.buildActionPanel({.id = "1", .title = "T", .url = "https://t.example", .browserId = "a"});
  EXPECT_EQ(panelSections(*entryPanel),
            (std::vector<std::vector<std::string>>{
                {"Open in browser", "Show Details", "Copy URL", "Copy Title", "Convert to shortcut"},
                {"Delete from History", "Clear Browser History"}}));
  // Clearing the whole history has no key of its own and can be reached just through the panel.
  EXPECT_TRUE(titled(*entryPanel, "Clear Browser History")->shortcuts.isEmpty());
  for (const char *removal : {"Delete from History", "Clear Browser History"})
    EXPECT_EQ(titled(*entryPanel, removal)->style, AbstractAction::Style::Danger) << removal;
  // hasMore adds the "+" after the count. The history view sets it when a search returns as many
  // entries as it asked for.
  history.hasMore = true;
  EXPECT_EQ(history.title(), "History ({count}+)");
  history.hasMore = false;
  EXPECT_EQ(history.title(), "History ({count})");
}

TEST(BrowserRows, DeletingABookmarkAsksThenReportsTheBrowsersAnswer) {
  Launcher launcher;
  auto peer = launcher.connect("a", "Alpha", std::vector<std::string>{"bookmarks"});
  launcher.browsers().fetchBookmarks();
  peer->answerBookmarks(std::vector{testsupport::bookmarkInfo("7", "", "https://www.example.org/x")});
  drain();
  // Discards the fetch request recorded so far, so that later checks see nothing but what the
  // delete action sends.
  peer->takeRequests();
  // A copy is needed: confirming the deletion empties the service's list, and a reference to its
  // front would dangle.
  const Bookmark bookmark = launcher.browsers().browser("a")->bookmarks->front();
  BrowserBookmarksSection section;

  // The panel is a temporary that is destroyed at the end of this statement, while the alert is
  // still open. Whatever confirm() or cancel() runs later must therefore not rely on the panel or
  // its action.
  titled(*section.buildActionPanel(bookmark), "Delete Bookmark")->execute(&launcher.context);
  ASSERT_TRUE(launcher.alert);
  EXPECT_EQ(launcher.alert->title(), "Delete bookmark?");
  // The bookmark has no title, so the question quotes its address instead.
  EXPECT_EQ(launcher.alert->message(),
            "\"https://www.example.org/x\" will be removed from your browser. This cannot be undone.");
  // Cancelling must change nothing: no request to the browser and the bookmark still in the
  // service.
  launcher.alert->cancel();
  EXPECT_TRUE(peer->takeRequests().empty());
  EXPECT_EQ(launcher.browsers().browser("a")->bookmarks->size(), 1u);

  titled(*section.buildActionPanel(bookmark), "Delete Bookmark")->execute(&launcher.context);
  launcher.alert->confirm();
  // The bookmark leaves the service on confirmation, before the browser has agreed.
  EXPECT_TRUE(launcher.browsers().browser("a")->bookmarks->empty());
  peer->answer(refusal<void>("Managed bookmark"));
  drain();
  EXPECT_EQ(launcher.toast(), "Failed to delete bookmark: Managed bookmark");
  // After a refusal the service fetches the list again, which makes "bookmarks" the second
  // request. This undoes the early removal from the browser's own data.
  EXPECT_EQ(peer->takeRequests(), (std::vector<std::string>{"remove-bookmark 7", "bookmarks"}));
  peer->answerBookmarks(std::vector{testsupport::bookmarkInfo("7", "", "https://www.example.org/x")});
  drain();
  EXPECT_EQ(launcher.browsers().browser("a")->bookmarks->size(), 1u) << "back after the browser's refusal";

  // The third run takes the successful path; its toast has the success style, where the refused
  // tab switch used danger.
  titled(*section.buildActionPanel(bookmark), "Delete Bookmark")->execute(&launcher.context);
  launcher.alert->confirm();
  peer->answer(ipc::Result<void>());
  drain();
  EXPECT_EQ(launcher.toast(), "Bookmark deleted");
  EXPECT_EQ(launcher.toastStyle(), int(ToastStyle::success));
}

TEST(BrowserRows, HistoryEditsAskAndAGoneBrowserIsCaughtFirst) {
  Launcher launcher;
  auto peer = launcher.connect("a", "Alpha", std::vector<std::string>{"history"});
  launcher.browsers().searchHistory("");
  // Two entries share one address on purpose. Deleting works by address, so removing the first
  // must take the second along.
  peer->answerHistory(std::vector{testsupport::historyInfo("1", "One", "https://same.example"),
                                  testsupport::historyInfo("2", "Two", "https://same.example")});
  drain();
  peer->takeRequests();
  // Copied, because the deletion below empties the history it comes from.
  const HistoryItem entry = launcher.browsers().browser("a")->history.front();
  BrowserHistorySection section;

  titled(*section.buildActionPanel(entry), "Delete from History")->execute(&launcher.context);
  ASSERT_TRUE(launcher.alert);
  EXPECT_EQ(launcher.alert->title(), "Delete from history?");
  EXPECT_EQ(launcher.alert->message(),
            "Every visit to https://same.example will be removed from your browser history. This cannot be undone.");
  launcher.alert->confirm();
  // Both entries are gone on confirmation, before the browser's answer arrives.
  EXPECT_TRUE(launcher.browsers().browser("a")->history.empty());
  peer->answer(ipc::Result<void>());
  drain();
  EXPECT_EQ(launcher.toast(), "Deleted from history");

  // The entry itself is already deleted, but clearing depends just on its browser. The browser's
  // name, Alpha, is looked up for the question.
  titled(*section.buildActionPanel(entry), "Clear Browser History")->execute(&launcher.context);
  EXPECT_EQ(launcher.alert->title(), "Clear all Alpha history?");
  EXPECT_EQ(launcher.alert->message(), "Your entire browsing history in Alpha will be deleted. This cannot be undone.");
  launcher.alert->confirm();
  // The recorded requests are dropped unchecked; this part is about the refusal and its toast.
  peer->takeRequests();
  peer->answer(refusal<void>("Sync is on"));
  drain();
  EXPECT_EQ(launcher.toast(), "Failed to clear history: Sync is on");

  // Without this reset the alert of the previous step would still be held, and the check that no
  // question appears would fail.
  launcher.alert.reset();
  // The panel is built while the browser is still connected, so the action has to notice the loss
  // when it runs.
  std::unique_ptr<ActionPanelState> stale = section.buildActionPanel(entry);
  launcher.browsers().unregisterBrowser("a");
  titled(*stale, "Clear Browser History")->execute(&launcher.context);
  EXPECT_FALSE(launcher.alert) << "no question for a browser that is gone";
  EXPECT_EQ(launcher.toast(), "Browser is no longer connected");
}

} // namespace
