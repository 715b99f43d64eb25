// A headless run of an installed extension's command without a view, from
// runBackgroundExtensionCommand to its completion: the runtime's set-up, "Manager/load",
// "Manager/ready" in the same turn, the child running the command, and the run's unload. Through
// the real script on the build root's node, in a temporary profile. p50 and p99 in milliseconds.
#include "bench/bench_stats.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/extensions/api/extension_command_runtime.h"
#include "server/extensions/manager/extension_manager.h"
#include "tests/support/extensions/test_extension_command.h"
#include "tests/support/temp_profile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QStandardPaths>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <vector>

namespace {

void BM_HeadlessNoViewRun(benchmark::State &state) {
  testsupport::TempProfile profile;
  qputenv("ORVANTA_NODE_BIN", QStandardPaths::findExecutable(QStringLiteral("node")).toUtf8());
  ServiceRegistry registry;
  ApplicationContext context;
  context.services = &registry;
  registry.setAppContext(&context);
  registry.setExtensionManager(std::make_unique<ExtensionManager>());
  if (!registry.extensionManager()->start()) {
    state.SkipWithError("the extension manager did not start");
    return;
  }
  const auto command = std::make_shared<testsupport::TestExtensionCommand>(
      std::filesystem::path(profile.root().toStdString()) / "extension", "quiet",
      "'use strict';\nexports.default = async () => {};\n");

  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    bool done = false;
    const auto started = runBackgroundExtensionCommand(registry, command, [&](const ExtensionCommandRuntime::Outcome &outcome) {
      done = true;
      if (!outcome)
        state.SkipWithError(outcome.error().c_str());
    });
    if (!started) {
      state.SkipWithError(started.error().c_str());
      return;
    }
    QDeadlineTimer deadline(30'000);
    while (!done && !deadline.hasExpired())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    if (!done) {
      state.SkipWithError("the run did not end");
      return;
    }
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  registry.extensionManager()->stop();
}
BENCHMARK(BM_HeadlessNoViewRun)->Iterations(200)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
