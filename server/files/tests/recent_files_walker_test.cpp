// The recent files' walk shared by its callers, over a walk of a few targets that takes each step
// only when the test lets it: callers join a walk in progress, a cancel or a small limit ends one
// caller's listing only, and the walk stops once no caller waits.
#include "server/files/recent_files_walker.h"

#include <QScopeGuard>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// A walk of `targets` that waits for the test's leave before each step. What it did is kept for
// the test to read: the walks begun and ended, the targets handed over, whether one was stopped.
class GatedWalk {
public:
  explicit GatedWalk(std::vector<fs::path> targets) : m_targets(std::move(targets)) {}

  RecentFilesWalker::Walk walk() {
    return [this](const std::function<bool()> &stopped, const RecentFilesWalker::Found &found) {
      change([this] { ++m_begun; });
      for (const fs::path &target : m_targets) {
        {
          std::unique_lock lock(m_mutex);
          m_changed.wait(lock, [this] { return m_allowed > m_steps; });
          ++m_steps;
        }
        if (stopped()) {
          change([this] { ++m_stopped; });
          break;
        }
        if (throws && read(m_handed) == 1)
          throw std::runtime_error("directory_iterator::operator++: Input/output error");
        const bool more = found(target, false);
        change([this] { ++m_handed; });
        if (!more)
          break;
      }
      change([this] { ++m_ended; });
    };
  }

  // Lets `steps` more steps go, or every step from now on, or none beyond those begun.
  void allow(int steps) {
    change([this, steps] { m_allowed += steps; });
  }
  void open() { allow(1 << 20); }
  void hold() {
    change([this] { m_allowed = m_steps; });
  }

  // Waits for the walks to have handed over `count` targets in all, each taken by the walker.
  bool handed(int count) { return waitFor([&] { return m_handed >= count; }); }
  bool ended(int walks) { return waitFor([&] { return m_ended >= walks; }); }

  int begun() { return read(m_begun); }
  int handedCount() { return read(m_handed); }
  int stoppedCount() { return read(m_stopped); }

  bool throws = false;

private:
  template <class F> void change(F f) {
    {
      const std::lock_guard lock(m_mutex);
      f();
    }
    m_changed.notify_all();
  }
  int read(const int &value) {
    const std::lock_guard lock(m_mutex);
    return value;
  }
  template <class F> bool waitFor(F done) {
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::seconds(30), done);
  }

  std::vector<fs::path> m_targets;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  int m_allowed = 0;
  int m_steps = 0;
  int m_begun = 0;
  int m_handed = 0;
  int m_stopped = 0;
  int m_ended = 0;
};

class SharedRecentWalk : public ::testing::Test {
protected:
  void TearDown() override {
    gate.open();
    walker.reset();
  }

  QFuture<Paths> list(std::int32_t limit, std::optional<FileCategory> category = std::nullopt) {
    return walker->listAsync(RecentFilesParams{limit, category});
  }
  static Paths whole(QFuture<Paths> future) {
    future.waitForFinished();
    EXPECT_FALSE(future.isCanceled());
    return future.resultCount() == 1 ? future.result() : Paths{};
  }

  GatedWalk gate{{"/r/a.txt", "/r/b.png", "/r/c.txt", "/r/d.png", "/r/e.txt"}};
  std::optional<RecentFilesWalker> walker{std::in_place, gate.walk()};
};

// The file tool's listing and the file search view's, asked for while the other's walk runs, in
// either order and whichever of them cancels: the other gets its whole list from the one walk.
TEST_F(SharedRecentWalk, ACallerThatCancelsLeavesTheOtherItsWholeList) {
  for (const bool firstCancels : {false, true}) {
    SCOPED_TRACE(firstCancels ? "the first cancels" : "the second cancels");
    GatedWalk gated{{"/r/a.txt", "/r/b.png", "/r/c.txt", "/r/d.png", "/r/e.txt"}};
    std::optional<RecentFilesWalker> shared{std::in_place, gated.walk()};
    const auto stop = qScopeGuard([&] {
      gated.open();
      shared.reset();
    });
    QFuture<Paths> first = shared->listAsync(RecentFilesParams{5, std::nullopt});
    gated.allow(1);
    ASSERT_TRUE(gated.handed(1));
    QFuture<Paths> second = shared->listAsync(RecentFilesParams{5, std::nullopt});
    QFuture<Paths> &dropped = firstCancels ? first : second;
    QFuture<Paths> &kept = firstCancels ? second : first;
    dropped.cancel();
    gated.allow(10);
    EXPECT_EQ(whole(kept), (Paths{"/r/a.txt", "/r/b.png", "/r/c.txt", "/r/d.png", "/r/e.txt"}));
    EXPECT_EQ(gated.begun(), 1) << "one walk for both";
    dropped.waitForFinished();
    EXPECT_TRUE(dropped.isCanceled());
    EXPECT_EQ(dropped.resultCount(), 0);
  }
}

