// The body decoder behind http::Client::get and the body writer behind http::Client::post, for
// the codec file of one record type, which includes this header and instantiates them for its
// record:
//   template http::Result<MyRecord> http::parseResponse<MyRecord>(const QByteArray &);
//   template http::Result<QByteArray> http::writeBody<MyRequest>(const MyRequest &);
#pragma once

#include "server/net/http_client.h"

#include <glaze/glaze.hpp>

#include <string_view>

namespace http {

template <typename T> Result<T> parseResponse(const QByteArray &body) {
  T record{};
  const std::string_view text(body.constData(), std::size_t(body.size()));
  constexpr glz::opts options{.error_on_unknown_keys = false};
  if (const glz::error_ctx error = glz::read<options>(record, text))
    return std::unexpected(QStringLiteral("Failed to parse response: ") +
                           QString::fromStdString(glz::format_error(error, text)));
  return record;
}

template <typename B> Result<QByteArray> writeBody(const B &body) {
  std::string json;
  if (const glz::error_ctx error = glz::write_json(body, json))
    return std::unexpected(QString::fromStdString(glz::format_error(error)));
  return QByteArray::fromStdString(json);
}

} // namespace http
