// A tiny HTTP/1.1 server on 127.0.0.1 for tests that talk to web services: canned answers by
// path, a record of every request as it arrived (method, target, headers in order, body) and of
// whether the client has closed its connection since, and answers that come in timed pieces,
// stop half-way, stall or never come. Nothing leaves the machine. Also a reader of multipart form
// bodies, for the uploads the tests receive, and the answer of a file server to range requests.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace testsupport {

// One piece of an answer's body, written after `delayMs` (counted from the piece before).
struct BodyPiece {
  QByteArray bytes;
  int delayMs = 0;
};

struct CannedResponse {
  int status = 200;
  QByteArray body = {};
  QByteArray contentType = "application/octet-stream";
  int delayMs = 0;      // answer after this long
  bool hang = false;    // accept the request and never answer
  qsizetype chunkBytes = 0; // send the body in pieces of this size, a few milliseconds apart
  qsizetype dropAfter = -1; // announce the whole body, send this many bytes of it and hang up
  // The body as these pieces, in order (`body` and `chunkBytes` are then unused).
  QList<BodyPiece> pieces = {};
  // Further header lines after Content-Type, in this order.
  QList<std::pair<QByteArray, QByteArray>> headers = {};
  // With dropAfter: keep the connection open after the bytes sent, sending nothing more.
  bool stallAfterDrop = false;
};

struct ReceivedRequest {
  QByteArray method;
  QString target; // path and query, as sent
  QList<std::pair<QByteArray, QByteArray>> headers; // in the order sent, names in lower case
  QByteArray body;

  QByteArray header(const QByteArray &lowerCaseName) const {
    for (const auto &[name, value] : headers)
      if (name == lowerCaseName)
        return value;
    return {};
  }
  bool hasHeader(const QByteArray &lowerCaseName) const {
    for (const auto &entry : headers)
      if (entry.first == lowerCaseName)
        return true;
    return false;
  }
};

class LocalHttpServer {
public:
  LocalHttpServer() {
    m_server = std::make_unique<QTcpServer>();
    m_server->listen(QHostAddress::LocalHost, 0);
    QObject::connect(m_server.get(), &QTcpServer::newConnection, m_server.get(), [this] {
      while (QTcpSocket *socket = m_server->nextPendingConnection())
        serve(socket);
    });
  }

  bool listening() const { return m_server->isListening(); }
  // Stops listening and drops every connection, as a server that went away: from now on a request
  // finds nobody there.
  void stop() {
    m_server->close();
    for (QTcpSocket *socket : m_server->findChildren<QTcpSocket *>())
      socket->abort();
  }
  QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort())); }
  QUrl url(const QString &path) const { return QUrl(baseUrl().toString() + path); }

  // The answer for a path (with its query, as sent); unknown paths get 404 "not found".
  void setResponse(const QString &path, CannedResponse response) { m_responses.insert(path, std::move(response)); }
  // Answers for the next requests of a path, one each, before its answer of setResponse.
  void queueResponse(const QString &path, CannedResponse response) { m_queued[path].append(std::move(response)); }
  // An answer made from each request of a path (by its body, say), before any of the above; for
  // requests that go out together and arrive in any order.
  using Responder = std::function<CannedResponse(const ReceivedRequest &)>;
  void setResponder(const QString &path, Responder responder) { m_responders.insert(path, std::move(responder)); }

  // Request targets (path and query) in the order they arrived.
  const QList<QString> &requests() const { return m_requests; }
  qsizetype requestCount(const QString &path) const { return m_requests.count(path); }
  // The headers of each request, in the same order; names in lower case.
  const QList<QHash<QByteArray, QByteArray>> &requestHeaders() const { return m_headers; }
  // Every request whole, in the order its body was complete.
  const QList<ReceivedRequest> &received() const { return m_received; }
  // Whether the connection that received()[request] came on has been closed since.
  bool connectionClosed(qsizetype request) const { return m_closed.contains(m_receivedOn.value(request, -1)); }

