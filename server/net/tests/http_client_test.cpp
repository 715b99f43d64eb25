// http::Client: how a request is put together from the client's shared parts and the options,
// what a GET finishes with — the decoded record, the reply's error with its body, or the
// decoder's complaint — and how a download ends, against a local server in a private profile.
#include "server/net/http_json.h"

#include "server/core/directories.h"
#include "server/core/text_utils.h"
#include "tests/support/local_http_server.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

struct Greeting {
  std::string text;
  int count = 0;
};

} // namespace

template <> struct glz::meta<Greeting> {
  static constexpr auto value = glz::object("text", &Greeting::text, "count", &Greeting::count);
};

namespace {

TEST(HttpClient, RequestUrlsJoinBaseAndPathAsWritten) {
  struct Row {
    std::optional<QString> base;
    QString path;
    QString url;
  };
  const Row rows[] = {
      {"https://api.example.com/v1", "/currencies", "https://api.example.com/v1/currencies"},
      {"https://api.example.com/v1", "currencies", "https://api.example.com/v1currencies"},
      {"https://api.example.com/v1/", "/currencies", "https://api.example.com/v1//currencies"},
      {"https://api.example.com/v1", "https://other.example.org/x", "https://other.example.org/x"},
      {"https://api.example.com/v1", "http://other.example.org/x", "http://other.example.org/x"},
      {"https://api.example.com/v1/", "HTTPS://other.example.org/x", "https://api.example.com/v1/HTTPS://other.example.org/x"},
      {std::nullopt, "https://other.example.org/x", "https://other.example.org/x"},
  };
  for (const Row &row : rows) {
    http::Client client;
    client.baseUrl = row.base;
    EXPECT_EQ(client.buildRequest(row.path).url().toString().toStdString(), row.url.toStdString());
  }
}

TEST(HttpClient, RequestsCarryTheClientsHeadersAndTheOptions) {
  http::Client client;
  client.bearerToken = "tökén";
  client.userAgent = "client/1";
  client.headers = {{"X-B", "2"}, {"X-A", "1"}};
  const QNetworkRequest plain = client.buildRequest("https://example.com");
  EXPECT_EQ(plain.rawHeader("Authorization"), QStringLiteral("Bearer tökén").toUtf8());
  EXPECT_EQ(plain.rawHeader("X-A"), "1");
  EXPECT_EQ(plain.header(QNetworkRequest::UserAgentHeader).toString(), "client/1");
  EXPECT_FALSE(plain.header(QNetworkRequest::ContentTypeHeader).isValid());
  EXPECT_EQ(plain.transferTimeout(), 180'000);
  EXPECT_EQ(plain.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::AlwaysNetwork);
  EXPECT_TRUE(plain.attribute(QNetworkRequest::Http2AllowedAttribute).toBool());

  client.headers.insert({"Authorization", "Basic abc"}); // a default header replaces the token
  const QNetworkRequest custom = client.buildRequest(
      "https://example.com", {QNetworkRequest::PreferCache, false, QStringLiteral("options/2"), "application/json"});
  EXPECT_EQ(custom.rawHeader("Authorization"), "Basic abc");
  EXPECT_EQ(custom.header(QNetworkRequest::UserAgentHeader).toString(), "options/2");
  EXPECT_EQ(custom.header(QNetworkRequest::ContentTypeHeader).toString(), "application/json");
  EXPECT_EQ(custom.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::PreferCache);
  EXPECT_FALSE(custom.attribute(QNetworkRequest::Http2AllowedAttribute).toBool());
}

// The disk cache is a plain folder: answers fetched with credentials stay out of it.
TEST(HttpClient, RequestsWithCredentialsAreNotSavedInTheCache) {
  const auto saves = [](const http::Client &client) {
    return client.buildRequest("https://example.com").attribute(QNetworkRequest::CacheSaveControlAttribute, true).toBool();
  };
  http::Client client;
  EXPECT_TRUE(saves(client));
  client.userAgent = "client/1";
  client.headers = {{"X-A", "1"}};
  EXPECT_TRUE(saves(client));
  client.bearerToken = "secret";
  EXPECT_FALSE(saves(client));
  client.bearerToken.reset();
  client.headers.insert({"Authorization", "Basic abc"});
  EXPECT_FALSE(saves(client));
}

class HttpClientGet : public ::testing::Test {
protected:
  HttpClientGet() {
    // The shared manager makes its cache folder once, in the first profile of the process.
    std::filesystem::create_directories(core::cacheDir());
    client.baseUrl = server.baseUrl().toString();
  }

  http::Result<Greeting> fetched(const QString &path) {
    QFuture<http::Result<Greeting>> future = client.get<Greeting>(path);
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    return future.result();
  }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  http::Client client;
};

TEST_F(HttpClientGet, DecodesSkippingUnknownKeys) {
  server.setResponse("/hello", {200, R"({"extra":[1,{"a":2}],"text":"hi","count":3})", "application/json"});
  const auto greeting = fetched("/hello");
  ASSERT_TRUE(greeting) << greeting.error().toStdString();
  EXPECT_EQ(greeting->text, "hi");
  EXPECT_EQ(greeting->count, 3);
  EXPECT_EQ(server.requests(), QList<QString>{"/hello"});
}

TEST_F(HttpClientGet, FailuresCarryTheReplyBodyOrTheDecodersComplaint) {
  server.setResponse("/down", {503, "try later", "text/plain"});
  const auto down = fetched("/down");
  ASSERT_FALSE(down);
  EXPECT_TRUE(down.error().endsWith("\ntry later")) << down.error().toStdString();

  server.setResponse("/bad", {200, R"({"count":"three"})", "application/json"});
  const auto bad = fetched("/bad");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().startsWith("Failed to parse response: ")) << bad.error().toStdString();
}

namespace fs = std::filesystem;

TEST_F(HttpClientGet, DownloadsEndOnceWithTheFileWholeOrGone) {
  QByteArray large;
  for (int i = 0; i < 40'000; ++i)
    large += QByteArray::number(i) + ',';
  const fs::path folder = fs::path(profile.root().toStdString()) / "downloads";
  fs::create_directories(folder);
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

  struct Row {
    const char *name;
    testsupport::CannedResponse response;
    fs::path destination;
    std::string before;  // the destination's content beforehand; none when empty
    QByteArray expected; // the file's content after finished
    QString error = {};  // the failure, when the download fails
    bool requested = true;
    bool limitFileSize = false;
  };
  const Row rows[] = {
      {"many chunks", {200, large, "application/zip", 0, false, 64 * 1024}, folder / "large.zip", {}, large},
      {"existing file", {200, "short"}, folder / "existing.zip", std::string(100'000, 'x'), "short"},
      {"missing folder", {200, "never"}, folder / "missing" / "file.zip", {}, {},
       QStringLiteral("Failed to open %1 for writing").arg(core::pathText(folder / "missing" / "file.zip")), false},
      {"fifo", {200, "never"}, folder / "fifo", {}, {},
       QStringLiteral("Failed to open %1 for writing").arg(core::pathText(folder / "fifo")), false},
      {"not found", {404, "no such archive", "text/plain"}, folder / "absent.zip", "old", {}, "*"},
      {"dropped", {200, large, "application/zip", 0, false, 16 * 1024, 100'000}, folder / "dropped.zip", {}, {}, "*"},
      {"write fails", {200, large}, folder / "full.zip", {}, {},
       QStringLiteral("Failed to write %1 (disk full?)").arg(core::pathText(folder / "full.zip")), true, true},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = QStringLiteral("/%1").arg(QString::fromLatin1(row.name).replace(' ', '-'));
    server.setResponse(path, row.response);
    if (!row.before.empty())
      testsupport::writeFile(row.destination, row.before);
    const qsizetype requestsBefore = server.requests().size();
    std::optional<testsupport::FileSizeLimit> limit;
    if (row.limitFileSize)
      limit.emplace(1000);

    QPointer<http::Download> download = client.download(server.url(path).toString(), row.destination);
    std::vector<std::pair<qint64, qint64>> progress;
    std::optional<fs::path> finished;
    std::optional<QString> failed;
    bool fileLeftAtFailure = false;
    bool aliveAtSignal = false;
    QObject::connect(download, &http::Download::progress, [&](qint64 received, qint64 total) {
      progress.emplace_back(received, total);
    });
    QObject::connect(download, &http::Download::finished, [&](const fs::path &path) {
      finished = path;
      aliveAtSignal = !download.isNull();
    });
    QObject::connect(download, &http::Download::failed, [&](const QString &error) {
      failed = error;
      aliveAtSignal = !download.isNull();
      fileLeftAtFailure = fs::is_regular_file(row.destination);
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished || failed; }));
    limit.reset();
    EXPECT_TRUE(aliveAtSignal);
    EXPECT_TRUE(testsupport::waitUntil([&] { return download.isNull(); })) << "the download is deleted after its signal";
    testsupport::settle(std::chrono::milliseconds(50));
    EXPECT_FALSE(finished && failed) << "one ending only";
    EXPECT_EQ(server.requests().size() - requestsBefore, row.requested ? 1 : 0);

    if (row.error.isEmpty()) {
      ASSERT_TRUE(finished) << failed.value_or("").toStdString();
      EXPECT_EQ(*finished, row.destination);
      EXPECT_EQ(QByteArray::fromStdString(testsupport::readFile(row.destination)), row.expected);
      ASSERT_FALSE(progress.empty());
      EXPECT_EQ(progress.back(), std::make_pair(qint64(row.expected.size()), qint64(row.expected.size())));
      continue;
    }
    ASSERT_TRUE(failed);
    if (row.error != "*") {
      EXPECT_EQ(*failed, row.error);
    }
    EXPECT_FALSE(failed->isEmpty());
    if (row.requested) {
      EXPECT_FALSE(fileLeftAtFailure) << "the partial file is deleted before failed";
      EXPECT_FALSE(fs::exists(row.destination));
    }
  }
  EXPECT_TRUE(fs::is_fifo(folder / "fifo")) << "what stood in the way is left alone";
}

} // namespace
