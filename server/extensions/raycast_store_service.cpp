#include "server/extensions/raycast_store_service.h"

#include "server/extensions/store_download.h"

namespace {

const http::RequestOptions &raycastRequestOptions() {
  static const http::RequestOptions options{.cacheLoadControl = QNetworkRequest::PreferCache,
                                            .http2Allowed = false,
                                            .userAgent = std::nullopt,
                                            .contentType = QStringLiteral("application/json")};
  return options;
}

http::Result<Raycast::ListResponse> normalizedList(http::Result<Raycast::ListApiResponse> response) {
  if (!response)
    return std::unexpected(response.error());
  Raycast::normalizeExtensions(response->data);
  return Raycast::ListResponse{std::move(response->data)};
}

} // namespace

RaycastStoreService::RaycastStoreService(QString baseUrl) { m_client.baseUrl = std::move(baseUrl); }

QNetworkRequest RaycastStoreService::buildRequest(const QString &path) const {
  return m_client.buildRequest(path, raycastRequestOptions());
}

QFuture<http::Result<Raycast::ListResponse>>
RaycastStoreService::fetchExtensions(const Raycast::ListPaginationOptions &options) {
  if (const auto cached = m_pages.constFind(options.page); cached != m_pages.cend() && isFresh(*cached))
    return QtFuture::makeReadyValueFuture(
        http::Result<Raycast::ListResponse>(Raycast::ListResponse{cached->extensions}));
  const QString path = QStringLiteral("/store_listings?page=%1&per_page=%2").arg(options.page).arg(options.perPage);
  const int page = options.page;
  return m_client.get<Raycast::ListApiResponse>(path, raycastRequestOptions())
      .then(this, [this, page](http::Result<Raycast::ListApiResponse> response) {
        auto list = normalizedList(std::move(response));
        // A fresh page another request stored meanwhile stays; an expired one is replaced.
        if (const auto cached = m_pages.constFind(page); list && (cached == m_pages.cend() || !isFresh(*cached)))
          m_pages.insert(page, CachedPage{list->extensions, m_clock()});
        return list;
      });
}

QFuture<http::Result<Raycast::ListResponse>> RaycastStoreService::search(const QString &query) {
  const QString path = QStringLiteral("/store_listings/search?q=") + QString::fromLatin1(QUrl::toPercentEncoding(query));
  return m_client.get<Raycast::ListApiResponse>(path, raycastRequestOptions()).then(this, &normalizedList);
}

QFuture<http::Result<Raycast::Extension>> RaycastStoreService::fetchExtension(const QString &author,
                                                                              const QString &name) {
  // Both come from deep links that any local program may open: each stays one path segment.
  const QString path = QStringLiteral("/extensions/") + QString::fromLatin1(QUrl::toPercentEncoding(author)) +
                       QLatin1Char('/') + QString::fromLatin1(QUrl::toPercentEncoding(name));
  return m_client.get<Raycast::Extension>(path, raycastRequestOptions())
      .then(this, [](http::Result<Raycast::Extension> extension) {
        if (extension)
          Raycast::normalizeExtension(*extension);
        return extension;
      });
}

QFuture<http::Result<QByteArray>> RaycastStoreService::downloadExtension(const QUrl &url) const {
  return stores::downloadArchive(m_client, url, raycastRequestOptions());
}
