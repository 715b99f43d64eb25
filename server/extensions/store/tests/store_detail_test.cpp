// The store pages on a shown headless launcher, their stores served by a local HTTP server: what
// each page shows of its record, the pages that take their place when the extension cannot be
// shown, and the installed state that follows the registry while the page lives.
#include "server/extensions/store/store_detail_host.h"
#include "server/extensions/store/tests/store_world.h"

#include "server/apps/app_service.h"
#include "server/core/text_utils.h"
#include "server/images/image_url_qml.h"
#include "server/root/root_item_actions.h"
#include "server/views/empty_view_host.h"
#include "tests/support/root/fake_app_database.h"

#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using storetest::StoreWorld;
using testsupport::waitUntil;

namespace {

// The text form that the page hands to QML, so expected and actual images are compared alike.
QString urlText(const ImageURL &image) { return image.toUrl().toString(); }

Raycast::Extension raycastRecord() {
  Raycast::Extension extension;
  extension.id = u"store.raycast.weather"_s;
  extension.name = u"weather"_s;
  extension.title = u"Weather"_s;
  extension.description = u"Skies"_s;
  extension.author.name = u"Ann"_s;
  extension.download_count = 3000;
  extension.metadata_count = 3;
  extension.readme_assets_path = u"https://assets.example/weather/"_s;
  extension.readme_url = u"https://example.com/readme"_s;
  // Relative to now and not a fixed date, so the "last update" text stays the same whenever the
  // test runs.
  extension.updated_at = QDateTime::currentSecsSinceEpoch() - 2 * 86400;
  extension.platforms = std::vector<QString>{u"macOS"_s, u"Windows"_s};
  Raycast::Command command;
  command.title = u"Now"_s;
  command.description = u"Right now"_s;
  // Set on the command as the extension's icon, while the command's own icon stays unset.
  command.extensionIcons.dark = u"https://img.example/ext.png"_s;
  extension.commands.push_back(command);
  Raycast::User helper;
  helper.name = u"Cy"_s;
  extension.contributors.push_back(helper);
  return extension;
}

// The page pushed, or the page that took its place once the event loop had its turn.
struct PageWorld : StoreWorld {
  // Returns the pointer with its concrete type, so a test can push a page and go on calling that
  // page's own methods.
  template <typename Page> Page *push(Page *page) {
    nav().pushView(page);
    return page;
  }
  // The empty page that replaced the store page: its title, description and icon.
  std::optional<QVariantMap> emptyPage() {
    // The replacement arrives only after the event loop has run, so this polls for it. A timeout
    // gives nullopt, which the callers turn into a fatal failure.
    if (!waitUntil([this] { return dynamic_cast<EmptyViewHost *>(nav().currentView()) != nullptr; }))
      return std::nullopt;
    // The wait has just established the type, so a static_cast is enough.
    return static_cast<EmptyViewHost *>(nav().currentView())->qmlProperties();
  }
};

TEST(StoreDetail, ARaycastRecordShowsAtOnceWithItsScreenshotsAndCommands) {
  PageWorld w;
  // Built from a whole record, the page is ready from the start. The other constructor, given an
  // author and a name, has to fetch first.
  auto *page = w.push(new RaycastStoreDetailHost(raycastRecord()));
  EXPECT_TRUE(page->isReady());
  EXPECT_FALSE(page->isLoading());
  // No request may go out, since the record already holds all that is shown.
  EXPECT_TRUE(w.server.requests().isEmpty());
  EXPECT_EQ(page->qmlComponentUrl(), QUrl(u"qrc:/qt/qml/Orvanta/extensions/StoreDetailView.qml"_s));
  EXPECT_EQ(w.nav().currentViewState()->navigationTitle, u"Extension Store - Weather"_s);
  EXPECT_FALSE(page->searchInteractive());

  EXPECT_TRUE(page->hasScreenshots());
  const QString assets = u"https://assets.example/weather/metadata/weather-"_s;
  // The count in metadata_count becomes file names numbered from 1: with 3, the assets path is
  // followed by "metadata/weather-1.png" up to "metadata/weather-3.png".
  EXPECT_EQ(page->screenshots(), (QStringList{urlText(ImageURL::http(QUrl(assets + u"1.png"_s))),
                                              urlText(ImageURL::http(QUrl(assets + u"2.png"_s))),
                                              urlText(ImageURL::http(QUrl(assets + u"3.png"_s)))}));
  EXPECT_EQ(page->downloadCount(), u"3K"_s);
  EXPECT_EQ(page->platforms(), (QStringList{u"macOS"_s, u"Windows"_s}));
  // The record is built anew here, so its time may lie a moment after the page's; at a distance of
  // two days that doesn't change the text.
  EXPECT_EQ(page->lastUpdate(), core::relativeTimeString(QDateTime::fromSecsSinceEpoch(raycastRecord().updated_at)));
  // The record has no icon, so the page falls back to "plug".
  EXPECT_EQ(page->iconSource(), urlText(ImageURL(BuiltinIcon::Plug)));
  // Ann has no avatar address, so the person icon appears, tinted and cut to a circle; the
  // contributor below gets the same one.
  EXPECT_EQ(page->authorAvatar(),
            urlText(ImageURL(BuiltinIcon::Person).setBackgroundTint(ThemeColorRole::AccentCyan).setMask(ZephPainter::ImageMaskType::Circle)));
  ASSERT_EQ(page->commands().size(), 1);
  const QVariantMap command = page->commands().front().toMap();
  EXPECT_EQ(command.value(u"title"_s), u"Now"_s);
  EXPECT_EQ(command.value(u"iconSource"_s), urlText(ImageURL::http(QUrl(u"https://img.example/ext.png"_s))))
      << "the extension's icon stands in";
  ASSERT_EQ(page->contributors().size(), 1);
  EXPECT_EQ(page->contributors().front().toMap().value(u"avatar"_s),
            urlText(ImageURL(BuiltinIcon::Person).setBackgroundTint(ThemeColorRole::AccentCyan).setMask(ZephPainter::ImageMaskType::Circle)));
  EXPECT_TRUE(page->categories().isEmpty());
  EXPECT_TRUE(page->alert().isEmpty());

  // Without screenshots or platforms.
  Raycast::Extension plain = raycastRecord();
  // With no screenshots counted, the page must offer none, although the assets path is still set.
  plain.metadata_count = 0;
  // Missing altogether, which is different from an empty list; the page must turn it into an empty
  // list and not read an absent value.
  plain.platforms.reset();
  auto *second = w.push(new RaycastStoreDetailHost(plain));
  EXPECT_FALSE(second->hasScreenshots());
  EXPECT_TRUE(second->screenshots().isEmpty());
  EXPECT_TRUE(second->platforms().isEmpty());
  ASSERT_NE(StoreWorld::viewPanel(*second), nullptr);
  EXPECT_EQ(StoreWorld::panelTitles(*StoreWorld::viewPanel(*second)), "Install extension, Report issue");
}

TEST(StoreDetail, APageThatCannotBeShownGivesWayToOneThatSaysWhy) {
  // Shared by the two cases where the fetch itself fails. An extension missing from a listing that
  // did arrive gets the magnifying glass instead.
  const QString failedIcon = ImageURL(BuiltinIcon::Exclamationmark).setFill(ThemeColorRole::AccentRed).toString();
  {
    PageWorld w; // nothing answers: 404 for the author and name
    auto *page = w.push(new RaycastStoreDetailHost(u"ann"_s, u"weather"_s));
    // Checked before the event loop has run, while the answer is still outstanding.
    EXPECT_FALSE(page->isReady());
    EXPECT_TRUE(page->isLoading());
    // From here on the store page has been replaced, so the pointer to it is not used again.
    const std::optional<QVariantMap> empty = w.emptyPage();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value(u"title"_s), u"Failed to load extension"_s);
    EXPECT_EQ(empty->value(u"description"_s),
              u"The extension \"ann/weather\" could not be loaded. It may not exist or the store may be unreachable."_s);
    EXPECT_EQ(empty->value(u"icon"_s).value<ImageUrl>().toString(), failedIcon);
    // Exactly one request, so a failed fetch is not repeated on its own, and the path carries the
    // author before the name.
    EXPECT_EQ(w.server.requests(), QList<QString>{u"/api/v1/extensions/ann/weather"_s});
  }
  {
    PageWorld w;
    // The own store's page reads the whole listing and picks its extension from it, so the failure
    // is set on the listing's address and not on one for "ann/weather".
    w.server.setResponse(storetest::kOrvantaListing, storetest::json("down", 500));
    w.push(new OrvantaStoreDetailHost(u"ann"_s, u"weather"_s));
    const std::optional<QVariantMap> empty = w.emptyPage();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value(u"title"_s), u"Failed to load extension"_s);
    EXPECT_EQ(empty->value(u"description"_s), u"Could not fetch extension data from the store."_s);
    EXPECT_EQ(empty->value(u"icon"_s).value<ImageUrl>().toString(), failedIcon);
  }
  {
    PageWorld w; // listed, but the name's letter case differs
    // The listing holds "weather" and the page asks for "Weather". The fetch succeeds but the
    // comparison respects case, so the page says "not found" and not "failed to load".
    w.server.setResponse(storetest::kOrvantaListing,
                         storetest::json(storetest::orvantaListing(
                             {storetest::orvantaExtension(u"weather"_s, u"Weather"_s, u"Ann"_s, u"ann"_s)})));
    w.push(new OrvantaStoreDetailHost(u"ann"_s, u"Weather"_s));
    const std::optional<QVariantMap> empty = w.emptyPage();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->value(u"title"_s), u"Extension not found"_s);
    EXPECT_EQ(empty->value(u"description"_s), u"The extension \"ann/Weather\" could not be found in the store."_s);
    EXPECT_EQ(empty->value(u"icon"_s).value<ImageUrl>().toString(),
              ImageURL(BuiltinIcon::MagnifyingGlass).setFill(ThemeColorRole::AccentRed).toString());
  }
}

