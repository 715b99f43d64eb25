// A tiny HTTP/1.1 server on 127.0.0.1 for tests that download: canned answers by path, a
// record of the paths and headers asked with, and answers that never come. Nothing leaves the
// machine.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace testsupport {

struct CannedResponse {
  int status = 200;
  QByteArray body;
  QByteArray contentType = "application/octet-stream";
  int delayMs = 0;      // answer after this long
  bool hang = false;    // accept the request and never answer
  qsizetype chunkBytes = 0; // send the body in pieces of this size, a few milliseconds apart
  qsizetype dropAfter = -1; // announce the whole body, send this many bytes of it and hang up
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
  QUrl baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_server->serverPort())); }
  QUrl url(const QString &path) const { return QUrl(baseUrl().toString() + path); }

  // The answer for a path (with its query, as sent); unknown paths get 404 "not found".
  void setResponse(const QString &path, CannedResponse response) { m_responses.insert(path, std::move(response)); }

  // Request targets (path and query) in the order they arrived.
  const QList<QString> &requests() const { return m_requests; }
  qsizetype requestCount(const QString &path) const { return m_requests.count(path); }
  // The headers of each request, in the same order; names in lower case.
  const QList<QHash<QByteArray, QByteArray>> &requestHeaders() const { return m_headers; }

private:
  void serve(QTcpSocket *socket) {
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
      buffer->append(socket->readAll());
      qsizetype end;
      while ((end = buffer->indexOf("\r\n\r\n")) >= 0) {
        const QByteArray head = buffer->left(end);
        buffer->remove(0, end + 4);
        const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
        const QString target = requestLine.size() > 1 ? QString::fromUtf8(requestLine[1]) : QString();
        QHash<QByteArray, QByteArray> headers;
        for (const QByteArray &line : head.split('\n').mid(1)) {
          const qsizetype colon = line.indexOf(':');
          if (colon > 0)
            headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
        }
        m_requests.append(target);
        m_headers.append(std::move(headers));
        answer(socket, m_responses.value(target, CannedResponse{404, "not found", "text/plain"}));
      }
    });
  }

  static void answer(QTcpSocket *socket, const CannedResponse &response) {
    if (response.hang)
      return;
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " Canned\r\n";
    head += "Content-Type: " + response.contentType + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Cache-Control: no-store\r\n\r\n";
    const bool drop = response.dropAfter >= 0;
    const QByteArray body = drop ? response.body.left(response.dropAfter) : response.body;
    QList<QByteArray> pieces{head};
    const qsizetype step = response.chunkBytes > 0 ? response.chunkBytes : qMax<qsizetype>(body.size(), 1);
    for (qsizetype at = 0; at < body.size(); at += step)
      pieces.append(body.mid(at, step));
    QTimer::singleShot(response.delayMs, socket, [guarded = QPointer<QTcpSocket>(socket), pieces, drop] {
      sendPieces(guarded, pieces, 0, drop);
    });
  }

  static void sendPieces(QPointer<QTcpSocket> socket, const QList<QByteArray> &pieces, qsizetype next, bool drop) {
    if (!socket)
      return;
    if (next == pieces.size()) {
      if (drop)
        socket->disconnectFromHost(); // after what was written has gone out
      return;
    }
    socket->write(pieces[next]);
    socket->flush();
    QTimer::singleShot(next == 0 ? 0 : 5, socket.data(), [socket, pieces, next, drop] {
      sendPieces(socket, pieces, next + 1, drop);
    });
  }

  std::unique_ptr<QTcpServer> m_server;
  QHash<QString, CannedResponse> m_responses;
  QList<QString> m_requests;
  QList<QHash<QByteArray, QByteArray>> m_headers;
};

} // namespace testsupport