private:
  void serve(QTcpSocket *socket) {
    auto buffer = std::make_shared<QByteArray>();
    auto pending = std::make_shared<std::optional<ReceivedRequest>>(); // head read, body still coming
    auto length = std::make_shared<qsizetype>(0);
    const int connection = m_connections++;
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::disconnected, m_server.get(), [this, connection] { m_closed.insert(connection); });
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, pending, length, connection] {
      buffer->append(socket->readAll());
      for (;;) {
        if (!*pending) {
          const qsizetype end = buffer->indexOf("\r\n\r\n");
          if (end < 0)
            return;
          const QByteArray head = buffer->left(end);
          buffer->remove(0, end + 4);
          ReceivedRequest request;
          const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
          request.method = requestLine.value(0);
          request.target = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
          QHash<QByteArray, QByteArray> headers;
          for (const QByteArray &line : head.split('\n').mid(1)) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
              continue;
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            headers.insert(name, value);
            request.headers.append({name, value});
          }
          m_requests.append(request.target);
          m_headers.append(std::move(headers));
          *length = request.header("content-length").toLongLong();
          *pending = std::move(request);
        }
        if (buffer->size() < *length)
          return;
        ReceivedRequest request = std::move(**pending);
        pending->reset();
        request.body = buffer->left(*length);
        buffer->remove(0, *length);
        m_received.append(request);
        m_receivedOn.append(connection);
        answer(socket, nextResponse(request));
      }
    });
  }

  CannedResponse nextResponse(const ReceivedRequest &request) {
    const QString &target = request.target;
    if (const auto responder = m_responders.find(target); responder != m_responders.end())
      return (*responder)(request);
    const auto queued = m_queued.find(target);
    if (queued != m_queued.end() && !queued->isEmpty())
      return queued->takeFirst();
    return m_responses.value(target, CannedResponse{404, "not found", "text/plain"});
  }

  static void answer(QTcpSocket *socket, const CannedResponse &response) {
    if (response.hang)
      return;
    QList<BodyPiece> pieces = response.pieces;
    if (pieces.isEmpty()) {
      const qsizetype step = response.chunkBytes > 0 ? response.chunkBytes : qMax<qsizetype>(response.body.size(), 1);
      for (qsizetype at = 0; at < response.body.size(); at += step)
        pieces.append({response.body.mid(at, step), at == 0 ? 0 : 5});
    }
    qsizetype total = 0;
    for (const BodyPiece &piece : pieces)
      total += piece.bytes.size();
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Canned\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto &[name, value] : response.headers)
      head += name + ": " + value + "\r\n";
    head += "Content-Length: " + QByteArray::number(total) + "\r\n";
    head += "Cache-Control: no-store\r\n\r\n";

    const bool drop = response.dropAfter >= 0;
    if (drop) {
      QList<BodyPiece> kept;
      qsizetype left = response.dropAfter;
      for (const BodyPiece &piece : pieces) {
        if (left <= 0)
          break;
        kept.append({piece.bytes.left(left), piece.delayMs});
        left -= piece.bytes.size();
      }
      pieces = std::move(kept);
    }
    pieces.prepend({head, 0});
    const bool hangUp = drop && !response.stallAfterDrop;
    QTimer::singleShot(response.delayMs, socket, [guarded = QPointer<QTcpSocket>(socket), pieces, hangUp] {
      sendPieces(guarded, pieces, 0, hangUp);
    });
  }

  static void sendPieces(QPointer<QTcpSocket> socket, const QList<BodyPiece> &pieces, qsizetype next, bool hangUp) {
    if (!socket)
      return;
    if (next == pieces.size()) {
      if (hangUp)
        socket->disconnectFromHost(); // after what was written has gone out
      return;
    }
    socket->write(pieces[next].bytes);
    socket->flush();
    const int delay = next + 1 < pieces.size() ? pieces[next + 1].delayMs : 0;
    QTimer::singleShot(delay, socket.data(), [socket, pieces, next, hangUp] {
      sendPieces(socket, pieces, next + 1, hangUp);
    });
  }

  std::unique_ptr<QTcpServer> m_server;
  QHash<QString, CannedResponse> m_responses;
  QHash<QString, QList<CannedResponse>> m_queued;
  QHash<QString, Responder> m_responders;
  QList<QString> m_requests;
  QList<QHash<QByteArray, QByteArray>> m_headers;
  QList<ReceivedRequest> m_received;
  QList<int> m_receivedOn; // the connection of each received request
  QSet<int> m_closed;
  int m_connections = 0;
};

