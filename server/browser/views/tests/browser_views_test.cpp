// The tabs, bookmarks and history views and the "browser-extension" commands over a real
// launcher: launched as a user would, fed by scripted browsers, their states, stored settings,
// throttling and the pages they show when browsers cannot help.
#include "server/browser/views/browser_bookmarks_view_host.h"
#include "server/browser/views/browser_history_view_host.h"
#include "server/browser/views/browser_tabs_view_host.h"

#include "server/browser/views/tests/browser_views_fixture.h"

#include "server/snippets/views/shortcut_form_view_host.h"
#include "server/views/action_panel_view.h"
#include "server/views/completion_model.h"
#include "server/views/empty_view_host.h"
#include "server/views/section_list_model.h"

#include <QJsonValue>
#include <QSignalSpy>
#include <QTest>

using namespace browsertest;
using testsupport::bookmarkInfo;
using testsupport::historyInfo;

namespace {

ipc_gen::BrowserTabInfo viewTab(int id, double lastAccessed, bool audible = false, bool active = false) {
  ipc_gen::BrowserTabInfo info;
  info.id = id;
  info.title = "Tab " + std::to_string(id);
  info.url = "https://example.org/" + std::to_string(id);
  info.lastAccessed = lastAccessed;
  info.audible = audible;
  info.active = active;
  return info;
}

// Ids such as "a-3" name both browser and item, which makes order and origin visible in one
// comparison.
template <class Section> std::vector<std::string> rowIds(const Section &section) {
  std::vector<std::string> out;
  for (int i = 0; i < section.count(); ++i)
    out.push_back(section.itemId(i).toStdString());
  return out;
}

// Reads the names as the folder picker shows them, in model order and including its first entry
// for all bookmarks.
std::vector<std::string> folderNames(const CompletionModel &model) {
  std::vector<std::string> out;
  for (int i = 0; i < model.rowCount(); ++i)
    out.push_back(model.itemDataAt(i).value("displayName").toString().toStdString());
  return out;
}

// A null panel gives an empty list, so a state without a panel compares equal to one without
// actions. The titles are copied, so passing a temporary panel is fine.
std::vector<std::string> actionTitles(const std::unique_ptr<ActionPanelState> &panel) {
  std::vector<std::string> out;
  if (panel)
    for (const auto &section : panel->sections())
      for (const auto &action : section->actions())
        out.push_back(action->title().toStdString());
  return out;
}

// --- Tabs ------------------------------------------------------------------------------------

TEST(BrowserTabsView, SplitsByAudibleAndFollowsEveryPush) {
  Launcher launcher;
  launcher.connect("a", "Alpha", std::vector<std::string>{});
  launcher.connect("b", "Beta", std::vector<std::string>{});
  // The view is opened before any tabs exist, so the rows below must come from pushes reaching an
  // open view.
  auto *view = launcher.open<BrowserTabsViewHost>("browse-tabs");
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->playingSection().count(), 0) << "no tabs pushed yet";
  EXPECT_EQ(view->tabsSection().count(), 0);

  // Audible tabs go to the playing section and the rest to the other, both by latest access.
  // Playing gives b-8 (40) and a-2 (30). Among the rest a-3 and b-7 tie at 20 and keep browser
  // order, with a-1 (10) last.
  launcher.browsers().setTabs("a", {viewTab(1, 10), viewTab(2, 30, true), viewTab(3, 20)});
  launcher.browsers().setTabs("b", {viewTab(7, 20), viewTab(8, 40, true)});
  EXPECT_EQ(rowIds(view->playingSection()), (std::vector<std::string>{"b-8", "a-2"}));
  EXPECT_EQ(rowIds(view->tabsSection()), (std::vector<std::string>{"a-3", "b-7", "a-1"}));

  // A query typed before a push still applies; a tab that starts playing moves up.
  view->listModel()->setFilter(QStringLiteral("example.org/7"));
  // A push replaces the browser's whole list. Tab 7 is now audible and changes section; tab 8 is
  // audible as well, but the filter on "example.org/7" hides it.
  launcher.browsers().setTabs("b", {viewTab(7, 20, true), viewTab(8, 40, true)});
  EXPECT_EQ(rowIds(view->playingSection()), std::vector<std::string>{"b-7"});
  EXPECT_EQ(rowIds(view->tabsSection()), std::vector<std::string>{});

