// Both store clients against a local HTTP server: the requests they send (targets and headers as
// the server saw them), the page cache, decoding and normalising the stores' JSON, and the safety
// of archive downloads.
#include "server/extensions/orvanta_store_service.h"
#include "server/extensions/raycast_store_service.h"
#include "server/extensions/store_download.h"

#include "build_info.h"
#include "server/themes/theme_service.h"

#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>

#include <cstdio>

using testsupport::CannedResponse;
using testsupport::LocalHttpServer;

namespace {

// Turns an asynchronous reply into a plain value. A timeout is recorded as a test failure, yet an
// error value still comes back, so the caller's own ASSERT can end the test.
template <typename T> http::Result<T> wait(QFuture<http::Result<T>> future) {
  EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
  // Calling `result()` on an unfinished future would block, and a cancelled one may hold no
  // result, so both become an error first.
  if (!future.isFinished() || future.isCanceled())
    return std::unexpected(QStringLiteral("unfinished"));
  return future.result();
}

CannedResponse json(const QByteArray &body, int status = 200) { return {status, body, "application/json"}; }

// Names are pasted into the JSON without escaping, so they must hold no quotes or backslashes.
// Each entry carries the same id, "store-id", so distinct ids in a result can only have been
// derived from the names. An empty list gives `{"data":[]}`.
QByteArray raycastListing(const QStringList &names) {
  QByteArrayList items;
  for (const QString &name : names)
    items.append(R"({"id":"store-id","name":")" + name.toUtf8() + R"(","title":"T"})");
  return R"({"data":[)" + items.join(',') + "]}";
}

// Keeps the order of the listing, so comparing the result with a list checks order as well as
// content.
QStringList raycastIds(const std::vector<Raycast::Extension> &extensions) {
  QStringList out;
  for (const auto &extension : extensions)
    out.append(extension.id);
  return out;
}

// Both clients point at the one local server. Members are destroyed in reverse order, so the
// clients go before the server and the profile folder they work with; keep the declarations in
// this order.
class StoreClientsTest : public testing::Test {
protected:
  StoreClientsTest() {
    // Has to be set before the next line, since the own store takes its address from the
    // environment at construction. That is why the clients are made in the constructor body. The
    // Raycast client gets its address as an argument instead.
    qputenv("ORVANTA_API_URL", server.baseUrl().toString().toUtf8() + "/v1");
    orvanta = std::make_unique<OrvantaStoreService>();
    raycast = std::make_unique<RaycastStoreService>(server.baseUrl().toString() + "/api/v1");
  }
  // The environment belongs to the whole process. Left set, the variable would point later tests
  // at a server that no longer exists.
  ~StoreClientsTest() override { qunsetenv("ORVANTA_API_URL"); }

