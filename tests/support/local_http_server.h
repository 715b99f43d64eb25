// A tiny HTTP/1.1 server on 127.0.0.1 for tests that download: canned answers by path, a
// record of the paths asked for, and answers that never come. Nothing leaves the machine.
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
        m_requests.append(target);
        answer(socket, m_responses.value(target, CannedResponse{404, "not found", "text/plain"}));
      }
    });
  }

  static void answer(QTcpSocket *socket, const CannedResponse &response) {
    if (response.hang)
      return;
    QByteArray text = "HTTP/1.1 " + QByteArray::number(response.status) + " Canned\r\n";
    text += "Content-Type: " + response.contentType + "\r\n";
    text += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    text += "Cache-Control: no-store\r\n\r\n";
    text += response.body;
    QPointer<QTcpSocket> guarded(socket);
    auto send = [guarded, text] {
      if (guarded)
        guarded->write(text);
    };
    if (response.delayMs > 0)
      QTimer::singleShot(response.delayMs, socket, send);
    else
      send();
  }

  std::unique_ptr<QTcpServer> m_server;
  QHash<QString, CannedResponse> m_responses;
  QList<QString> m_requests;
};

} // namespace testsupport
