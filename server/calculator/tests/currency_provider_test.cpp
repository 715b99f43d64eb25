// The exchange-rate provider against a local HTTP server in a private profile: how replies are
// merged and looked up, the lenient reply and strict cache decoders, the compact cache writer,
// and the half-hour rules for the cache file and for fetches, driven by a test clock and by file
// times set on the file.
#include "server/calculator/currency_data.h"
#include "server/calculator/tallix_calculator_backend.h"
#include "server/calculator/tallix_currency_provider.h"
#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/temp_profile.h"
#include "tests/support/test_files.h"
#include "tests/support/wait_until.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testsupport::CannedResponse;

namespace {

// EUR is given per dollar and BTC as a price in dollars, so after a merge "eur" gives 0.9 and
// "btc" gives 1/50000.
const QByteArray kReply =
    R"({"base":"USD","fiat":{"updatedAt":"2026-12-17","rates":{"USD":1,"EUR":0.9}},"crypto":{"updatedAt":"now","prices":{"BTC":50000}}})";

// Both updatedAt texts stay empty unless a test sets them, which the comparisons and the expected
// cache texts below count on.
TallixOrvantaCurrencyData record(std::map<std::string, double> rates, std::map<std::string, double> prices = {}) {
  TallixOrvantaCurrencyData data;
  data.base = "USD";
  data.fiat.rates = std::move(rates);
  data.crypto.prices = std::move(prices);
  return data;
}

class CurrencyProviderTest : public ::testing::Test {
protected:
  // Members are constructed before this body runs, so the private profile and the server already
  // exist when the cache folder is made and the address is read.
  CurrencyProviderTest() {
    // The shared network manager makes the cache folder once per process, in the first profile.
    fs::create_directories(core::cacheDir());
    // Must be set before a test makes its provider or backend. The base ends in "/v1", and the
    // canned reply is registered for "/v1/currencies".
    qputenv("ORVANTA_API_URL", server.baseUrl().toString().toUtf8() + "/v1");
    server.setResponse("/v1/currencies", {200, kReply, "application/json"});
  }
  // The server ends with the fixture, so its address must not stay behind for a later test in the
  // same process.
  ~CurrencyProviderTest() override { qunsetenv("ORVANTA_API_URL"); }

  // The clock reads the fixture's now on each call, so moving now also moves time for a provider
  // that already exists. The provider must not outlive the fixture, whose address the clock holds.
  std::unique_ptr<TallixOrvantaCurrencyProvider> makeProvider() {
    auto provider = std::make_unique<TallixOrvantaCurrencyProvider>();
    provider->setClock([this] { return now; });
    return provider;
  }

  // Refreshes and waits until the refresh has finished; its outcome.
  static TallixOrvantaCurrencyProvider::RefreshResult refreshed(TallixOrvantaCurrencyProvider &provider) {
    // result() blocks until there is a value, so the wait for the end of the refresh comes first.
    QFuture<TallixOrvantaCurrencyProvider::RefreshResult> future = provider.refreshRates();
    EXPECT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
    return future.result();
  }

  // The age counts back from the test clock, and a negative one dates the file in the future. The
  // time is set after the text, since writing the file would change it again. The cast is needed
  // because file times belong to a clock of their own.
  void writeCache(const std::string &text, std::chrono::system_clock::duration age) {
    testsupport::writeFile(TallixOrvantaCurrencyProvider::cachePath(), text);
    const auto time = std::chrono::clock_cast<std::chrono::file_clock>(now - age);
    fs::last_write_time(TallixOrvantaCurrencyProvider::cachePath(), time);
  }

