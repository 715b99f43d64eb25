/*
 * Builds, sends and finishes the server's HTTP requests on one shared network access manager.
 * Client::buildRequest turns a path and options into a request, which is logged and then sent. For
 * plain GETs, JSON POSTs and forms, replyFuture turns the reply's finished signal into a future
 * that holds the body or an error text. Downloads write to a file as data arrives and report
 * through signals, while event streams hand the reply to an EventSource.
 */
#include "server/net/http_client.h"

#include "server/net/event_source.h"
#include "server/net/form_data.h"

#include "server/core/directories.h"
#include "server/core/file_io.h"
#include "server/core/text_utils.h"

#include <QDir>
#include <QFile>
#include <QHostAddress>
#include <QHttpMultiPart>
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

constexpr auto kDefaultApiUrl = "https://api.orvanta.app/v1";

// Credentials typed into a server URL stay out of the log.
void logRequest(const char *method, const QNetworkRequest &request) {
  qCInfo(lcHttp).noquote() << method << request.url().toString(QUrl::RemovePassword);
}

} // namespace

bool isSecureOrLoopback(const QUrl &url) {
  const QString scheme = url.scheme().toLower();
  if (scheme == u"https")
    return true;
  return scheme == u"http" && isLoopback(url);
}

bool isLoopback(const QUrl &url) {
  const QString host = url.host();
  return host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0 || QHostAddress(host).isLoopback();
}

bool isUnreachable(QNetworkReply::NetworkError error) {
  switch (error) {
  case QNetworkReply::ConnectionRefusedError:
  case QNetworkReply::HostNotFoundError:
  case QNetworkReply::TimeoutError:
  case QNetworkReply::TemporaryNetworkFailureError:
  case QNetworkReply::NetworkSessionFailedError:
  case QNetworkReply::UnknownNetworkError:
  case QNetworkReply::ProxyConnectionRefusedError:
  case QNetworkReply::ProxyNotFoundError:
  case QNetworkReply::ProxyTimeoutError:
    return true;
  // Errors that come with an answer, such as a 404, land here, as do TLS failures and cancelled
  // requests.
  default:
    return false;
  }
}

QString serializationFailure(const QString &writerError) {
  return QStringLiteral("failed to serialize request: ") + writerError;
}

QString replyErrorText(const QNetworkReply &reply) {
  QString text = reply.errorString();
  // After a redirect the final URL differs from the requested one, and the error string may quote
  // either, so both are searched for.
  for (const QUrl &url : {reply.url(), reply.request().url()})
    if (!url.password().isEmpty())
      text.replace(url.toString(), url.toString(QUrl::RemovePassword));
  return text;
}

QString apiBaseUrl() {
  // A variable that is set but empty still counts as set and gives an empty base URL.
  return qEnvironmentVariableIsSet("ORVANTA_API_URL") ? qEnvironmentVariable("ORVANTA_API_URL")
                                                      : QString::fromLatin1(kDefaultApiUrl);
}

QNetworkAccessManager *createNetworkManager() {
  // This setting holds for the whole process, not just for the manager made here.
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
  // A static local is initialised once even when threads race for it. The pointer is never
  // deleted, so the manager outlives every user.
  static QNetworkAccessManager *const manager = createNetworkManager();
  return manager;
}

QNetworkRequest Client::buildRequest(const QString &path, const RequestOptions &options) const {
  const bool absolute = path.startsWith(QLatin1String("http://")) || path.startsWith(QLatin1String("https://"));
  // Plain joining: a base ending in "/v1" and the path "/rates" give "/v1/rates", so the path must
  // bring its own slash. Without a base URL the path is used as it stands.
  const QString url = baseUrl && !absolute ? *baseUrl + path : path;
  QNetworkRequest request(QUrl(url, QUrl::TolerantMode));
  request.setTransferTimeout(kTransferTimeoutMs);
  if (bearerToken)
    request.setRawHeader("Authorization", QStringLiteral("Bearer %1").arg(*bearerToken).toUtf8());
  // Setting a raw header replaces an earlier value, so an "Authorization" entry here wins over the
  // bearer token. The check below comes after both and therefore covers either source.
  for (const auto &[name, value] : headers)
    request.setRawHeader(name, value);
  // The cache folder is not encrypted: what a token fetched stays out of it.
  if (request.hasRawHeader("Authorization"))
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, options.cacheLoadControl);
  request.setAttribute(QNetworkRequest::Http2AllowedAttribute, options.http2Allowed);
  // The request's own agent goes before the client's; with neither, no header is set here. Coming
  // after the loop, it also replaces a "User-Agent" from the default headers.
  if (const auto &agent = options.userAgent ? options.userAgent : userAgent)
    request.setHeader(QNetworkRequest::UserAgentHeader, *agent);
  if (options.contentType)
    request.setHeader(QNetworkRequest::ContentTypeHeader, *options.contentType);
  return request;
}

