// The browser service's requests against scripted peers: the merged tab list, tab closing, the
// bookmark cache with its lifetime, history searches and their stale answers, and the edits made
// ahead of the browser's answer with their repair.
#include "server/browser/browser_extension_service.h"

#include "tests/support/browser/scripted_browser_peer.h"
#include "tests/support/log_capture.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Service = BrowserExtensionService;
using testsupport::bookmarkInfo;
using testsupport::historyInfo;
using testsupport::ScriptedBrowserPeer;

// Records the service's change signals as short names in order of arrival. The connections use
// `m_context` as their context object, so they end with the log. The fixture declares the log
// after the service, which means it is destroyed first.
class RequestLog {
public:
  explicit RequestLog(Service &service) {
    QObject::connect(&service, &Service::tabsChanged, &m_context, [this] { names.push_back("tabs"); });
    QObject::connect(&service, &Service::bookmarksChanged, &m_context, [this] { names.push_back("bookmarks"); });
    QObject::connect(&service, &Service::historyChanged, &m_context, [this] { names.push_back("history"); });
    QObject::connect(&service, &Service::browsersChanged, &m_context, [this] { names.push_back("browsers"); });
  }
  // Hands over the names and leaves the list empty, so each expectation covers only the signals
  // since the previous take().
  std::vector<std::string> take() { return std::exchange(names, {}); }
  std::vector<std::string> names;

private:
  QObject m_context;
};

// Lets continuations queued on the event loop run.
void drain() {
  // Several passes give a continuation that queues further work the chance to have that work run
  // too, before the expectations read the result.
  for (int i = 0; i < 3; ++i)
    QCoreApplication::processEvents();
}

// The text becomes the error side of the result, so T only picks which kind of request is being
// refused. The tests expect the same text back through errorOf().
template <class T> ipc::Result<T> refusal(const char *text) { return std::unexpected(std::string(text)); }

ipc_gen::BrowserTabInfo tabInfo(int id, double lastAccessed, bool active = false) {
  ipc_gen::BrowserTabInfo info;
  info.id = id;
  info.title = "Tab " + std::to_string(id);
  info.url = "https://example.org/" + std::to_string(id);
  info.lastAccessed = lastAccessed;
  info.active = active;
  return info;
}

// Ids are the prefix plus a running index, so historyOf(2, "new") gives new0 and new1. A test can
// tell from the prefix which of two answers ended up in the service.
std::vector<ipc_gen::BrowserHistoryItemInfo> historyOf(int count, const std::string &prefix = "h") {
  std::vector<ipc_gen::BrowserHistoryItemInfo> items;
  for (int i = 0; i < count; ++i)
    items.push_back(historyInfo(prefix + std::to_string(i), "Page", "https://example.org/" + std::to_string(i)));
  return items;
}

// The fixture and the service share each peer object: the service sends requests to it, while the
// test reads those requests and scripts the answers. `log` takes `service` in its initializer, so
// it has to stay declared after it.
class BrowserRequests : public ::testing::Test {
protected:
  // "a" and "b" with scripted peers and every permission, "old" without peer.
  void SetUp() override {
    add("a", a);
    add("b", b);
    Service::Browser old;
    old.id = "old";
    old.name = "Old";
    // The permissions are granted here on purpose: a refusal for "old" then comes from the absent
    // peer and not from a lack of access.
    old.permissions = std::vector<std::string>{"bookmarks", "history"};
    service.registerBrowser(std::move(old));
    // Drops the signals caused by registering the browsers, so every test starts with an empty
    // log.
    log.take();
  }
  void add(const std::string &id, const std::shared_ptr<ScriptedBrowserPeer> &peer,
           std::vector<std::string> permissions = {"bookmarks", "history"}) {
    Service::Browser browser;
    browser.id = id;
    browser.name = id == "a" ? "Alpha" : "Beta";
    browser.engine = "chromium";
    browser.permissions = std::move(permissions);
    browser.peer = peer;
    service.registerBrowser(std::move(browser));
  }
  // Dereferences without a check, so the id must belong to a registered browser. Each call looks
  // the browser up again, which lets a test read its current state after a change.
  const Service::Browser &browser(const std::string &id) { return *service.browser(id); }
  // An unfinished future and a successful one both give "<no error>", so a match with an error
  // text also proves that the future has finished. The isFinished() test comes first because
  // result() would block on a pending future.
  template <class F> static std::string errorOf(const F &future) {
    return future.isFinished() && !future.result() ? future.result().error() : std::string("<no error>");
  }

