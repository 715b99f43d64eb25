/*
 * Runs a NetworkFetcher against a local HTTP server and checks its queue, its counts and what the
 * reply handles report. A test sets canned responses, calls fetch, then waits for the finished
 * signals of the replies or cancels them by emitting aborted on the handle. The fixture builds a
 * new server, cache directory and fetcher for each test, so no counts or cached bodies carry over.
 * Several tests depend on timing: the waits must stay longer than the delays given to the canned
 * responses.
 */
#include "server/net/network_fetcher.h"

#include "tests/support/local_http_server.h"
#include "tests/support/wait_until.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;
using testsupport::CannedResponse;
using testsupport::LocalHttpServer;
using testsupport::waitUntil;

namespace {

// The spy is attached as soon as fetch returns, so a finish delivered later by the event loop is
// recorded. QSignalSpy cannot be copied, which is why the tests with many handles keep them behind
// unique_ptr.
struct Handle {
  explicit Handle(FetchReply *made) : reply(made), finished(made, &FetchReply::finished) {}
  // The handle owns its reply, so a test that deletes the reply itself must hold it as a bare
  // pointer instead.
  ~Handle() { reply->deleteLater(); }
  FetchReply *reply;
  QSignalSpy finished;
};

class NetworkFetcherTest : public ::testing::Test {
protected:
  void SetUp() override { ASSERT_TRUE(server.listening()); }

  // The path of each fetchRequested emitted so far, in order.
  QStringList startedPaths(const QSignalSpy &spy) const {
    QStringList paths;
    for (const QList<QVariant> &arguments : spy)
      paths << arguments.at(1).toUrl().path();
    return paths;
  }

