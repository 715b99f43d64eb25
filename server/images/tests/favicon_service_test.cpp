/*
 * Runs the favicon service against a local HTTP server and checks its effect in the returned
 * result, the image file on disk and the row in the SQLite database. The fixture gives each test
 * its own folder, server and service, while one profile serves the whole suite. A typical test
 * registers a canned response, asks for a domain, blocks in await, then calls waitForWrites before
 * it looks at files or rows, because storing is waited for apart from the result. The server's
 * request counts tell a cached answer from a fetched one. Further services over the same database
 * start with empty memory.
 */
#include "server/images/favicon_service.h"

#include "server/net/network_fetcher.h"
#include "tests/support/local_http_server.h"
#include "tests/support/test_images.h"
#include "tests/support/wait_until.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <functional>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using testsupport::CannedResponse;
using testsupport::LocalHttpServer;
using testsupport::pngBytes;
using testsupport::waitUntil;

namespace {

// A timeout is only recorded as a failure, since the fatal ASSERT macros cannot be used in a
// function that returns a value; result() then goes on blocking. Do not pass a cancelled future:
// it has no result to hand back.
FaviconService::Result await(QFuture<FaviconService::Result> future) {
  EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }));
  return future.result();
}

struct Row {
  qint64 size = 0;
  qint64 createdAt = 0;
  // Empty stands for SQL NULL: the icon was stored but not yet served from disk.
  std::optional<qint64> lastUsedAt;
};

