// http::EventSource against scripted answers of a local server: which (event, data) pairs a body
// gives, however it is cut into pieces, and how the answer ends — finished alone, or the error
// with the body first — exactly once, also when the reader's owner aborts it.
#include "server/net/event_source.h"
#include "server/net/http_client.h"

#include "server/core/directories.h"
#include "tests/support/local_http_server.h"
#include "tests/support/temp_profile.h"
#include "tests/support/wait_until.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QPointer>

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Everything one reader emitted, in order.
struct SourceLog {
  std::vector<std::pair<QString, QByteArray>> events;
  std::vector<std::pair<QString, QByteArray>> errors;
  std::vector<std::string> order; // "data", "error", "finished"
  int finishedCount = 0;

  void follow(http::EventSource *source) {
    QObject::connect(source, &http::EventSource::dataReceived, [this](const QString &event, QByteArrayView data) {
      events.emplace_back(event, data.toByteArray());
      order.push_back("data");
    });
    QObject::connect(source, &http::EventSource::errorOccurred, [this](const QString &error, const QByteArray &body) {
      errors.emplace_back(error, body);
      order.push_back("error");
    });
    QObject::connect(source, &http::EventSource::finished, [this] {
      ++finishedCount;
      order.push_back("finished");
    });
  }
};

using Events = std::vector<std::pair<QString, QByteArray>>;

class EventSourceTest : public ::testing::Test {
protected:
  EventSourceTest() {
    std::filesystem::create_directories(core::cacheDir());
    client.baseUrl = server.baseUrl().toString();
  }

  // Posts to `path` and follows the reader until it has finished.
  std::unique_ptr<http::EventSource> run(const QString &path, SourceLog &log) {
    std::unique_ptr<http::EventSource> source(client.postEventSource(path, R"({"stream":true})"));
    log.follow(source.get());
    EXPECT_TRUE(testsupport::waitUntil([&] { return log.finishedCount > 0; }, std::chrono::seconds(60)));
    testsupport::settle(std::chrono::milliseconds(50));
    return source;
  }

  testsupport::TempProfile profile;
  testsupport::LocalHttpServer server;
  http::Client client;
};

TEST_F(EventSourceTest, BodiesBecomeEventsWhateverTheirPieces) {
  using testsupport::BodyPiece;
  struct Row {
    const char *name;
    QList<BodyPiece> pieces;
    Events expected;
  };
  const Row rows[] = {
      {"a line in three pieces", {{"da"}, {"ta: {\"a\"", 20}, {":1}\n", 20}}, {{"", R"({"a":1})"}}},
      {"CR LF", {{"data: a\r\n\r\ndata: b\r\n"}}, {{"", "a"}, {"", "b"}}},
      {"comments and other fields", {{": keep-alive\n\nid: 7\nretry: 10\ndata: x\n"}}, {{"", "x"}}},
      {"event names are carried", {{"event: x\ndata: 1\ndata: 2\nevent: y\ndata: 3\n"}}, {{"x", "1"}, {"x", "2"}, {"y", "3"}}},
      {"no blank after the colon", {{"data:{\"a\":1}\nevent:z\ndata:\n"}}, {{"", R"({"a":1})"}, {"z", ""}}},
      {"only one blank is dropped", {{"data:  two\n"}}, {{"", " two"}}},
      {"a last line without a line feed", {{"data: a\n"}, {"data: b", 20}}, {{"", "a"}, {"", "b"}}},
      {"an empty body", {}, {}},
  };
  for (const Row &row : rows) {
    SCOPED_TRACE(row.name);
    const QString path = QStringLiteral("/%1").arg(QString::fromLatin1(row.name).replace(' ', '-'));
    testsupport::CannedResponse response{200, {}, "text/event-stream"};
    response.pieces = row.pieces;
    server.setResponse(path, response);
    SourceLog log;
    const auto source = run(path, log);
    EXPECT_EQ(log.events, row.expected);
    EXPECT_TRUE(log.errors.empty());
    EXPECT_EQ(log.finishedCount, 1);
  }
}

// The whole value arrives with its line feed, not before: the piece before it dispatches nothing.
TEST_F(EventSourceTest, ALineIsHandedOnWhenItsLineFeedArrives) {
  testsupport::CannedResponse response{200, {}, "text/event-stream"};
  response.pieces = {{"data: first\ndata: sec"}, {"ond\n", 300}};
  server.setResponse("/slow", response);
  SourceLog log;
  std::unique_ptr<http::EventSource> source(client.postEventSource("/slow", "{}"));
  log.follow(source.get());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log.events.empty(); }));
  EXPECT_EQ(log.events, (Events{{"", "first"}}));
  ASSERT_TRUE(testsupport::waitUntil([&] { return log.finishedCount > 0; }));
  EXPECT_EQ(log.events, (Events{{"", "first"}, {"", "second"}}));
}