  // Disconnecting a browser takes its tabs out of the open view without a further push.
  launcher.browsers().unregisterBrowser("b");
  launcher.browsers().unregisterBrowser("a");
  EXPECT_EQ(view->playingSection().count(), 0);
  EXPECT_EQ(view->tabsSection().count(), 0);
}

// --- Bookmarks -------------------------------------------------------------------------------

TEST(BrowserBookmarksView, AccessStatesPagesAndTheirWayOut) {
  // connect registers the browsers of the case before the view opens. The remaining fields are
  // what the opened view must report.
  struct Case {
    const char *name;
    std::function<void(Launcher &)> connect;
    BrowserAccess access;
    std::string title;
    std::vector<std::string> actions;
  };
  // A browser without a peer needs an update even though it lists the permission.
  const std::vector<Case> cases{
      {"no peer", [](Launcher &l) { l.connect("old", "Old", std::vector<std::string>{"bookmarks"}, {}, false); },
       BrowserAccess::UpdateNeeded, "Browser extension update needed", {"Open documentation"}},
      {"optional only",
       [](Launcher &l) {
         // Both browsers offer the permission as optional. Beta reports no permission list at all
         // and still counts, so there is one "Allow in" action per browser.
         l.connect("a", "Alpha", std::vector<std::string>{}, std::vector<std::string>{"bookmarks"});
         l.connect("b", "Beta", std::nullopt, std::vector<std::string>{"bookmarks"});
       },
       BrowserAccess::AccessNeeded, "Bookmark access needed", {"Allow in Alpha", "Allow in Beta"}},
      {"granted and optional",
       [](Launcher &l) {
         // One browser with the permission is enough for Ready. The view then offers no page and
         // no action for Beta, which still lacks it.
         l.connect("a", "Alpha", std::vector<std::string>{"bookmarks"});
         l.connect("b", "Beta", std::vector<std::string>{}, std::vector<std::string>{"bookmarks"});
       },
       BrowserAccess::Ready, "", {}},
  };
  for (const Case &each : cases) {
    // A new launcher per case keeps the browsers of one case out of the next.
    Launcher launcher;
    each.connect(launcher);
    auto *view = launcher.open<BrowserBookmarksViewHost>("browse-bookmarks");
    ASSERT_NE(view, nullptr) << each.name;
    EXPECT_EQ(view->access(), each.access) << each.name;
    EXPECT_EQ(view->emptyTitle().toStdString(), each.title) << each.name;
    // The icon is missing exactly when the view is ready, in line with the empty title.
    EXPECT_EQ(view->emptyIconSource().isEmpty(), each.access == BrowserAccess::Ready) << each.name;
    std::unique_ptr<ActionPanelState> panel = view->emptyActionPanel();
    EXPECT_EQ(actionTitles(panel), each.actions) << each.name;
    if (panel) {
      panel->prepare();
      EXPECT_EQ(panel->primaryAction()->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
      // With two browsers to allow, Return must belong to the first action alone, or the key would
      // be ambiguous.
      if (panel->sections()[0]->actions().size() > 1) {
        EXPECT_NE(panel->sections()[0]->actions()[1]->shortcuts.value(0),
                  Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier));
      }
    }
  }

  // The last browser going away while the view is open.
  Launcher launcher;
  auto peer = launcher.connect("a", "Alpha", std::vector<std::string>{"bookmarks"});
  auto *view = launcher.open<BrowserBookmarksViewHost>("browse-bookmarks");
  // Answers the request that opening the view has sent; the row appears once drain() has delivered
  // it.
  peer->answerBookmarks(std::vector{bookmarkInfo("1", "One", "https://one.example")});
  drain();
  EXPECT_EQ(view->section().count(), 1);
  // The spy starts after the view is filled, so the count of 1 belongs to the disconnection alone.
  QSignalSpy access(view, &BrowserBookmarksViewHost::accessChanged);
  launcher.browsers().unregisterBrowser("a");
  EXPECT_EQ(access.count(), 1);
  EXPECT_EQ(view->emptyTitle(), "No browser connected");
  // The rows go together with the browser that supplied them, not just the access state.
  EXPECT_EQ(view->section().count(), 0);
  EXPECT_EQ(actionTitles(view->emptyActionPanel()), std::vector<std::string>{"Open documentation"});
}