// Reads through its own read-only connection, which cannot create a missing database. An
// unopenable database and an absent row both give an empty result.
std::optional<Row> readRow(const QString &databasePath, const QString &domain) {
  sqlite3 *db = nullptr;
  std::optional<Row> row;
  if (sqlite3_open_v2(databasePath.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt *s = nullptr;
    sqlite3_prepare_v2(db, "SELECT size, created_at, last_used_at FROM favicon WHERE id = ?", -1, &s, nullptr);
    // The bind length counts bytes, so it has to come from the UTF-8 form: "bücher.de" has 9
    // characters but 10 bytes.
    const QByteArray id = domain.toUtf8();
    sqlite3_bind_text(s, 1, id.constData(), int(id.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(s) == SQLITE_ROW) {
      row = Row{sqlite3_column_int64(s, 0), sqlite3_column_int64(s, 1), std::nullopt};
      // SQLite converts NULL to 0 when read as an integer, so without this check a row never used
      // would look used at time 0.
      if (sqlite3_column_type(s, 2) != SQLITE_NULL)
        row->lastUsedAt = sqlite3_column_int64(s, 2);
    }
    // An unfinalized statement would make sqlite3_close fail as busy and leave the connection
    // open.
    sqlite3_finalize(s);
  }
  // Also needed after a failed open, which usually still yields a handle; closing a null one does
  // nothing.
  sqlite3_close(db);
  return row;
}

class FaviconServiceTest : public ::testing::Test {
protected:
  // The shared fetcher keeps its disk cache in the profile made before its first use.
  static void SetUpTestSuite() { s_profile = new testsupport::TempProfile; }
  static void TearDownTestSuite() {
    delete s_profile;
    s_profile = nullptr;
  }

  void SetUp() override {
    // A fatal failure in SetUp makes gtest skip the test body, so no test runs without its server.
    ASSERT_TRUE(server.listening());
    service = makeService();
    service->setProvider("twenty");
  }

  // Each service made here shares the database path, so it finds what an earlier one stored. Both
  // base URLs lead to the local server. The zero backoff lets a test ask again right after a
  // failure.
  std::unique_ptr<FaviconService> makeService(std::chrono::milliseconds backoff = 0ms) {
    FaviconServiceOptions options;
    options.googleBaseUrl = server.baseUrl().toString();
    options.twentyBaseUrl = server.baseUrl().toString();
    options.retryBackoff = backoff;
    return std::make_unique<FaviconService>(databasePath().toStdString(), options);
  }

  // The crafted-domains test tells the database files from icons by this "favicon" prefix, so the
  // two must change together.
  QString databasePath() const { return dir.filePath("favicon"); }

  static inline testsupport::TempProfile *s_profile = nullptr;
  QTemporaryDir dir;
  LocalHttpServer server;
  // Declared last and so destroyed first, while the server and the folder still exist.
  std::unique_ptr<FaviconService> service;
};

TEST_F(FaviconServiceTest, FetchedFaviconIsStoredAndThenAnsweredFromMemory) {
  server.setResponse("/example.com/128", {200, pngBytes(32), "image/png"});

  const auto first = await(service->makeRequest("example.com"));
  ASSERT_TRUE(first.has_value()) << first.error().toStdString();
  EXPECT_EQ(first->width(), 32);
  service->waitForWrites();

  QImage onDisk(service->filePath("example.com"));
  EXPECT_EQ(onDisk.width(), 32);
  const auto row = readRow(databasePath(), "example.com");
  ASSERT_TRUE(row.has_value());
  // The stored size is that of the image received, 32, not the 128 in the request path.
  EXPECT_EQ(row->size, 32);
  EXPECT_NEAR(double(row->createdAt), double(QDateTime::currentSecsSinceEpoch()), 5);
  EXPECT_FALSE(row->lastUsedAt.has_value());

  // A memory hit answers at once and touches neither the network nor the database.
  const auto again = service->makeRequest("example.com");
  EXPECT_TRUE(again.isFinished());
  ASSERT_TRUE(again.result().has_value());
  EXPECT_EQ(again.result()->width(), 32);
  // Lets a mistaken last-used update reach the database, so that the NULL check below would catch
  // it.
  service->waitForWrites();
  EXPECT_EQ(server.requestCount("/example.com/128"), 1);
  EXPECT_FALSE(readRow(databasePath(), "example.com")->lastUsedAt.has_value());
}

TEST_F(FaviconServiceTest, ProvidersAskTheirOwnPaths) {
  const struct {
    const char *provider;
    const char *path;
  } cases[] = {
      {"twenty", "/example.org/128"},
      {"google", "/s2/favicons?domain=example.org&sz=128"},
  };
  for (const auto &c : cases) {
    // A fresh service per provider, or the memory cache filled by the first pass would answer the
    // second.
    auto fresh = makeService();
    fresh->setProvider(c.provider);
    // The first pass also leaves a file, and a disk hit would spare the second provider its
    // request. On the first pass there is nothing to remove.
    QFile::remove(fresh->filePath("example.org"));
    server.setResponse(c.path, {200, pngBytes(16), "image/png"});
    const auto result = await(fresh->makeRequest("example.org"));
    EXPECT_TRUE(result.has_value()) << c.provider;
    EXPECT_EQ(server.requestCount(c.path), 1) << c.provider;
    // Without this wait, the write of one pass could land after the next pass has removed the
    // file.
    fresh->waitForWrites();
  }
}

TEST_F(FaviconServiceTest, OverlappingRequestsShareOneFetchAndCancelledWaitersAreSkipped) {
  server.setResponse("/shared.com/128", {200, pngBytes(24), "image/png", 100});

  auto first = service->makeRequest("shared.com");
  auto cancelled = service->makeRequest("shared.com");
  auto second = service->makeRequest("shared.com");
  // The cancelled request sits between the two live ones, so the service has to step over it and
  // still answer the one behind it.
  cancelled.cancel();

  const auto a = await(first);
  const auto b = await(second);
  ASSERT_TRUE(a.has_value());
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(*a, *b);
  EXPECT_TRUE(cancelled.isCanceled());
  // isCanceled alone would not show whether a value had been delivered to the cancelled future as
  // well.
  EXPECT_EQ(cancelled.resultCount(), 0);
  EXPECT_EQ(server.requestCount("/shared.com/128"), 1);
}

TEST_F(FaviconServiceTest, DiskHitIsServedWithoutFetchingAndRecordsTheUse) {
  server.setResponse("/disk.com/128", {200, pngBytes(20), "image/png"});
  ASSERT_TRUE(await(service->makeRequest("disk.com")).has_value());
  service->waitForWrites();

  // A new service has an empty memory cache: the file answers.
  auto reopened = makeService();
  // With no provider to ask, a success can only come from the stored file.
  reopened->setProvider("none");
  const auto result = await(reopened->makeRequest("disk.com"));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->width(), 20);
  reopened->waitForWrites();
  // The one request is the first service's.
  EXPECT_EQ(server.requestCount("/disk.com/128"), 1);
  const auto row = readRow(databasePath(), "disk.com");
  ASSERT_TRUE(row && row->lastUsedAt);
  EXPECT_NEAR(double(*row->lastUsedAt), double(QDateTime::currentSecsSinceEpoch()), 5);

  // With fetching disabled, an unknown domain fails at once without a request.
  const auto unknown = await(reopened->makeRequest("unknown.com"));
  ASSERT_FALSE(unknown.has_value());
  EXPECT_EQ(unknown.error(), "Favicon fetching is disabled");
  EXPECT_EQ(server.requestCount("/unknown.com/128"), 0);
}

TEST_F(FaviconServiceTest, UnusableAnswersFailAndStoreNothing) {
  const struct {
    const char *domain;
    CannedResponse response;
    const char *error;
  } cases[] = {
      {"html.com", {200, "<html>nope</html>", "text/html"}, "Invalid favicon data"},
      {"empty.com", {200, {}, "image/png"}, "Invalid favicon data"},
      // An error status is not decoded, even when its body is an image.
      {"missing.com", {404, pngBytes(16), "image/png"}, "Failed to fetch favicon"},
      {"broken.com", {500, "oops", "text/plain"}, "Failed to fetch favicon"},
  };
  for (const auto &c : cases) {
    const QString path = QString("/%1/128").arg(c.domain);
    server.setResponse(path, c.response);
    const auto result = await(service->makeRequest(c.domain));
    ASSERT_FALSE(result.has_value()) << c.domain;
    EXPECT_EQ(result.error(), c.error) << c.domain;
    service->waitForWrites();
    // filePath names a location whether or not a file is there, so it can be asked for failed
    // domains too.
    EXPECT_FALSE(QFile::exists(service->filePath(c.domain))) << c.domain;
    EXPECT_FALSE(readRow(databasePath(), c.domain).has_value()) << c.domain;

    // Failures are not remembered for good: asking again asks the provider again.
    (void)await(service->makeRequest(c.domain));
    // Two requests are expected only because the fixture's service has a zero backoff.
    EXPECT_EQ(server.requestCount(path), 2) << c.domain;
  }
}

TEST_F(FaviconServiceTest, FailureIsRepeatedWithoutFetchingDuringTheBackoff) {
  // Far longer than the test takes, so the second request surely falls within the backoff.
  auto patient = makeService(60s);
  patient->setProvider("twenty");
  server.setResponse("/down.com/128", {503, "busy", "text/plain"});
  EXPECT_EQ(await(patient->makeRequest("down.com")).error(), "Failed to fetch favicon");
  EXPECT_EQ(await(patient->makeRequest("down.com")).error(), "Failed to fetch favicon");
  // Both answers carry the same text; only the count shows that the second was not fetched.
  EXPECT_EQ(server.requestCount("/down.com/128"), 1);
}

TEST_F(FaviconServiceTest, AHangingProviderTimesOut) {
  server.setResponse("/hang.com/128", {200, {}, {}, 0, /*hang*/ true});
  NetworkFetcher::instance()->setTransferTimeout(300ms);
  const auto result = await(service->makeRequest("hang.com"));
  // The fetcher is shared with other tests, so the default goes back before the ASSERT below can
  // end this one early.
  NetworkFetcher::instance()->setTransferTimeout(NetworkFetcher::defaultTransferTimeout);
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error(), "Failed to fetch favicon");
}