  // The order of these members matters: the fetcher's initialiser reads the directory's path, and
  // destruction in reverse order ends the fetcher before the server and the directory.
  QTemporaryDir cacheDir;
  LocalHttpServer server;
  NetworkFetcher fetcher{cacheDir.path().toStdString()};
};

TEST_F(NetworkFetcherTest, DeliversBodyAndOutcomeForSuccessAndErrorStatuses) {
  server.setResponse("/ok", {200, "image bytes"});
  server.setResponse("/missing", {404, "error page"});

  Handle ok(fetcher.fetch(server.url("/ok")));
  Handle missing(fetcher.fetch(server.url("/missing")));
  Handle refused(fetcher.fetch(QUrl("http://127.0.0.1:1/nothing-listens-here")));
  ASSERT_TRUE(waitUntil([&] { return ok.finished.size() && missing.finished.size() && refused.finished.size(); }));

  EXPECT_EQ(ok.finished.at(0).at(0).toByteArray(), "image bytes");
  EXPECT_TRUE(ok.reply->succeeded());
  EXPECT_EQ(ok.reply->httpStatus(), 200);

  // An error status still finishes, with the error body, but is marked as failed.
  EXPECT_EQ(missing.finished.at(0).at(0).toByteArray(), "error page");
  EXPECT_FALSE(missing.reply->succeeded());
  EXPECT_EQ(missing.reply->httpStatus(), 404);

  EXPECT_TRUE(refused.finished.at(0).at(0).toByteArray().isEmpty());
  EXPECT_FALSE(refused.reply->succeeded());

  // One more pass through the event loop gives a duplicate finished signal the chance to show
  // before the count is checked.
  QCoreApplication::processEvents();
  EXPECT_EQ(ok.finished.size(), 1);
  EXPECT_EQ(fetcher.inFlightCount(), 0);
}

TEST_F(NetworkFetcherTest, RunsAtMostSixAndStartsTheNewestWaitingRequestFirst) {
  for (int i = 1; i <= 9; ++i)
    server.setResponse(QString("/%1").arg(i), {200, QByteArray::number(i), {}, 0, /*hang*/ true});
  // Replaces the hanging response for /1, so exactly one of the first six places frees up.
  server.setResponse("/1", {200, "1", {}, 200});

  // The spy has to exist before the first fetch, because requests with room start inside the call.
  QSignalSpy started(&fetcher, &NetworkFetcher::fetchRequested);
  std::vector<std::unique_ptr<Handle>> handles;
  for (int i = 1; i <= 9; ++i)
    handles.push_back(std::make_unique<Handle>(fetcher.fetch(server.url(QString("/%1").arg(i)))));

  // Each fetch starts at once while there is room; the rest wait.
  EXPECT_EQ(startedPaths(started), (QStringList{"/1", "/2", "/3", "/4", "/5", "/6"}));
  EXPECT_EQ(fetcher.inFlightCount(), 6);
  EXPECT_EQ(fetcher.pendingCount(), 3);

  // When a place frees up, the most recent waiting request takes it.
  ASSERT_TRUE(waitUntil([&] { return handles[0]->finished.size() == 1; }));
  // Skips the six early starts. Of the waiting 7, 8 and 9 the newest goes first, which leaves two
  // pending.
  EXPECT_EQ(startedPaths(started).mid(6), QStringList{"/9"});
  EXPECT_EQ(fetcher.inFlightCount(), 6);
  EXPECT_EQ(fetcher.pendingCount(), 2);

  // Eight of the nine requests would never end by themselves, so they are cancelled before
  // teardown.
  for (auto &handle : handles)
    emit handle->reply->aborted();
}

TEST_F(NetworkFetcherTest, AbortedRequestsNeverFinishAndFreedPlacesWaitForTheNextEvent) {
  // Seven requests for six places: the first six start and the seventh waits.
  for (int i = 1; i <= 7; ++i)
    server.setResponse(QString("/%1").arg(i), {200, "late", {}, 300});

  QSignalSpy started(&fetcher, &NetworkFetcher::fetchRequested);
  QSignalSpy abortedIds(&fetcher, &NetworkFetcher::abortRequested);
  std::vector<std::unique_ptr<Handle>> handles;
  for (int i = 1; i <= 7; ++i)
    handles.push_back(std::make_unique<Handle>(fetcher.fetch(server.url(QString("/%1").arg(i)))));
  ASSERT_EQ(fetcher.pendingCount(), 1);

  // The waiting one is dropped from the queue and never starts.
  emit handles[6]->reply->aborted();
  EXPECT_EQ(fetcher.pendingCount(), 0);
  EXPECT_EQ(abortedIds.size(), 1);

  // An in-flight one leaves the table; its place is not refilled by the abort itself.
  emit handles[0]->reply->aborted();
  EXPECT_EQ(fetcher.inFlightCount(), 5);

  // Indexes 1 to 5 are the requests left in flight, since 0 and 6 were aborted.
  ASSERT_TRUE(waitUntil([&] {
    for (int i = 1; i <= 5; ++i)
      if (handles[i]->finished.isEmpty())
        return false;
    return true;
  }));
  // The sleep outlasts the 300 delay of the responses, so spies that are still empty show that
  // nothing came, not that it was too early to look.
  QThread::msleep(400);
  QCoreApplication::processEvents();
  EXPECT_TRUE(handles[0]->finished.isEmpty());
  EXPECT_TRUE(handles[6]->finished.isEmpty());
  EXPECT_EQ(started.size(), 6);
  EXPECT_EQ(fetcher.inFlightCount(), 0);
}

TEST_F(NetworkFetcherTest, HandleDeletedWithoutAbortIsForgotten) {
  server.setResponse("/slow", {200, "late", {}, 200});
  FetchReply *reply = fetcher.fetch(server.url("/slow"));
  // Deleted directly and not through deleteLater, so the count below must drop without any event
  // being processed.
  delete reply;
  EXPECT_EQ(fetcher.inFlightCount(), 0);
  // The late answer must find nothing to signal.
  QThread::msleep(300);
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
}

TEST_F(NetworkFetcherTest, AServerThatNeverAnswersTimesOut) {
  server.setResponse("/hang", {200, {}, {}, 0, true});
  fetcher.setTransferTimeout(200ms);
  Handle hang(fetcher.fetch(server.url("/hang")));
  // The 5s wait is far above the 200ms limit, so a slow machine does not fail the test.
  ASSERT_TRUE(waitUntil([&] { return hang.finished.size() == 1; }, 5s));
  EXPECT_TRUE(hang.finished.at(0).at(0).toByteArray().isEmpty());
  EXPECT_FALSE(hang.reply->succeeded());
  EXPECT_EQ(fetcher.inFlightCount(), 0);
}

} // namespace
