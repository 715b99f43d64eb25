/*
 * Keeps a table of exchange rates by lower-case code and fills it from the cache file or the web
 * API. Until a fetch has succeeded in this process, refreshRates() takes a young cache file in
 * place of a request; after that only the time of the last successful fetch counts. A reply is
 * merged, stamped and written to the cache file before the caller's future finishes. A failed
 * refresh leaves the table as it was, so lookups go on with the rates merged earlier.
 */
#include "server/calculator/tallix_currency_provider.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"

#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>

#include <cctype>
#include <memory>
#include <system_error>

Q_LOGGING_CATEGORY(lcRates, "orvanta.calculator.rates")

namespace {

QFuture<TallixOrvantaCurrencyProvider::RefreshResult> finished(TallixOrvantaCurrencyProvider::RefreshResult result) {
  return QtFuture::makeReadyValueFuture(std::move(result));
}

std::string lowered(const std::string &code) {
  std::string out = code;
  // The cast is needed because tolower is undefined for a negative char, which a byte outside
  // ASCII can be.
  for (char &c : out)
    c = char(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

} // namespace

TallixOrvantaCurrencyProvider::TallixOrvantaCurrencyProvider() {
  m_client.baseUrl = http::apiBaseUrl();
}

// The code is looked up as it stands first, so an entry that itself begins with "$" would win over
// the stripped one. "$$btc" tries "$$btc", "$btc" and then "btc"; a lone "$" ends as the empty
// code and gives no rate.
std::optional<double> TallixOrvantaCurrencyProvider::rate(std::string_view code) {
  if (const auto found = m_rateByCode.find(code); found != m_rateByCode.end())
    return found->second;
  if (!code.empty() && code.front() == '$')
    return rate(code.substr(1));
  return std::nullopt;
}

void TallixOrvantaCurrencyProvider::refresh() { refreshRates(); }

std::filesystem::path TallixOrvantaCurrencyProvider::cachePath() { return core::cacheDir() / "tallix-rates.json"; }

bool TallixOrvantaCurrencyProvider::cacheIsFresh(const std::filesystem::path &path) const {
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error))
    return false;
  const auto modified = std::filesystem::last_write_time(path, error);
  if (error)
    return false;
  // File times may count from another epoch than the system clock, so they are converted before
  // the subtraction. An age of exactly 30 minutes is already stale.
  const auto modifiedAt = std::chrono::clock_cast<std::chrono::system_clock>(modified);
  // A time in the future is fresh too.
  return now() - modifiedAt < kFreshFor;
}

QFuture<TallixOrvantaCurrencyProvider::RefreshResult> TallixOrvantaCurrencyProvider::refreshRates() {
  const std::filesystem::path path = cachePath();
  // Merging the cache file does not set m_lastFetch, so the next refresh looks at the file again
  // and sends a request once the file has grown stale.
  if (!m_lastFetch) {
    if (cacheIsFresh(path)) {
      // A fresh file stands for a fetch: no request even when it cannot be used.
      const auto text = core::readRegularFile(path);
      if (!text) {
        const QString message = QStringLiteral("Failed to read the exchange-rate cache %1: %2")
                                    .arg(QString::fromStdString(path.string()),
                                         QString::fromUtf8(core::fileReadErrorText(text.error())));
        qCWarning(lcRates).noquote() << message;
        return finished(std::unexpected(message));
      }
      const auto data = decodeCurrencyCache(*text);
      if (!data) {
        const QString message = QStringLiteral("Failed to decode the exchange-rate cache %1: %2")
                                    .arg(QString::fromStdString(path.string()), data.error());
        qCWarning(lcRates).noquote() << message;
        return finished(std::unexpected(message));
      }
      mergeRates(*data);
      return finished({});
    }
    return fetch();
  }
  if (now() - *m_lastFetch < kFreshFor)
    return finished({});
  return fetch();
}

QFuture<TallixOrvantaCurrencyProvider::RefreshResult> TallixOrvantaCurrencyProvider::fetch() {
  // Two refreshes before a reply send two requests; each reply is merged.
  auto *watcher = new QFutureWatcher<http::Result<TallixOrvantaCurrencyData>>(this);
  // The handler below shares the promise and so keeps it alive until the reply. If the provider is
  // destroyed first, its child watcher and the connection go with it, and the unfinished promise
  // cancels the future.
  auto promise = std::make_shared<QPromise<RefreshResult>>();
  promise->start();
  QFuture<RefreshResult> outcome = promise->future();
  connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, promise] {
    watcher->deleteLater();
    // Checked before result(), since a cancelled future holds no result to read.
    if (watcher->future().isCanceled()) {
      promise->addResult(std::unexpected(QStringLiteral("Failed to fetch rates: the request was cancelled")));
      promise->finish();
      return;
    }
    const http::Result<TallixOrvantaCurrencyData> result = watcher->result();
    if (!result) {
      qCWarning(lcRates).noquote() << "Failed to fetch rates from the Orvanta API" << result.error();
      promise->addResult(std::unexpected(QStringLiteral("Failed to fetch rates from the Orvanta API: ") + result.error()));
      promise->finish();
      return;
    }
    mergeRates(*result);
    // Set only after a good reply, so a failed request does not hold back the next refresh for
    // half an hour.
    m_lastFetch = now();
    const std::filesystem::path path = cachePath();
    const auto bytes = encodeCurrencyCache(*result);
    // An encoding error takes the same path as a failed write. Either is only logged: the rates
    // are already merged, so the refresh still counts as a success.
    const auto written = bytes ? core::replaceFile(path, *bytes) : std::unexpected(core::madeNoText(bytes.error().toStdString()));
    if (!written)
      qCWarning(lcRates).noquote() << "Failed to persist exchange rates to" << QString::fromStdString(path.string())
                                   << QString::fromStdString(core::describeFailure(written.error()));
    promise->addResult(RefreshResult{});
    promise->finish();
  });
  // The future is set after connect, so that a reply which is already there cannot finish unheard.
  watcher->setFuture(m_client.get<TallixOrvantaCurrencyData>(QStringLiteral("/currencies")));
  return outcome;
}

void TallixOrvantaCurrencyProvider::mergeRates(const TallixOrvantaCurrencyData &data) {
  for (const auto &[code, rate] : data.fiat.rates)
    m_rateByCode.insert_or_assign(lowered(code), rate);
  // A price is turned round to match the fiat rates, which say how much of a currency one unit of
  // the base buys: a price of 50000 is stored as 0.00002.
  for (const auto &[code, price] : data.crypto.prices)
    m_rateByCode.insert_or_assign(lowered(code), 1.0 / price);
}