  // GoogleTest builds a new fixture, and with it a new server, for each test, so the count starts
  // at zero there. Within one test it keeps growing.
  qsizetype requests() const { return server.requestCount("/v1/currencies"); }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  // Taken once and then standing still, so a test lands exactly on a limit such as 30 minutes
  // however long it runs.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
};

TEST_F(CurrencyProviderTest, MergeLowersCodesInvertsPricesAndRemovesNothing) {
  auto provider = makeProvider();
  EXPECT_FALSE(provider->rate("usd"));
  // BTC is in both maps to show which one wins. A price of 0 is not dropped: its inverse, 1/0, is
  // kept as infinity.
  provider->mergeRates(record({{"USD", 1}, {"EUR", 0.9}, {"BTC", 3}, {"XAU", 0}}, {{"BTC", 50000}, {"DOGE", 0}}));
  EXPECT_EQ(provider->rate("usd"), 1);
  EXPECT_EQ(provider->rate("eur"), 0.9);
  EXPECT_EQ(provider->rate("btc"), 1.0 / 50000); // the price wins over the fiat rate
  EXPECT_TRUE(std::isinf(*provider->rate("doge")));
  EXPECT_FALSE(provider->rate("USD")); // keys are lower case, lookups exact
  EXPECT_FALSE(provider->rate("usd ")); // no trimming
  // A second merge overwrites the codes it brings and leaves the others, so usd becomes 1.5 while
  // eur keeps 0.9.
  provider->mergeRates(record({{"USD", 1.5}}));
  EXPECT_EQ(provider->rate("usd"), 1.5);
  EXPECT_EQ(provider->rate("eur"), 0.9); // not in the new record, still there
}

TEST_F(CurrencyProviderTest, LeadingDollarSignsAreStrippedOneByOne) {
  auto provider = makeProvider();
  // A price of 4 is stored as 1/4, hence the 0.25 found under "btc" with one or two dollar signs
  // in front. A sign at the end is not stripped.
  provider->mergeRates(record({}, {{"BTC", 4}}));
  EXPECT_EQ(provider->rate("$btc"), 0.25);
  EXPECT_EQ(provider->rate("$$btc"), 0.25);
  EXPECT_FALSE(provider->rate("$"));
  EXPECT_FALSE(provider->rate("btc$"));
  provider->mergeRates(record({{"", 7}, {"$eth", 2}}));
  EXPECT_EQ(provider->rate("$"), 7);
  EXPECT_EQ(provider->rate("$eth"), 2); // an exact key wins before stripping
}

TEST_F(CurrencyProviderTest, ReplyDecodesLenientlyAndTheCacheStrictly) {
  const QByteArray extra =
      R"({"note":{"a":[1,2]},"crypto":{"prices":{"BTC":2},"x":1},"fiat":{"rates":{"EUR":1,"EUR":0.8},"source":"ecb"},
          "base":"USD"})";
  // The reply decoder skips the unknown "note", "x" and "source" and accepts the keys in a
  // different order. Of the two EUR entries, 1 and then 0.8, the second stays.
  const auto reply = decodeCurrencyResponse(extra);
  ASSERT_TRUE(reply) << reply.error().toStdString();
  EXPECT_EQ(*reply, record({{"EUR", 0.8}}, {{"BTC", 2}})); // later duplicate wins; missing texts empty
  // The very same text is an error for the cache decoder, because unknown keys are not allowed
  // there.
  const auto cache = decodeCurrencyCache(extra.toStdString());
  ASSERT_FALSE(cache);
  EXPECT_TRUE(cache.error().contains("unknown_key")) << cache.error().toStdString();

  const auto empty = decodeCurrencyCache("");
  ASSERT_FALSE(empty);
  EXPECT_TRUE(empty.error().contains("no_read_input")) << empty.error().toStdString();

  // Lenient goes for unknown and missing keys, not for types: a rate written as a quoted string
  // fails the whole reply.
  const auto text = decodeCurrencyResponse(R"({"fiat":{"rates":{"EUR":"0.9"}}})");
  ASSERT_FALSE(text);
  EXPECT_TRUE(text.error().startsWith("Failed to parse response: ")) << text.error().toStdString();
  EXPECT_TRUE(text.error().contains("parse_number_failure")) << text.error().toStdString();
}

TEST_F(CurrencyProviderTest, CacheIsWrittenCompactInRecordOrder) {
  // In doubles 0.1 + 0.2 is 0.30000000000000004, so this rate shows whether the writer keeps all
  // the digits needed to read the same value back. USD is given first but written after EUR,
  // because the map sorts by code.
  TallixOrvantaCurrencyData data = record({{"USD", 1}, {"EUR", 0.1 + 0.2}}, {{"BTC", 50000.5}});
  data.fiat.updatedAt = "2026-12-17";
  data.crypto.updatedAt = "say \"hi\"";
  EXPECT_EQ(encodeCurrencyCache(data).value(),
            R"({"base":"USD","fiat":{"updatedAt":"2026-12-17","rates":{"EUR":0.30000000000000004,"USD":1}},)"
            R"("crypto":{"updatedAt":"say \"hi\"","prices":{"BTC":50000.5}}})");
  const auto back = decodeCurrencyCache(encodeCurrencyCache(data).value());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, data);
  // JSON has no infinity, so such a rate is written as null and the encoding still succeeds.
  EXPECT_EQ(encodeCurrencyCache(record({{"X", std::numeric_limits<double>::infinity()}})).value(),
            R"({"base":"USD","fiat":{"updatedAt":"","rates":{"X":null}},"crypto":{"updatedAt":"","prices":{}}})");
}