TEST(BrowserBookmarksView, FoldersFilterAndRememberedSettings) {
  Launcher launcher;
  auto peer = launcher.connect("a", "Alpha", std::vector<std::string>{"bookmarks"});
  auto *view = launcher.open<BrowserBookmarksViewHost>("browse-bookmarks");
  // Opening the view sends the request at once, and loading lasts until the answer is in.
  EXPECT_TRUE(view->isLoading());
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"bookmarks"});
  // The bookmarks lie in "Bar" with the subfolder "Dev", in "Bar" itself and in "Other". The first
  // also gets a value that the later ones lack, and its details below include an "Added" row.
  peer->answerBookmarks(std::vector{bookmarkInfo("a", "A", "https://a.example", {"Bar", "Dev"}, 1.7e12),
                                    bookmarkInfo("b", "B", "https://b.example", {"Bar"}),
                                    bookmarkInfo("c", "C", "https://c.example", {"Other"})});
  drain();
  EXPECT_FALSE(view->isLoading());
  // The filter lists each folder path once after the entry for all, with a subfolder shown under
  // its full path.
  EXPECT_EQ(folderNames(*view->folderFilterModel()),
            (std::vector<std::string>{"All Bookmarks", "Bar", "Bar / Dev", "Other"}));
  EXPECT_EQ(view->currentFolderFilter(), "all");

  QSignalSpy folderChanges(view, &BrowserBookmarksViewHost::currentFolderFilterChanged);
  // Row 0 is "All Bookmarks", so row 1 is "Bar". Taking the id from the model tests the same value
  // that the picker would pass on.
  const QString bar = view->folderFilterModel()->itemDataAt(1).value("id").toString();
  EXPECT_EQ(bar, "folder:Bar");
  view->setFolderFilter(bar);
  // A folder includes its subfolders: "Bar" shows bookmark b and also bookmark a from "Bar / Dev".
  EXPECT_EQ(rowIds(view->section()), (std::vector<std::string>{"a-a", "a-b"}));
  // The pick is written to local storage right away, not when the view closes.
  EXPECT_EQ(launcher.stored("bookmarkFolder"), QJsonValue(bar));
  EXPECT_EQ(folderChanges.count(), 1);
  view->setFolderFilter(bar); // the same folder again: nothing
  EXPECT_EQ(folderChanges.count(), 1);
  // Row 2 is "Bar / Dev", which leaves bookmark a alone.
  view->setFolderFilter(view->folderFilterModel()->itemDataAt(2).value("id").toString());
  EXPECT_EQ(rowIds(view->section()), std::vector<std::string>{"a-a"});
  // The id joins the path parts with the control character 0x1F, while the shown name uses " / ".
  // The id thus stays distinct from a folder whose own name contains a slash.
  EXPECT_EQ(view->currentFolderFilter(), QStringLiteral("folder:Bar") + QChar(0x1F) + "Dev");

  // The detail pane: off shows nothing, on with a selection shows the bookmark.
  view->listModel()->setSelectedIndex(-1);
  // Going through -1 makes this a real change even if the row was selected already. Index 1 of the
  // list model is the section's bookmark 0, whose details are checked below.
  view->listModel()->setSelectedIndex(1);
  EXPECT_FALSE(view->detailVisible());
  QSignalSpy detail(view, &BrowserBookmarksViewHost::detailChanged);
  // The action runs through the section's handler back to the view, which then shows the pane and
  // stores the setting.
  titled(*view->section().buildActionPanel(view->section().itemAt(0)), "Show Details")->execute(&launcher.context);
  EXPECT_TRUE(view->detailVisible());
  EXPECT_GE(detail.count(), 1);
  EXPECT_EQ(launcher.stored("showDetail"), QJsonValue(true));
  const QVariantList rows = view->detailMetadata();
  // Four rows are expected for this bookmark. The assertion matters because the checks below index
  // into the list.
  ASSERT_EQ(rows.size(), 4);
  EXPECT_EQ(rows[2].toMap().value("value"), "Bar / Dev");
  EXPECT_EQ(rows[3].toMap().value("label"), "Added");
  EXPECT_EQ(rows[1].toMap().value("type"), "link");
  // Closes the view; its pointer must not be used from here on, so the next opening gets its own.
  launcher.navigation->popCurrentView();
  drain();

  // The next opening restores both; a folder that vanished is dropped once bookmarks are in.
  peer->takeRequests();
  // This view is a new object, so the folder and the detail setting can come just from storage.
  // The rows come from the bookmarks the service still has.
  auto *again = launcher.open<BrowserBookmarksViewHost>("browse-bookmarks");
  EXPECT_TRUE(again->showDetail());
  EXPECT_EQ(again->currentFolderFilter(), QStringLiteral("folder:Bar") + QChar(0x1F) + "Dev");
  EXPECT_TRUE(peer->takeRequests().empty()) << "cached for a minute";
  EXPECT_EQ(rowIds(again->section()), std::vector<std::string>{"a-a"});
  // Emits the cache timer's signal by hand instead of waiting for it, so that the next opening has
  // to ask the browser again.
  QMetaObject::invokeMethod(&launcher.browsers().bookmarkCacheTimer(), "timeout");
  launcher.navigation->popCurrentView();
  drain();
  auto *third = launcher.open<BrowserBookmarksViewHost>("browse-bookmarks");
  // The remembered folder is kept while the new bookmarks are still on their way, because until
  // then nobody can tell whether it still exists.
  EXPECT_EQ(third->currentFolderFilter(), QStringLiteral("folder:Bar") + QChar(0x1F) + "Dev");
  // The new list has neither "Bar" nor "Bar / Dev", so the filter falls back to all and the one
  // remaining bookmark is shown.
  peer->answerBookmarks(std::vector{bookmarkInfo("c", "C", "https://c.example", {"Other"})});
  drain();
  EXPECT_EQ(third->currentFolderFilter(), "all");
  EXPECT_EQ(rowIds(third->section()), std::vector<std::string>{"a-c"});
  // Falling back changes just the open view; the stored pick is not overwritten, so the folder can
  // be restored if it returns.
  EXPECT_EQ(launcher.stored("bookmarkFolder"), QJsonValue(bar + QChar(0x1F) + "Dev")) << "kept until another pick";
}

