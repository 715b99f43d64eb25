// The exchange-rate record that the web API's "/currencies" sends and the rates cache file
// stores, and its three codecs: the web reply read leniently, the cache read strictly, and the
// compact cache writer. The JSON work stays in currency_codec.cpp.
#pragma once

#include <QByteArray>
#include <QString>

#include <expected>
#include <map>
#include <string>

struct TallixOrvantaCurrencyData {
  struct Fiat {
    std::string updatedAt; // as the service wrote it; never parsed
    std::map<std::string, double> rates; // amount of the currency that equals one `base`

    bool operator==(const Fiat &) const = default;
  };
  struct Crypto {
    std::string updatedAt;
    std::map<std::string, double> prices; // amount of `base` that equals one coin

    bool operator==(const Crypto &) const = default;
  };

  std::string base; // carried and stored, never used for lookups
  Fiat fiat;
  Crypto crypto;

  bool operator==(const TallixOrvantaCurrencyData &) const = default;
};

// Unknown keys are skipped and missing ones stay empty; a rate that is not a number fails.
std::expected<TallixOrvantaCurrencyData, QString> decodeCurrencyResponse(const QByteArray &body);
// As the reply, except that an unknown key or an empty text fails: a file of another shape is
// not ours to half-read.
std::expected<TallixOrvantaCurrencyData, QString> decodeCurrencyCache(const std::string &text);
// Compact JSON, keys in record order, numbers in their shortest round-trip form.
std::expected<std::string, QString> encodeCurrencyCache(const TallixOrvantaCurrencyData &data);