  testsupport::TempProfile profile; // the network cache lives in its cache folder
  LocalHttpServer server;
  std::unique_ptr<OrvantaStoreService> orvanta;
  std::unique_ptr<RaycastStoreService> raycast;
};

// Canned answers are registered under the exact encoded target, so a client that escapes
// differently asks for a target that was never set up.
TEST_F(StoreClientsTest, RequestTargetsAsTheServerSeesThem) {
  server.setResponse("/api/v1/store_listings?page=2&per_page=50", json(raycastListing({"a"})));
  // The search text `a b&c#d` must arrive as `a%20b%26c%23d`. A bare `&` would start a second
  // parameter and a bare `#` would cut the rest off as a fragment.
  server.setResponse("/api/v1/store_listings/search?q=a%20b%26c%23d", json(raycastListing({"b"})));
  // Each argument has to stay one path segment: with its slashes left bare, `x/../y` could
  // collapse into a different path, and a bare `?` in `n?q` would begin a query.
  server.setResponse("/api/v1/extensions/x%2F..%2Fy/n%3Fq", json(R"({"name":"n"})"));
  server.setResponse("/v1/store/list?page=1&limit=500", json(R"({"extensions":[]})"));

  EXPECT_TRUE(wait(raycast->fetchExtensions({.page = 2, .perPage = 50})));
  const auto found = wait(raycast->search("a b&c#d"));
  ASSERT_TRUE(found) << found.error().toStdString();
  EXPECT_EQ(raycastIds(found->extensions), QStringList{"store.raycast.b"});
  const auto one = wait(raycast->fetchExtension("x/../y", "n?q"));
  ASSERT_TRUE(one) << one.error().toStdString();
  EXPECT_EQ(one->id, "store.raycast.n");
  EXPECT_TRUE(wait(orvanta->fetchAll()));
  // Compares the whole log, so it also proves the order and that each of the four calls caused
  // exactly one request.
  EXPECT_EQ(server.requests(),
            (QList<QString>{"/api/v1/store_listings?page=2&per_page=50", "/api/v1/store_listings/search?q=a%20b%26c%23d",
                            "/api/v1/extensions/x%2F..%2Fy/n%3Fq", "/v1/store/list?page=1&limit=500"}));
}

TEST_F(StoreClientsTest, EachStoreSendsItsOwnHeaders) {
  server.setResponse("/api/v1/store_listings?page=1&per_page=50", json(raycastListing({})));
  server.setResponse("/v1/store/list?page=1&limit=500", json(R"({})"));
  server.setResponse("/archive.zip", {200, "zip", "application/zip"});
  // The replies themselves are not checked here. Waiting for each call before making the next
  // fixes the order of the log: indexes 0 and 1 are Raycast's, 2 and 3 the own store's.
  wait(raycast->fetchExtensions({.page = 1, .perPage = 50}));
  wait(raycast->downloadExtension(server.url("/archive.zip")));
  wait(orvanta->fetchAll());
  wait(orvanta->downloadExtension(server.url("/archive.zip")));
  // Stops the test here on a wrong count, because the loops below index straight into this list.
  ASSERT_EQ(server.requestHeaders().size(), 4);

  const QByteArray ownAgent = "orvanta/v" + QByteArray(build_info::version);
  // Index 0 is a listing and index 1 an archive download, so the same header rules are shown to
  // hold for both kinds of request.
  for (int index : {0, 1}) {
    const auto &headers = server.requestHeaders()[index];
    EXPECT_EQ(headers.value("content-type"), "application/json") << index;
    EXPECT_FALSE(headers.value("user-agent").startsWith("orvanta")) << index;
  }
  for (int index : {2, 3}) {
    const auto &headers = server.requestHeaders()[index];
    EXPECT_FALSE(headers.contains("content-type")) << index;
    EXPECT_EQ(headers.value("user-agent"), ownAgent) << index;
  }
  // HTTP/2 cannot show on a plain connection: it is read from the request as built.
  const QNetworkRequest raycastRequest = raycast->buildRequest("/store_listings?page=1&per_page=50");
  EXPECT_FALSE(raycastRequest.attribute(QNetworkRequest::Http2AllowedAttribute).toBool());
  EXPECT_EQ(raycastRequest.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::PreferCache);
  const QNetworkRequest ownRequest = orvanta->buildRequest("/store/list?page=1&limit=500");
  EXPECT_TRUE(ownRequest.attribute(QNetworkRequest::Http2AllowedAttribute).toBool());
  EXPECT_EQ(ownRequest.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::PreferCache);
}

// The page number alone is the cache key; the page size is not part of it. Only a successful reply
// is stored, and a success with no entries counts as one.
TEST_F(StoreClientsTest, RaycastPagesAreCachedByPageNumberOnlyOnceTheySucceed) {
  const QString first = "/api/v1/store_listings?page=1&per_page=50";
  server.setResponse(first, json(raycastListing({"a", "b", "c"})));
  const auto fifty = wait(raycast->fetchExtensions({.page = 1, .perPage = 50}));
  // Asks for 10 per page but gets the three entries already stored for page 1, without a second
  // request. Callers that mix page sizes therefore see whichever size was fetched first.
  const auto ten = wait(raycast->fetchExtensions({.page = 1, .perPage = 10}));
  ASSERT_TRUE(ten);
  EXPECT_EQ(raycastIds(ten->extensions), raycastIds(fifty->extensions));
  EXPECT_EQ(raycastIds(ten->extensions).size(), 3);
  EXPECT_EQ(server.requests(), QList<QString>{first});

  const QString second = "/api/v1/store_listings?page=2&per_page=50";
  server.setResponse(second, json("oops", 500));
  const auto failed = wait(raycast->fetchExtensions({.page = 2, .perPage = 50}));
  ASSERT_FALSE(failed);
  // The server's reply body is kept as the last line of the error text.
  EXPECT_TRUE(failed.error().endsWith("\noops")) << failed.error().toStdString();
  // The same target now succeeds. Had the failure been cached, the next fetch would still return
  // the error.
  server.setResponse(second, json(raycastListing({})));
  const auto empty = wait(raycast->fetchExtensions({.page = 2, .perPage = 50}));
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->extensions.empty());
  wait(raycast->fetchExtensions({.page = 2, .perPage = 50}));
  // Three fetches of page 2 make two requests: the failed one and the empty one. The third is
  // served from the cache.
  EXPECT_EQ(server.requestCount(second), 2) << "an empty page is cached like any other";
}