  Service service;
  RequestLog log{service};
  std::shared_ptr<ScriptedBrowserPeer> a = std::make_shared<ScriptedBrowserPeer>();
  std::shared_ptr<ScriptedBrowserPeer> b = std::make_shared<ScriptedBrowserPeer>();
};

TEST_F(BrowserRequests, TabsOfAllBrowsersAreMergedByLastAccessWithTiesInBrowserOrder) {
  service.setTabs("a", {tabInfo(1, 10), tabInfo(2, 30), tabInfo(3, 20)});
  service.setTabs("b", {tabInfo(7, 20), tabInfo(8, 40)});
  std::vector<std::string> order;
  for (const Service::BrowserTab &tab : service.tabs())
    order.push_back(tab.browserId + "-" + std::to_string(tab.id));
  // Access times run 40, 30, 20, 20, 10. The tie at 20 goes to a-3 before b-7, because "a" was
  // registered before "b".
  EXPECT_EQ(order, (std::vector<std::string>{"b-8", "a-2", "a-3", "b-7", "a-1"}));
}

TEST_F(BrowserRequests, ClosingATabRemovesItBeforeTheBrowserAnswersAndRepairsNothing) {
  service.setTabs("a", {tabInfo(1, 10), tabInfo(2, 20)});
  log.take();

  // An id that is not in the list is refused at once: the future is finished without draining, no
  // signal is emitted and the peer hears nothing.
  auto unknown = service.closeTab("a", 99);
  EXPECT_EQ(errorOf(unknown), "No such tab");
  EXPECT_TRUE(log.take().empty());
  EXPECT_TRUE(a->takeRequests().empty());

  std::vector<std::string> seenAtSignal;
  QObject context;
  // Copies the peer's requests as they stand when the signal arrives. An empty copy would also fit
  // a signal that never came, which the log check below rules out.
  QObject::connect(&service, &Service::tabsChanged, &context, [&] { seenAtSignal = a->requests; });
  auto closing = service.closeTab("a", 1);
  EXPECT_TRUE(seenAtSignal.empty()) << "tabsChanged comes before the request leaves";
  EXPECT_EQ(log.take(), std::vector<std::string>{"tabs"});
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"close 1"});
  ASSERT_EQ(service.tabs().size(), 1u);
  EXPECT_EQ(service.tabs()[0].id, 2);

  // The refusal reaches the caller's future, but tab 1 is not put back and no second signal
  // follows.
  a->answer(refusal<void>("Tab is gone"));
  drain();
  EXPECT_EQ(errorOf(closing), "Tab is gone");
  EXPECT_EQ(service.tabs().size(), 1u) << "a refused close waits for the next push";
  EXPECT_TRUE(log.take().empty());
}

TEST_F(BrowserRequests, RequestsAreRefusedWithFixedTextsAndLeaveHistoryAlone) {
  // "b" keeps its peer and loses only history, which gives the third kind of refusal besides an
  // unknown browser and an absent peer.
  service.setPermissions("b", {"bookmarks"});
  // The accessor is const, so the cast writes one item straight into the state without a search. A
  // refused clear or removal then has something it must leave in place.
  const_cast<Service::Browser &>(browser("b")).history = {{.id = "x", .url = "https://x.example", .browserId = "b"}};
  log.take();

  // Each future is created while the list is filled and read without draining in between, so every
  // one of these refusals must already be finished when its call returns.
  struct Case {
    const char *name;
    QFuture<ipc::Result<void>> future;
    const char *error;
  };
  const Service::BrowserHistoryItem inB{.id = "x", .url = "https://x.example", .browserId = "b"};
  // Same item as `inB` apart from the browser id, so the different error comes from the browser
  // lookup alone.
  const Service::BrowserHistoryItem inGone{.id = "x", .url = "https://x.example", .browserId = "gone"};
  std::vector<Case> cases;
  cases.push_back({"focus unknown", service.focusTab("gone", 1), "No such browser"});
  cases.push_back({"focus without peer", service.focusTab("old", 1), "The browser extension needs to be updated"});
  cases.push_back({"close without peer", service.closeTab("old", 1), "The browser extension needs to be updated"});
  cases.push_back({"permission unknown", service.requestPermission("gone", "history"), "No such browser"});
  cases.push_back({"bookmark of unknown", service.removeBookmark({.id = "1", .browserId = "gone"}), "No such browser"});
  cases.push_back({"bookmark without peer", service.removeBookmark({.id = "1", .browserId = "old"}),
                   "The browser extension needs to be updated"});
  cases.push_back({"clear unknown", service.clearHistory("gone"), "No such browser"});
  cases.push_back({"clear without peer", service.clearHistory("old"), "The browser extension needs to be updated"});
  cases.push_back({"clear without access", service.clearHistory("b"), "History access not granted"});
  cases.push_back({"remove url of unknown", service.removeHistoryUrl(inGone), "No such browser"});
  cases.push_back({"remove url without access", service.removeHistoryUrl(inB), "History access not granted"});
  for (const Case &each : cases)
    EXPECT_EQ(errorOf(each.future), each.error) << each.name;
  EXPECT_EQ(browser("b").history.size(), 1u);
  EXPECT_TRUE(log.take().empty());
  EXPECT_TRUE(b->takeRequests().empty());
}

