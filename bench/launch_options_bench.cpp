// Reading the launch options is on every server start's path; keep it cheap.
#include "server/app/launch_options.h"

#include <benchmark/benchmark.h>

static void BM_ParseLaunchOptions(benchmark::State &state) {
  const std::string text = R"({"open":true,"noExtensionRuntime":false,"config":"C:/Users/me/settings.json"})";
  for (auto _ : state)
    benchmark::DoNotOptimize(parseLaunchOptions(text));
}
BENCHMARK(BM_ParseLaunchOptions);