// Each caller's list finishes as soon as it is whole, by its own limit and category; a caller that
// joins late takes the targets found before it came first; the walk reads no further than the
// last caller needs.
TEST_F(SharedRecentWalk, EachCallerHasItsOwnLimitAndCategory) {
  QFuture<Paths> three = list(3);
  gate.allow(2);
  ASSERT_TRUE(gate.handed(2));
  QFuture<Paths> images = list(2, FileCategory::Image);
  QFuture<Paths> oneImage = list(1, FileCategory::Image);
  EXPECT_TRUE(oneImage.isFinished()) << "whole from what the walk found before it came";
  EXPECT_EQ(whole(oneImage), Paths{"/r/b.png"});
  gate.allow(1);
  EXPECT_EQ(whole(three), (Paths{"/r/a.txt", "/r/b.png", "/r/c.txt"}));
  EXPECT_FALSE(images.isFinished());
  gate.allow(10);
  EXPECT_EQ(whole(images), (Paths{"/r/b.png", "/r/d.png"}));
  ASSERT_TRUE(gate.ended(1));
  EXPECT_EQ(gate.handedCount(), 4) << "e.txt is wanted by nobody";
  EXPECT_EQ(gate.begun(), 1);
  // More than the walk finds: all of it, once the walk is over. A new listing, as that walk took
  // its last caller, walks again.
  EXPECT_EQ(whole(list(50, FileCategory::Image)), (Paths{"/r/b.png", "/r/d.png"}));
  EXPECT_EQ(gate.begun(), 2);
  // None asked for: none given, nothing walked.
  const QFuture<Paths> none = list(0);
  EXPECT_TRUE(none.isFinished());
  EXPECT_EQ(whole(none), Paths{});
  EXPECT_EQ(gate.begun(), 2);
}

// Once every caller cancelled, the walk stops at its next step, and the next listing walks anew;
// the walker going away cancels the callers of its walk and stops it the same way.
TEST_F(SharedRecentWalk, TheWalkStopsWhenNoCallerWaits) {
  QFuture<Paths> view = list(5);
  gate.allow(1);
  ASSERT_TRUE(gate.handed(1));
  QFuture<Paths> tool = list(5);
  view.cancel();
  tool.cancel();
  gate.allow(10);
  ASSERT_TRUE(gate.ended(1));
  EXPECT_EQ(gate.stoppedCount(), 1);
  EXPECT_EQ(gate.handedCount(), 1);
  for (QFuture<Paths> *future : {&view, &tool}) {
    future->waitForFinished();
    EXPECT_TRUE(future->isCanceled());
  }
  EXPECT_EQ(whole(list(2)), (Paths{"/r/a.txt", "/r/b.png"}));
  EXPECT_EQ(gate.begun(), 2);

  gate.hold();
  QFuture<Paths> left = list(5);
  // The walk goes on once the walker cancelled its caller, while it waits for the walk.
  std::thread opener([&] {
    while (!left.isCanceled())
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    gate.open();
  });
  walker.reset();
  opener.join();
  EXPECT_TRUE(left.isFinished());
  EXPECT_EQ(left.resultCount(), 0);
  EXPECT_EQ(gate.stoppedCount(), 2);
}

// A listing asked for after a renewal walks afresh, after the walk in progress, which still
// serves its own callers.
TEST_F(SharedRecentWalk, ARenewalStartsTheNextListingsWalkAfresh) {
  QFuture<Paths> before = list(2);
  gate.allow(1);
  ASSERT_TRUE(gate.handed(1));
  walker->renew();
  QFuture<Paths> after = list(1);
  gate.allow(10);
  EXPECT_EQ(whole(before), (Paths{"/r/a.txt", "/r/b.png"}));
  EXPECT_EQ(whole(after), Paths{"/r/a.txt"});
  EXPECT_EQ(gate.begun(), 2);
}

// A walk that fails hands its error to every caller still waiting, and none to one already served.
TEST_F(SharedRecentWalk, AFailedWalkFailsEveryWaitingCaller) {
  gate.throws = true;
  QFuture<Paths> one = list(1);
  QFuture<Paths> many = list(5);
  QFuture<Paths> more = list(4);
  gate.open();
  EXPECT_EQ(whole(one), Paths{"/r/a.txt"});
  for (QFuture<Paths> *future : {&many, &more})
    EXPECT_THROW(future->waitForFinished(), std::runtime_error);
}

} // namespace