TEST_F(CurrencyProviderTest, AFetchMergesAndReplacesTheCacheFile) {
  auto provider = makeProvider();
  QFuture<TallixOrvantaCurrencyProvider::RefreshResult> future = provider->refreshRates();
  // refreshRates() returns before the reply has been merged, so a lookup right after the call
  // finds nothing.
  EXPECT_FALSE(provider->rate("usd")); // nothing until the reply is in
  ASSERT_TRUE(testsupport::waitUntil([&] { return future.isFinished(); }));
  EXPECT_TRUE(future.result());
  EXPECT_EQ(requests(), 1);
  EXPECT_EQ(provider->rate("eur"), 0.9);
  EXPECT_EQ(provider->rate("btc"), 1.0 / 50000);
  const std::string written = testsupport::readFile(TallixOrvantaCurrencyProvider::cachePath());
  EXPECT_EQ(written, R"({"base":"USD","fiat":{"updatedAt":"2026-12-17","rates":{"EUR":0.9,"USD":1}},)"
                     R"("crypto":{"updatedAt":"now","prices":{"BTC":50000}}})");
  // Once the refresh has finished, no file with ".tmp" added to the cache's name may be left
  // beside it.
  EXPECT_FALSE(fs::exists(TallixOrvantaCurrencyProvider::cachePath().string() + ".tmp"));
}

TEST_F(CurrencyProviderTest, ACacheFileIsFreshForUnderHalfAnHour) {
  const std::string cached = encodeCurrencyCache(record({{"GBP", 0.8}})).value();
  struct Row {
    std::chrono::system_clock::duration age;
    bool used;
  };
  // The limit itself is already stale: 29 minutes uses the file, exactly 30 sends a request. A
  // file dated five minutes ahead counts as fresh.
  for (const Row row : {Row{29min, true}, Row{30min, false}, Row{31min, false}, Row{-5min, true}}) {
    writeCache(cached, row.age);
    // Each row needs a new provider, because one that has fetched no longer reads the file. GBP is
    // in the cache but not in the reply, so finding it tells which source was used.
    auto provider = makeProvider();
    const qsizetype before = requests();
    EXPECT_TRUE(refreshed(*provider));
    EXPECT_EQ(provider->rate("gbp").has_value(), row.used) << row.age.count();
    EXPECT_EQ(requests() - before, row.used ? 0 : 1) << row.age.count();
  }
}

TEST_F(CurrencyProviderTest, AFreshCacheThatDoesNotDecodeIsLoggedAndSendsNothing) {
  // Ten minutes old is fresh, so the file is chosen by its age before its content turns out to be
  // bad. The refresh then ends with the decoder's error and does not fall back to a request.
  writeCache(R"({"base":"USD","extra":1})", 10min);
  auto provider = makeProvider();
  testsupport::LogCapture log;
  const auto outcome = refreshed(*provider);
  ASSERT_FALSE(outcome);
  EXPECT_TRUE(outcome.error().contains("unknown_key")) << outcome.error().toStdString();
  ASSERT_EQ(log.texts(QtWarningMsg).size(), 1u);
  EXPECT_TRUE(log.texts(QtWarningMsg).front().starts_with("Failed to decode the exchange-rate cache"));
  EXPECT_EQ(requests(), 0);
  EXPECT_FALSE(provider->rate("usd"));
}

TEST_F(CurrencyProviderTest, AfterAFetchTheNextWaitsHalfAnHourAndTheCacheIsNotRead) {
  auto provider = makeProvider();
  ASSERT_TRUE(refreshed(*provider));
  ASSERT_EQ(requests(), 1);
  // A fresh file with other rates is not consulted once a fetch has succeeded.
  writeCache(encodeCurrencyCache(record({{"GBP", 0.8}})).value(), 0min);
  // At 29 minutes the refresh reports success without a request and without reading the file. One
  // minute more makes exactly 30, and the second request goes out.
  now += 29min;
  EXPECT_TRUE(refreshed(*provider));
  EXPECT_EQ(requests(), 1);
  now += 1min;
  EXPECT_TRUE(refreshed(*provider));
  EXPECT_EQ(requests(), 2);
  // The reply has no GBP, so a rate here could only have come from the cache file.
  EXPECT_FALSE(provider->rate("gbp"));
}

