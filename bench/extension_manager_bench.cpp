// A command's road through the extension manager's child: "Manager/load", "Manager/ready" and
// "Manager/unload" of a no-view command, through the real script on the build root's node, in a
// temporary profile. p50 and p99 in milliseconds, wall time of the whole road per sample.
#include "bench/bench_stats.h"
#include "server/core/directories.h"
#include "server/extensions/manager/extension_manager.h"
#include "tests/support/temp_profile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <vector>

namespace {

// Runs the event loop until the future has its result; false after 30 s.
template <class T> bool await(const manager::Future<T> &future) {
  QDeadlineTimer deadline(30'000);
  while (!future.isFinished()) {
    if (deadline.hasExpired())
      return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
  }
  return true;
}

void BM_NoViewCommandRoad(benchmark::State &state) {
  testsupport::TempProfile profile;
  qputenv("ORVANTA_NODE_BIN", QStandardPaths::findExecutable(QStringLiteral("node")).toUtf8());
  const std::filesystem::path entrypoint = std::filesystem::path(profile.root().toStdString()) / "command.js";
  std::ofstream(entrypoint) << "'use strict';\nexports.default = async () => {};\n";
  ExtensionManager extensions;
  if (!extensions.start()) {
    state.SkipWithError("the extension manager did not start");
    return;
  }
  manager::ManagerService *service = extensions.client().service();
  manager::Manager_load_Params load;
  load.opts.mode = manager::CommandMode::NoView;
  load.opts.orvanta_path = core::dataDir().string();
  load.opts.entrypoint = entrypoint.string();
  load.opts.command_name = "command";
  load.opts.extension_id = "bench";
  load.opts.extension_name = "bench";
  load.opts.owner_or_author_name = "bench";

  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const auto loaded = service->load(load);
    if (!await(loaded) || !loaded.result()) {
      state.SkipWithError("load failed");
      return;
    }
    const std::string session = loaded.result()->session_id;
    const auto ready = service->ready({session});
    if (!await(ready) || !ready.result() || ready.result()->error) {
      state.SkipWithError("ready failed");
      return;
    }
    if (!await(service->unload({session}))) {
      state.SkipWithError("unload failed");
      return;
    }
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  extensions.stop();
}
BENCHMARK(BM_NoViewCommandRoad)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