// What a file server answers a GET of `content`: with "Range: bytes=N-" the bytes from N on (206,
// with Content-Range), 416 when N is at or past the end; without a range all of it (200).
inline CannedResponse fileResponse(const QByteArray &content, const ReceivedRequest &request) {
  const QByteArray range = request.header("range");
  if (!range.startsWith("bytes=") || !range.endsWith('-'))
    return {.status = 200, .body = content};
  const qsizetype from = range.mid(6, range.size() - 7).toLongLong();
  if (from >= content.size())
    return {.status = 416,
            .contentType = "text/plain",
            .headers = {{"Content-Range", "bytes */" + QByteArray::number(content.size())}}};
  return {.status = 206,
          .body = content.mid(from),
          .headers = {{"Content-Range", "bytes " + QByteArray::number(from) + '-' +
                                            QByteArray::number(content.size() - 1) + '/' +
                                            QByteArray::number(content.size())}}};
}

// One part of a multipart/form-data body.
struct FormPart {
  QByteArray name;
  std::optional<QByteArray> fileName;
  QByteArray contentType; // empty when the part has none
  QByteArray body;
};

// The parts of a multipart/form-data body, in order, with the boundary taken from the request's
// Content-Type; none when the body does not follow the format.
inline std::optional<QList<FormPart>> parseMultipart(const QByteArray &contentType, const QByteArray &body) {
  const qsizetype at = contentType.indexOf("boundary=");
  if (!contentType.startsWith("multipart/form-data") || at < 0)
    return std::nullopt;
  QByteArray boundary = contentType.mid(at + 9);
  if (const qsizetype semicolon = boundary.indexOf(';'); semicolon >= 0)
    boundary.truncate(semicolon);
  if (boundary.startsWith('"') && boundary.endsWith('"') && boundary.size() >= 2)
    boundary = boundary.mid(1, boundary.size() - 2);
  const QByteArray delimiter = "--" + boundary;

  QList<FormPart> parts;
  qsizetype position = body.indexOf(delimiter);
  if (position != 0)
    return std::nullopt;
  for (;;) {
    position += delimiter.size();
    if (body.mid(position, 2) == "--")
      return parts; // the closing delimiter
    if (body.mid(position, 2) != "\r\n")
      return std::nullopt;
    position += 2;
    const qsizetype headEnd = body.indexOf("\r\n\r\n", position);
    if (headEnd < 0)
      return std::nullopt;
    FormPart part;
    for (const QByteArray &line : body.mid(position, headEnd - position).split('\n')) {
      const qsizetype colon = line.indexOf(':');
      if (colon <= 0)
        return std::nullopt;
      const QByteArray name = line.left(colon).trimmed().toLower();
      const QByteArray value = line.mid(colon + 1).trimmed();
      if (name == "content-type") {
        part.contentType = value;
      } else if (name == "content-disposition") {
        const auto parameter = [&](const QByteArray &key) -> std::optional<QByteArray> {
          const QByteArray marker = "; " + key + "=\"";
          const qsizetype start = value.indexOf(marker);
          if (start < 0)
            return std::nullopt;
          const qsizetype end = value.indexOf('"', start + marker.size());
          return value.mid(start + marker.size(), end - start - marker.size());
        };
        part.name = parameter("name").value_or(QByteArray());
        part.fileName = parameter("filename");
      }
    }
    const qsizetype next = body.indexOf("\r\n" + delimiter, headEnd + 4);
    if (next < 0)
      return std::nullopt;
    part.body = body.mid(headEnd + 4, next - headEnd - 4);
    parts.append(std::move(part));
    position = next + 2;
  }
}

} // namespace testsupport
