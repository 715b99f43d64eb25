// Exchange rates for the calculator engine from the product's web API, with a per-user cache
// file so that a restart within half an hour needs no request. The engine asks for one rate at a
// time and never waits: a refresh only starts the work, and the next evaluation sees what has
// been merged by then.
//
// Always used from the GUI thread: lookups, refreshes, the reply and the cache file.
#pragma once

#include "server/calculator/currency_data.h"
#include "server/calculator/engine/currency_provider.h"
#include "server/net/http_client.h"

#include <QFuture>
#include <QObject>

#include <chrono>
#include <expected>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

class TallixOrvantaCurrencyProvider : public QObject, public tallix::AbstractCurrencyProvider {
  Q_OBJECT

public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;
  using RefreshResult = std::expected<void, QString>;

  // Base URL from ORVANTA_API_URL when set, else the product's API. Sends nothing.
  TallixOrvantaCurrencyProvider();

  // Exact lower-case code; leading "$" are stripped one at a time ("$$btc" finds btc).
  std::optional<double> rate(std::string_view code) override;
  void refresh() override;
  // The same refresh, finishing once it has: the cache file merged, the reply merged, or with
  // the error that stopped it. A refresh with nothing to do finishes at once.
  QFuture<RefreshResult> refreshRates();

  // Codes lower-cased, crypto prices inverted (and winning over a fiat rate of the same code);
  // nothing is removed.
  void mergeRates(const TallixOrvantaCurrencyData &data);

  static std::filesystem::path cachePath();
  // Tests stand in their own clock for the half-hour rules.
  void setClock(Clock clock) { m_clock = std::move(clock); }

  // A cache file or a fetch younger than this is fresh.
  static constexpr std::chrono::minutes kFreshFor{30};

private:
  struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
  };

  QFuture<RefreshResult> fetch();
  // The file's age counts only when it can be read: an unreadable time is stale.
  bool cacheIsFresh(const std::filesystem::path &path) const;
  std::chrono::system_clock::time_point now() const { return m_clock ? m_clock() : std::chrono::system_clock::now(); }

  http::Client m_client;
  std::unordered_map<std::string, double, StringHash, std::equal_to<>> m_rateByCode;
  std::optional<std::chrono::system_clock::time_point> m_lastFetch;
  Clock m_clock;
};
