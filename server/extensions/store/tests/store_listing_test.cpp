// Both store listings on a shown headless launcher, their stores served by a local HTTP server:
// what is asked for and when, which answers are shown or dropped, their rows and panels, and
// installing from a row with every outcome of the download.
#include "server/extensions/store/orvanta_store_view_host.h"
#include "server/extensions/store/raycast_store_view_host.h"
#include "server/extensions/store/store_detail_host.h"
#include "server/extensions/store/store_rows.h"
#include "server/extensions/store/tests/store_world.h"

#include "server/config/keybind_manager.h"
#include "server/images/image_url.h"
#include "server/root/root_item_actions.h"
#include "server/views/action_panel_view.h"
#include "server/views/section_list_model.h"

#include <QMetaObject>
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using storetest::StoreWorld;
using testsupport::waitUntil;

namespace {

// "title" per row of a section.
template <typename Section> QStringList titles(const Section &section) {
  QStringList out;
  for (int row = 0; row < section.count(); ++row)
    out.append(section.itemTitle(row));
  return out;
}

// Counts the answers a request watcher delivers.
std::unique_ptr<QSignalSpy> answers(const QFutureWatcherBase &request) {
  // The hosts hand out their watchers as const, while a spy needs a mutable object, hence the
  // cast; nothing is changed through it. A spy counts only from its creation, so one made after
  // open() leaves out the first listing's answer. Failed answers count as well, since the watcher
  // finishes for them too.
  return std::make_unique<QSignalSpy>(const_cast<QFutureWatcherBase *>(&request), &QFutureWatcherBase::finished);
}

// The typing delay's end, as the timer would bring it.
void typingStops(RaycastStoreViewHost &host) {
  // Lets a test pass the delay without waiting for it. An ASSERT in here leaves only this helper,
  // so the calling test goes on after a failure.
  ASSERT_TRUE(host.typingTimer().isActive());
  EXPECT_EQ(host.typingTimer().interval(), 200);
  // Stopped first, or the real timer could fire later and bring a second timeout for the same
  // text.
  host.typingTimer().stop();
  // QTimer's timeout is a private signal that outside code can't emit, so it is invoked by name.
  // Timer and caller share a thread, which makes the call direct: the host's handler has run when
  // this returns.
  ASSERT_TRUE(QMetaObject::invokeMethod(&host.typingTimer(), "timeout"));
}

struct RaycastWorld : StoreWorld {
  RaycastStoreViewHost *open() {
    auto *host = new RaycastStoreViewHost;
    nav().pushView(host);
    // Waits for the first listing to be answered and taken in, so a test starts from settled rows
    // or a settled error. It is an EXPECT because gtest's ASSERT can't be used in a function that
    // returns a value; after a timeout the host is returned all the same.
    EXPECT_TRUE(waitUntil([host] { return host->listingRequest().isFinished() && !host->isLoading(); }));
    return host;
  }
  qsizetype searches() const {
    // Counts over every request since the world began. The page 1 target has no "/search" in it,
    // so listings don't count.
    return std::ranges::count_if(server.requests(), [](const QString &target) { return target.contains(u"/search"); });
  }
};

TEST(RaycastStoreListing, TypingSendsOneSearchAfterTheLastKeyAndDropsALateAnswer) {
  RaycastWorld w;
  // Answers are set before open(), since pushing the view already asks for page 1.
  w.server.setResponse(storetest::kRaycastPage1, storetest::json(storetest::raycastListing(
                                                     {storetest::raycastExtension(u"one"_s, u"One"_s),
                                                      storetest::raycastExtension(u"two"_s, u"Two"_s)})));
  w.server.setResponse(u"/api/v1/store_listings/search?q=hello"_s,
                       storetest::json(storetest::raycastListing({storetest::raycastExtension(u"hi"_s, u"Hi"_s)})));
  RaycastStoreViewHost *host = w.open();
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Browse Raycast extensions"_s);
  EXPECT_EQ(host->section().title(), u"Extensions"_s);
  EXPECT_EQ(titles(host->section()), (QStringList{u"One"_s, u"Two"_s}));
  EXPECT_EQ(host->qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/StoreListingView.qml"_s));

  // Both spies start after the first listing, so the counts below are of later answers: searched
  // goes to 1 for "hello" and to 2 for "late", while listed goes to 1 when the text is cleared.
  const auto searched = answers(host->searchRequest());
  const auto listed = answers(host->listingRequest());
  for (const QString &text : {u"h"_s, u"he"_s, u"hel"_s, u"hell"_s, u"hello"_s})
    w.nav().forwardSearchText(text);
  EXPECT_EQ(w.searches(), 0) << "nothing while typing";
  typingStops(*host);
  // The loading state is on as soon as the delay ends, before the event loop has run and any
  // answer could have come.
  EXPECT_TRUE(host->isLoading());
  ASSERT_TRUE(waitUntil([&] { return searched->count() == 1; }));
  // Five texts went in and one search came out. The check on the exact target shows that it
  // carried the last text, not "h" or "hell".
  EXPECT_EQ(w.searches(), 1);
  EXPECT_EQ(w.server.requestCount(u"/api/v1/store_listings/search?q=hello"_s), 1);
  EXPECT_EQ(host->section().title(), u"Results"_s);
  EXPECT_EQ(titles(host->section()), QStringList{u"Hi"_s});
  EXPECT_FALSE(host->isLoading());

  // Again, but the text is cleared before the answer: page 1 comes back from the client's cache at
  // once, and the late answer is dropped.
  w.server.setResponse(u"/api/v1/store_listings/search?q=late"_s,
                       storetest::json(storetest::raycastListing({storetest::raycastExtension(u"l"_s, u"Late"_s)}), 200,
                                       300));
  w.nav().forwardSearchText(u"late"_s);
  typingStops(*host);
  w.nav().forwardSearchText(QString());
  // A page from the cache still arrives through the listing request's watcher, so it counts as an
  // answer although the server sees no second request.
  ASSERT_TRUE(waitUntil([&] { return listed->count() == 1; }));
  EXPECT_EQ(host->section().title(), u"Extensions"_s);
  EXPECT_EQ(titles(host->section()), (QStringList{u"One"_s, u"Two"_s}));
  EXPECT_FALSE(host->isLoading());
  EXPECT_EQ(w.server.requestCount(storetest::kRaycastPage1), 1) << "from the page cache";
  // The answer to "late" is held back for 300 ms. Without waiting until its watcher has finished,
  // the row check below would pass simply because the answer had not come yet.
  ASSERT_TRUE(waitUntil([&] { return searched->count() == 2; }));
  EXPECT_EQ(w.server.requestCount(u"/api/v1/store_listings/search?q=late"_s), 1);
  EXPECT_EQ(titles(host->section()), (QStringList{u"One"_s, u"Two"_s})) << "the late answer is dropped";
  // Dropping an answer is no failure: neither the search that was overtaken nor the cleared text
  // may leave a toast.
  EXPECT_EQ(w.toast(), "");
}

TEST(RaycastStoreListing, AFailingListingKeepsTheRowsShown) {
  RaycastWorld w;
  w.server.setResponse(storetest::kRaycastPage1, storetest::json("{}", 500));
  // Only the search for "x" succeeds here. It puts one row on the page, so that a later failure
  // has something to keep.
  w.server.setResponse(u"/api/v1/store_listings/search?q=x"_s,
                       storetest::json(storetest::raycastListing({storetest::raycastExtension(u"x"_s, u"X"_s)})));
  RaycastStoreViewHost *host = w.open();
  EXPECT_EQ(w.toast(), "Failed to fetch extensions danger");
  EXPECT_EQ(host->section().count(), 0);
  EXPECT_FALSE(host->fetchError().isEmpty()) << "the empty page says why";

  const auto searched = answers(host->searchRequest());
  const auto listed = answers(host->listingRequest());
  w.nav().forwardSearchText(u"x"_s);
  typingStops(*host);
  ASSERT_TRUE(waitUntil([&] { return searched->count() == 1; }));
  ASSERT_EQ(titles(host->section()), QStringList{u"X"_s});
  // A search that succeeds also clears the error left by the failed first listing.
  EXPECT_EQ(host->fetchError(), QString());

  // The next failure brings the same toast text as the first. Without clearing it here, the check
  // at the end would be met by the old toast.
  w.launcher.services().toastService()->clear();
  w.nav().forwardSearchText(QString());
  ASSERT_TRUE(waitUntil([&] { return listed->count() == 1; }));
  EXPECT_EQ(w.server.requestCount(storetest::kRaycastPage1), 2) << "a failed page is not cached";
  EXPECT_EQ(titles(host->section()), QStringList{u"X"_s});
  // The title is kept along with the rows: it still says "Results" although the search text is
  // empty by now, because the page 1 listing that would have replaced both has failed.
  EXPECT_EQ(host->section().title(), u"Results"_s);
  EXPECT_FALSE(host->isLoading());
  EXPECT_EQ(w.toast(), "Failed to fetch extensions danger");
  // One warning comes from opening the view and one from clearing the text. The failing search
  // further down runs after this count.
  EXPECT_EQ(std::ranges::count_if(w.log.texts(QtWarningMsg),
                                  [](const std::string &line) { return line.starts_with("[RaycastStore] fetch error:"); }),
            2);

  // A failing search keeps them too.
  w.server.setResponse(u"/api/v1/store_listings/search?q=y"_s, storetest::json("{}", 500));
  w.nav().forwardSearchText(u"y"_s);
  typingStops(*host);
  // The spy is still the one that counted the answer for "x", so the failed answer for "y" is its
  // second.
  ASSERT_TRUE(waitUntil([&] { return searched->count() == 2; }));
  EXPECT_EQ(titles(host->section()), QStringList{u"X"_s});
  EXPECT_FALSE(host->isLoading());
  EXPECT_EQ(w.toast(), "Failed to search extensions danger");
}

TEST(RaycastStoreListing, RowsCarryTheirRolesAndOfferDetailsAndInstalling) {
  RaycastWorld w;
  // The first record gets an icon, an avatar and its own download count. The second keeps the
  // helper's defaults and so shows what a row falls back to.
  QJsonObject drawn = storetest::raycastExtension(u"drawn"_s, u"Drawn"_s);
  drawn["icons"] = QJsonObject{{"light", "https://img.example/l.png"}};
  drawn["author"] = QJsonObject{{"name", "Bea"}, {"avatar", "https://img.example/bea.png"}};
  drawn["download_count"] = 1001;
  w.server.setResponse(storetest::kRaycastPage1,
                       storetest::json(storetest::raycastListing({drawn, storetest::raycastExtension(u"bare"_s, u"Bare"_s)})));
  RaycastStoreViewHost *host = w.open();
  RaycastStoreSection &section = host->section();
  ASSERT_EQ(section.count(), 2);
  EXPECT_EQ(section.itemSubtitle(0), u"Drawn described"_s);
  EXPECT_EQ(section.itemIcon(0)->toString(), ImageURL::http(QUrl(u"https://img.example/l.png"_s)).toString());
  EXPECT_EQ(section.itemIcon(1)->toString(), ImageURL(BuiltinIcon::Plug).toString());
  // Counts are rounded up to the next tenth: 1001 is 1.001 thousand and shows as 1.1K, where the
  // nearest tenth would give 1.0K. The default 1250 is 1.25 thousand and shows as 1.3K.
  EXPECT_EQ(section.data(0, store_rows::DownloadCountRole).toString(), u"1.1K"_s);
  EXPECT_EQ(section.data(1, store_rows::DownloadCountRole).toString(), u"1.3K"_s);
  EXPECT_EQ(section.data(0, store_rows::AuthorAvatarRole).toString(),
            ImageURL::http(QUrl(u"https://img.example/bea.png"_s)).toUrl().toString());
  EXPECT_EQ(section.data(1, store_rows::AuthorAvatarRole).toString(),
            ImageURL(BuiltinIcon::Person).setBackgroundTint(ThemeColorRole::AccentCyan).toUrl().toString());
  EXPECT_EQ(section.data(0, store_rows::IsInstalledRole).toBool(), false);
  EXPECT_EQ(section.data(0, store_rows::CompatTierRole).toInt(), -1);
  EXPECT_EQ(section.roleNames().value(store_rows::CompatTierRole), "compatTier");
  // The role is asked for by its bare number, so renumbering the roles fails here even if the
  // names stay.
  EXPECT_EQ(host->listModel()->roleNames().value(100), "downloadCount") << "the model lists the section's roles";

  std::unique_ptr<ActionPanelState> panel = section.actionPanel(0);
  // The panel is titled with the record's name, "drawn", while the row and the details page show
  // its title, "Drawn".
  EXPECT_EQ(panel->title, u"drawn"_s);
  EXPECT_EQ(StoreWorld::panelTitles(*panel), "Show details, Install extension");
  panel->prepare();
  EXPECT_EQ(panel->primaryAction()->title(), u"Show details"_s);
  // A cast to a reference throws for an action of another class, which fails the test at this
  // point instead of reading a wrong object.
  const auto &install = dynamic_cast<const InstallExtensionAction &>(*StoreWorld::action(*panel, u"Install extension"_s));
  // The id is built from the store's prefix and the record's name. The record's own id,
  // "raw-drawn", plays no part in it.
  EXPECT_EQ(install.extensionId(), u"store.raycast.drawn"_s);

  // The page opens with the row's record at once: no request, no loading.
  const qsizetype requests = w.server.requests().size();
  // Runs the action as the user would, which puts the details page on top of the listing; the cast
  // below is null if some other view is there.
  w.nav().executeAction(panel->primaryAction());
  auto *page = dynamic_cast<RaycastStoreDetailHost *>(w.nav().currentView());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->isReady());
  EXPECT_FALSE(page->isLoading());
  EXPECT_EQ(page->title(), u"Drawn"_s);
  EXPECT_EQ(w.server.requests().size(), requests);
}

struct OrvantaWorld : StoreWorld {
  OrvantaStoreViewHost *open() {
    auto *host = new OrvantaStoreViewHost;
    nav().pushView(host);
    EXPECT_TRUE(waitUntil([host] { return host->listingRequest().isFinished() && !host->isLoading(); }));
    return host;
  }
  // Waits for the listing that the last change asked for.
  static void waitForReload(OrvantaStoreViewHost &host) {
    // Returns at once when nothing is loading, so the change that asks for the listing has to come
    // before this call. As an ASSERT it ends only this helper, and the caller's own checks still
    // run.
    ASSERT_TRUE(waitUntil([&] { return !host.isLoading(); }));
  }
  // A full URL, since the record's download link is followed as it stands. It is built from this
  // world's server because each world has an address of its own.
  QString archive(const QString &name) const { return server.url(u"/archive/"_s + name + u".zip"_s).toString(); }
};

TEST(OrvantaStoreListing, AnAuthorsNameFindsTheirRowsAndAReloadKeepsFilterAndSelection) {
  OrvantaWorld w;
  w.server.setResponse(
      storetest::kOrvantaListing,
      storetest::json(storetest::orvantaListing(
          {storetest::orvantaExtension(u"weather"_s, u"Weather"_s, u"Alice Smith"_s, u"alice"_s, w.archive(u"weather"_s)),
           storetest::orvantaExtension(u"notes"_s, u"Notes"_s, u"Bob"_s, u"bob"_s),
           storetest::orvantaExtension(u"timer"_s, u"Timer"_s, u"Alice Smith"_s, u"alice"_s, w.archive(u"timer"_s))})));
  // Only Timer gets installed, so only its archive has an answer.
  w.server.setResponse(u"/archive/timer.zip"_s, {200, w.bundleZip("timer"), "application/zip"});
  OrvantaStoreViewHost *host = w.open();
  EXPECT_EQ(w.nav().currentViewState()->searchPlaceholderText, u"Browse Orvanta extensions"_s);
  EXPECT_EQ(w.nav().currentViewState()->navigationTitle, u"Extension Store"_s);
  EXPECT_EQ(host->section().title(), u"Extensions"_s);
  EXPECT_EQ(titles(host->section()), (QStringList{u"Weather"_s, u"Notes"_s, u"Timer"_s})) << "the store's order";
  EXPECT_EQ(host->section().data(0, store_rows::DownloadCountRole).toString(), u"2M"_s);
  EXPECT_EQ(host->section().data(0, store_rows::AuthorAvatarRole).toString(),
            ImageURL(BuiltinIcon::Person).toUrl().toString())
      << "the plain person without an avatar";

  // Neither title nor description holds the author's name.
  w.nav().forwardSearchText(u"alice"_s);
  // "alice" is the handle and also part of "Alice Smith", and it leaves out Notes, which is Bob's.
  // The order among the remaining rows is the store's.
  EXPECT_EQ(titles(host->section()), (QStringList{u"Weather"_s, u"Timer"_s}));
  SectionListModel &model = *host->listModel();
  model.setSelectedIndex(2); // the header, Weather, Timer
  ASSERT_EQ(model.selectedIndex(), 2);

  // Installing Timer changes the installed extensions: the listing is asked for again, and the
  // filter and the selection stay.
  std::unique_ptr<ActionPanelState> panel = host->section().actionPanel(1);
  ASSERT_EQ(StoreWorld::panelTitles(*panel), "Show details, Install extension");
  w.nav().executeAction(StoreWorld::action(*panel, u"Install extension"_s));
  ASSERT_TRUE(w.waitForToast("Extension installed success"));
  // The reload has to be over before the filter, the selection and the installed state are read,
  // or the checks would look at the rows from before it.
  OrvantaWorld::waitForReload(*host);
  EXPECT_EQ(host->section().filterText(), "alice");
  EXPECT_EQ(titles(host->section()), (QStringList{u"Weather"_s, u"Timer"_s}));
  EXPECT_EQ(model.selectedIndex(), 2);
  EXPECT_TRUE(host->section().data(1, store_rows::IsInstalledRole).toBool());
  // The panel is asked for anew, because the one above was made while Timer was not installed.
  EXPECT_EQ(StoreWorld::panelTitles(*host->section().actionPanel(1)), "Show details | Uninstall Extension");

  // A text that nothing matches: no rows and no header.
  w.nav().forwardSearchText(u"zzqx"_s);
  EXPECT_EQ(host->section().count(), 0);
  // The section's header is a row of the model too, so 0 means that it went along with the items.
  EXPECT_EQ(model.rowCount(), 0);
}

TEST(OrvantaStoreListing, AFailingListingSaysSo) {
  OrvantaWorld w;
  w.server.setResponse(storetest::kOrvantaListing, storetest::json("nope", 503));
  OrvantaStoreViewHost *host = w.open();
  EXPECT_EQ(w.toast(), "Failed to fetch extensions danger");
  EXPECT_EQ(host->section().count(), 0);
  EXPECT_EQ(std::ranges::count_if(w.log.texts(QtWarningMsg),
                                  [](const std::string &line) { return line.starts_with("[OrvantaStore] fetch error:"); }),
            1);
  // The page keeps the reason for its empty view until a retry brings the rows.
  EXPECT_FALSE(host->fetchError().isEmpty());
  // Made after the first failure, so it counts only what the retry does: a single change, from the
  // reason to the empty text.
  QSignalSpy errorChanged(host, &OrvantaStoreViewHost::fetchErrorChanged);
  w.server.setResponse(storetest::kOrvantaListing,
                       storetest::json(storetest::orvantaListing({storetest::orvantaExtension(
                           u"notes"_s, u"Notes"_s, u"Bob"_s, u"bob"_s)})));
  host->retry();
  // Waits for the row itself. The error is read only after that, when the new answer has been
  // taken in.
  ASSERT_TRUE(waitUntil([&] { return host->section().count() == 1; }));
  EXPECT_EQ(host->fetchError(), QString());
  EXPECT_EQ(errorChanged.count(), 1);
}

// A failed page's Retry is the view's primary action (Return, the footer, the panel) in both
// stores, not only a button for the pointer.
TEST(StoreListings, AFailedPagesRetryIsThePrimaryAction) {
  // Gives the empty text for a missing view, panel or action, so that a comparison with "Retry"
  // fails plainly instead of following a null pointer.
  const auto primaryTitle = [](const BaseView *view) {
    const ActionPanelView *panel = view ? view->actionPanelView() : nullptr;
    const AbstractAction *primary = panel ? panel->primaryAction() : nullptr;
    return primary ? primary->title() : QString();
  };
  {
    // Each store gets its world in a block of its own. The first launcher and server are gone, and
    // the environment variable is unset, before the second world is built.
    OrvantaWorld w;
    w.server.setResponse(storetest::kOrvantaListing, storetest::json("nope", 503));
    OrvantaStoreViewHost *host = w.open();
    ASSERT_FALSE(host->fetchError().isEmpty());
    EXPECT_EQ(primaryTitle(host), u"Retry"_s);
    w.server.setResponse(storetest::kOrvantaListing,
                         storetest::json(storetest::orvantaListing({storetest::orvantaExtension(
                             u"notes"_s, u"Notes"_s, u"Bob"_s, u"bob"_s)})));
    w.nav().executePrimaryAction();
    ASSERT_TRUE(waitUntil([&] { return host->section().count() == 1; }));
    // The first request is the one from opening the view, the second is the retry.
    EXPECT_EQ(w.server.requestCount(storetest::kOrvantaListing), 2);
    EXPECT_NE(primaryTitle(host), u"Retry"_s) << "the first row's actions took over";
  }
  {
    RaycastWorld w;
    w.server.setResponse(storetest::kRaycastPage1, storetest::json("{}", 500));
    RaycastStoreViewHost *host = w.open();
    ASSERT_FALSE(host->fetchError().isEmpty());
    EXPECT_EQ(primaryTitle(host), u"Retry"_s);
    // The answer for page 1 stays a 500, so this retry fails as well. What counts is that the
    // action asked the server again, and the spy sees a failed answer like any other.
    const auto listed = answers(host->listingRequest());
    w.nav().executePrimaryAction();
    ASSERT_TRUE(waitUntil([&] { return listed->count() == 1; }));
    EXPECT_EQ(w.server.requestCount(storetest::kRaycastPage1), 2);
  }
}

// The outcome of one install from a row, as the toasts, the registry and the row tell it.
TEST(OrvantaStoreListing, InstallingFromARowReportsEveryOutcome) {
  // One row per outcome: a download that installs, one that the server refuses, and one that
  // arrives but can't be unpacked. The good row has no body yet, because its ZIP is built with the
  // help of a world, which exists only inside the loop.
  const struct {
    const char *name;
    testsupport::CannedResponse answer;
    std::string toast;
    bool installed;
  } cases[] = {
      {"good", {200, {}, "application/zip"}, "Extension installed success", true},
      {"missing", {404, "not here", "text/plain"}, "Failed to download extension danger", false},
      {"garbled", {200, "this is no zip", "application/zip"}, "Failed to extract extension archive danger", false},
  };
  for (const auto &row : cases) {
    // A new world per case, so that no installed extension, toast or log line of one case can
    // satisfy the checks of the next.
    OrvantaWorld w;
    const QString name = QString::fromLatin1(row.name);
    testsupport::CannedResponse answer = row.answer;
    if (name == u"good")
      answer.body = w.bundleZip(row.name);
    answer.delayMs = 50; // the progress toast shows first
    w.server.setResponse(u"/archive/"_s + name + u".zip"_s, answer);
    w.server.setResponse(storetest::kOrvantaListing,
                         storetest::json(storetest::orvantaListing(
                             {storetest::orvantaExtension(name, u"T"_s, u"A"_s, u"a"_s, w.archive(name))})));
    OrvantaStoreViewHost *host = w.open();
    std::unique_ptr<ActionPanelState> panel = host->section().actionPanel(0);
    w.nav().executeAction(StoreWorld::action(*panel, u"Install extension"_s));
    // Read right after the action, without a wait: the progress toast is there before the answer,
    // which is delayed by 50 ms.
    EXPECT_EQ(w.toast(), "Downloading extension... dynamic") << row.name;
    ASSERT_TRUE(w.waitForToast(row.toast)) << row.name << ": " << w.toast();
    EXPECT_EQ(w.registry().isInstalled(u"store.orvanta."_s + name), row.installed) << row.name;
    // The archive's top folder is dropped on installing: pkg/package.json ends up as
    // store.orvanta.good/package.json in the user folder. For the failing cases this file must not
    // exist.
    EXPECT_EQ(std::filesystem::exists(w.user / ("store.orvanta." + std::string(row.name)) / "package.json"), row.installed);
    if (row.installed) {
      OrvantaWorld::waitForReload(*host);
      EXPECT_EQ(StoreWorld::panelTitles(*host->section().actionPanel(0)), "Show details | Uninstall Extension");
    }
    // A failed download is logged with its error.
    const auto warnings = w.log.texts(QtWarningMsg);
    // The line must carry the server's text "not here". The garbled case counts 0 because its
    // download succeeds with status 200 and only the unpacking fails.
    EXPECT_EQ(std::ranges::count_if(warnings,
                                    [](const std::string &line) {
                                      return line.starts_with("[InstallExtension] download failed:") &&
                                             line.find("not here") != std::string::npos;
                                    }),
              name == u"missing" ? 1 : 0)
        << row.name;
  }
}

TEST(OrvantaStoreListing, AnInstallOutlivesTheListingThatStartedIt) {
  OrvantaWorld w;
  // The 200 ms leave time to close the listing while the download is still under way.
  w.server.setResponse(u"/archive/slow.zip"_s, {.status = 200, .body = w.bundleZip("slow"), .contentType = "application/zip",
                                                .delayMs = 200});
  w.server.setResponse(storetest::kOrvantaListing,
                       storetest::json(storetest::orvantaListing(
                           {storetest::orvantaExtension(u"slow"_s, u"Slow"_s, u"A"_s, u"a"_s, w.archive(u"slow"_s))})));
  // A QPointer turns null when its object is destroyed, which is how the test sees that the
  // listing is really gone.
  QPointer<OrvantaStoreViewHost> host = w.open();
  std::unique_ptr<ActionPanelState> panel = host->section().actionPanel(0);
  w.nav().executeAction(StoreWorld::action(*panel, u"Install extension"_s));
  // The panel owns the action that started the install. With panel and view both gone, the
  // download must go on without either of them.
  panel.reset();
  w.nav().popCurrentView();
  ASSERT_TRUE(waitUntil([&] { return host.isNull(); })) << "the listing is gone";
  ASSERT_TRUE(w.waitForToast("Extension installed success")) << w.toast();
  EXPECT_TRUE(w.registry().isInstalled(u"store.orvanta.slow"_s));
}

TEST(StoreRows, TheRaycastListingInstallsOverTheStoresClientOfTheMoment) {
  RaycastWorld w;
  const QString archive = w.server.url(u"/archive/r.zip"_s).toString();
  // The ZIP and the record's link belong together: the link made above is the address under which
  // this answer is served.
  w.server.setResponse(u"/archive/r.zip"_s, {200, w.bundleZip("r"), "application/zip"});
  w.server.setResponse(storetest::kRaycastPage1,
                       storetest::json(storetest::raycastListing({storetest::raycastExtension(u"r"_s, u"R"_s, u"Ann"_s, archive)})));
  RaycastStoreViewHost *host = w.open();
  std::unique_ptr<ActionPanelState> panel = host->section().actionPanel(0);
  w.nav().executeAction(StoreWorld::action(*panel, u"Install extension"_s));
  ASSERT_TRUE(w.waitForToast("Extension installed success")) << w.toast();
  EXPECT_TRUE(w.registry().isInstalled(u"store.raycast.r"_s));
  // The change re-runs the empty search text: page 1 from the cache, now installed.
  ASSERT_TRUE(waitUntil([&] { return host->section().count() == 1 && host->section().isInstalled(0); }));
  // Panels are built from the row's state at the time of asking, so the one from before the
  // install can't be used to look for the uninstall action.
  std::unique_ptr<ActionPanelState> after = host->section().actionPanel(0);
  EXPECT_EQ(StoreWorld::panelTitles(*after), "Show details | Uninstall Extension");
  const AbstractAction *uninstall = StoreWorld::action(*after, u"Uninstall Extension"_s);
  EXPECT_EQ(uninstall->style, AbstractAction::Style::Danger);
  // The action takes its first shortcut from the user's keybind for removing, so the expectation
  // is read from the same place and not written out as keys.
  EXPECT_EQ(uninstall->shortcuts.value(0), Keyboard::Shortcut::fromKeybind(Keybind::RemoveAction));
}

} // namespace