TEST(BrowserBookmarksView, AskingForAccessEndsInAHudOrAToast) {
  Launcher launcher;
  auto peer = launcher.connect("a", "Alpha", std::vector<std::string>{}, std::vector<std::string>{"bookmarks"});
  auto *view = launcher.open<BrowserBookmarksViewHost>("browse-bookmarks");
  // The action asks the browser to grant the permission. The request names it, here "permission
  // bookmarks".
  titled(*view->emptyActionPanel(), "Allow in Alpha")->execute(&launcher.context);
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"permission bookmarks"});
  peer->answer(refusal<void>("User declined"));
  drain();
  EXPECT_EQ(launcher.toast(), "Failed to request access: User declined");
  // A refusal leaves the state as it was, so the page still offers the action for the second
  // attempt below.
  EXPECT_EQ(view->access(), BrowserAccess::AccessNeeded);

  titled(*view->emptyActionPanel(), "Allow in Alpha")->execute(&launcher.context);
  peer->takeRequests();
  // A successful answer means that the browser took the request, not that access was granted. The
  // user gets a hint as a HUD and the state does not move yet.
  peer->answer(ipc::Result<void>());
  drain();
  EXPECT_EQ(launcher.huds, std::vector<std::string>{"Check your browser to allow access"});
  EXPECT_EQ(view->access(), BrowserAccess::AccessNeeded) << "until the browser reports the permission";

  // The reported permission is what makes the view ready, and the view then fetches the bookmarks
  // without being reopened.
  launcher.browsers().setPermissions("a", {"bookmarks"});
  EXPECT_EQ(view->access(), BrowserAccess::Ready);
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"bookmarks"});
}

// --- History ---------------------------------------------------------------------------------

