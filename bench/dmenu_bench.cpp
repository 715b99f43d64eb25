// A keystroke in the dmenu picker filters every line the script sent: the lines are views into
// the request text, so a filter run only matches them and builds the shown rows. Measured over
// 100,000 made-up file paths, the size of a `find` listing piped in, and over a million; the
// three-letter query is the usual length by the time the list has narrowed enough to be read.
// What a person waits for at the window is bench_dmenu_typing's.
#include "bench/bench_random.h"
#include "server/launcher/dmenu/dmenu_section.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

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

// One filter run over the lines: on the calling thread alone, as a short list is filtered, and in
// chunks on the pool, as a long list is.
void BM_DMenuFilter(benchmark::State &state, std::string_view query, bool chunked) {
  DMenuLines lines;
  lines.content = makeLines(static_cast<int>(state.range(0)));
  lines.entries = DMenuSection::splitLines(lines.content);
  std::size_t shown = 0;
  for (auto _ : state) {
    const std::vector<DMenuSection::Row> rows = DMenuSection::filterLines(lines, query, chunked);
    shown = rows.size();
    benchmark::DoNotOptimize(rows.data());
  }
  state.counters["shown"] = double(shown);
}

void BM_DMenuSplit(benchmark::State &state) {
  const std::string content = makeLines(static_cast<int>(state.range(0)));
  for (auto _ : state)
    benchmark::DoNotOptimize(DMenuSection::splitLines(content));
}

} // namespace

BENCHMARK_CAPTURE(BM_DMenuFilter, "rep", std::string_view("rep"), false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DMenuFilter, "xqz", std::string_view("xqz"), false)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_DMenuFilter, "rep chunked", std::string_view("rep"), true)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(BM_DMenuFilter, "xqz chunked", std::string_view("xqz"), true)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_DMenuSplit)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
