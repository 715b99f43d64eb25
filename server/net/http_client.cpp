#include "server/net/http_client.h"

#include "server/core/directories.h"

#include <QDir>
#include <QLoggingCategory>
#include <QNetworkAccessManager>
#include <QNetworkDiskCache>
#include <QNetworkProxyFactory>
#include <QNetworkReply>
#include <QPromise>
#include <QUrl>

#include <memory>

Q_LOGGING_CATEGORY(lcHttp, "orvanta.http")

namespace http {

namespace {

// A transfer that receives nothing for this long is aborted with a time-out error.
constexpr int kTransferTimeoutMs = 180'000;

} // namespace

QNetworkAccessManager *createNetworkManager() {
  QNetworkProxyFactory::setUseSystemConfiguration(true);
  auto *manager = new QNetworkAccessManager();
  auto *cache = new QNetworkDiskCache(manager);
  const QString folder = QString::fromStdString((core::cacheDir() / "http").string());
  QDir().mkpath(folder);
  cache->setCacheDirectory(folder);
  manager->setCache(cache);
  return manager;
}

QNetworkAccessManager *networkManager() {
  static QNetworkAccessManager *const manager = createNetworkManager();
  return manager;
}

QNetworkRequest Client::buildRequest(const QString &path, const RequestOptions &options) const {
  const bool absolute = path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
  const QString url = baseUrl && !absolute ? *baseUrl + path : path;
  QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
  request.setTransferTimeout(kTransferTimeoutMs);
  if (bearerToken)
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(*bearerToken).toUtf8());
  for (const auto &[name, value] : headers)
    request.setRawHeader(name, value);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, options.cacheLoadControl);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, options.http2Allowed);
  if (const auto &agent = options.userAgent ? options.userAgent : userAgent)
    request.setHeader(QNetworkRequest::UserAgentHeader, *agent);
  if (options.contentType)
    request.setHeader(QNetworkRequest::ContentTypeHeader, *options.contentType);
  return request;
}

QFuture<Result<QByteArray>> Client::getBytes(const QString &path, const RequestOptions &options) const {
  const QNetworkRequest request = buildRequest(path, options);
  qCInfo(lcHttp).noquote() << "[GET]" << request.url().toString();
  auto promise = std::make_shared<QPromise<Result<QByteArray>>>();
  QFuture<Result<QByteArray>> future = promise->future();
  promise->start();
  QNetworkReply *reply = networkManager()->get(request);
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
      promise->addResult(std::unexpected(reply->errorString() + QLatin1Char('\n') + QString::fromUtf8(body)));
    else
      promise->addResult(body);
    promise->finish();
    reply->deleteLater();
  });
  return future;
}

} // namespace http
