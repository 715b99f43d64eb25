// http::Client: how a request is put together from the client's shared parts and the options,
// what a GET finishes with — the decoded record, the reply's error with its body, or the
// decoder's complaint — and how a download ends, against a local server in a private profile.
#include "server/net/http_json.h"

#include "server/net/form_data.h"

#include "server/core/directories.h"
#include "server/core/text_utils.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scoped_state.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <sys/stat.h>

namespace {

// The record the GET and POST tests decode into. The anonymous namespace has to close after it,
// since a specialization of glz::meta must stand in a namespace that encloses glz.
struct Greeting {
  std::string text;
  int count = 0;
};

} // namespace

// Names the JSON keys and the members they fill. A reply has to spell "text" and "count" just so;
// other keys match nothing here.
template <> struct glz::meta<Greeting> {
  static constexpr auto value = glz::object("text", &Greeting::text, "count", &Greeting::count);
};

namespace {

// A request body with an optional part: when `limit` is empty its key is left out of the JSON, not
// written as null.
struct Question {
  std::string text;
  std::optional<int> limit;
};

// A body the writer refuses.
struct Unwritable {};

} // namespace

template <> struct glz::meta<Question> {
  static constexpr auto value = glz::object("text", &Question::text, "limit", &Question::limit);
};

// Makes the JSON writer fail on purpose: it writes no output and only sets the error code and
// message in the context. The post test below expects both of them in the text of its failure.
template <> struct glz::to<glz::JSON, Unwritable> {
  template <auto Opts> static void op(const Unwritable &, is_context auto &&ctx, auto &&...) {
    ctx.error = glz::error_code::syntax_error;
    ctx.custom_error_message = "not today";
  }
};

namespace {

TEST(HttpClient, ApiBaseIsTheEnvironmentsOrTheBuiltInVersionOne) {
  {
    // The block ends this guard before the next one takes hold of the same variable.
    const testsupport::ScopedVariable unset("ORVANTA_API_URL", std::nullopt);
    const QString base = http::apiBaseUrl();
    // Only the scheme and the version at the end are pinned, so the host may change without
    // touching this test.
    EXPECT_TRUE(base.startsWith(QStringLiteral("https://"))) << base.toStdString();
    EXPECT_TRUE(base.endsWith(QStringLiteral("/v1"))) << base.toStdString();
  }
  const testsupport::ScopedVariable set("ORVANTA_API_URL", QStringLiteral("http://127.0.0.1:9/v1"));
  EXPECT_EQ(http::apiBaseUrl(), QStringLiteral("http://127.0.0.1:9/v1")) << "read anew on every call";
}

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
  // Letters outside ASCII show the encoding of the header: "ö" is two bytes in UTF-8 but one in
  // Latin-1, so the comparison below fails if the token goes out in anything but UTF-8.
  client.bearerToken = "tökén";
  client.userAgent = "client/1";
  client.headers = {{"X-B", "2"}, {"X-A", "1"}};
  const QNetworkRequest plain = client.buildRequest("https://example.com");
  EXPECT_EQ(plain.rawHeader("Authorization"), QStringLiteral("Bearer tökén").toUtf8());
  EXPECT_EQ(plain.rawHeader("X-A"), "1");
  EXPECT_EQ(plain.header(QNetworkRequest::UserAgentHeader).toString(), "client/1");
  // Without options no content type is set at all, rather than an empty one.
  EXPECT_FALSE(plain.header(QNetworkRequest::ContentTypeHeader).isValid());
  // In milliseconds, so three minutes.
  EXPECT_EQ(plain.transferTimeout(), 180'000);
  EXPECT_EQ(plain.attribute(QNetworkRequest::CacheLoadControlAttribute).toInt(), QNetworkRequest::AlwaysNetwork);
  EXPECT_TRUE(plain.attribute(QNetworkRequest::Http2AllowedAttribute).toBool());

  client.headers.insert({"Authorization", "Basic abc"}); // a default header replaces the token
  // The options are given by position: the cache policy, whether HTTP/2 is allowed, the user agent
  // and the content type. The user agent given here wins over the client's own "client/1".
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
  // The second argument of attribute() is what it returns when the attribute was never set. It is
  // true because Qt saves by default, so a request that says nothing about saving counts as one
  // that is saved.
  const auto saves = [](const http::Client &client) {
    return client.buildRequest("https://example.com").attribute(QNetworkRequest::CacheSaveControlAttribute, true).toBool();
  };
  http::Client client;
  EXPECT_TRUE(saves(client));
  client.userAgent = "client/1";
  client.headers = {{"X-A", "1"}};
  // Headers as such do not keep an answer out of the cache; only the credentials below do.
  EXPECT_TRUE(saves(client));
  client.bearerToken = "secret";
  EXPECT_FALSE(saves(client));
  // The token goes first, so that the refusal after it can come only from the Authorization
  // header.
  client.bearerToken.reset();
  client.headers.insert({"Authorization", "Basic abc"});
  EXPECT_FALSE(saves(client));
}

// Gives each test its own profile, server and client; the client's base is the server, so tests
// name bare paths.
class HttpClientGet : public ::testing::Test {
protected:
  HttpClientGet() {
    // The shared manager makes its cache folder once, in the first profile of the process.
    std::filesystem::create_directories(core::cacheDir());
    client.baseUrl = server.baseUrl().toString();
  }

