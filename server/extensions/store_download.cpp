/*
 * Resolves the address through the client, refuses it when downloadAllowed says no, and otherwise
 * hands the same path and options to getBytes.
 */
#include "server/extensions/store_download.h"

#include <QLoggingCategory>

Q_LOGGING_CATEGORY(lcStoreDownload, "orvanta.extensions.stores")

namespace stores {

bool downloadAllowed(const QUrl &url) { return http::isSecureOrLoopback(url); }

QFuture<http::Result<QByteArray>> downloadArchive(const http::Client &client, const QUrl &url,
                                                  const http::RequestOptions &options) {
  const QString path = url.toString();
  // A relative url has no scheme to judge, so the check needs the address after the base URL is
  // applied.
  const QUrl target = client.buildRequest(path, options).url();
  if (!downloadAllowed(target)) {
    qCWarning(lcStoreDownload).noquote() << "Refusing to download over plain HTTP:" << target.toString();
    return QtFuture::makeReadyValueFuture(
        http::Result<QByteArray>(std::unexpected(QStringLiteral("Refusing to download over plain HTTP"))));
  }
  return client.getBytes(path, options);
}

} // namespace stores