TEST_F(BrowserRequests, BookmarksLoadWhereAllowedOnceAndExpireQuietly) {
  service.setPermissions("b", {"history"});
  log.take();
  service.fetchBookmarks();
  service.fetchBookmarks(); // a load in flight is not asked again
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"bookmarks"});
  EXPECT_TRUE(b->takeRequests().empty()) << "no permission";
  EXPECT_TRUE(log.take().empty()) << "fetching emits nothing itself";
  EXPECT_TRUE(browser("a").pendingBookmarksRequest.has_value());
  QTimer &timer = service.bookmarkCacheTimer();
  // The interval is in milliseconds: a loaded cache lives for one minute. The timer is still idle
  // here because it is the answer that starts it, not the request.
  EXPECT_EQ(timer.interval(), 60000);
  EXPECT_TRUE(timer.isSingleShot());
  EXPECT_FALSE(timer.isActive());

  a->answerBookmarks(std::vector{bookmarkInfo("1", "One", "https://one.example", {"Bar"})});
  drain();
  EXPECT_EQ(log.take(), std::vector<std::string>{"bookmarks"});
  ASSERT_TRUE(browser("a").bookmarks.has_value());
  ASSERT_EQ(browser("a").bookmarks->size(), 1u);
  EXPECT_EQ(browser("a").bookmarks->front().browserId, "a");
  EXPECT_EQ(browser("a").bookmarks->front().folder, std::vector<std::string>{"Bar"});
  EXPECT_FALSE(browser("a").pendingBookmarksRequest.has_value());
  EXPECT_TRUE(timer.isActive());

  service.fetchBookmarks(); // cached: costs nothing
  EXPECT_TRUE(a->takeRequests().empty());

  // A second successful load leaves the running timer alone.
  service.setPermissions("b", {"bookmarks", "history"});
  // Lets the remaining time fall a little, so a timer restarted by b's answer would show more than
  // `before`. Restarting it would stretch the lifetime of a's older bookmarks.
  QTest::qWait(5);
  const int before = timer.remainingTime();
  service.fetchBookmarks();
  b->answerBookmarks(std::vector{bookmarkInfo("9", "Nine", "https://nine.example")});
  drain();
  EXPECT_LE(timer.remainingTime(), before);
  log.take();

  // Emits the timer's signal directly instead of waiting out the minute, which runs whatever the
  // service connected to it.
  QMetaObject::invokeMethod(&timer, "timeout");
  EXPECT_FALSE(browser("a").bookmarks.has_value());
  EXPECT_FALSE(browser("b").bookmarks.has_value());
  EXPECT_TRUE(log.take().empty()) << "expiry is silent";
  // Expiry alone loads nothing; it is the next fetch that asks the browser again.
  service.fetchBookmarks();
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"bookmarks"});
}

TEST_F(BrowserRequests, AFailedBookmarkLoadIsLoggedAndLeavesNoCache) {
  // Must exist before the answer is processed, since the warning is logged while the event loop is
  // drained.
  testsupport::LogCapture capture;
  service.fetchBookmarks();
  // Only "a" is answered; the load from "b" stays open. The single signal and the single warning
  // below therefore both stem from this refusal.
  a->answerBookmarks(refusal<std::vector<ipc_gen::BrowserBookmarkInfo>>("Permission revoked"));
  drain();
  EXPECT_FALSE(browser("a").bookmarks.has_value());
  // With nothing cached there is nothing to expire, so a failed load must not start the timer.
  EXPECT_FALSE(service.bookmarkCacheTimer().isActive());
  EXPECT_EQ(log.take(), std::vector<std::string>{"bookmarks"});
  const std::vector<std::string> warnings = capture.texts(QtWarningMsg);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("Failed to load bookmarks from browser Alpha: Permission revoked"), std::string::npos)
      << warnings[0];
}

