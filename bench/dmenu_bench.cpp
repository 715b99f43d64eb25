// A keystroke in the dmenu picker filters every line the script sent: the lines are views into
// the request text, so a filter run only matches them and builds the shown rows. Measured over
// 100,000 made-up file paths, the size of a `find` listing piped in; the three-letter query is the
// usual length by the time the list has narrowed enough to be read.
#include "bench/bench_random.h"
#include "server/launcher/dmenu_section.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

constexpr std::string_view kFolders[] = {"src", "docs", "build", "tests", "assets", "config", "scripts", "lib"};
constexpr std::string_view kNames[] = {"main", "window", "report", "notes", "index", "server", "client",
                                       "theme", "readme", "settings", "parser", "layout"};
constexpr std::string_view kExtensions[] = {".cpp", ".h", ".md", ".json", ".png", ".txt"};

std::string makeLines(int count) {
  BenchRandom random(55);
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "/home/user/project/";
    text += random.pick(kFolders);
    text += '/';
    text += random.pick(kNames);
    text += std::to_string(random.below(1000));
    text += random.pick(kExtensions);
    text += '\n';
  }
  return text;
}

void BM_DMenuFilter(benchmark::State &state, std::string_view query) {
  const std::string content = makeLines(static_cast<int>(state.range(0)));
  DMenuSection section;
  section.setItems(DMenuSection::splitLines(content));
  for (auto _ : state) {
    section.setFilter(query);
    benchmark::DoNotOptimize(section.count());
  }
  state.counters["shown"] = section.count();
}

void BM_DMenuSplit(benchmark::State &state) {
  const std::string content = makeLines(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(DMenuSection::splitLines(content));
}

} // namespace

BENCHMARK_CAPTURE(BM_DMenuFilter, "rep", std::string_view("rep"))->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DMenuFilter, "xqz", std::string_view("xqz"))->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DMenuSplit)->Arg(100000)->Unit(benchmark::kMillisecond);
