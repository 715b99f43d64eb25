// The reader of a streamed answer in the server-sent events format, line by line: every "data:"
// line is handed on at once as one event, tagged with the name of the last "event:" line (which
// stays until the next one). Blank lines carry no meaning and other fields are ignored. When the
// answer ends it reports the transport error with what the server sent, if there was one, and
// then its end, exactly once.
//
// One blank after the field's colon is dropped, as the format has it; any other character is
// the value's own. A last line without a line feed is still an event when the answer ended well.
// A line that grows past kMaxLineBytes ends the answer with kLineTooLong, without a body: what
// came is the start of that line, not the server's account of a failure. Its end coming in the
// same read changes nothing.
//
// The reply's buffer is bounded (kReplyBufferBytes) from the start, so what the answer holds in
// memory is at most a line's limit and that buffer, however fast the server sends. A reader whose
// owner cannot keep up pauses: it hands on nothing more and leaves the reply unread, so the
// network stops bringing the answer and the server that sends it waits. Its end waits too.
// Resumed, it goes on where it stopped, as if it had never paused.
//
// A turn of the event loop hands on events for about kTurnMs at most; the rest, and the reply's
// end, follow in the next turns as after a pause the reader's owner never sees. An answer that
// came in faster than it is taken in (a quarter of a megabyte of small events) leaves room for
// the frames and everything else between its turns.
//
// GUI thread only.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QObject>
#include <QString>

class QNetworkReply;

namespace http {

class EventSource : public QObject {
  Q_OBJECT

public:
  static constexpr qsizetype kMaxLineBytes = 16 * 1024 * 1024;
  static constexpr const char *kLineTooLong = "Event stream line too long";
  // What is kept of a body that came without data lines (an error document, or a whole answer
  // of a server that does not stream), and of what a failed answer left: far more than any
  // model writes in one answer, which such a body holds whole.
  static constexpr qsizetype kRawBodyLimit = 1024 * 1024;
  // What the reply holds of the answer that the reader has not taken.
  static constexpr qint64 kReplyBufferBytes = 256 * 1024;
  // How long one turn of the event loop hands on events.
  static constexpr int kTurnMs = 8;

  // Takes the running reply as its child.
  explicit EventSource(QNetworkReply *reply, QObject *parent = nullptr);
  // Closes a connection still open, without a signal.
  ~EventSource() override;

  QNetworkReply *reply() const { return m_reply; }
  // Ends the answer: the cancellation is reported as an error, then the end. Also while paused.
  void abort();

  // Hands on nothing more until resume(); an event being handed on is the last. resume() goes
  // on from a later turn of the event loop, not inside the call.
  void pause();
  void resume();
  bool isPaused() const { return m_paused; }

  // What came while no data line had, at most kRawBodyLimit bytes: after an answer that ended
  // well without events, what the server sent instead (an error document, say).
  const QByteArray &bodyWithoutEvents() const { return m_rawBody; }

signals:
  // `data` points into the reader's buffer and is valid only during the emission: receivers are
  // connected directly and copy what they keep.
  void dataReceived(const QString &event, QByteArrayView data);
  // The reply's error and the body: what came before the first data line, and what was left
  // unread when the reply failed, together at most kRawBodyLimit bytes.
  void errorOccurred(const QString &error, const QByteArray &body);
  void finished();

private:
  void limitReplyBuffer();
  void keepRawBody(QByteArrayView bytes);
  void onReadyRead();
  void onFinished();
  // Reads what the reply holds and hands on its complete lines.
  void take();
  // Dispatches every complete line of the buffer and drops it; at the end also what is left.
  // Stops early when paused.
  void scan(bool atEnd);
  // Ends an answer whose line has grown past the limit.
  void checkLineLength();
  void refuseLongLine();
  void dispatch(QByteArrayView line);
  void proceed();
  // Goes on in the next turn, after a turn's share of events.
  void yieldTurn();
  void proceedAfterYield();
  // Goes on where a pause or a turn's share left it: the end that waited, or the lines held.
  void goOn();

  bool m_errorSeen = false;
  bool m_dataSeen = false;
  bool m_lineTooLong = false;
  bool m_ended = false;
  bool m_paused = false;
  bool m_proceedQueued = false;
  bool m_yielded = false;       // a turn's share was handed on: the rest waits for the next
  bool m_finishPending = false; // the reply ended while paused or yielded
  bool m_finishing = false;
  bool m_cancelled = false;     // aborted after the reply had ended
  QString m_eventName;
  QByteArray m_buffer;
  QByteArray m_rawBody;
  QNetworkReply *m_reply;
};

} // namespace http