TEST_F(EventSourceTest, FailuresReportTheErrorWithTheBodyThenTheEnd) {
  const QByteArray document = R"({"error":{"message":"bad key"}})";
  server.setResponse("/unauthorized", {401, document, "application/json"});
  {
    SourceLog log;
    const auto source = run("/unauthorized", log);
    EXPECT_TRUE(log.events.empty());
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].first, source->reply()->errorString());
    EXPECT_FALSE(log.errors[0].first.isEmpty());
    EXPECT_EQ(log.errors[0].second, document);
    EXPECT_EQ(log.order, (std::vector<std::string>{"error", "finished"}));
  }

  // A long error page is kept only in part.
  testsupport::CannedResponse page{500, QByteArray(http::EventSource::kRawBodyLimit + 200 * 1024, 'x'), "text/html"};
  page.chunkBytes = 64 * 1024;
  server.setResponse("/long", page);
  {
    SourceLog log;
    const auto source = run("/long", log);
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].second, page.body.first(http::EventSource::kRawBodyLimit));
  }

  // Cut after a data line: the line is handed on, the error carries only what was left unread.
  testsupport::CannedResponse cut{200, "data: a\ndata: never\n", "text/event-stream"};
  cut.dropAfter = 8;
  server.setResponse("/cut", cut);
  {
    SourceLog log;
    const auto source = run("/cut", log);
    EXPECT_EQ(log.events, (Events{{"", "a"}}));
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].second, "");
    EXPECT_EQ(log.order, (std::vector<std::string>{"data", "error", "finished"}));
  }
}

TEST_F(EventSourceTest, ALineThatNeverEndsIsRefusedPastItsLimit) {
  const QByteArray line = "data: " + QByteArray(17 * 1024 * 1024, 'x');
  testsupport::CannedResponse response{200, line, "text/event-stream"};
  response.chunkBytes = 1024 * 1024;
  server.setResponse("/endless", response);
  SourceLog log;
  const auto source = run("/endless", log);
  EXPECT_TRUE(log.events.empty());
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0].first, "Event stream line too long");
  EXPECT_EQ(log.order, (std::vector<std::string>{"error", "finished"}));
}

// A reply that has taken in all of its body before the reader hears of it, as one of a busy
// event loop has, and hands it over in one read; it ends with `error`, if any, once read.
class HeldReply : public QNetworkReply {
public:
  HeldReply(QByteArray body, NetworkError error) : m_body(std::move(body)), m_error(error) {
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
  }
  void deliver() {
    if (m_error != NoError) {
      setError(m_error, QStringLiteral("Held error"));
      emit errorOccurred(m_error);
    }
    emit readyRead();
    end();
  }
  // Closes the reply, as the network layer's do.
  void abort() override {
    m_read = m_body.size();
    close();
    setError(OperationCanceledError, QStringLiteral("Operation canceled"));
    emit errorOccurred(OperationCanceledError);
    end();
  }
  qint64 bytesAvailable() const override { return m_body.size() - m_read + QNetworkReply::bytesAvailable(); }

protected:
  qint64 readData(char *data, qint64 size) override {
    const qint64 count = qMax<qint64>(qMin(size, m_body.size() - m_read), 0);
    std::memcpy(data, m_body.constData() + m_read, std::size_t(count));
    m_read += count;
    return count;
  }

private:
  void end() {
    if (isFinished())
      return;
    setFinished(true);
    emit finished();
  }

  QByteArray m_body;
  qint64 m_read = 0;
  NetworkError m_error;
};