QFuture<Result<QByteArray>> Client::replyFuture(QNetworkReply *reply) {
  // A reply destroyed unfinished takes the handler and with it the last promise: the future
  // ends cancelled.
  auto promise = std::make_shared<QPromise<Result<QByteArray>>>();
  QFuture<Result<QByteArray>> future = promise->future();
  promise->start();
  QObject::connect(reply, &QNetworkReply::finished, reply, [reply, promise] {
    // The body is read on failure too, since servers often explain an error status there. A
    // failure without a body ends in the line feed.
    const QByteArray body = reply->readAll();
    if (reply->error() != QNetworkReply::NoError)
      promise->addResult(std::unexpected(replyErrorText(*reply) + QLatin1Char('\n') + QString::fromUtf8(body)));
    else
      promise->addResult(body);
    // Synchronous continuations, such as the decoding in Client::decoded, run inside this call.
    // The reply is still emitting its signal, so it is deleted later and not here.
    promise->finish();
    reply->deleteLater();
  });
  return future;
}

QFuture<Result<QByteArray>> Client::getBytes(const QString &path, const RequestOptions &options) const {
  const QNetworkRequest request = buildRequest(path, options);
  logRequest("[GET]", request);
  return replyFuture(networkManager()->get(request));
}

QFuture<Result<QByteArray>> Client::postBytes(const QString &path, const QByteArray &json) const {
  QNetworkRequest request = buildRequest(path);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  logRequest("[POST]", request);
  return replyFuture(networkManager()->post(request, json));
}

EventSource *Client::postEventSource(const QString &path, const QByteArray &json) const {
  QNetworkRequest request = buildRequest(path);
  logRequest("[POST]", request);
  request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
  return new EventSource(networkManager()->post(request, json));
}

QFuture<Result<QByteArray>> Client::postFormBytes(const QString &path, FormData *form) const {
  const QNetworkRequest request = buildRequest(path);
  logRequest("[POST]", request);
  QNetworkReply *reply = networkManager()->post(request, form->multiPart());
  // The reply reads the parts while it sends them, so they must live as long as it does. Deleting
  // the reply now deletes the form and, through it, the multipart object.
  form->setParent(reply);
  return replyFuture(reply);
}

Download *Client::download(const QString &url, const std::filesystem::path &destination,
                           const RequestOptions &options) const {
  auto *download = new Download();
  const QString shown = core::pathText(destination);
  // A FIFO in the file's place would block the open, and a failed download deletes the file.
  const auto target = core::resolveOwnedFile(destination);
  if (!target)
    qCWarning(lcHttp).noquote() << "http:" << QString::fromStdString(target.error());
  // A short write sets no error on the file (a full disk, a size limit): it is counted here.
  struct Sink {
    QFile file;
    bool writeFailed = false;
    void append(const QByteArray &bytes) {
      // The flag stays set after the first short write: later bytes are dropped, since a file with
      // a gap is useless, and the finished handler reports the failure once the transfer ends.
      if (!writeFailed && file.write(bytes) != bytes.size())
        writeFailed = true;
    }
  };
  auto sink = std::make_shared<Sink>();
  if (target)
    sink->file.setFileName(core::pathText(*target));
  // Opening truncates before anything is sent, so the former content is lost even when the request
  // then fails.
  if (!target || !sink->file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    // The caller has no pointer to connect to yet; a signal emitted directly would reach nobody.
    QMetaObject::invokeMethod(
        download,
        [download, shown] {
          emit download->failed(QStringLiteral("Failed to open %1 for writing").arg(shown));
          download->deleteLater();
        },
        Qt::QueuedConnection);
    return download;
  }

  const QNetworkRequest request = buildRequest(url, options);
  logRequest("[GET download]", request);
  QNetworkReply *reply = networkManager()->get(request);
  // Emptying the reply at each signal keeps the body from piling up in memory.
  QObject::connect(reply, &QNetworkReply::readyRead, download, [reply, sink] { sink->append(reply->readAll()); });
  QObject::connect(reply, &QNetworkReply::downloadProgress, download, &Download::progress);
  QObject::connect(reply, &QNetworkReply::finished, download, [reply, sink, download, destination] {
    sink->append(reply->readAll());
    // QFile buffers its writes, so a full disk may show only at the flush, which has to come
    // before the file is closed.
    const bool written = !sink->writeFailed && sink->file.flush() && sink->file.error() == QFileDevice::NoError;
    sink->file.close();
    // The network error goes first: when both the transfer and a write failed, its text is the one
    // reported.
    if (reply->error() != QNetworkReply::NoError) {
      sink->file.remove();
      emit download->failed(reply->errorString());
    } else if (!written) {
      sink->file.remove();
      emit download->failed(QStringLiteral("Failed to write %1 (disk full?)").arg(sink->file.fileName()));
    } else {
      // Receivers get the path they asked for, not the resolved target.
      emit download->finished(destination);
    }
    reply->deleteLater();
    download->deleteLater();
  });
  return download;
}

} // namespace http