// A cached page lives an hour on the service's clock, then the store is asked again and the new
// answer is what the next hour sees.
TEST_F(StoreClientsTest, RaycastPagesExpireAfterAnHour) {
  auto now = std::chrono::steady_clock::time_point{} + std::chrono::hours(100);
  // The lambda holds `now` by reference, so each `now +=` below moves the service's clock without
  // any real waiting.
  raycast->setClock([&now] { return now; });
  const QString first = "/api/v1/store_listings?page=1&per_page=50";
  server.setResponse(first, json(raycastListing({"a"})));
  ASSERT_TRUE(wait(raycast->fetchExtensions({.page = 1, .perPage = 50})));
  // Changes the server's answer while the old page is still cached, so one entry means a cached
  // reply and two entries a fresh one.
  server.setResponse(first, json(raycastListing({"a", "b"})));

  // One second short of the lifetime, the page is still served from the cache.
  now += RaycastStoreService::kPageLifetime - std::chrono::seconds(1);
  const auto cached = wait(raycast->fetchExtensions({.page = 1, .perPage = 50}));
  ASSERT_TRUE(cached);
  EXPECT_EQ(raycastIds(cached->extensions), QStringList{"store.raycast.a"});
  EXPECT_EQ(server.requestCount(first), 1);

  // The page's age is now exactly `kPageLifetime`, and that already counts as expired: the limit
  // itself is not part of the lifetime.
  now += std::chrono::seconds(1);
  const auto renewed = wait(raycast->fetchExtensions({.page = 1, .perPage = 50}));
  ASSERT_TRUE(renewed);
  EXPECT_EQ(raycastIds(renewed->extensions), (QStringList{"store.raycast.a", "store.raycast.b"}));
  EXPECT_EQ(server.requestCount(first), 2);
  // This is 1 h 59 min after the first fetch but only 59 min after the renewal. No third request
  // shows that the lifetime restarts when a page is renewed.
  now += std::chrono::minutes(59);
  const auto again = wait(raycast->fetchExtensions({.page = 1, .perPage = 50}));
  ASSERT_TRUE(again);
  EXPECT_EQ(raycastIds(again->extensions).size(), 2);
  EXPECT_EQ(server.requestCount(first), 2);
}

