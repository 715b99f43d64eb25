#include "server/extensions/orvanta_store_service.h"

#include "server/extensions/store_download.h"

#include "build_info.h"

#include <QCryptographicHash>
#include <QLoggingCategory>
#include <QRegularExpression>

Q_LOGGING_CATEGORY(lcOrvantaStore, "orvanta.extensions.orvantastore")

namespace {

const http::RequestOptions &orvantaRequestOptions() {
  static const http::RequestOptions options{.cacheLoadControl = QNetworkRequest::PreferCache,
                                            .http2Allowed = true,
                                            .userAgent = QStringLiteral("orvanta/%1")
                                                             .arg(QStringLiteral("v") +
                                                                  QLatin1String(build_info::version)),
                                            .contentType = std::nullopt};
  return options;
}

} // namespace

namespace OrvantaStore {

http::Result<void> verifyChecksum(const QByteArray &bytes, const QString &checksum) {
  static const QRegularExpression sha256(QStringLiteral("^(?:sha256:)?([0-9a-fA-F]{64})$"),
                                         QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch match = sha256.match(checksum.trimmed());
  if (!match.hasMatch()) {
    qCWarning(lcOrvantaStore).noquote() << "OrvantaStore: the archive's checksum" << checksum
                                        << "is no SHA-256; the archive is unverifiable";
    return {};
  }
  const QByteArray actual = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
  if (actual != match.captured(1).toLower().toLatin1())
    return std::unexpected(QStringLiteral("Checksum mismatch"));
  return {};
}

} // namespace OrvantaStore

OrvantaStoreService::OrvantaStoreService() { m_client.baseUrl = http::apiBaseUrl(); }

QNetworkRequest OrvantaStoreService::buildRequest(const QString &path) const {
  return m_client.buildRequest(path, orvantaRequestOptions());
}

QFuture<http::Result<OrvantaStore::ListResponse>>
OrvantaStoreService::fetchExtensions(const OrvantaStore::ListPaginationOptions &options) {
  const QString path = QStringLiteral("/store/list?page=%1&limit=%2").arg(options.page).arg(options.limit);
  return m_client.get<OrvantaStore::ListResponse>(path, orvantaRequestOptions())
      .then(QtFuture::Launch::Sync, [](http::Result<OrvantaStore::ListResponse> response) {
        if (response)
          OrvantaStore::normalizeExtensions(response->extensions);
        return response;
      });
}

QFuture<http::Result<OrvantaStore::ListResponse>> OrvantaStoreService::fetchAll() {
  return fetchExtensions({.page = 1, .limit = 500})
      .then(this, [](http::Result<OrvantaStore::ListResponse> response) { return response; });
}

QFuture<http::Result<QByteArray>> OrvantaStoreService::downloadExtension(const QUrl &url,
                                                                         const QString &checksum) const {
  return stores::downloadArchive(m_client, url, orvantaRequestOptions())
      .then(QtFuture::Launch::Sync, [checksum](http::Result<QByteArray> bytes) -> http::Result<QByteArray> {
        if (!bytes)
          return bytes;
        if (const auto verified = OrvantaStore::verifyChecksum(*bytes, checksum); !verified)
          return std::unexpected(verified.error());
        return bytes;
      });
}