TEST(BrowserHistoryView, TypingIsThrottledAndTheLastTextIsSearched) {
  Launcher launcher;
  auto peer = launcher.connect("a", "Alpha", std::vector<std::string>{"history"});
  auto *view = launcher.open<BrowserHistoryViewHost>("browse-history");
  // The interval is in milliseconds. Being single-shot, the timer ends by itself after one
  // interval unless it is started again.
  EXPECT_EQ(view->searchTimer().interval(), 100);
  EXPECT_TRUE(view->searchTimer().isSingleShot());
  // The query is empty, hence the two spaces, and 200 is the number of entries asked for.
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"search  200"}) << "the first opening searches";
  EXPECT_TRUE(view->isLoading());
  // Answering the opening search leaves one row, which serves as the reference for the dropped
  // answer below.
  peer->answerHistory(std::vector{historyInfo("1", "Old", "https://old.example", 5)});
  drain();
  EXPECT_EQ(view->section().count(), 1);

  // Five characters within the interval: the first at once, the full text when the timer fires.
  view->searchTimer().stop();
  // The timer was stopped just before, so the view counts as idle and "g" is sent at once. The
  // next four texts arrive while the timer runs, and each replaces the pending one, so "gi", "git"
  // and "gith" are never sent.
  for (const char *text : {"g", "gi", "git", "gith", "githu"})
    view->textChanged(QString::fromLatin1(text));
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"search g 200"});
  EXPECT_TRUE(view->searchTimer().isActive());
  // Firing the signal by hand makes the test independent of real time. Just the latest pending
  // text, "githu", goes out.
  QMetaObject::invokeMethod(&view->searchTimer(), "timeout");
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"search githu 200"});
  // The pending text was used up by the first firing, so a second one must not repeat the search.
  QMetaObject::invokeMethod(&view->searchTimer(), "timeout");
  EXPECT_TRUE(peer->takeRequests().empty()) << "nothing pending, nothing sent";

  // Idle: the next change searches at once.
  view->searchTimer().stop();
  // The timer had to be stopped first, since emitting its signal by hand does not end it. The text
  // equals the last one searched and is sent all the same.
  view->textChanged(QStringLiteral("githu"));
  EXPECT_EQ(peer->takeRequests(), std::vector<std::string>{"search githu 200"});

  // Three answers are waiting: the older ones are dropped and the rows stay as they were.
  ASSERT_EQ(peer->waitingHistory(), 3u);
  // The searches for "g", "githu" and "githu" again are unanswered, and the old row stays visible
  // meanwhile.
  EXPECT_EQ(view->section().count(), 1);
  // This answers the oldest search, for "g". A newer one has been sent since, so the result must
  // not reach the rows.
  peer->answerHistory(std::vector{historyInfo("9", "Stale", "https://github.com/stale")});
  drain();
  EXPECT_EQ(view->section().count(), 1);
  std::vector<ipc_gen::BrowserHistoryItemInfo> many;
  // Exactly as many entries as the search asked for, which the view takes as a sign that there may
  // be more; hence the "+" in the title.
  for (int i = 0; i < 200; ++i)
    many.push_back(historyInfo(std::to_string(i), "GitHub " + std::to_string(i), "https://github.com/" + std::to_string(i),
                               double(i)));
  // Two searches still wait, at positions 0 and 1. Position 1 is the newest, and its answer ends
  // the loading although the one at position 0 is never answered.
  peer->answerHistory(many, 1);
  drain();
  EXPECT_FALSE(view->isLoading());
  EXPECT_EQ(view->section().title(), "History ({count}+)");
  EXPECT_EQ(view->section().count(), 200);
  EXPECT_EQ(view->section().itemId(0).left(2), "a-");
}

TEST(BrowserHistoryView, PoppingDropsTheResultsAndAnswersInFlight) {
  Launcher launcher;
  auto peer = launcher.connect("a", "Alpha", std::vector<std::string>{"history"});
  auto *view = launcher.open<BrowserHistoryViewHost>("browse-history");
  peer->answerHistory(std::vector{historyInfo("1", "One", "https://one.example", 0, 3)});
  drain();
  view->searchTimer().stop();
  // The timer is stopped, so this search is sent at once. It is left unanswered on purpose when
  // the view is popped.
  view->textChanged(QStringLiteral("late"));
  launcher.navigation->popCurrentView();
  drain();
  // Closing the view clears what the service kept for it, both the entries and the last query, so
  // the next opening starts empty.
  EXPECT_TRUE(launcher.browsers().browser("a")->history.empty());
  EXPECT_FALSE(launcher.browsers().lastHistoryQuery().has_value());

  peer->takeRequests();
  auto *again = launcher.open<BrowserHistoryViewHost>("browse-history");
  // Two searches are waiting now, the popped view's and the new one's. The oldest is answered
  // first and must be dropped, although a history view is open again.
  peer->answerHistory(std::vector{historyInfo("2", "Late", "https://late.example")}); // the popped view's
  drain();
  EXPECT_EQ(again->section().count(), 0);
  // This answers the new view's own search. The entry has a time of 0 and 7 visits, for the detail
  // rows below.
  peer->answerHistory(std::vector{historyInfo("3", "New", "https://new.example", 0, 7)});
  drain();
  EXPECT_EQ(rowIds(again->section()), std::vector<std::string>{"a-3"});

  // Detail rows: no "Last Visited" for a time of 0, visits always.
  again->listModel()->setSelectedIndex(-1);
  // As in the bookmarks view, index 1 of the list model is the section's first entry.
  again->listModel()->setSelectedIndex(1);
  titled(*again->section().buildActionPanel(again->section().itemAt(0)), "Show Details")->execute(&launcher.context);
  const QVariantList rows = again->detailMetadata();
  // Without the time there are three rows, which puts the visits at index 2.
  ASSERT_EQ(rows.size(), 3);
  EXPECT_EQ(rows[2].toMap().value("label"), "Visits");
  EXPECT_EQ(rows[2].toMap().value("value"), "7");
}

