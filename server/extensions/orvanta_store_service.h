// The client of the product's own extension store: the listing (first page, up to 500) and
// archive downloads. It installs nothing; the install action hands the bytes to the
// ExtensionRegistry.
//
// Its base URL is the product API's (http::apiBaseUrl, read once at construction). Listings drop
// extensions whose non-empty platforms name no Windows and give the rest the system id
// "store.orvanta.<name>". No cache of its own. GUI thread only.
#pragma once

#include "server/extensions/orvanta_store_records.h"
#include "server/net/http_client.h"

#include <QFuture>
#include <QNetworkRequest>
#include <QObject>
#include <QUrl>

class OrvantaStoreService : public QObject {
public:
  OrvantaStoreService();
  OrvantaStoreService(const OrvantaStoreService &) = delete;
  OrvantaStoreService &operator=(const OrvantaStoreService &) = delete;

  QString baseUrl() const { return m_client.baseUrl.value_or(QString()); }

  // GET /store/list?page=&limit=, normalised.
  QFuture<http::Result<OrvantaStore::ListResponse>> fetchExtensions(const OrvantaStore::ListPaginationOptions &options);
  // Page 1 with a limit of 500; cancelled when the service is gone before the answer.
  QFuture<http::Result<OrvantaStore::ListResponse>> fetchAll();
  // The archive bytes at `url` (https, or http to this machine). A `checksum` that is a hex
  // SHA-256, optionally after "sha256:", must match ("Checksum mismatch"); any other form is
  // logged as unverifiable and the bytes pass.
  QFuture<http::Result<QByteArray>> downloadExtension(const QUrl &url, const QString &checksum = {}) const;

  // The request as the service sends it for `path`: prefer the cache, HTTP/2 allowed, user agent
  // "orvanta/<version>", no Content-Type.
  QNetworkRequest buildRequest(const QString &path) const;

private:
  http::Client m_client;
};

namespace OrvantaStore {

// Checks `bytes` against a published checksum (see downloadExtension); true when they may be used.
http::Result<void> verifyChecksum(const QByteArray &bytes, const QString &checksum);

} // namespace OrvantaStore
