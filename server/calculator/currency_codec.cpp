// The glaze instantiations of the exchange-rate record: kept in this one file, since they are
// costly to compile.
#include "server/calculator/currency_data.h"

#include "server/net/http_json.h"

#include <glaze/glaze.hpp>

// Ties the record's fields to their JSON keys and runs its three codecs over that one mapping. The
// specializations stand before the functions because glaze reads them when its templates are
// instantiated. The web reply goes through http::parseResponse and the cache text through glaze
// directly, and a failure comes back as text.
template <> struct glz::meta<TallixOrvantaCurrencyData::Fiat> {
  using T = TallixOrvantaCurrencyData::Fiat;
  static constexpr auto value = glz::object("updatedAt", &T::updatedAt, "rates", &T::rates);
};

template <> struct glz::meta<TallixOrvantaCurrencyData::Crypto> {
  using T = TallixOrvantaCurrencyData::Crypto;
  static constexpr auto value = glz::object("updatedAt", &T::updatedAt, "prices", &T::prices);
};

template <> struct glz::meta<TallixOrvantaCurrencyData> {
  using T = TallixOrvantaCurrencyData;
  static constexpr auto value = glz::object("base", &T::base, "fiat", &T::fiat, "crypto", &T::crypto);
};

template http::Result<TallixOrvantaCurrencyData> http::parseResponse<TallixOrvantaCurrencyData>(const QByteArray &);

std::expected<TallixOrvantaCurrencyData, QString> decodeCurrencyResponse(const QByteArray &body) {
  return http::parseResponse<TallixOrvantaCurrencyData>(body);
}

std::expected<TallixOrvantaCurrencyData, QString> decodeCurrencyCache(const std::string &text) {
  TallixOrvantaCurrencyData data;
  // Strictness is asked for by name, so it does not rest on the library's default. A failed read
  // drops the partly filled record.
  if (const glz::error_ctx error = glz::read<glz::opts{.error_on_unknown_keys = true}>(data, text))
    return std::unexpected(QString::fromStdString(glz::format_error(error, text)));
  return data;
}

// The glz::object lists above fix the key order, so reordering them changes the text.
std::expected<std::string, QString> encodeCurrencyCache(const TallixOrvantaCurrencyData &data) {
  std::string out;
  if (const glz::error_ctx error = glz::write_json(data, out))
    return std::unexpected(QString::fromStdString(glz::format_error(error)));
  return out;
}
