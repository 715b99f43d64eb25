// The calculator service as the server builds it at start-up: the default backend is applied,
// which fetches the exchange rates once and leaves the compact cache file behind.
#include "server/calculator/currency_data.h"
#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/server_process.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The server runs as its own process, so the test sees it only through its requests, its log and
// the files it leaves in the profile.
TEST(CalculatorStartup, TheDefaultBackendFetchesRatesAndCachesThem) {
  testsupport::TempProfile profile;
  testsupport::LocalHttpServer api;
  api.setResponse("/v1/currencies",
                  {200, R"({"base":"USD","fiat":{"updatedAt":"today","rates":{"USD":1,"EUR":0.9}},"x":1})",
                   "application/json"});
  // The address is in the environment while the server process is constructed and is taken out
  // again right after, so the rest of this test program does not see it.
  qputenv("ORVANTA_API_URL", api.baseUrl().toString().toUtf8() + "/v1");
  testsupport::ServerProcess server(profile, {});
  qunsetenv("ORVANTA_API_URL");

  ASSERT_TRUE(testsupport::waitUntil([&] { return api.requestCount("/v1/currencies") > 0; }, std::chrono::seconds(60)))
      << server.log().toStdString();
  EXPECT_TRUE(server.waitForLog("Started Tallix calculator backend")) << server.log().toStdString();
  const std::filesystem::path cache = core::cacheDir() / "tallix-rates.json";
  ASSERT_TRUE(testsupport::waitUntil([&] { return std::filesystem::exists(cache); }));
  const std::string text = testsupport::readFile(cache);
  // The cache is not a copy of the reply: the unknown "x" is gone, EUR comes before USD, and the
  // missing crypto part is written with an empty text and no prices.
  EXPECT_EQ(text, R"({"base":"USD","fiat":{"updatedAt":"today","rates":{"EUR":0.9,"USD":1}},)"
                  R"("crypto":{"updatedAt":"","prices":{}}})");
  EXPECT_TRUE(decodeCurrencyCache(text));
  EXPECT_EQ(api.requestCount("/v1/currencies"), 1);
}

} // namespace
