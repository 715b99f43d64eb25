#include "server/net/event_source.h"

#include "server/net/http_client.h"

#include <QElapsedTimer>
#include <QNetworkReply>

#include <utility>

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
  // The network layer starts the request on a turn of the event loop it has queued already, and
  // drops a size set before that; one set on the turn after reaches it before the answer does.
  QMetaObject::invokeMethod(this, &EventSource::limitReplyBuffer, Qt::QueuedConnection);
}

void EventSource::limitReplyBuffer() {
  if (!m_reply->isFinished())
    m_reply->setReadBufferSize(kReplyBufferBytes);
}

void EventSource::keepRawBody(QByteArrayView bytes) {
  m_rawBody.append(bytes.first(qMin(bytes.size(), qMax<qsizetype>(kRawBodyLimit - m_rawBody.size(), 0))));
}

EventSource::~EventSource() {
  // Before the reply goes with the children, when this object is no longer one to call.
  disconnect(m_reply, nullptr, this, nullptr);
  delete m_reply;
}

void EventSource::abort() {
  if (m_ended)
    return;
  m_paused = false;
  m_yielded = false;
  if (!m_reply->isFinished()) {
    m_reply->abort(); // reports the cancellation and finishes at once
    return;
  }
  // The reply ended while the reader was paused, or is being read to its end: it cannot be
  // aborted any more, so the reader ends as a cancelled one.
  m_cancelled = true;
  m_errorSeen = true;
  if (!m_finishing)
    onFinished();
}

void EventSource::pause() { m_paused = true; }

void EventSource::resume() {
  if (!m_paused)
    return;
  m_paused = false;
  // Not inside the caller: what is handed on now may make it pause again.
  if (!std::exchange(m_proceedQueued, true))
    QMetaObject::invokeMethod(this, &EventSource::proceed, Qt::QueuedConnection);
}

void EventSource::proceed() {
  m_proceedQueued = false;
  if (m_paused || m_ended)
    return;
  goOn();
}

void EventSource::yieldTurn() {
  m_yielded = true;
  QMetaObject::invokeMethod(this, &EventSource::proceedAfterYield, Qt::QueuedConnection);
}

void EventSource::proceedAfterYield() {
  // An abort meanwhile ended the wait.
  if (!std::exchange(m_yielded, false) || m_paused || m_ended)
    return;
  goOn();
}

void EventSource::goOn() {
  if (m_finishPending) {
    onFinished();
    return;
  }
  scan(false);
  checkLineLength();
  if (!m_paused && !m_ended && !m_errorSeen && !m_yielded && m_reply->bytesAvailable() > 0)
    take();
}

void EventSource::onReadyRead() {
  // After an error the bytes stay in the reply; the finish handler collects them. While paused
  // they stay there too, and the reply's bounded buffer holds the rest back.
  if (m_errorSeen || m_ended || m_paused || m_yielded)
    return;
  take();
}

void EventSource::take() {
  const QByteArray bytes = m_reply->readAll();
  if (!m_dataSeen)
    keepRawBody(bytes);
  m_buffer.append(bytes);
  scan(false);
  checkLineLength();
}

void EventSource::checkLineLength() {
  // Only what is left after a whole scan is one line.
  if (m_ended || m_paused || m_yielded || m_buffer.size() <= kMaxLineBytes)
    return;
  refuseLongLine();
}

void EventSource::refuseLongLine() {
  m_lineTooLong = true;
  m_buffer.clear();
  m_buffer.squeeze();
  if (!m_reply->isFinished()) {
    m_reply->abort(); // finishes at once, and so reports the line
    return;
  }
  m_errorSeen = true;
  if (!m_finishing)
    onFinished();
}

void EventSource::onFinished() {
  if (m_ended)
    return;
  if (m_paused || m_yielded) {
    m_finishPending = true;
    return;
  }
  const bool heldBack = std::exchange(m_finishPending, false);
  m_finishing = true;
  // What the reader and the reply kept while the reader was paused is the answer's own, read as
  // it would have been; an error document (no data line yet) is the error's body, below.
  if (heldBack && !m_cancelled && !(m_errorSeen && !m_dataSeen)) {
    scan(false);
    if (!m_paused && !m_ended && !m_cancelled && !m_yielded && m_reply->isOpen() && m_reply->bytesAvailable() > 0)
      take();
    if (m_yielded) {
      m_finishPending = true;
      m_finishing = false;
      return;
    }
  }
  if (!m_errorSeen)
    scan(true);
  m_finishing = false;
  if (m_ended)
    return;
  if (m_paused && !m_cancelled) {
    m_finishPending = true;
    return;
  }
  m_ended = true;
  if (m_errorSeen) {
    if (!m_cancelled && m_reply->isOpen()) // an aborted reply is closed already
      keepRawBody(m_reply->readAll());
    if (m_lineTooLong)
      m_rawBody.clear();
    const QString error = m_cancelled     ? QStringLiteral("Operation canceled")
                          : m_lineTooLong ? QString::fromLatin1(kLineTooLong)
                                          : replyErrorText(*m_reply);
    emit errorOccurred(error, m_rawBody);
  }
  emit finished();
}

void EventSource::scan(bool atEnd) {
  qsizetype offset = 0;
  QElapsedTimer turn;
  turn.start();
  // A receiver may end the answer (abort) or pause it while a line is handed on: the rest is not
  // read, or read once it resumes. After a failure only the lines held back by a pause are still
  // the answer's.
  while (offset < m_buffer.size() && !m_ended && !m_cancelled && !m_paused && !m_yielded &&
         (!m_errorSeen || m_finishing)) {
    qsizetype end = m_buffer.indexOf('\n', offset);
    if (end < 0) {
      if (!atEnd)
        break;
      end = m_buffer.size();
    }
    // However the bytes were cut: a line whose end came in the read that took it past the bound
    // is as long as one that crossed it in an earlier read.
    if (end - offset > kMaxLineBytes) {
      refuseLongLine();
      return;
    }
    const QByteArrayView line = QByteArrayView(m_buffer).sliced(offset, end - offset).trimmed();
    offset = end + 1;
    if (!line.isEmpty())
      dispatch(line);
    if (!atEnd && turn.elapsed() >= kTurnMs && offset < m_buffer.size() && !m_ended && !m_paused)
      yieldTurn();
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