// However much a reply hands over at once, what the error carries of the body stays within its
// limit, and a line past its own limit is refused without it.
TEST_F(EventSourceTest, WhatAFailureCarriesOfTheBodyStaysBoundedHoweverItCame) {
  const qsizetype huge = http::EventSource::kMaxLineBytes + 1024 * 1024;
  const QByteArray page = "<html>" + QByteArray(huge, 'p');
  const QByteArray longLine = "data: " + QByteArray(http::EventSource::kMaxLineBytes + 1 - 6, 'x');
  const struct {
    const char *name;
    QByteArray body;
    QNetworkReply::NetworkError error;
    QString reason;
    QByteArray carried;
  } cases[] = {
      {"a line without end", "data: " + QByteArray(huge, 'x'), QNetworkReply::NoError, "Event stream line too long", {}},
      // Its end in the same read as the byte past the bound, with lines before and after it.
      {"a line one byte past the bound, ended", "data: a\n" + longLine + "\ndata: b\n", QNetworkReply::NoError,
       "Event stream line too long", {}},
      {"an error page", page, QNetworkReply::InternalServerError, "Held error",
       page.first(http::EventSource::kRawBodyLimit)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    auto *reply = new HeldReply(c.body, c.error);
    http::EventSource source(reply);
    SourceLog log;
    log.follow(&source);
    reply->deliver();
    std::vector<std::string> order = log.order;
    std::erase(order, "data"); // what came before the line is the answer's
    EXPECT_EQ(order, (std::vector<std::string>{"error", "finished"}));
    EXPECT_LE(log.events.size(), 1u) << "nothing of the line or after it";
    ASSERT_EQ(log.errors.size(), 1u);
    EXPECT_EQ(log.errors[0].first, c.reason);
    EXPECT_EQ(log.errors[0].second.size(), c.carried.size());
    EXPECT_TRUE(log.errors[0].second == c.carried);
  }
}

// A line of just the bound, its end in the same read, is the answer's like any other.
TEST_F(EventSourceTest, ALineAtTheBoundIsTakenWhole) {
  const QByteArray line = "data: " + QByteArray(http::EventSource::kMaxLineBytes - 6, 'x');
  auto *reply = new HeldReply("data: a\n" + line + "\n", QNetworkReply::NoError);
  http::EventSource source(reply);
  SourceLog log;
  log.follow(&source);
  reply->deliver();
  EXPECT_EQ(log.order, (std::vector<std::string>{"data", "data", "finished"}));
  ASSERT_EQ(log.events.size(), 2u);
  EXPECT_EQ(log.events[1].second.size(), http::EventSource::kMaxLineBytes - 6);
}

TEST_F(EventSourceTest, AbortingReportsTheCancellationAndTheEndOnce) {
  testsupport::CannedResponse response{200, "data: a\ndata: b\n", "text/event-stream"};
  response.dropAfter = 8;
  response.stallAfterDrop = true;
  server.setResponse("/stalled", response);
  SourceLog log;
  std::unique_ptr<http::EventSource> source(client.postEventSource("/stalled", "{}"));
  log.follow(source.get());
  ASSERT_TRUE(testsupport::waitUntil([&] { return !log.events.empty(); }));
  source->abort();
  source->abort();
  EXPECT_EQ(log.order, (std::vector<std::string>{"data", "error", "finished"}));
  ASSERT_EQ(log.errors.size(), 1u);
  EXPECT_EQ(log.errors[0].first, "Operation canceled");
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(log.finishedCount, 1);

  // Aborting from inside the handler of a line stops the rest of the body.
  server.setResponse("/many", {200, "data: 1\ndata: 2\ndata: 3\n", "text/event-stream"});
  SourceLog inside;
  std::unique_ptr<http::EventSource> second(client.postEventSource("/many", "{}"));
  inside.follow(second.get());
  QObject::connect(second.get(), &http::EventSource::dataReceived, [&](const QString &, QByteArrayView data) {
    if (data == "1")
      second->abort();
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return inside.finishedCount > 0; }));
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(inside.order, (std::vector<std::string>{"data", "error", "finished"}));

  // Dropping a reader whose answer is still open sends nothing more.
  server.setResponse("/open", response);
  SourceLog dropped;
  QPointer<QNetworkReply> reply;
  {
    std::unique_ptr<http::EventSource> third(client.postEventSource("/open", "{}"));
    reply = third->reply();
    dropped.follow(third.get());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !dropped.events.empty(); }));
  }
  EXPECT_TRUE(reply.isNull());
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_EQ(dropped.order, (std::vector<std::string>{"data"}));
}

// Paused from inside the handler of a line, a reader hands on nothing more and leaves the reply
// unread, so the answer stops coming once the reply's buffer is full; resumed, it goes on with
// the next line, in order, to the end.
TEST_F(EventSourceTest, APausedReaderHoldsTheAnswerBackAndGoesOnWhereItStopped) {
  QByteArray body;
  Events all;
  for (int i = 0; i < 2000; ++i) {
    const QByteArray value = QByteArray::number(i).rightJustified(4, '0') + QByteArray(1000, 'v');
    body += "data: " + value + "\n";
    all.emplace_back("", value);
  }
  testsupport::CannedResponse response{200, body, "text/event-stream"};
  response.chunkBytes = 64 * 1024;
  server.setResponse("/long", response);
  SourceLog log;
  std::unique_ptr<http::EventSource> source(client.postEventSource("/long", "{}"));
  log.follow(source.get());
  QObject::connect(source.get(), &http::EventSource::dataReceived, [&](const QString &, QByteArrayView data) {
    if (data.startsWith("0005"))
      source->pause();
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return source->reply()->bytesAvailable() > 0; }));
  testsupport::settle(std::chrono::milliseconds(200));
  EXPECT_EQ(log.events, Events(all.begin(), all.begin() + 6));
  EXPECT_EQ(log.finishedCount, 0);
  EXPECT_FALSE(source->reply()->isFinished());
  EXPECT_LE(source->reply()->bytesAvailable(), http::EventSource::kReplyBufferBytes);

  source->resume();
  EXPECT_EQ(log.events.size(), 6u) << "not inside resume()";
  ASSERT_TRUE(testsupport::waitUntil([&] { return log.finishedCount > 0; }));
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_TRUE(log.events == all);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(log.finishedCount, 1);
}

