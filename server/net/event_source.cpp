#include "server/net/event_source.h"

#include "server/net/http_client.h"

#include <QNetworkReply>

namespace http {

namespace {

// The value of a field line: what follows the field's colon, less one leading blank.
QByteArrayView fieldValue(QByteArrayView line, qsizetype fieldLength) {
  QByteArrayView value = line.sliced(fieldLength);
  if (value.startsWith(' '))
    value = value.sliced(1);
  return value;
}

} // namespace

EventSource::EventSource(QNetworkReply *reply, QObject *parent) : QObject(parent), m_reply(reply) {
  m_buffer.reserve(1024);
  reply->setParent(this);
  connect(reply, &QNetworkReply::readyRead, this, &EventSource::onReadyRead);
  connect(reply, &QNetworkReply::finished, this, &EventSource::onFinished);
  connect(reply, &QNetworkReply::errorOccurred, this, [this] { m_errorSeen = true; });
}

EventSource::~EventSource() {
  // Before the reply goes with the children, when this object is no longer one to call.
  disconnect(m_reply, nullptr, this, nullptr);
  delete m_reply;
}

void EventSource::abort() {
  if (!m_ended)
    m_reply->abort();
}

void EventSource::onReadyRead() {
  // After an error the bytes stay in the reply; the finish handler collects them.
  if (m_errorSeen || m_ended)
    return;
  const QByteArray bytes = m_reply->readAll();
  if (!m_dataSeen && m_rawBody.size() < kRawBodyLimit)
    m_rawBody.append(bytes);
  m_buffer.append(bytes);
  scan(false);
  if (!m_ended && m_buffer.size() > kMaxLineBytes) {
    m_lineTooLong = true;
    m_buffer.clear();
    m_buffer.squeeze();
    m_reply->abort(); // finishes at once, and so reports the line
  }
}

void EventSource::onFinished() {
  if (m_ended)
    return;
  if (m_errorSeen) {
    if (m_reply->isOpen()) // an aborted reply is closed already
      m_rawBody.append(m_reply->readAll());
    m_ended = true;
    emit errorOccurred(m_lineTooLong ? QString::fromLatin1(kLineTooLong) : replyErrorText(*m_reply), m_rawBody);
  } else {
    scan(true);
    m_ended = true;
  }
  emit finished();
}

void EventSource::scan(bool atEnd) {
  qsizetype offset = 0;
  // A receiver may end the answer (abort) while a line is handed on: the rest is not read.
  while (offset < m_buffer.size() && !m_ended && !m_errorSeen) {
    qsizetype end = m_buffer.indexOf('\n', offset);
    if (end < 0) {
      if (!atEnd)
        break;
      end = m_buffer.size();
    }
    const QByteArrayView line = QByteArrayView(m_buffer).sliced(offset, end - offset).trimmed();
    offset = end + 1;
    if (!line.isEmpty())
      dispatch(line);
  }
  m_buffer.remove(0, qMin(offset, m_buffer.size()));
}

void EventSource::dispatch(QByteArrayView line) {
  if (line.startsWith("event:")) {
    m_eventName = QString::fromUtf8(fieldValue(line, 6));
  } else if (line.startsWith("data:")) {
    m_rawBody.clear();
    m_dataSeen = true;
    emit dataReceived(m_eventName, fieldValue(line, 5));
  }
}

} // namespace http
