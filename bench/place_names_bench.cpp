// Zone words are resolved while the user types "3pm in ...", so a lookup must cost far less than
// a keystroke. Measured over bench/data/place-queries.txt (200 queries: places, qualified places,
// misses and zone words): lookups per second through the gazetteer alone and through the whole
// zone-word resolution. A miss walks every step of the resolution, the scan of every zone name of
// the database and the scan of its links included; BM_ResolveMiss shows that cost alone.
#include "server/calculator/engine/place_gazetteer.h"
#include "server/calculator/engine/place_names.h"
#include "server/calculator/engine/zone_words.h"

#include "bench/bench_queries.h"

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

namespace {

// Lines by group ("places", "qualified", "misses", "zones") and all of them under "".
const bench::QueryGroups &queries() {
  static const bench::QueryGroups groups = bench::readQueryGroups(ORVANTA_PLACE_QUERIES);
  return groups;
}

const std::vector<std::string> &group(const char *name) { return queries().at(name); }

void findCity(benchmark::State &state, const char *name) {
  const auto &lines = group(name);
  for (auto _ : state)
    for (const std::string &line : lines)
      benchmark::DoNotOptimize(tallix::findCityTimeZone(line));
  state.SetItemsProcessed(std::int64_t(state.iterations() * lines.size()));
}

void resolve(benchmark::State &state, const char *name) {
  tallix::setSystemZone(tallix::locateZoneOrNull("Europe/Berlin")); // no /etc/localtime needed
  const auto &lines = group(name);
  for (auto _ : state)
    for (const std::string &line : lines)
      benchmark::DoNotOptimize(tallix::resolveTimeZone(line));
  state.SetItemsProcessed(std::int64_t(state.iterations() * lines.size()));
}

void BM_FoldPlaceName(benchmark::State &state) {
  const auto &lines = group("");
  for (auto _ : state)
    for (const std::string &line : lines)
      benchmark::DoNotOptimize(tallix::foldPlaceName(line));
  state.SetItemsProcessed(std::int64_t(state.iterations() * lines.size()));
}

void BM_ResolveMiss(benchmark::State &state) {
  (void)tallix::resolveTimeZone("warm up"); // the database is loaded on first use
  for (auto _ : state)
    benchmark::DoNotOptimize(tallix::resolveTimeZone("qwertyuiop"));
  state.SetItemsProcessed(std::int64_t(state.iterations()));
}

BENCHMARK(BM_FoldPlaceName);
BENCHMARK_CAPTURE(findCity, all, "");
BENCHMARK_CAPTURE(findCity, places, "places");
BENCHMARK_CAPTURE(findCity, qualified, "qualified");
BENCHMARK_CAPTURE(findCity, misses, "misses");
BENCHMARK_CAPTURE(resolve, all, "");
BENCHMARK_CAPTURE(resolve, places, "places");
BENCHMARK_CAPTURE(resolve, qualified, "qualified");
BENCHMARK_CAPTURE(resolve, misses, "misses");
BENCHMARK_CAPTURE(resolve, zones, "zones");
BENCHMARK(BM_ResolveMiss);

} // namespace
