// The emoji picker searches the whole catalogue (5,059 items, each against its name, group name,
// catalogue keywords and the user's keywords) on every keystroke. Timed here for three typed
// queries with the global pool at one thread and at all threads; the time per iteration is the
// time per query. A few records with keywords and uses make the per-item record lookup real.
#include "server/pickers/glyph_service.h"

#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string_view>

namespace {

constexpr std::string_view kQueries[] = {"smile", "red heart", "ar"};

struct Fixture {
  QTemporaryDir dir;
  GlyphService service{std::filesystem::path(dir.path().toStdString()) / "emojis" / "emojis.json", nullptr};

  Fixture() {
    for (const std::string_view emoji : {"😀", "❤️", "👍", "🎉", "🔥", "😂", "🙏", "✨"}) {
      service.registerVisit(emoji);
      service.pin(emoji);
    }
    service.setKeywords("🪨", "party celebrate");
    service.setKeywords("🎉", "hooray yay");
  }
};

Fixture &fixture() {
  static Fixture instance;
  return instance;
}

void BM_GlyphSearch(benchmark::State &state) {
  GlyphService &service = fixture().service;
  QThreadPool *pool = QThreadPool::globalInstance();
  const int previous = pool->maxThreadCount();
  pool->setMaxThreadCount(static_cast<int>(state.range(1)));
  const std::string_view query = kQueries[static_cast<std::size_t>(state.range(0))];
  std::size_t found = 0;
  for (auto _ : state) {
    found = service.search(query).size();
    benchmark::DoNotOptimize(found);
  }
  pool->setMaxThreadCount(previous);
  state.counters["found"] = static_cast<double>(found);
  state.SetLabel(std::string(query));
}

void queriesAndThreads(benchmark::internal::Benchmark *b) {
  b->ArgNames({"query", "threads"});
  for (const int threads : {1, QThread::idealThreadCount()})
    for (std::int64_t query = 0; query < 3; ++query)
      b->Args({query, threads});
  b->UseRealTime()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(BM_GlyphSearch)->Apply(queriesAndThreads);

} // namespace