// The filter keeps entries for Windows, ignoring case. A missing or null platform list means no
// restriction, while an empty list matches nothing, so "empty" is dropped along with "mac" and
// three of the five entries remain.
TEST_F(StoreClientsTest, RaycastListingsFilterByPlatformAndNormalise) {
  const QByteArray body = R"({"data":[
    {"name":"absent"},
    {"name":"null","platforms":null},
    {"name":"empty","platforms":[]},
    {"name":"mac","platforms":["macOS"]},
    {"name":"both","platforms":["WINDOWS","macOS"],
     "icons":{"dark":"d.png","other":1},
     "commands":[{"name":"c","extensionIcons":{"light":"stale.png"}}],
     "unknown":{"nested":[1,{"x":null}]}}
  ], "meta": {"total": 5}})";
  server.setResponse("/api/v1/store_listings?page=1&per_page=50", json(body));
  server.setResponse("/api/v1/store_listings/search?q=x", json(body));
  // The raw id here checks that a single extension also gets its id rebuilt from its name, giving
  // `store.raycast.mac`.
  server.setResponse("/api/v1/extensions/me/mac", json(R"({"id":"raw","name":"mac","platforms":["macOS"]})"));

  const auto listing = wait(raycast->fetchExtensions({.page = 1, .perPage = 50}));
  ASSERT_TRUE(listing) << listing.error().toStdString();
  EXPECT_EQ(raycastIds(listing->extensions),
            (QStringList{"store.raycast.absent", "store.raycast.null", "store.raycast.both"}));
  const Raycast::Extension &both = listing->extensions[2];
  ASSERT_EQ(both.commands.size(), 1u);
  // A command's own `extensionIcons` are overwritten with the extension's `icons`: the stale light
  // icon disappears and `d.png` takes its place. The unknown keys in the same entry do no harm,
  // whatever their type.
  EXPECT_FALSE(both.commands[0].extensionIcons.light);
  EXPECT_EQ(both.commands[0].extensionIcons.dark, QString("d.png"));
  // Missing and null both end up as an empty optional, so later code cannot tell them apart.
  EXPECT_FALSE(listing->extensions[0].platforms);
  EXPECT_FALSE(listing->extensions[1].platforms);

  const auto searched = wait(raycast->search("x"));
  ASSERT_TRUE(searched);
  // Search results pass through the same platform filter as listings.
  EXPECT_EQ(searched->extensions.size(), 3u);

  const auto alone = wait(raycast->fetchExtension("me", "mac"));
  ASSERT_TRUE(alone) << "a single extension is not filtered";
  EXPECT_EQ(alone->id, "store.raycast.mac");
}

TEST_F(StoreClientsTest, RaycastBodiesFailWholeOnAnyBadValue) {
  // Null is accepted for a name or for a single icon, but not for counts, owners, icon sets,
  // command lists or booleans. Counts must be whole and fit in 32 signed bits, so 3000000000 fails
  // against a maximum of 2147483647. In "null owner" the first entry is good, yet the whole
  // listing is lost.
  const struct {
    const char *name;
    QByteArray body;
    bool reads;
  } cases[] = {
      {"empty object", "{}", true},
      {"array", "[]", false},
      {"empty body", "", false},
      {"null name", R"({"data":[{"name":null}]})", true},
      {"null light icon", R"({"data":[{"icons":{"light":null}}]})", true},
      {"fractional download count", R"({"data":[{"download_count":12.5}]})", false},
      {"download count beyond 32 bits", R"({"data":[{"download_count":3000000000}]})", false},
      {"null download count", R"({"data":[{"download_count":null}]})", false},
      {"null owner", R"({"data":[{"name":"a"},{"owner":null}]})", false},
      {"null icons", R"({"data":[{"icons":null}]})", false},
      {"null commands", R"({"data":[{"commands":null}]})", false},
      {"null boolean", R"({"data":[{"is_new":null}]})", false},
  };
  // Raised before use, so the rows fetch pages 11 to 22. Each needs a page of its own, because a
  // row that reads is cached by page number and would answer for the next one.
  int page = 10;
  for (const auto &row : cases) {
    ++page;
    server.setResponse(QStringLiteral("/api/v1/store_listings?page=%1&per_page=50").arg(page), json(row.body));
    const auto result = wait(raycast->fetchExtensions({.page = page, .perPage = 50}));
    EXPECT_EQ(bool(result), row.reads) << row.name;
    if (!result)
      EXPECT_TRUE(result.error().startsWith("Failed to parse response: ")) << row.name << ": "
                                                                           << result.error().toStdString();
  }
}

