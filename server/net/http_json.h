// The body decoder behind http::Client::get and the body writer behind http::Client::post, for
// the codec file of one record type, which includes this header and instantiates them for its
// record:
//   template http::Result<MyRecord> http::parseResponse<MyRecord>(const QByteArray &);
//   template http::Result<http::ListEntries<MyEntry>> http::parseListResponse<MyEntry>(const QByteArray &,
//                                                                                      std::string_view);
//   template http::Result<QByteArray> http::writeBody<MyRequest>(const MyRequest &);
#pragma once

#include "server/net/http_client.h"

#include <glaze/glaze.hpp>

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace http {

template <typename T> Result<T> parseResponse(const QByteArray &body) {
  T record{};
  // A view into the body, not a copy; the error text below needs it too, to show where decoding
  // stopped.
  const std::string_view text(body.constData(), std::size_t(body.size()));
  constexpr glz::opts options{.error_on_unknown_keys = false};
  if (const glz::error_ctx error = glz::read<options>(record, text))
    return std::unexpected(QStringLiteral("Failed to parse response: ") +
                           QString::fromStdString(glz::format_error(error, text)));
  return record;
}

template <typename E> Result<ListEntries<E>> parseListResponse(const QByteArray &body, std::string_view member) {
  const std::string_view text(body.constData(), std::size_t(body.size()));
  constexpr glz::opts options{.error_on_unknown_keys = false};
  const auto failure = [](const glz::error_ctx &error, std::string_view source) {
    return std::unexpected(QStringLiteral("Failed to parse response: ") +
                           QString::fromStdString(glz::format_error(error, source)));
  };
  // The first pass keeps each member's value as raw JSON text, so only the wanted one is decoded
  // further. The transparent comparison lets find take the string_view without building a string.
  std::map<std::string, glz::raw_json, std::less<>> document;
  if (const glz::error_ctx error = glz::read<options>(document, text))
    return failure(error, text);
  ListEntries<E> list;
  const auto found = document.find(member);
  if (found == document.end())
    return list;
  std::vector<glz::raw_json> entries;
  // The second pass splits the list into raw entries, still without decoding them. Error positions
  // count from the start of this member's text, so that text is passed along, not the whole body.
  if (const glz::error_ctx error = glz::read<options>(entries, found->second.str))
    return failure(error, found->second.str);
  list.entries.reserve(entries.size());
  for (const glz::raw_json &raw : entries) {
    // A fresh entry each time, so a half-decoded one leaves nothing behind for the next. Of three
    // entries whose second has a wrong type, two are kept in order and unreadable is 1.
    E entry{};
    if (glz::read<options>(entry, raw.str)) {
      ++list.unreadable;
      continue;
    }
    list.entries.push_back(std::move(entry));
  }
  return list;
}

template <typename B> Result<QByteArray> writeBody(const B &body) {
  std::string json;
  // The error carries no prefix here, because Client::post adds its own through
  // serializationFailure.
  if (const glz::error_ctx error = glz::write_json(body, json))
    return std::unexpected(QString::fromStdString(glz::format_error(error)));
  return QByteArray::fromStdString(json);
}

} // namespace http
