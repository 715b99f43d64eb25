// The server's HTTP client: one process-wide network access manager (system proxy, disk cache
// in the cache folder) and `http::Client`, a small value that holds what the requests to one
// service share — base URL, bearer token, user agent, default headers — and builds and sends
// them: GETs and JSON POSTs decoded into records, a POST whose answer is read as server-sent
// events (`http::EventSource`), a multipart upload (`http::FormData`), or a body streamed into a
// file (`http::Download`).
//
// Replies are decoded into records by `parseResponse<T>` and bodies written by `writeBody<B>`,
// which are declared here and defined in http_json.h: only the codec file of a record includes
// that (and so the JSON library) and instantiates them for its record.
//
// Requests are logged as "[GET]" or "[POST]" and the URL without its password.
#pragma once

#include <QByteArray>
#include <QFuture>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QString>

#include <expected>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QNetworkAccessManager;
class QNetworkReply;
class QUrl;

namespace http {

class EventSource;
class FormData;

struct RequestOptions {
  int cacheLoadControl = QNetworkRequest::AlwaysNetwork;
  bool http2Allowed = true;
  std::optional<QString> userAgent;   // replaces the client's
  std::optional<QString> contentType; // the Content-Type header
};

template <typename T> using Result = std::expected<T, QString>;

// The base URL of the product's own web API (store, currency rates; it ends in "/v1"):
// ORVANTA_API_URL when that is set, else the public one. Read anew on every call.
QString apiBaseUrl();

// Set up as the shared manager is: system proxy settings, a disk cache in cacheDir/http.
QNetworkAccessManager *createNetworkManager();
// Made on the first call (from any thread, once); lives until the process ends. Requests are
// sent from the thread that made it, the GUI thread.
QNetworkAccessManager *networkManager();

// Decodes a reply body into T, skipping unknown keys and leaving missing ones at their
// defaults; the error is "Failed to parse response: " and the decoder's description.
template <typename T> Result<T> parseResponse(const QByteArray &body);
// A list answer, {"<member>": [entry, …]}, read entry by entry so that one malformed entry costs
// only itself: an entry that does not decode as E is left out and counted. An answer that is no
// object, or whose member is no list, is parseResponse's error; without the member the list is
// empty.
template <typename E> struct ListEntries {
  std::vector<E> entries;
  std::size_t unreadable = 0;
};
template <typename E> Result<ListEntries<E>> parseListResponse(const QByteArray &body, std::string_view member);
// Writes a request body as compact JSON; the error is the writer's error name, then a blank and
// its message when it has one.
template <typename B> Result<QByteArray> writeBody(const B &body);

// True for https, and for http to this machine ("localhost" or a loopback address): the addresses
// that downloads of code or models may come from.
bool isSecureOrLoopback(const QUrl &url);
// Whether `url` names this machine: "localhost" or a loopback address.
bool isLoopback(const QUrl &url);

// The request reached no server that could answer: refused, no such host, timed out, no network.
bool isUnreachable(QNetworkReply::NetworkError error);

// "failed to serialize request: " and the writer's error.
QString serializationFailure(const QString &writerError);

// The reply's error string as the network layer words it, with the password of any URL it
// quotes left out.
QString replyErrorText(const QNetworkReply &reply);

// One file download, made by Client::download. Exactly one of finished and failed is emitted, on
// the GUI thread and never before control has gone back to the event loop; the object deletes
// itself on the turn after that signal, so receivers must not keep it.
class Download : public QObject {
  Q_OBJECT

public:
  using QObject::QObject;

signals:
  void progress(qint64 received, qint64 total); // total is -1 when the size is not announced
  void finished(const std::filesystem::path &path);
  void failed(const QString &error); // whatever had arrived is deleted first
};

class Client {
public:
  std::optional<QString> baseUrl;
  std::optional<QString> bearerToken;
  std::optional<QString> userAgent;
  std::map<QByteArray, QByteArray> headers; // sent in ascending order of the names

  // Sends nothing. A path starting "http://" or "https://" (exact case) is a whole URL; any
  // other is appended to the base URL as it is, without a separator. An answer to a request
  // that carries credentials is never saved in the disk cache.
  QNetworkRequest buildRequest(const QString &path, const RequestOptions &options = {}) const;

  // Sends a GET and finishes, on the GUI thread, with the body or with the reply's error text,
  // a line feed and the body.
  QFuture<Result<QByteArray>> getBytes(const QString &path, const RequestOptions &options = {}) const;

  // Streams the body of a GET into `destination`, truncating it, without holding the body in
  // memory. Only a new file or the user's own regular file is written.
  Download *download(const QString &url, const std::filesystem::path &destination,
                     const RequestOptions &options = {}) const;

  // Sends a POST of `json` (Content-Type "application/json") and finishes as getBytes does.
  QFuture<Result<QByteArray>> postBytes(const QString &path, const QByteArray &json) const;

  // Sends a POST of `json` and returns the reader of its answer, owned by the caller.
  EventSource *postEventSource(const QString &path, const QByteArray &json) const;

  // Sends the form as a multipart POST and finishes as getBytes does. The form becomes the
  // reply's child and goes with it.
  QFuture<Result<QByteArray>> postFormBytes(const QString &path, FormData *form) const;

  // The body of a reply once it has finished; on an error of the network layer (no connection, a
  // time-out, a status of 400 or above) the reply's error text, a line feed and the body. The
  // reply deletes itself afterwards; one destroyed before it finishes ends the future cancelled.
  static QFuture<Result<QByteArray>> replyFuture(QNetworkReply *reply);

  template <typename T> QFuture<Result<T>> get(const QString &path, const RequestOptions &options = {}) const {
    return decoded<T>(getBytes(path, options));
  }

  // A GET of a list answer, decoded by parseListResponse.
  template <typename E> QFuture<Result<ListEntries<E>>> getList(const QString &path, std::string member) const {
    return getBytes(path).then(QtFuture::Launch::Sync,
                               [member = std::move(member)](const Result<QByteArray> &bytes) -> Result<ListEntries<E>> {
                                 if (!bytes)
                                   return std::unexpected(bytes.error());
                                 return parseListResponse<E>(*bytes, member);
                               });
  }

  // Nothing is sent when the body cannot be written: the future is finished already, with
  // serializationFailure's text.
  template <typename T, typename B> QFuture<Result<T>> post(const QString &path, const B &body) const {
    const Result<QByteArray> json = writeBody<B>(body);
    if (!json)
      return QtFuture::makeReadyValueFuture(Result<T>(std::unexpected(serializationFailure(json.error()))));
    return decoded<T>(postBytes(path, *json));
  }

  template <typename T> QFuture<Result<T>> postForm(const QString &path, FormData *form) const {
    return decoded<T>(postFormBytes(path, form));
  }

private:
  // Decodes on the thread that finishes the reply, the GUI thread.
  template <typename T> static QFuture<Result<T>> decoded(QFuture<Result<QByteArray>> body) {
    return body.then(QtFuture::Launch::Sync, [](const Result<QByteArray> &bytes) -> Result<T> {
      if (!bytes)
        return std::unexpected(bytes.error());
      return parseResponse<T>(*bytes);
    });
  }
};

} // namespace http