  // Waits for the future before asking for its result, because result() blocks the calling thread
  // while the reply needs that thread's event loop to get on.
  http::Result<Greeting> fetched(const QString &path) {
    QFuture<http::Result<Greeting>> future = client.get<Greeting>(path);
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    return future.result();
  }

  // Declared first, so that the profile is in place before the server and the client are made and
  // outlives them both.
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  http::Client client;
};

TEST_F(HttpClientGet, DecodesSkippingUnknownKeys) {
  // The unknown key holds an array with an object in it, so the decoder has to step over a whole
  // nested value to reach "text".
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
  // Only the end is compared: what stands before the line feed is the reply's own error text,
  // whose wording is not this test's concern.
  EXPECT_TRUE(down.error().endsWith("\ntry later")) << down.error().toStdString();

  // Well-formed JSON with status 200, but a string where `count` wants an integer, so the failure
  // comes from decoding and not from the reply.
  server.setResponse("/bad", {200, R"({"count":"three"})", "application/json"});
  const auto bad = fetched("/bad");
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().startsWith("Failed to parse response: ")) << bad.error().toStdString();
}

namespace fs = std::filesystem;

// Each row runs one download to its single ending. The handlers note what was true at the moment
// of the signal, and the checks after the wait compare that with the row.
TEST_F(HttpClientGet, DownloadsEndOnceWithTheFileWholeOrGone) {
  QByteArray large;
  // Gives 228,890 bytes, 188,890 digits and 40,000 commas, which is four pieces of 64 KiB. The
  // numbers count up, so a piece lost or out of place changes the content.
  for (int i = 0; i < 40'000; ++i)
    large += QByteArray::number(i) + ',';
  const fs::path folder = fs::path(profile.root().toStdString()) / "downloads";
  fs::create_directories(folder);
  // A named pipe is no regular file, and opening one for writing can wait for a reader without
  // end. The download has to fail on it instead of hanging.
  ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);

  struct Row {
    const char *name;
    testsupport::CannedResponse response;
    fs::path destination;
    std::string before;  // the destination's content beforehand; none when empty
    QByteArray expected; // the file's content after finished
    // "*" accepts any text that is not empty, for failures whose wording the row does not fix.
    QString error = {};  // the failure, when the download fails
    // False where the destination cannot be opened: the download then fails before the server is
    // asked.
    bool requested = true;
    bool limitFileSize = false;
  };
  // "existing file" puts 5 bytes over 100,000, so old content left behind them would show. "not
  // found" starts with a file in place and still expects none afterwards: a failed request costs
  // the old file too.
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
    // The server is shared by all rows, so requests are counted from here.
    const qsizetype requestsBefore = server.requests().size();
    // Set only after the old content is written and lifted as soon as the download has ended, so
    // that it bears on the download's writes and not on the test's.
    std::optional<testsupport::FileSizeLimit> limit;
    if (row.limitFileSize)
      limit.emplace(1000);

    // The download deletes itself, so the test holds it by a QPointer, which turns null at that
    // moment. The handlers are connected after the call returns; even a file that cannot be opened
    // must therefore be reported later, not inside download().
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
      // Looked at inside the handler, since a check after the wait could not tell whether the file
      // went before the signal or after it.
      fileLeftAtFailure = fs::is_regular_file(row.destination);
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return finished || failed; }));
    limit.reset();
    EXPECT_TRUE(aliveAtSignal);
    EXPECT_TRUE(testsupport::waitUntil([&] { return download.isNull(); })) << "the download is deleted after its signal";
    testsupport::settle(std::chrono::milliseconds(50));
    // Checked after the pause above, which leaves time for a second ending to show itself.
    EXPECT_FALSE(finished && failed) << "one ending only";
    EXPECT_EQ(server.requests().size() - requestsBefore, row.requested ? 1 : 0);

    if (row.error.isEmpty()) {
      ASSERT_TRUE(finished) << failed.value_or("").toStdString();
      EXPECT_EQ(*finished, row.destination);
      EXPECT_EQ(QByteArray::fromStdString(testsupport::readFile(row.destination)), row.expected);
      ASSERT_FALSE(progress.empty());
      // The last report has to reach the end, with the received and the total count both equal to
      // the file's size.
      EXPECT_EQ(progress.back(), std::make_pair(qint64(row.expected.size()), qint64(row.expected.size())));
      continue;
    }
    ASSERT_TRUE(failed);
    if (row.error != "*") {
      EXPECT_EQ(*failed, row.error);
    }
    EXPECT_FALSE(failed->isEmpty());
    // Rows that never got as far as a request are left out: the pipe is still there, and has to
    // be.
    if (row.requested) {
      EXPECT_FALSE(fileLeftAtFailure) << "the partial file is deleted before failed";
      EXPECT_FALSE(fs::exists(row.destination));
    }
  }
  EXPECT_TRUE(fs::is_fifo(folder / "fifo")) << "what stood in the way is left alone";
}

} // namespace

