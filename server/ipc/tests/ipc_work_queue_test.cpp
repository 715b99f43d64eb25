// The queue of the requests' GUI work: a turn of the event loop gets about a frame of it and the
// rest waits, in order; a request that waits gives way to a later one of its kind, taking that
// one's answer or its own; a request whose client has gone is dropped. The work's time is the
// test's clock, moved by the work itself.
#include "server/ipc/ipc_work_queue.h"

#include "tests/support/wait_until.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using testsupport::waitUntil;

struct IpcWorkQueueTest : ::testing::Test {
  IpcWorkQueueTest() {
    queue.setClock([this] { return now; });
    queue.setSlice(16ms);
  }

  // Work that takes `cost` of the clock and answers `answer`, noting that it ran.
  std::function<IpcWorkFuture<int>()> work(int answer, std::chrono::milliseconds cost = 10ms) {
    return [this, answer, cost] {
      now += cost;
      log.push_back("work " + std::to_string(answer));
      return QtFuture::makeReadyValueFuture(ipc::Outcome<int>(answer));
    };
  }

  static std::string outcome(const IpcWorkFuture<int> &future) {
    if (!future.isFinished() || future.resultCount() == 0)
      return "none";
    const auto result = future.result();
    return result ? std::to_string(*result) : result.error();
  }

  std::chrono::steady_clock::time_point now = std::chrono::steady_clock::time_point{} + 1h;
  std::vector<std::string> log;
  IpcWorkQueue queue;

  // Notes "tick" in the log each time the event loop goes round, until stopped.
  void startTicking() {
    m_ticker.setInterval(0);
    QObject::connect(&m_ticker, &QTimer::timeout, &m_ticker, [this] { log.push_back("tick"); });
    m_ticker.start();
  }
  void stopTicking() { m_ticker.stop(); }
  // The most requests done between two ticks.
  int mostInARow() const {
    int inARow = 0, most = 0;
    for (const std::string &entry : log) {
      if (entry == "tick")
        inARow = 0;
      else
        most = std::max(most, ++inARow);
    }
    return most;
  }
  std::vector<std::string> worksDone() const {
    std::vector<std::string> done;
    std::ranges::copy_if(log, std::back_inserter(done), [](const std::string &entry) { return entry != "tick"; });
    return done;
  }

private:
  QTimer m_ticker;
};

// Ten requests of 10 ms each asked in one turn: the first two are done at once, then two a turn,
// with the event loop going round between, in order.
TEST_F(IpcWorkQueueTest, ATurnGetsAboutAFrameOfWorkAndTheRestWaitsInOrder) {
  startTicking();
  std::vector<IpcWorkFuture<int>> futures;
  for (int i = 1; i <= 10; ++i)
    futures.push_back(queue.run<int>(work(i)));
  EXPECT_EQ(outcome(futures[0]), "1");
  EXPECT_EQ(outcome(futures[1]), "2");
  EXPECT_EQ(outcome(futures[2]), "none");
  EXPECT_EQ(queue.waiting(), 8u);

  ASSERT_TRUE(waitUntil([&] { return queue.waiting() == 0 && futures.back().isFinished(); }));
  stopTicking();
  for (int i = 0; i < 10; ++i)
    EXPECT_EQ(outcome(futures[std::size_t(i)]), std::to_string(i + 1));
  EXPECT_EQ(mostInARow(), 2);
  EXPECT_EQ(worksDone(), (std::vector<std::string>{"work 1", "work 2", "work 3", "work 4", "work 5", "work 6", "work 7",
                                                   "work 8", "work 9", "work 10"}));
}

// One request a turn however long it takes: a slow one never stops the queue.
TEST_F(IpcWorkQueueTest, AnyRequestGetsItsTurnHoweverLongItTakes) {
  startTicking();
  const auto first = queue.run<int>(work(1, 100ms));
  const auto second = queue.run<int>(work(2, 100ms));
  const auto third = queue.run<int>(work(3, 100ms));
  EXPECT_EQ(outcome(first), "1");
  EXPECT_EQ(queue.waiting(), 2u);
  ASSERT_TRUE(waitUntil([&] { return third.isFinished(); }));
  stopTicking();
  EXPECT_EQ(outcome(second), "2");
  EXPECT_EQ(outcome(third), "3");
  EXPECT_EQ(mostInARow(), 1);
}

// Requests of one kind that wait give way to the latest: it alone is done, and the others take
// its answer or their own, as the kind says. Requests of other kinds keep their turn.
TEST_F(IpcWorkQueueTest, AWaitingRequestGivesWayToALaterOneOfItsKind) {
  const struct {
    const char *name;
    std::optional<ipc::Outcome<int>> whenSuperseded;
    std::string supersededAnswer;
  } kinds[] = {
      {"the later one's answer", std::nullopt, "13"},
      {"an answer of its own", ipc::Outcome<int>(-1), "-1"},
  };
  for (const auto &kind : kinds) {
    SCOPED_TRACE(kind.name);
    log.clear();
    (void)queue.run<int>(work(0, 20ms)); // uses up this turn's slice
    std::vector<IpcWorkFuture<int>> same;
    same.push_back(queue.run<int>(work(11), {"theme", kind.whenSuperseded}));
    const auto other = queue.run<int>(work(20));
    same.push_back(queue.run<int>(work(12), {"theme", kind.whenSuperseded}));
    same.push_back(queue.run<int>(work(13), {"theme", kind.whenSuperseded}));
    EXPECT_EQ(queue.waiting(), 2u);
    ASSERT_TRUE(waitUntil([&] { return same.back().isFinished() && other.isFinished(); }));
    EXPECT_EQ(outcome(same[0]), kind.supersededAnswer);
    EXPECT_EQ(outcome(same[1]), kind.supersededAnswer);
    EXPECT_EQ(outcome(same[2]), "13");
    EXPECT_EQ(outcome(other), "20");
    EXPECT_EQ(log, (std::vector<std::string>{"work 0", "work 20", "work 13"}));
  }
}

// A request whose requester is gone by its turn is not done; one whose work answers later is
// answered when it does.
TEST_F(IpcWorkQueueTest, AGoneRequesterIsDroppedAndALateAnswerArrives) {
  (void)queue.run<int>(work(0, 20ms));
  auto requester = std::make_unique<QObject>();
  const auto dropped = queue.run<int>(work(1), {}, requester.get());
  auto promise = std::make_shared<QPromise<ipc::Outcome<int>>>();
  promise->start();
  const auto late = queue.run<int>([promise] { return promise->future(); });
  const auto after = queue.run<int>(work(3));
  requester.reset();
  ASSERT_TRUE(waitUntil([&] { return after.isFinished(); }));
  EXPECT_EQ(std::ranges::count(log, "work 1"), 0);
  EXPECT_FALSE(late.isFinished());
  promise->addResult(ipc::Outcome<int>(ipc::fail(ipc::IpcErrorCode::Failed, "Failed to launch")));
  promise->finish();
  ASSERT_TRUE(waitUntil([&] { return late.isFinished(); }));
  EXPECT_EQ(outcome(late), "Failed to launch");
  EXPECT_TRUE(waitUntil([&] { return dropped.isFinished(); }));
  EXPECT_EQ(outcome(dropped), "none");
}

} // namespace