TEST_F(CurrencyProviderTest, AFailedFetchIsLoggedAndChangesNothing) {
  const std::string cached = encodeCurrencyCache(record({{"GBP", 0.8}})).value();
  writeCache(cached, 2h); // stale: a request is sent
  server.setResponse("/v1/currencies", {500, "rates are down", "text/plain"});
  auto provider = makeProvider();
  testsupport::LogCapture log;
  const auto outcome = refreshed(*provider);
  ASSERT_FALSE(outcome);
  // The body of the 500 reply is part of the error, both in the outcome and in the logged warning.
  EXPECT_TRUE(outcome.error().contains("rates are down")) << outcome.error().toStdString();
  ASSERT_EQ(log.texts(QtWarningMsg).size(), 1u);
  EXPECT_TRUE(log.texts(QtWarningMsg).front().starts_with("Failed to fetch rates from the Orvanta API"));
  EXPECT_TRUE(log.texts(QtWarningMsg).front().find("rates are down") != std::string::npos);
  EXPECT_FALSE(provider->rate("usd"));
  // The old file stays as it was even though it is stale, since a failed fetch writes nothing.
  EXPECT_EQ(testsupport::readFile(TallixOrvantaCurrencyProvider::cachePath()), cached);
  // No fetch has succeeded, so the next refresh tries again at once.
  server.setResponse("/v1/currencies", {200, kReply, "application/json"});
  // The clock has not moved since the failure: the half hour counts from a fetch that succeeded,
  // not from an attempt.
  EXPECT_TRUE(refreshed(*provider));
  EXPECT_EQ(requests(), 2);
  EXPECT_EQ(provider->rate("usd"), 1);
}

TEST_F(CurrencyProviderTest, TwoRefreshesBeforeTheReplySendTwoRequests) {
  server.setResponse("/v1/currencies", {200, kReply, "application/json", 50});
  auto provider = makeProvider();
  // Both calls are made before either is waited for. A refresh still under way is neither shared
  // nor a reason to skip the next, so each sends its own request.
  QFuture<TallixOrvantaCurrencyProvider::RefreshResult> first = provider->refreshRates();
  QFuture<TallixOrvantaCurrencyProvider::RefreshResult> second = provider->refreshRates();
  ASSERT_TRUE(testsupport::waitUntil([&] { return first.isFinished() && second.isFinished(); }));
  EXPECT_EQ(requests(), 2);
  EXPECT_EQ(provider->rate("usd"), 1);
}

// The backend's refresh reports how the fetch went, not an instant success.
TEST_F(CurrencyProviderTest, TheBackendsRefreshFinishesWithTheFetch) {
  server.setResponse("/v1/currencies", {500, "rates are down", "text/plain"});
  // The backend is built after the fixture has set the address. No cache file was written in this
  // profile, so its first refresh has to send a request.
  TallixCalculatorBackend backend;
  ASSERT_TRUE(backend.start());
  testsupport::LogCapture log;
  QFuture<AbstractCalculatorBackend::RefreshResult> failed = backend.refreshExchangeRates();
  EXPECT_FALSE(failed.isFinished());
  ASSERT_TRUE(testsupport::waitUntil([&] { return failed.isFinished(); }));
  ASSERT_FALSE(failed.result());
  EXPECT_TRUE(failed.result().error().contains("rates are down")) << failed.result().error().toStdString();

  server.setResponse("/v1/currencies", {200, kReply, "application/json"});
  // The first fetch failed, so this one is not held back by the half-hour rule.
  QFuture<AbstractCalculatorBackend::RefreshResult> fetched = backend.refreshExchangeRates();
  ASSERT_TRUE(testsupport::waitUntil([&] { return fetched.isFinished(); }));
  EXPECT_TRUE(fetched.result());
  // With EUR at 0.9 per dollar, 10 usd gives 10 * 0.9 = 9, which shows that the fetched rates
  // reach compute().
  const auto answer = backend.compute("10 usd to eur");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->unformattedAnswer, "9");
}

} // namespace