TEST(StoreDetail, AFetchedRaycastPageShowsTheStoresRecord) {
  PageWorld w;
  // This record holds only the name, the title and the author's name, so a page must become ready
  // without the optional fields.
  w.server.setResponse(u"/api/v1/extensions/ann/weather"_s,
                       storetest::json(R"({"name":"weather","title":"Weather","author":{"name":"Ann"}})"));
  auto *page = w.push(new RaycastStoreDetailHost(u"ann"_s, u"weather"_s));
  // Attached after the push and still in time, because the answer can only be delivered once the
  // wait below runs the event loop.
  QSignalSpy changed(page, &StoreDetailHost::extensionChanged);
  ASSERT_TRUE(waitUntil([page] { return page->isReady(); }));
  EXPECT_FALSE(page->isLoading());
  // One signal for the whole record; a page that announced its fields one by one would fail here.
  EXPECT_EQ(changed.count(), 1);
  EXPECT_EQ(page->title(), u"Weather"_s);
  EXPECT_EQ(page->authorName(), u"Ann"_s);
}

// Follows one page through its whole cycle of fetch, install over HTTP and removal, without ever
// reopening it.
TEST(StoreDetail, InstallingFromTheOwnStoresPageFlipsItInPlace) {
  PageWorld w;
  // Points at the local server, so the install below downloads the zip served there.
  const QString archive = w.server.url(u"/archive/weather.zip"_s).toString();
  QJsonObject listed = storetest::orvantaExtension(u"weather"_s, u"Weather"_s, u"Ann"_s, u"ann"_s, archive);
  listed["categories"] = QJsonArray{QJsonObject{{"id", "1"}, {"name", "Productivity"}}};
  listed["platforms"] = QJsonArray{"windows"};
  // Replaces the helper's author object, to add an avatar address.
  listed["author"] = QJsonObject{{"handle", "ann"}, {"name", "Ann"}, {"avatarUrl", "https://img.example/ann.png"}};
  // Two extensions are named "weather", and the one by "bo" is listed first. A lookup by name
  // alone would show "Other" instead of "Weather".
  w.server.setResponse(storetest::kOrvantaListing, storetest::json(storetest::orvantaListing(
                                                       {storetest::orvantaExtension(u"weather"_s, u"Other"_s, u"Bo"_s, u"bo"_s),
                                                        listed})));
  w.server.setResponse(u"/archive/weather.zip"_s, {200, w.bundleZip("weather"), "application/zip"});
  auto *page = w.push(new OrvantaStoreDetailHost(u"ann"_s, u"weather"_s));
  ASSERT_TRUE(waitUntil([page] { return page->isReady(); }));
  EXPECT_EQ(page->title(), u"Weather"_s) << "the author's own, not the namesake";
  EXPECT_EQ(page->categories(), QStringList{u"Productivity"_s});
  EXPECT_EQ(page->authorAvatar(),
            urlText(ImageURL::http(QUrl(u"https://img.example/ann.png"_s)).setMask(ZephPainter::ImageMaskType::Circle)));
  EXPECT_FALSE(page->hasScreenshots());
  EXPECT_TRUE(page->contributors().isEmpty());
  EXPECT_FALSE(page->isInstalled());
  EXPECT_EQ(w.nav().currentViewState()->navigationTitle, u"Extension Store - Weather"_s);

  // Created once the page is ready, so the signal of the first load is not counted.
  QSignalSpy changed(page, &StoreDetailHost::extensionChanged);
  ActionPanelState *panel = StoreWorld::viewPanel(*page);
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(StoreWorld::panelTitles(*panel), "Install extension, Report issue");
  w.nav().executeAction(StoreWorld::action(*panel, u"Install extension"_s));
  // The toast marks the end of the download and the unpacking; the installed state is read only
  // after it.
  ASSERT_TRUE(w.waitForToast("Extension installed success")) << w.toast();
  EXPECT_TRUE(page->isInstalled());
  // At least one and not exactly one: how often the page signals during an install is left open.
  EXPECT_GE(changed.count(), 1);
  // The panel is asked for again and the earlier pointer not reused, since the installed state
  // gives the page different actions.
  EXPECT_EQ(StoreWorld::panelTitles(*StoreWorld::viewPanel(*page)), "Uninstall Extension, Report issue");

  // Uninstalled anywhere: back, in place.
  ASSERT_TRUE(w.registry().uninstall(u"store.orvanta.weather"_s));
  EXPECT_FALSE(page->isInstalled());
  EXPECT_EQ(StoreWorld::panelTitles(*StoreWorld::viewPanel(*page)), "Install extension, Report issue");
  // Another extension's install changes nothing here.
  const int before = int(changed.count());
  // Only the signal is sent and nothing is installed. The page has to compare the id with its own,
  // or the count would rise.
  emit w.registry().extensionAdded(u"store.orvanta.other"_s);
  EXPECT_EQ(changed.count(), before);
}