TEST_F(BrowserRequests, ARefusedBookmarkRemovalReloadsThatBrowserAndReportsTheError) {
  service.fetchBookmarks();
  a->answerBookmarks(std::vector{bookmarkInfo("1", "One", "https://one.example"),
                                 bookmarkInfo("2", "Two", "https://two.example")});
  b->answerBookmarks(std::vector{bookmarkInfo("1", "Other", "https://other.example")});
  drain();
  // Discards the load requests, so the later checks see only what the removal and its refusal
  // send.
  a->takeRequests();
  b->takeRequests();
  log.take();

  auto removal = service.removeBookmark(browser("a").bookmarks->front());
  EXPECT_EQ(log.take(), std::vector<std::string>{"bookmarks"});
  ASSERT_EQ(browser("a").bookmarks->size(), 1u);
  EXPECT_EQ(browser("a").bookmarks->front().id, "2");
  // Both browsers hold a bookmark with id "1", so an entry is identified by browser id and
  // bookmark id together.
  EXPECT_EQ(browser("b").bookmarks->size(), 1u) << "the same id in another browser stays";
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"remove-bookmark 1"});

  a->answer(refusal<void>("Bookmark is managed"));
  drain();
  EXPECT_EQ(errorOf(removal), "Bookmark is managed");
  // The removed entry is not put back from memory. The browser's whole cache is dropped and
  // requested anew, so it stays without a value until that load is answered.
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"bookmarks"});
  EXPECT_TRUE(b->takeRequests().empty()) << "only the refusing browser loads again";
  EXPECT_FALSE(browser("a").bookmarks.has_value());
  EXPECT_EQ(log.take(), std::vector<std::string>{"bookmarks"});
}

TEST_F(BrowserRequests, ANewerSearchDropsTheOlderAnswer) {
  service.setPermissions("b", {"bookmarks"});
  log.take();
  service.searchHistory("gi");
  service.searchHistory("git");
  // Both searches leave at once; the newer one does not hold back or recall the older request, so
  // the service has to sort out the answers itself.
  EXPECT_EQ(a->takeRequests(), (std::vector<std::string>{"search gi 200", "search git 200"}));
  EXPECT_TRUE(b->takeRequests().empty());
  EXPECT_EQ(service.lastHistoryQuery(), "git");

  // This answers the older search, "gi". It must change neither the list nor the log, or results
  // for "gi" would appear under the query "git".
  a->answerHistory(historyOf(3, "old"));
  drain();
  EXPECT_TRUE(log.take().empty());
  EXPECT_TRUE(browser("a").history.empty());
  a->answerHistory(historyOf(2, "new"));
  drain();
  EXPECT_EQ(log.take(), std::vector<std::string>{"history"});
  ASSERT_EQ(browser("a").history.size(), 2u);
  EXPECT_EQ(browser("a").history[0].id, "new0");
  EXPECT_EQ(browser("a").history[0].browserId, "a");
}

TEST_F(BrowserRequests, AFullAnswerMayHaveMore) {
  // The searches ask for 200 items. An answer that reaches this number may have been cut off, so
  // 200 and 201 count as having more, while 199 shows that the browser had no further matches.
  for (const auto &[count, more] : std::vector<std::pair<int, bool>>{{200, true}, {199, false}, {201, true}}) {
    service.searchHistory("x");
    a->answerHistory(historyOf(count));
    drain();
    EXPECT_EQ(browser("a").historyHasMore, more) << count;
  }
}

TEST_F(BrowserRequests, RemovingAUrlDropsEveryVisitInThatBrowserAndARefusalSearchesAgain) {
  service.searchHistory("ex");
  // Visits 1 and 3 share a URL, so removing the first must also take the third and leave only "2".
  // The same URL in "b" stays, because the removal is limited to the item's own browser.
  a->answerHistory(std::vector{historyInfo("1", "A", "https://same.example"), historyInfo("2", "B", "https://b.example"),
                               historyInfo("3", "A again", "https://same.example")});
  b->answerHistory(std::vector{historyInfo("1", "A", "https://same.example")});
  drain();
  a->takeRequests();
  b->takeRequests();
  log.take();

  auto removal = service.removeHistoryUrl(browser("a").history[0]);
  EXPECT_EQ(log.take(), std::vector<std::string>{"history"});
  ASSERT_EQ(browser("a").history.size(), 1u);
  EXPECT_EQ(browser("a").history[0].id, "2");
  EXPECT_EQ(browser("b").history.size(), 1u);
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"remove-url https://same.example"});

  a->answer(refusal<void>("Not allowed"));
  drain();
  EXPECT_EQ(errorOf(removal), "Not allowed");
  // Unlike a refused bookmark removal, which reloads one browser, this repeats the last search in
  // all browsers that can be searched, including "b", which refused nothing.
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"search ex 200"});
  EXPECT_EQ(b->takeRequests(), std::vector<std::string>{"search ex 200"});
}

