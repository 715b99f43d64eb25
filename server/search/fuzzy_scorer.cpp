#include "server/search/fuzzy_scorer.h"

#include <QThreadPool>

#include <atomic>
#include <exception>
#include <memory>
#include <mutex>

namespace fuzzy {

ChunkPlan planChunks(std::size_t records, int threads) {
  const auto t = static_cast<std::size_t>(std::max(threads, 1));
  const std::size_t chunk = std::max((records + t - 1) / t, kMinChunk);
  return {chunk, (records + chunk - 1) / chunk};
}

int poolThreadCount() {
  const QThreadPool *pool = QThreadPool::globalInstance();
  return pool ? std::max(pool->maxThreadCount(), 1) : 1;
}

namespace detail {

namespace {

// Shared by the caller and the pool tasks. Tasks that start after every chunk was taken find
// nothing to do; they hold the state, never the caller's stack, so they may outlive the call.
struct ChunkRun {
  std::atomic<std::size_t> next{0};
  std::atomic<std::size_t> done{0};
  std::size_t chunks = 0;
  void *context = nullptr;
  void (*work)(void *, std::size_t) = nullptr;
  std::once_flag failed;
  std::exception_ptr error;

  void drain() {
    while (true) {
      const std::size_t k = next.fetch_add(1, std::memory_order_relaxed);
      if (k >= chunks)
        return;
      try {
        work(context, k);
      } catch (...) {
        std::call_once(failed, [&] { error = std::current_exception(); });
      }
      if (done.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks)
        done.notify_all();
    }
  }
};

} // namespace

void runChunks(std::size_t chunks, void *context, void (*work)(void *, std::size_t)) {
  if (chunks == 0)
    return;
  auto run = std::make_shared<ChunkRun>();
  run->chunks = chunks;
  run->context = context;
  run->work = work;
  if (QThreadPool *pool = QThreadPool::globalInstance()) {
    for (std::size_t t = 1; t < chunks; ++t)
      pool->start([run] { run->drain(); });
  }
  run->drain();
  for (std::size_t seen = run->done.load(std::memory_order_acquire); seen != chunks;
       seen = run->done.load(std::memory_order_acquire))
    run->done.wait(seen, std::memory_order_acquire);
  if (run->error)
    std::rethrow_exception(run->error);
}

} // namespace detail

} // namespace fuzzy