// The addresses are the store's: only web, mail and deep links reach the opener, even when the
// system would open the rest.
TEST(StoreDetail, OnlyWebAndMailLinksOfARecordAreOpened) {
  PageWorld w;
  // Borrowed: the service owns the database, and the factory below fills this pointer when it
  // runs.
  testsupport::FakeAppDatabase *apps = nullptr;
  // Put in place before the page is pushed, so that the page opens links through the fake.
  w.launcher.services().setAppService(std::make_unique<AppService>([&apps]() -> std::unique_ptr<AbstractAppDatabase> {
    auto database = std::make_unique<testsupport::FakeAppDatabase>();
    apps = database.get();
    return database;
  }));
  auto *page = w.push(new RaycastStoreDetailHost(raycastRecord()));
  // Proves that the factory has run; the loop below writes through this pointer.
  ASSERT_NE(apps, nullptr);

  struct Case {
    QString url;
    bool opened;
  };
  // Besides other schemes, the refused ones include a network share, a drive path and an empty
  // address, none of which is a web address although a system opener might accept the first two.
  const Case cases[] = {
      {u"https://example.com/readme"_s, true},
      {u"http://example.com/src"_s, true},
      {u"mailto:ann@example.com"_s, true},
      {u"file:///C:/x.exe"_s, false},
      {u"\\\\server\\share\\run.exe"_s, false},
      {u"C:/Windows/notepad.exe"_s, false},
      {u"ms-settings:privacy"_s, false},
      {u"javascript:alert(1)"_s, false},
      {u""_s, false},
  };
  for (const Case &c : cases) {
    // Each address gets a matching opener, so a refusal can only come from the page and not from a
    // missing handler.
    apps->defaultOpeners[c.url] = testsupport::app(u"browser"_s, u"Browser"_s);
    // Without this, an address opened earlier would make a later refused one look opened.
    apps->calls.clear();
    page->openUrl(c.url);
    EXPECT_EQ(!apps->calls.empty(), c.opened) << c.url.toStdString();
  }
  // Compares only the start of the line, as the rest depends on the link. One such warning among
  // the log lines is enough.
  bool logged = false;
  for (const std::string &line : w.log.texts(QtWarningMsg))
    logged = logged || line.starts_with("StoreDetailHost: refusing to open link of scheme");
  EXPECT_TRUE(logged);
}

} // namespace
