// Cold start of orvanta-server: from the process start in an empty profile (new keyring, new
// databases) to the "successfully started" line of its log. Needs the test keyring tools: run
// it as `tools/dev exec -- build/bin/bench_server_start`.
#include "tests/support/server_process.h"

#include <benchmark/benchmark.h>

static void BM_ServerColdStart(benchmark::State &state) {
  for (auto _ : state) {
    testsupport::TempProfile profile;
    testsupport::ServerProcess server(profile, {});
    if (!server.waitForLog("Orvanta server successfully started.")) {
      state.SkipWithError("the server did not start");
      break;
    }
    state.PauseTiming();
    server.stop();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ServerColdStart)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();