// An answer that came in faster than it is taken in is handed on over several turns of the event
// loop, not in one: what was posted meanwhile runs between them. All of it comes, in order, and
// its end after it.
TEST_F(EventSourceTest, AnAnswerThatCameAtOnceIsHandedOnOverSeveralTurns) {
  QByteArray body;
  Events all;
  constexpr int kEvents = 40;
  for (int i = 0; i < kEvents; ++i) {
    const QByteArray value = "event " + QByteArray::number(i);
    body += "data: " + value + "\n\n";
    all.emplace_back("", value);
  }
  server.setResponse("/burst", {200, body, "text/event-stream"});
  SourceLog log;
  std::unique_ptr<http::EventSource> source(client.postEventSource("/burst", "{}"));
  // Held back until all of it is in the reply, so that one turn could take it all.
  source->pause();
  log.follow(source.get());
  int takenBeforePosted = -1;
  QObject::connect(source.get(), &http::EventSource::dataReceived, [&](const QString &, QByteArrayView data) {
    // A receiver that takes a millisecond over each event.
    QElapsedTimer spin;
    spin.start();
    while (spin.elapsed() < 1) {
    }
    if (data == "event 0")
      QMetaObject::invokeMethod(
          source.get(), [&] { takenBeforePosted = int(log.events.size()); }, Qt::QueuedConnection);
  });
  ASSERT_TRUE(testsupport::waitUntil([&] { return source->reply()->isFinished(); }));
  source->resume();
  ASSERT_TRUE(testsupport::waitUntil([&] { return log.finishedCount > 0; }));
  testsupport::settle(std::chrono::milliseconds(50));
  EXPECT_TRUE(log.events == all);
  EXPECT_TRUE(log.errors.empty());
  EXPECT_EQ(log.finishedCount, 1);
  EXPECT_EQ(log.order.back(), "finished");
  EXPECT_GT(takenBeforePosted, 0);
  EXPECT_LT(takenBeforePosted, kEvents) << "all of it was handed on in one turn";
}

// However the answer ends while the reader is paused, the end waits for it, behind the lines
// that came before; an abort ends it at once.
TEST_F(EventSourceTest, AnAnswerThatEndsWhilePausedEndsWhenResumedOrAborted) {
  testsupport::CannedResponse whole{200, "data: 1\ndata: 2\ndata: 3", "text/event-stream"};
  testsupport::CannedResponse cut{200, "data: 1\ndata: 2\ndata: 3\ndata: never\n", "text/event-stream"};
  cut.dropAfter = 24;
  server.setResponse("/whole", whole);
  server.setResponse("/cut", cut);
  using Order = std::vector<std::string>;
  const struct {
    const char *name;
    QString path;
    bool abort;
    Events events;
    Order order;
  } cases[] = {
      {"ended well, resumed", "/whole", false, {{"", "1"}, {"", "2"}, {"", "3"}},
       {"data", "data", "data", "finished"}},
      {"cut, resumed", "/cut", false, {{"", "1"}, {"", "2"}, {"", "3"}}, {"data", "data", "data", "error", "finished"}},
      {"ended well, aborted", "/whole", true, {{"", "1"}}, {"data", "error", "finished"}},
      {"cut, aborted", "/cut", true, {{"", "1"}}, {"data", "error", "finished"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SourceLog log;
    std::unique_ptr<http::EventSource> source(client.postEventSource(c.path, "{}"));
    log.follow(source.get());
    QObject::connect(source.get(), &http::EventSource::dataReceived, [&](const QString &, QByteArrayView data) {
      if (data == "1")
        source->pause();
    });
    ASSERT_TRUE(testsupport::waitUntil([&] { return source->reply()->isFinished(); }));
    testsupport::settle(std::chrono::milliseconds(50));
    EXPECT_EQ(log.order, Order{"data"});
    if (c.abort) {
      source->abort();
      ASSERT_EQ(log.errors.size(), 1u);
      EXPECT_EQ(log.errors[0].first, "Operation canceled");
    } else {
      source->resume();
    }
    ASSERT_TRUE(testsupport::waitUntil([&] { return log.finishedCount > 0; }));
    testsupport::settle(std::chrono::milliseconds(50));
    EXPECT_EQ(log.events, c.events);
    EXPECT_EQ(log.order, c.order);
  }
}

} // namespace
