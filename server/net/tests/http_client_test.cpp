// http::Client: how a request is put together from the client's shared parts and the options,
// and what a GET finishes with — the decoded record, the reply's error with its body, or the
// decoder's complaint — against a local server in a private profile.
#include "server/net/http_json.h"

#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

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

} // namespace