TEST_F(BrowserRequests, ClearingDuringASearchDropsItsLateAnswer) {
  service.searchHistory("");
  // A full answer sets historyHasMore, so the check that it is false after the clear has something
  // to prove.
  a->answerHistory(historyOf(200));
  drain();
  service.searchHistory("new");
  log.take();

  // The clear empties the list and forgets the pending search in one step. Without the second
  // part, the answer to "new" would still be accepted and refill the list.
  auto clearing = service.clearHistory("a");
  EXPECT_EQ(log.take(), std::vector<std::string>{"history"});
  EXPECT_TRUE(browser("a").history.empty());
  EXPECT_FALSE(browser("a").historyHasMore);
  EXPECT_FALSE(browser("a").pendingHistoryRequest.has_value());

  a->answerHistory(historyOf(4)); // the search sent before the clear
  drain();
  EXPECT_TRUE(browser("a").history.empty()) << "the cleared history does not come back";
  EXPECT_TRUE(log.take().empty());

  a->answer(ipc::Result<void>());
  drain();
  EXPECT_TRUE(clearing.isFinished() && clearing.result().has_value());
}

TEST_F(BrowserRequests, ARefusedClearSearchesAgainWithTheLastQuery) {
  auto beforeAnySearch = service.clearHistory("a");
  // Takes the clear request itself out of the list, so the check after the refusal sees only what
  // the refusal triggers.
  a->takeRequests();
  a->answer(refusal<void>("Busy"));
  drain();
  EXPECT_EQ(errorOf(beforeAnySearch), "Busy");
  EXPECT_TRUE(a->takeRequests().empty()) << "no query to repeat yet";

  service.searchHistory("q");
  a->answerHistory(historyOf(1));
  b->answerHistory(historyOf(1));
  drain();
  a->takeRequests();
  auto clearing = service.clearHistory("a");
  a->takeRequests();
  a->answer(refusal<void>("Busy"));
  drain();
  EXPECT_EQ(errorOf(clearing), "Busy");
  // The list was emptied ahead of the answer, so after a refusal the last query "q" is sent again
  // to bring the entries back.
  EXPECT_EQ(a->takeRequests(), std::vector<std::string>{"search q 200"});
}

TEST_F(BrowserRequests, TheResetDropsAnswersInFlight) {
  service.searchHistory("a");
  // Only "a" is answered, so "b" still owes the answer to this first search when the second one
  // goes out.
  a->answerHistory(historyOf(200));
  drain();
  service.searchHistory("ab");
  log.take();

  // The reset is silent: it forgets the query, the lists and the pending searches without emitting
  // historyChanged.
  service.resetHistory();
  EXPECT_FALSE(service.lastHistoryQuery().has_value());
  EXPECT_TRUE(browser("a").history.empty());
  EXPECT_FALSE(browser("a").historyHasMore);
  EXPECT_FALSE(browser("a").pendingHistoryRequest.has_value());
  EXPECT_TRUE(log.take().empty());

  // One late answer is due from "a" and two from "b", which answered neither "a" nor "ab". None of
  // the three may refill a list.
  a->answerHistory(historyOf(2));
  b->answerHistory(historyOf(2));
  b->answerHistory(historyOf(2));
  drain();
  EXPECT_TRUE(browser("a").history.empty());
  EXPECT_TRUE(browser("b").history.empty());
  EXPECT_TRUE(log.take().empty());
}

TEST_F(BrowserRequests, ABrowserWithoutPeerIsSkippedByLoadsAndSearches) {
  service.fetchBookmarks();
  service.searchHistory("x");
  // "old" has both permissions but no peer to answer, so a pending mark would never be cleared and
  // would block its later loads.
  EXPECT_FALSE(browser("old").pendingBookmarksRequest.has_value());
  EXPECT_FALSE(browser("old").pendingHistoryRequest.has_value());
  // Shows that the search really went out, so the empty marks of "old" are not just the result of
  // nothing having been asked.
  EXPECT_TRUE(browser("a").pendingHistoryRequest.has_value());
}

} // namespace
