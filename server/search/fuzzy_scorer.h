// Scoring a whole list of records of one type against one query, for services that own a long
// fixed list and filter it on every keystroke (the emoji catalogue, the font families). The caller
// supplies the scoring function; the scorer parses the query once, keeps the records whose match
// reaches fuzzy::kMinCoverage and returns them best first, equal scores in list order.
//
// Lists of kParallelThreshold records or more are scored in chunks on Qt's global thread pool
// while the calling thread waits (and scores chunks itself meanwhile, so a busy pool, or a call
// from a pool thread, can never stall it). Each worker uses its own thread's matcher; the parsed
// query and the records are only read. The scoring function is therefore called from several
// threads at once and may only read shared state.
//
// One scorer serves one caller at a time; the returned span points into the scorer and lasts
// until its next call.
#pragma once

#include "server/search/fuzzy_matcher.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <type_traits>
#include <vector>

template <typename P>
struct Scored {
  P item = nullptr;
  std::int32_t score = 0;

  bool operator==(const Scored &) const = default;
};

namespace fuzzy {

inline constexpr std::size_t kParallelThreshold = 1000;
inline constexpr std::size_t kMinChunk = 256;

struct ChunkPlan {
  std::size_t chunk = 0;  // records per chunk; the last one may hold fewer
  std::size_t chunks = 0;

  bool operator==(const ChunkPlan &) const = default;
};

// One chunk per pool thread, none smaller than kMinChunk. `threads` below 1 counts as 1.
ChunkPlan planChunks(std::size_t records, int threads);

// The global pool's maximum thread count, at least 1.
int poolThreadCount();

namespace detail {
void runChunks(std::size_t chunks, void *context, void (*work)(void *context, std::size_t chunk));
}

// Calls work(k) once for every k below `chunks`, on the global pool and on the calling thread,
// and returns when all calls have returned. The first exception thrown is rethrown here.
template <typename Work>
void runChunks(std::size_t chunks, Work &&work) {
  using W = std::remove_reference_t<Work>;
  detail::runChunks(chunks, const_cast<void *>(static_cast<const void *>(&work)),
                    [](void *context, std::size_t chunk) { (*static_cast<W *>(context))(chunk); });
}

} // namespace fuzzy

template <typename T>
class FuzzyScorer {
public:
  using Entry = Scored<const T *>;

  // `scoring` is called as scoring(const T &, const fzf::Query &) and returns a fuzzy::Match.
  template <typename Scoring>
  std::span<const Entry> score(std::span<const T> items, std::string_view query, const Scoring &scoring) const {
    if (m_results.capacity() < items.size())
      m_results.reserve(items.size());
    fzf::Matcher &matcher = fzf::Matcher::threadInstance();
    const fzf::Query parsed(query, matcher);
    if (items.size() >= fuzzy::kParallelThreshold)
      return scoreParallel(items, parsed, scoring);
    return scoreSequential(items, parsed, scoring);
  }

  // On the calling thread alone.
  template <typename Scoring>
  std::span<const Entry> scoreSequential(std::span<const T> items, const fzf::Query &query,
                                         const Scoring &scoring) const {
    m_results.clear();
    for (const T &item : items) {
      const fuzzy::Match m = scoring(item, query);
      if (m.coverage >= fuzzy::kMinCoverage)
        m_results.push_back({&item, m.score});
    }
    sortResults(m_results.size());
    return {m_results.data(), m_results.size()};
  }

  // In chunks on the global pool. Each chunk packs its kept records to the front of its own
  // slots, so no worker touches another's memory; the caller then closes the gaps.
  template <typename Scoring>
  std::span<const Entry> scoreParallel(std::span<const T> items, const fzf::Query &query,
                                       const Scoring &scoring) const {
    const std::size_t n = items.size();
    const fuzzy::ChunkPlan plan = fuzzy::planChunks(n, fuzzy::poolThreadCount());
    m_results.resize(n);
    m_kept.assign(plan.chunks, 0);
    fuzzy::runChunks(plan.chunks, [&](std::size_t k) {
      const std::size_t begin = k * plan.chunk;
      const std::size_t end = std::min(n, begin + plan.chunk);
      std::size_t out = begin;
      for (std::size_t i = begin; i < end; ++i) {
        const fuzzy::Match m = scoring(items[i], query);
        if (m.coverage >= fuzzy::kMinCoverage)
          m_results[out++] = {&items[i], m.score};
      }
      m_kept[k] = out - begin;
    });
    std::size_t kept = plan.chunks > 0 ? m_kept[0] : 0;
    for (std::size_t k = 1; k < plan.chunks; ++k) {
      const auto from = m_results.begin() + static_cast<std::ptrdiff_t>(k * plan.chunk);
      std::move(from, from + static_cast<std::ptrdiff_t>(m_kept[k]),
                m_results.begin() + static_cast<std::ptrdiff_t>(kept));
      kept += m_kept[k];
    }
    sortResults(kept);
    return {m_results.data(), kept};
  }

private:
  // Highest score first; the entries are in list order and point into one array, so breaking
  // ties by address is the stable order without a stable sort's buffer.
  void sortResults(std::size_t count) const {
    std::sort(m_results.begin(), m_results.begin() + static_cast<std::ptrdiff_t>(count),
              [](const Entry &a, const Entry &b) { return a.score != b.score ? a.score > b.score : a.item < b.item; });
  }

  mutable std::vector<Entry> m_results;
  mutable std::vector<std::size_t> m_kept; // per chunk
};