TEST_F(FaviconServiceTest, CraftedDomainsStayInsideTheFaviconFolder) {
  // Texts that cannot be host names are never sent; host names that are also special file
  // names are fetched and stored under a hashed name.
  const struct {
    QString domain;
    bool fetched;
  } cases[] = {
      {"..%2F..%2Fx", false}, {"../../x", false}, {"..\\..\\x", false}, {"/etc/passwd", false},
      {"a/b", false},         {"..", false},      {"a?b&c=d#e", false},     {"", false},
      {"CON", true},          {".hidden", false}, {"bücher.de", true},
  };
  for (const auto &c : cases) {
    // Encoding keeps a domain in one path segment: "a/b" is looked up as "/a%2Fb/128".
    const QString path = QString("/%1/128").arg(QString::fromLatin1(QUrl::toPercentEncoding(c.domain)));
    // Rejected domains get a valid image as well, so a request that slipped through would show as
    // a success.
    server.setResponse(path, {200, pngBytes(8), "image/png"});
    const auto result = await(service->makeRequest(c.domain));
    EXPECT_EQ(result.has_value(), c.fetched) << c.domain.toStdString();
    EXPECT_EQ(server.requestCount(path), c.fetched ? 1 : 0) << c.domain.toStdString();
  }
  service->waitForWrites();

  const QString folder = service->imageDirectory().absolutePath();
  // Searches the whole temporary folder, hidden files included, because a stray file could land
  // above the icon folder or start with a dot.
  QDirIterator files(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
  while (files.hasNext()) {
    const QFileInfo file(files.next());
    if (file.fileName().startsWith("favicon") && file.absolutePath() == QDir(dir.path()).absolutePath())
      continue; // the database and its journal
    EXPECT_EQ(file.absolutePath(), folder) << file.absoluteFilePath().toStdString();
  }
  // One file each for "CON" and "bücher.de", the two domains fetched.
  EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 2);
  for (const auto &c : cases)
    EXPECT_EQ(QFileInfo(service->filePath(c.domain)).absolutePath(), folder) << c.domain.toStdString();
}

