/*
 * Checks that scoring a list over a thread pool returns the same records, in the same order, as
 * scoring it one by one. Most tests use records that carry their own score and coverage, so a
 * plain filter and stable sort can work out the answer, and the scorer's record pointers are
 * turned into list positions to compare with it. The size of Qt's global pool decides how the work
 * is spread; it is shared by the whole process, so a test that sets it must restore it before the
 * next one runs.
 */
#include "server/search/fuzzy_scorer.h"

#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// The global pool's size for one test, restored afterwards.
class PoolSize {
public:
  // The old size is read before the body overwrites it. The destructor also runs when a failed
  // ASSERT leaves the test early.
  explicit PoolSize(int threads) : m_saved(QThreadPool::globalInstance()->maxThreadCount()) {
    QThreadPool::globalInstance()->setMaxThreadCount(threads);
  }
  ~PoolSize() { QThreadPool::globalInstance()->setMaxThreadCount(m_saved); }

private:
  int m_saved;
};

// A record that says what it scores: the scoring is then trivially predictable.
struct Record {
  int score;
  int coverage;
};

fuzzy::Match byRecord(const Record &r, const fzf::Query &) { return {r.score, r.coverage}; }

// Record 0 is {1, 59} and gets dropped, record 1 is {3, 61} and record 2 is {5, 62}. Scores repeat
// every five records, so ties are common and any wrong tie order shows.
std::vector<Record> records(std::size_t n) {
  std::vector<Record> list;
  for (std::size_t i = 0; i < n; ++i) // few distinct scores, every third record below the coverage
    list.push_back({static_cast<int>(1 + (i * 7) % 5), i % 3 == 0 ? 59 : 60 + static_cast<int>(i % 41)});
  return list;
}

// What the scorer must return, computed the plain way.
std::vector<std::pair<std::size_t, int>> expected(const std::vector<Record> &list) {
  // For records(8), positions 1, 2, 4, 5 and 7 pass with scores 3, 5, 4, 1 and 5, giving the order
  // 2, 7, 4, 1, 5. The sort must be stable: 2 stays ahead of 7 because it comes first in the list.
  std::vector<std::pair<std::size_t, int>> kept;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (list[i].coverage >= 60)
      kept.push_back({i, list[i].score});
  std::stable_sort(kept.begin(), kept.end(), [](auto &a, auto &b) { return a.second > b.second; });
  return kept;
}

// The subtraction is valid only if the entries point into this very list, so pass the vector that
// was scored, not a copy.
std::vector<std::pair<std::size_t, int>> indexed(std::span<const Scored<const Record *>> result,
                                                 const std::vector<Record> &list) {
  std::vector<std::pair<std::size_t, int>> out;
  for (const auto &entry : result)
    out.push_back({static_cast<std::size_t>(entry.item - list.data()), entry.score});
  return out;
}

TEST(FuzzyScorer, ChunkPlan) {
  const struct {
    std::size_t records;
    int threads;
    // Chunk size, then chunk count. The size is the even share rounded up, but at least 256 when
    // the work is split: 5059 on 8 gives 633, while 5059 on 32 would give 159, so 256 is used and
    // 20 chunks cover the list. Zero or negative thread counts give one chunk with everything.
    fuzzy::ChunkPlan plan;
  } cases[] = {
      {1000, 2, {500, 2}},   {1000, 16, {256, 4}}, // the last of the four holds 232
      {1200, 64, {256, 5}},  {5059, 8, {633, 8}},  {5059, 32, {256, 20}},
      {1000, 0, {1000, 1}},  {1000, -3, {1000, 1}}, {100000, 8, {12500, 8}},
  };
  for (const auto &c : cases)
    EXPECT_EQ(fuzzy::planChunks(c.records, c.threads), c.plan) << c.records << " on " << c.threads;
}

TEST(FuzzyScorer, BothPathsKeepTheSameRecordsInTheSameOrder) {
  FuzzyScorer<Record> scorer;
  EXPECT_TRUE(scorer.score(std::span<const Record>(), "q", byRecord).empty());

  for (int threads : {1, 2, 16, 64}) {
    PoolSize pool(threads);
    for (std::size_t n : {999u, 1000u, 1200u, 5059u}) {
      SCOPED_TRACE(std::to_string(n) + " records on " + std::to_string(threads) + " threads");
      const std::vector<Record> list = records(n);
      // Atomic because the scoring function may run on several threads at once.
      std::atomic<int> calls = 0;
      const auto counting = [&](const Record &r, const fzf::Query &q) {
        ++calls;
        return byRecord(r, q);
      };
      const auto result = scorer.score(std::span<const Record>(list), "anything", counting);
      EXPECT_EQ(calls.load(), static_cast<int>(n)); // every record scored exactly once
      EXPECT_EQ(indexed(result, list), expected(list));
      // The sequential path on the same list agrees.
      const fzf::Query query("anything", fzf::Matcher::threadInstance());
      EXPECT_EQ(indexed(scorer.scoreSequential(std::span<const Record>(list), query, byRecord), list), expected(list));
    }
  }
}