namespace {

class HttpClientPost : public HttpClientGet {
protected:
  // Takes the future of any result type, so that decoded answers and plain bytes are waited for in
  // the same way.
  template <typename T> static http::Result<T> waited(QFuture<http::Result<T>> future) {
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    return future.result();
  }
};

TEST_F(HttpClientPost, JsonBodiesAreWrittenSentAndAnswered) {
  server.setResponse("/ask", {200, R"({"text":"yes","count":1})", "application/json"});
  // The empty `limit` is what the exact body below checks.
  const auto answer = waited(client.post<Greeting>("/ask", Question{"why?", std::nullopt}));
  ASSERT_TRUE(answer) << answer.error().toStdString();
  EXPECT_EQ(answer->text, "yes");
  ASSERT_EQ(server.received().size(), 1);
  const testsupport::ReceivedRequest &request = server.received()[0];
  EXPECT_EQ(request.method, "POST");
  EXPECT_EQ(request.target, "/ask");
  EXPECT_EQ(request.header("content-type"), "application/json");
  EXPECT_EQ(request.body, R"({"text":"why?"})");

  // A body that cannot be written sends nothing and is answered at once.
  const QFuture<http::Result<Greeting>> refused = client.post<Greeting>("/ask", Unwritable{});
  // Looked at with no wait in between: the refusal is already in the future when post() returns.
  ASSERT_TRUE(refused.isFinished());
  ASSERT_FALSE(refused.result());
  // The fixed prefix, the name of the error code and the writer's own message, the last two as
  // Unwritable sets them.
  EXPECT_EQ(refused.result().error(), "failed to serialize request: syntax_error not today");
  // Time for a stray request to arrive; the count must still be the one from the first post.
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(server.received().size(), 1);

  // An error status is the reply's error text, a line feed and the body.
  server.setResponse("/bad", {400, "no such question", "text/plain"});
  const auto bad = waited(client.postBytes("/bad", "{}"));
  ASSERT_FALSE(bad);
  EXPECT_TRUE(bad.error().endsWith("\nno such question")) << bad.error().toStdString();
  // Longer than its own ending, so some error text does stand before the line feed.
  EXPECT_GT(bad.error().size(), QStringLiteral("\nno such question").size());
}

TEST_F(HttpClientPost, HeadersGoInTheirOrderAndPasswordsStayOutOfTheLog) {
  server.setResponse("/h", {200, "{}", "application/json"});
  // Put in with X-B first, while the request is expected to carry X-A first: the order sent is not
  // the order of insertion.
  client.headers = {{"X-B", "2"}, {"X-A", "1"}};
  // Maps each header name to its place in the request. emplace() keeps the first entry, so a
  // repeated name counts where it first appears.
  const auto positions = [](const testsupport::ReceivedRequest &request) {
    std::map<QByteArray, qsizetype> at;
    for (qsizetype i = 0; i < request.headers.size(); ++i)
      at.emplace(request.headers[i].first, i);
    return at;
  };

  ASSERT_TRUE(waited(client.postBytes("/h", "{}")));
  const auto plain = positions(server.received().back());
  EXPECT_FALSE(plain.contains("authorization"));
  // Guards the lookups below, as at() throws for a name that is missing.
  ASSERT_TRUE(plain.contains("x-a") && plain.contains("x-b"));
  EXPECT_LT(plain.at("x-a"), plain.at("x-b"));

  client.bearerToken = "k";
  ASSERT_TRUE(waited(client.postBytes("/h", "{}")));
  const testsupport::ReceivedRequest &withToken = server.received().back();
  EXPECT_EQ(withToken.header("authorization"), "Bearer k");
  const auto ordered = positions(withToken);
  EXPECT_LT(ordered.at("authorization"), ordered.at("x-a"));
  EXPECT_LT(ordered.at("x-a"), ordered.at("x-b"));

  // Credentials in the URL: neither the request line in the log nor an error text shows them.
  testsupport::LogCapture log;
  // A client of its own, so that the token and headers set above play no part.
  http::Client secret;
  QUrl base = server.baseUrl();
  base.setUserName("user");
  base.setPassword("hunter2");
  secret.baseUrl = base.toString();
  server.setResponse("/refused", {400, "refused", "text/plain"});
  const auto refused = waited(secret.postBytes("/refused", "{}"));
  ASSERT_FALSE(refused);
  EXPECT_FALSE(refused.error().contains("hunter2")) << refused.error().toStdString();
  // Only the password is taken out; the user name stays, so the text still tells which login was
  // used.
  EXPECT_TRUE(refused.error().contains("user@127.0.0.1")) << refused.error().toStdString();
  ASSERT_TRUE(waited(secret.getBytes("/h")));
  const std::vector<std::string> infos = log.texts(QtInfoMsg);
  // The form the log must use: user name kept, password gone, and the port the server got for this
  // run.
  const std::string url = QStringLiteral("http://user@127.0.0.1:%1").arg(server.baseUrl().port()).toStdString();
  EXPECT_NE(std::ranges::find(infos, "[POST] " + url + "/refused"), infos.end());
  EXPECT_NE(std::ranges::find(infos, "[GET] " + url + "/h"), infos.end());
  // Goes through the lines of every level, not just the info lines searched above.
  for (const testsupport::LogLine &line : log.lines)
    EXPECT_EQ(line.text.find("hunter2"), std::string::npos) << line.text;
}

TEST_F(HttpClientPost, FormsArriveWithTheirPartsInOrder) {
  server.setResponse("/upload", {200, R"({"text":"heard","count":2})", "application/json"});
  // Made without a parent and never deleted here, because postForm() takes it over; the QPointer
  // shows at the end that it was let go.
  auto *form = new http::FormData();
  QPointer<http::FormData> alive = form;
  form->addField("model", "m1");
  form->addField("language", "de");
  // The length is given because the data has a zero byte in it: four letters, the zero and a one
  // make 6, while a plain C string would stop after "RIFF".
  form->addFile(QByteArray("RIFF\0\x01", 6), "audio/wav", "file", "audio.wav");
  const auto answer = waited(client.postForm<Greeting>("/upload", form));
  ASSERT_TRUE(answer) << answer.error().toStdString();
  EXPECT_EQ(answer->text, "heard");

  ASSERT_EQ(server.received().size(), 1);
  const testsupport::ReceivedRequest &request = server.received()[0];
  EXPECT_EQ(request.method, "POST");
  // The boundary between the parts is named in the content type, so the body can be split only
  // with that header at hand.
  const auto parts = testsupport::parseMultipart(request.header("content-type"), request.body);
  ASSERT_TRUE(parts) << request.header("content-type").toStdString();
  ASSERT_EQ(parts->size(), 3);
  EXPECT_EQ((*parts)[0].name, "model");
  EXPECT_EQ((*parts)[0].body, "m1");
  // A plain field must carry no file name at all, which is what sets it apart from the file part
  // below.
  EXPECT_FALSE((*parts)[0].fileName);
  EXPECT_EQ((*parts)[1].name, "language");
  EXPECT_EQ((*parts)[1].body, "de");
  EXPECT_EQ((*parts)[2].name, "file");
  EXPECT_EQ((*parts)[2].fileName, QByteArray("audio.wav"));
  EXPECT_EQ((*parts)[2].contentType, "audio/wav");
  EXPECT_EQ((*parts)[2].body, QByteArray("RIFF\0\x01", 6));
  // The form went with its reply.
  EXPECT_TRUE(testsupport::waitUntil([&] { return alive.isNull(); }));
}

} // namespace