// Unlike Raycast's listings, an empty platform list here means no restriction, so "hello-world"
// stays. Only "mac" is dropped, leaving three of four.
TEST_F(StoreClientsTest, OwnStoreListingsReadNormaliseAndFilter) {
  server.setResponse("/v1/store/list?page=1&limit=500", json(R"({"extensions":[
    {"id":"x","name":"hello-world","author":{"handle":"me","avatarUrl":null},"downloadCount":3,
     "createdAt":"yesterday","updatedAt":"2024-05-01T10:00:00Z","screenshots":[{"a":1}],
     "platforms":[], "commands":[{"name":"c","icons":{}}]},
    {"name":"mac","platforms":["macOS"]},
    {"name":"win","platforms":["Windows","macOS"]},
    {"name":"upper","platforms":["WINDOWS"]}
  ]})"));
  const auto listing = wait(orvanta->fetchAll());
  ASSERT_TRUE(listing) << listing.error().toStdString();
  ASSERT_EQ(listing->extensions.size(), 3u);
  const OrvantaStore::Extension &hello = listing->extensions[0];
  // The id sent by the store, "x", is replaced by one built from the name.
  EXPECT_EQ(hello.id, "store.orvanta.hello-world");
  EXPECT_EQ(hello.author.handle, "me");
  // A null avatar address is read as an empty string, not as an error.
  EXPECT_TRUE(hello.author.avatarUrl.isEmpty());
  EXPECT_EQ(hello.downloadCount, 3);
  // An unreadable date such as "yesterday" only leaves that field invalid. It does not fail the
  // listing, as a bad number would.
  EXPECT_FALSE(hello.createdAt.isValid());
  EXPECT_EQ(hello.updatedAt, QDateTime(QDate(2024, 5, 1), QTime(10, 0), QTimeZone::UTC));
  EXPECT_EQ(listing->extensions[1].id, "store.orvanta.win");
  EXPECT_EQ(listing->extensions[2].id, "store.orvanta.upper");

  // The reply has no pagination object, so these are the record's defaults. The limit of 50 is not
  // taken from the request, which asked for 500.
  const OrvantaStore::Pagination defaults = listing->pagination;
  EXPECT_EQ(defaults.page, 1);
  EXPECT_EQ(defaults.limit, 50);
  EXPECT_EQ(defaults.total, 0);
  EXPECT_FALSE(defaults.hasNext);
}

TEST_F(StoreClientsTest, OwnStoreListingsFailWholeOnAnyBadValue) {
  const struct {
    const char *name;
    QByteArray body;
  } cases[] = {
      {"fractional download count", R"({"extensions":[{"downloadCount":12.5}]})"},
      {"download count beyond 32 bits", R"({"extensions":[{"downloadCount":3000000000}]})"},
      {"null author", R"({"extensions":[{"author":null}]})"},
      {"null commands", R"({"extensions":[{"commands":null}]})"},
      {"empty body", ""},
  };
  for (const auto &row : cases) {
    server.setResponse("/v1/store/list?page=1&limit=500", json(row.body));
    const auto result = wait(orvanta->fetchAll());
    // An ASSERT, because `error()` below may only be read when the result holds an error.
    ASSERT_FALSE(result) << row.name;
    EXPECT_TRUE(result.error().startsWith("Failed to parse response: ")) << row.name;
  }
}