TEST(FuzzyScorer, CoverageSixtyIsKept) {
  FuzzyScorer<Record> scorer;
  for (std::size_t n : {2u, 1000u}) {
    std::vector<Record> list(n, Record{5, 59});
    list[1] = {5, 60};
    const auto result = scorer.score(std::span<const Record>(list), "x", byRecord);
    ASSERT_EQ(result.size(), 1u);
    EXPECT_EQ(result[0].item, &list[1]);
  }
}

TEST(FuzzyScorer, ParallelPathRunsOnSeveralThreadsAtOnce) {
  PoolSize pool(4);
  FuzzyScorer<Record> scorer;
  const std::thread::id caller = std::this_thread::get_id();
  for (std::size_t n : {999u, 1000u}) {
    const std::vector<Record> list = records(n);
    std::mutex mutex;
    std::set<std::thread::id> threads;
    std::atomic<bool> othersProgressed = false;
    const auto scoring = [&](const Record &r, const fzf::Query &q) {
      {
        std::lock_guard lock(mutex);
        threads.insert(std::this_thread::get_id());
      }
      if (&r == &list.front() && n >= fuzzy::kParallelThreshold) {
        // The first record waits until a record of another chunk was scored meanwhile.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Holding the first record back forces another thread to take a chunk, so the caller
        // cannot finish the list alone before the pool wakes up. The deadline keeps a scorer that
        // uses one thread from hanging here; the thread count below then fails.
        while (!othersProgressed && std::chrono::steady_clock::now() < deadline)
          std::this_thread::yield();
      }
      // This counts as another chunk's progress only while the first chunk holds no more than
      // kMinChunk records.
      if (&r >= &list[fuzzy::kMinChunk])
        othersProgressed = true;
      return byRecord(r, q);
    };
    const auto result = scorer.score(std::span<const Record>(list), "x", scoring);
    EXPECT_EQ(indexed(result, list), expected(list));
    if (n < fuzzy::kParallelThreshold) {
      EXPECT_EQ(threads, std::set<std::thread::id>{caller}); // short lists never leave the caller
    } else {
      EXPECT_TRUE(othersProgressed);
      EXPECT_GE(threads.size(), 2u);
    }
  }
}

TEST(FuzzyScorer, CallFromEveryPoolThreadAtOnceFinishes) {
  // Each pool thread runs a scoring of its own: no pool thread is free for their chunks, so the
  // callers must score them themselves.
  PoolSize pool(2);
  const std::vector<Record> list = records(3000);
  std::atomic<int> finished = 0;
  for (int i = 0; i < 2; ++i) {
    QThreadPool::globalInstance()->start([&] {
      // Each task needs its own scorer, since the results live in a buffer that belongs to the
      // scorer.
      FuzzyScorer<Record> scorer;
      if (indexed(scorer.score(std::span<const Record>(list), "x", byRecord), list) == expected(list))
        ++finished;
    });
  }
  // Returns false if a task is still running after 30 seconds, so callers waiting on each other
  // fail the test instead of blocking it forever.
  EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(30000));
  EXPECT_EQ(finished.load(), 2);
}

TEST(FuzzyScorer, WithTheMatcherOnEveryThread) {
  // The scoring functions of real lists: weighted fields on the worker's own matcher.
  std::vector<std::string> titles;
  for (int i = 0; i < 3000; ++i)
    titles.push_back((i % 3 == 0 ? "Visual Studio Code " : i % 3 == 1 ? "Google Chrome " : "System Settings ") +
                     std::to_string(i));
  const auto scoring = [](const std::string &title, const fzf::Query &query) {
    const fzf::WeightedField fields[] = {{title, 1.0}};
    return fzf::Matcher::threadInstance().matchWeighted(fields, query);
  };
  FuzzyScorer<std::string> scorer;
  for (std::string_view query : {"vsc", "chrome", "sys set", "gc", "zzz"}) {
    SCOPED_TRACE(query);
    const auto parallel = scorer.score(std::span<const std::string>(titles), query, scoring);
    // Copied before the next run, which may overwrite the results of this one on the same scorer.
    const std::vector<Scored<const std::string *>> copy(parallel.begin(), parallel.end());
    const fzf::Query parsed(query, fzf::Matcher::threadInstance());
    const auto sequential = scorer.scoreSequential(std::span<const std::string>(titles), parsed, scoring);
    EXPECT_EQ(copy, std::vector<Scored<const std::string *>>(sequential.begin(), sequential.end()));
    // Each kind of title makes up 1,000 of the 3,000. "gc" fits the initials of "Google Chrome"
    // but covers too little of the title to be kept.
    EXPECT_EQ(copy.size(), query == "gc" || query == "zzz" ? 0u : 1000u);
  }
}

TEST(FuzzyScorer, ResultsLiveInOneReusedBuffer) {
  FuzzyScorer<Record> scorer;
  const std::vector<Record> list = records(1500);
  const auto first = scorer.score(std::span<const Record>(list), "x", byRecord);
  const auto *data = first.data();
  const std::vector<Record> shorter = records(10);
  const auto second = scorer.score(std::span<const Record>(shorter), "x", byRecord);
  // 1,000 of the 1,500 records were kept before and only 6 of the 10 now, so the buffer need not
  // grow. `first` must not be read any more: its storage has been reused.
  EXPECT_EQ(second.data(), data);
  EXPECT_EQ(indexed(second, shorter), expected(shorter));
}

} // namespace