TEST(BrowserHistoryView, AccessStates) {
  Launcher launcher;
  // Both browsers offer the history as optional and have not granted it, so the page lists one
  // action for each, in the order they connected.
  launcher.connect("a", "Alpha", std::vector<std::string>{}, std::vector<std::string>{"history"});
  launcher.connect("b", "Beta", std::vector<std::string>{}, std::vector<std::string>{"history"});
  auto *view = launcher.open<BrowserHistoryViewHost>("browse-history");
  EXPECT_EQ(view->emptyTitle(), "History access needed");
  EXPECT_EQ(actionTitles(view->emptyActionPanel()), (std::vector<std::string>{"Allow in Alpha", "Allow in Beta"}));

  // The view stays open while its browsers change, so its page must follow the new state. The
  // browser added last has no peer, which asks for an update even though it lists the permission.
  launcher.browsers().unregisterBrowser("a");
  launcher.browsers().unregisterBrowser("b");
  launcher.connect("old", "Old", std::vector<std::string>{"history"}, {}, false);
  EXPECT_EQ(view->emptyTitle(), "Browser extension update needed");
  EXPECT_EQ(actionTitles(view->emptyActionPanel()), std::vector<std::string>{"Open documentation"});
}

// --- Commands --------------------------------------------------------------------------------

TEST(BrowserCommands, WithoutABrowserTheGuardedOnesExplainHowToConnectOne) {
  for (const char *id : {"browse-tabs", "browse-bookmarks", "browse-history", "shortcut-active-tab"}) {
    Launcher launcher;
    // The guard replaces the command's own view with an explaining page. The command is launched
    // directly because open() would also call pushed() on the view.
    launcher.navigation->launchCommand(launcher.command(id), {});
    auto *page = dynamic_cast<EmptyViewHost *>(launcher.navigation->currentView());
    ASSERT_NE(page, nullptr) << id;
    EXPECT_EQ(page->qmlProperties().value("title"), "No browser connected") << id;
    // The cast and the checks after it go down step by step, from the page to its list and to the
    // panel, so a missing link is reported with the command's id instead of crashing.
    auto *list = qobject_cast<ActionListView *>(page->actionPanelView());
    ASSERT_NE(list, nullptr) << id;
    const ActionPanelState *panel = list->state();
    ASSERT_NE(panel, nullptr) << id;
    ASSERT_NE(panel->primaryAction(), nullptr) << id;
    EXPECT_EQ(panel->primaryAction()->title(), "Open documentation") << id;
    EXPECT_EQ(panel->actionCount(), 1) << id;
    // The Return key is in place without the test calling prepare(), since the panel is read from
    // a view that already shows it.
    EXPECT_EQ(panel->primaryAction()->shortcuts.value(0), Keyboard::Shortcut(Qt::Key_Return, Qt::NoModifier)) << id;
  }
  // An outdated extension still passes the guard.
  Launcher launcher;
  // The guard asks just whether a browser is connected. The missing peer is left to the view,
  // which opens normally.
  launcher.connect("old", "Old", std::nullopt, {}, false);
  EXPECT_NE(launcher.open<BrowserTabsViewHost>("browse-tabs"), nullptr);
}