TEST_F(StoreClientsTest, ArchivesComeOverHttpsOrFromThisMachineOnly) {
  server.setResponse("/v1/files/a.zip", {200, "bytes", "application/zip"});
  server.setResponse("/direct.zip", {200, "direct", "application/zip"});

  // A relative address is appended to the API base, path included: `/files/a.zip` is fetched as
  // `/v1/files/a.zip`. Ordinary URL resolution would have dropped the `/v1`.
  const auto relative = wait(orvanta->downloadExtension(QUrl("/files/a.zip")));
  ASSERT_TRUE(relative) << relative.error().toStdString();
  EXPECT_EQ(*relative, "bytes");
  const auto absolute = wait(raycast->downloadExtension(server.url("/direct.zip")));
  ASSERT_TRUE(absolute) << absolute.error().toStdString();
  EXPECT_EQ(*absolute, "direct");

  // The second address is in a private network range. It is refused too: the exception for plain
  // HTTP covers this machine, not the local network.
  for (const QString url : {"http://example.com/a.zip", "http://10.0.0.1/a.zip"}) {
    // Deliberately not passed through `wait`, which would hide a late refusal. The future has to
    // be finished already when the call returns.
    auto future = raycast->downloadExtension(QUrl(url));
    ASSERT_TRUE(future.isFinished()) << "refused before anything is sent: " << url.toStdString();
    ASSERT_FALSE(future.result());
    EXPECT_EQ(future.result().error(), "Refusing to download over plain HTTP");
    EXPECT_EQ(orvanta->downloadExtension(QUrl(url)).result().error(), "Refusing to download over plain HTTP");
  }
  // These call the rule directly, so nothing is sent. HTTPS passes for a remote host; plain HTTP
  // passes for `localhost`, with or without a port, and for the IPv6 loopback address.
  EXPECT_TRUE(stores::downloadAllowed(QUrl("https://example.com/a.zip")));
  EXPECT_TRUE(stores::downloadAllowed(QUrl("http://localhost:8080/a.zip")));
  EXPECT_TRUE(stores::downloadAllowed(QUrl("http://[::1]/a.zip")));
  EXPECT_EQ(server.requests().size(), 2);
}

// A digest may be bare or prefixed with `sha256:`, and its hex letters may be in either case. A
// checksum of another kind, such as `md5:abcdef`, cannot be compared, so the archive is accepted
// and one warning is logged.
TEST_F(StoreClientsTest, OwnStoreArchivesAreCheckedAgainstAPublishedSha256) {
  server.setResponse("/a.zip", {200, "archive", "application/zip"});
  // Hashes the same bytes the server returns as the archive, so this digest matches and the one
  // below does not.
  const QString digest = QCryptographicHash::hash("archive", QCryptographicHash::Sha256).toHex();
  const QString other = QCryptographicHash::hash("other", QCryptographicHash::Sha256).toHex();
  const struct {
    QString checksum;
    bool accepted;
    bool unverifiable;
  } cases[] = {
      {digest, true, false},
      {"sha256:" + digest.toUpper(), true, false},
      {other, false, false},
      {"sha256:" + other, false, false},
      {"md5:abcdef", true, true},
      {"", true, true},
  };
  for (const auto &row : cases) {
    // Made anew for each row, so the count at the end covers that row's download alone.
    testsupport::LogCapture log;
    const auto result = wait(orvanta->downloadExtension(server.url("/a.zip"), row.checksum));
    EXPECT_EQ(bool(result), row.accepted) << row.checksum.toStdString();
    if (!result)
      EXPECT_EQ(result.error(), "Checksum mismatch");
    else
      EXPECT_EQ(*result, "archive");
    EXPECT_EQ(log.texts(QtWarningMsg).size(), row.unverifiable ? 1u : 0u) << row.checksum.toStdString();
  }
}

// The icon for the current theme is preferred, and the other one is used when it is missing: a
// light-only set still gives `l.png` in the dark theme.
TEST(StoreRecordImages, IconsFollowTheThemeAndFallBack) {
  testsupport::TempProfile profile;
  ThemeService *themes = ThemeService::instance();
  const OrvantaStore::Icons both{QString("https://x/l.png"), QString("https://x/d.png")};
  const OrvantaStore::Icons lightOnly{QString("https://x/l.png"), std::nullopt};
  const Raycast::Icons darkOnly{std::nullopt, QString("https://x/d.png")};

  ASSERT_TRUE(themes->setTheme(kDarkThemeId));
  EXPECT_EQ(both.forCurrentTheme()->toUrl(), ImageURL::http(QUrl("https://x/d.png")).toUrl());
  EXPECT_EQ(lightOnly.forCurrentTheme()->toUrl(), ImageURL::http(QUrl("https://x/l.png")).toUrl());
  ASSERT_TRUE(themes->setTheme(kLightThemeId));
  EXPECT_EQ(both.forCurrentTheme()->toUrl(), ImageURL::http(QUrl("https://x/l.png")).toUrl());
  EXPECT_EQ(darkOnly.forCurrentTheme()->toUrl(), ImageURL::http(QUrl("https://x/d.png")).toUrl());
  // The theme service is shared by the whole process, so the choice made here outlasts this test.
  // It is left on dark.
  themes->setTheme(kDarkThemeId);

  // An extension without icons falls back to a built-in one, while a command without icons returns
  // nothing and leaves the choice to its caller.
  EXPECT_EQ(OrvantaStore::Extension{}.themedIcon().toUrl(), ImageURL(BuiltinIcon::Plug).toUrl());
  EXPECT_FALSE(OrvantaStore::Command{}.themedIcon());

  Raycast::User user;
  // Without an avatar the user gets a tinted built-in icon; once an address is set, that image is
  // used instead.
  EXPECT_EQ(user.avatarImage().toUrl(),
            ImageURL(BuiltinIcon::Person).setBackgroundTint(ThemeColorRole::AccentCyan).toUrl());
  user.avatar = "https://x/me.png";
  EXPECT_EQ(user.avatarImage().toUrl(), ImageURL::http(QUrl("https://x/me.png")).toUrl());
}