TEST_F(FaviconServiceTest, ADeletedFileIsFetchedAndWrittenAgainKeepingTheOldRow) {
  server.setResponse("/gone.com/128", {200, pngBytes(12), "image/png"});
  ASSERT_TRUE(await(service->makeRequest("gone.com")).has_value());
  service->waitForWrites();
  ASSERT_TRUE(QFile::remove(service->filePath("gone.com")));

  // Created after the first fetch, so that only the reopened service's warnings are counted.
  testsupport::LogCapture log;
  auto reopened = makeService();
  reopened->setProvider("twenty");
  ASSERT_TRUE(await(reopened->makeRequest("gone.com")).has_value());
  reopened->waitForWrites();
  EXPECT_EQ(server.requestCount("/gone.com/128"), 2);
  EXPECT_TRUE(QFile::exists(reopened->filePath("gone.com")));
  const auto warnings = log.texts(QtWarningMsg);
  // The row outlived its file, so the second insert collides with it; that is the single warning,
  // and the file is written regardless.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].starts_with("Favicon DB: failed to insert favicon: UNIQUE constraint failed"))
      << warnings[0];
}

TEST_F(FaviconServiceTest, WorksWithoutItsDatabase) {
  // A folder where the database file should be: it cannot be opened.
  const QString blocked = dir.filePath("blocked/favicon");
  ASSERT_TRUE(QDir().mkpath(blocked));
  FaviconServiceOptions options;
  options.twentyBaseUrl = server.baseUrl().toString();
  // Built by hand because makeService would use the fixture's working database path.
  FaviconService noDatabase(blocked.toStdString(), options);
  noDatabase.setProvider("twenty");
  server.setResponse("/nodb.com/128", {200, pngBytes(10), "image/png"});

  testsupport::LogCapture log;
  const auto result = await(noDatabase.makeRequest("nodb.com"));
  noDatabase.waitForWrites();
  ASSERT_TRUE(result.has_value());
  EXPECT_TRUE(QFile::exists(noDatabase.filePath("nodb.com")));
  EXPECT_FALSE(log.texts(QtWarningMsg).empty());
}

TEST_F(FaviconServiceTest, ProviderTableAndSelection) {
  const auto table = FaviconService::providers();
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(table[0].id, "google");
  EXPECT_EQ(table[1].id, "twenty");
  EXPECT_EQ(table[2].id, "none");
  EXPECT_EQ(table[2].kind, FaviconProviderKind::None);

  testsupport::LogCapture log;
  // Ids are case-sensitive. An unknown one is logged and leaves the provider from SetUp in place.
  service->setProvider("Google");
  EXPECT_EQ(service->provider(), FaviconProviderKind::Twenty);
  const auto critical = log.texts(QtCriticalMsg);
  ASSERT_EQ(critical.size(), 1u);
  EXPECT_EQ(critical[0], "no favicon provider for id \"Google\"");
}

} // namespace