TEST(BrowserCommands, ClearingHistoryNamesTheAllowedAndReportsTheFirstError) {
  {
    Launcher launcher;
    launcher.navigation->launchCommand(launcher.command("clear-history"), {});
    EXPECT_EQ(launcher.toast(), "No browser connected");
  }
  {
    Launcher launcher;
    // The browser is connected but has no history permission. That gets a different message from
    // no browser at all, and no question is asked, as there is nothing to clear.
    launcher.connect("a", "Alpha", std::vector<std::string>{"bookmarks"});
    launcher.navigation->launchCommand(launcher.command("clear-history"), {});
    EXPECT_EQ(launcher.toast(), "No browser allowed history access");
    EXPECT_FALSE(launcher.alert);
  }
  // The two errors are the answers of Alpha and Beta, where nullopt means success; toast is the
  // message expected in the end.
  struct Case {
    std::optional<std::string> first;
    std::optional<std::string> second;
    std::string toast;
  };
  // In the last row both fail and Beta answers first, yet the toast names Alpha's error. First
  // therefore means the order of the browsers, not the order of the answers.
  for (const Case &each : std::vector<Case>{{std::nullopt, std::nullopt, "History cleared"},
                                           {std::nullopt, "Second failed", "Failed to clear history: Second failed"},
                                           {"First failed", "Second failed", "Failed to clear history: First failed"}}) {
    Launcher launcher;
    auto alpha = launcher.connect("a", "Alpha", std::vector<std::string>{"history"});
    // Connected between the other two without the history permission, so it must be missing from
    // the names in the question.
    launcher.connect("n", "Nope", std::vector<std::string>{"bookmarks"});
    auto beta = launcher.connect("b", "Beta", std::vector<std::string>{"history"});
    launcher.navigation->launchCommand(launcher.command("clear-history"), {});
    ASSERT_TRUE(launcher.alert);
    EXPECT_EQ(launcher.alert->title(), "Clear browser history?");
    EXPECT_EQ(launcher.alert->message(),
              "Your entire browsing history in Alpha, Beta will be deleted. This cannot be undone.");
    launcher.alert->confirm();
    // Both requests are out as soon as the question is confirmed, before any answer.
    EXPECT_EQ(alpha->takeRequests(), std::vector<std::string>{"clear"});
    EXPECT_EQ(beta->takeRequests(), std::vector<std::string>{"clear"}) << "sent without waiting for the first";
    // Beta answers before Alpha, so a result shown too early would be caught by the empty toast
    // below, also when Beta failed.
    beta->answer(each.second ? refusal<void>(each.second->c_str()) : ipc::Result<void>());
    drain();
    EXPECT_EQ(launcher.toast(), "") << "waits for every browser";
    alpha->answer(each.first ? refusal<void>(each.first->c_str()) : ipc::Result<void>());
    // The combined result may take more than the passes of drain(), so the test waits until a
    // toast appears.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !launcher.toast().empty(); }));
    EXPECT_EQ(launcher.toast(), each.toast);
  }
}

TEST(BrowserCommands, TheFirstBrowsersActiveTabBecomesTheShortcutForm) {
  Launcher launcher;
  launcher.connect("a", "Alpha", std::vector<std::string>{});
  launcher.connect("b", "Beta", std::vector<std::string>{});
  launcher.navigation->launchCommand(launcher.command("shortcut-active-tab"), {});
  // Browsers are connected but have pushed no tabs, so the command reports this with a toast and
  // opens no form.
  EXPECT_EQ(launcher.toast(), "No active tab!");

  // Beta pushes first and its tab has the later access time (99 against 2). Alpha still wins,
  // because it was connected first.
  launcher.browsers().setTabs("b", {viewTab(1, 99, false, true)});
  // Alpha's first tab is not active, so the form must take tab 3, which is.
  launcher.browsers().setTabs("a", {viewTab(2, 1), viewTab(3, 2, false, true)});
  launcher.navigation->launchCommand(launcher.command("shortcut-active-tab"), {});
  auto *form = dynamic_cast<ShortcutFormViewHost *>(launcher.navigation->currentView());
  // Stops here if another view is on top, before the form's fields are read.
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->link(), "https://example.org/3");
  EXPECT_EQ(form->name(), "Tab 3");
}

} // namespace
