// The one translation unit that instantiates the JSON library for the updates folder's records.
#include "server/net/http_json.h"
#include "server/updates/updates_records.h"

#include <glaze/glaze.hpp>

namespace updates {

template <typename T> std::optional<std::string> readState(T &record, std::string_view text) {
  if (const glz::error_ctx error = glz::read<glz::opts{}>(record, text))
    return glz::format_error(error);
  return std::nullopt;
}

template <typename T> std::expected<std::string, std::string> writeState(const T &record) {
  std::string json;
  if (const glz::error_ctx error = glz::write_json(record, json))
    return std::unexpected(glz::format_error(error));
  return json;
}

std::string prettyJson(std::string_view compact) { return glz::prettify_json(compact); }

template std::optional<std::string> readState<NewsState>(NewsState &, std::string_view);
template std::optional<std::string> readState<TelemetryState>(TelemetryState &, std::string_view);
template std::optional<std::string> readState<UpdateState>(UpdateState &, std::string_view);
template std::expected<std::string, std::string> writeState<NewsState>(const NewsState &);
template std::expected<std::string, std::string> writeState<TelemetryState>(const TelemetryState &);
template std::expected<std::string, std::string> writeState<UpdateState>(const UpdateState &);
template std::expected<std::string, std::string> writeState<SystemInfoRequest>(const SystemInfoRequest &);

} // namespace updates

template http::Result<updates::SystemInfoResponse> http::parseResponse<updates::SystemInfoResponse>(const QByteArray &);
template http::Result<updates::ForgetResponse> http::parseResponse<updates::ForgetResponse>(const QByteArray &);
template http::Result<github::Release> http::parseResponse<github::Release>(const QByteArray &);
template http::Result<QByteArray> http::writeBody<updates::SystemInfoRequest>(const updates::SystemInfoRequest &);
template http::Result<QByteArray> http::writeBody<updates::ForgetRequest>(const updates::ForgetRequest &);