// The own store reads ORVANTA_API_URL when it is made; each case runs in a child of this test
// program with its own environment, so no other test sees the variable.
TEST(OrvantaStoreChild, ReportsWhereItLists) {
  // In an ordinary run of the program this test skips itself. Only the parent test below sets the
  // variable.
  if (qEnvironmentVariable("ORVANTA_STORE_CHILD") != u"1")
    GTEST_SKIP() << "run by OrvantaStoreApiUrl in a child process";
  OrvantaStoreService service;
  std::printf("base %s\n", qPrintable(service.baseUrl()));
  // Lists only when an address was given. Otherwise the service holds its default public address,
  // and the test must not go out to the network.
  if (qEnvironmentVariableIsSet("ORVANTA_API_URL")) {
    const auto listing = wait(service.fetchAll());
    std::printf("listed %s\n", listing ? qPrintable(QString::number(listing->extensions.size()))
                                       : qPrintable(listing.error()));
  }
  // Output to a pipe is buffered, so it is pushed out here for the parent to read.
  std::fflush(stdout);
}

TEST(OrvantaStoreApiUrl, ComesFromTheEnvironmentOrTheDefault) {
  testsupport::TempProfile profile;
  LocalHttpServer server;
  server.setResponse("/v1/store/list?page=1&limit=500", json(R"({"extensions":[{"name":"a"},{"name":"b"}]})"));
  const QString configured = server.baseUrl().toString() + "/v1";
  // Two rounds: first with the address of the local server, then with none, to see the default.
  for (const std::optional<QString> &apiUrl : {std::optional<QString>(configured), std::optional<QString>()}) {
    QProcessEnvironment environment = profile.environment();
    environment.insert("ORVANTA_STORE_CHILD", "1");
    // Removed first in both rounds, so that a value inherited from the surrounding environment
    // cannot stand in for the default.
    environment.remove("ORVANTA_API_URL");
    if (apiUrl)
      environment.insert("ORVANTA_API_URL", *apiUrl);
    QProcess child;
    child.setProcessEnvironment(environment);
    // Runs this same program again. The filter matches the child test alone; without it the child
    // would run this test too and start further children.
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=OrvantaStoreChild.*"});
    // A child that never started also counts as not running. The checks on its output catch that
    // case, since the "base" line would be missing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return child.state() == QProcess::NotRunning; }, std::chrono::seconds(30)));
    const QByteArray output = child.readAllStandardOutput();
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString() << child.readAllStandardError().toStdString();
    if (apiUrl) {
      EXPECT_TRUE(output.contains("base " + configured.toUtf8() + "\n")) << output.toStdString();
      // Both entries come without a platform list, so neither is filtered out and the count is 2.
      EXPECT_TRUE(output.contains("listed 2\n")) << output.toStdString();
    } else {
      EXPECT_TRUE(output.contains("base https://api.orvanta.app/v1\n")) << output.toStdString();
    }
  }
  // Only the first round may reach this server. A second request would mean that the child without
  // the variable had listed as well.
  EXPECT_EQ(server.requests(), QList<QString>{"/v1/store/list?page=1&limit=500"});
}

} // namespace
