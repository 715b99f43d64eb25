// A theme rescan runs on the GUI thread whenever a theme folder changes. Measured: how long one
// scan holds its caller with twenty ordinary themes beside one file of 200,000 keys that are no
// colour role, both on the first scan (nothing read yet) and on a rescan with nothing changed.
// The counters give p50 and p99 in milliseconds; a frame is 16 ms.
#include "bench/bench_stats.h"
#include "server/themes/theme_database.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void ensureApplication() {
  if (QCoreApplication::instance())
    return;
  static int argc = 1;
  static char name[] = "bench_theme_scan";
  static char *argv[] = {name, nullptr};
  static QCoreApplication application(argc, argv);
}

struct ThemeFolder {
  ThemeFolder() {
    if (!dir.isValid())
      throw std::runtime_error("no temporary folder");
    const std::string meta = "[meta]\nname = 'n'\ndescription = ''\nvariant = 'dark'\n";
    for (int i = 0; i < 20; ++i)
      std::ofstream(path / ("theme-" + std::to_string(i) + ".toml"))
          << meta << "[colors.core]\nbackground = '#10" << 10 + i << "20'\nforeground = 'colors.accents.red'\n";
    std::string huge;
    char line[32];
    for (int i = 0; i < 200000; ++i)
      huge.append(line, static_cast<std::size_t>(std::snprintf(line, sizeof line, "k%06d = 1\n", i)));
    std::ofstream(path / "huge.toml") << huge << meta;
    // Written well before the scans, as a file that sits in the folder would be.
    for (const auto &entry : fs::directory_iterator(path))
      fs::last_write_time(entry.path(), fs::file_time_type::clock::now() - std::chrono::minutes(1));
  }
  QTemporaryDir dir;
  fs::path path = dir.path().toStdString();
};

void report(benchmark::State &state, std::vector<double> &samples) {
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}

void BM_FirstScan(benchmark::State &state) {
  ensureApplication();
  ThemeFolder folder;
  std::vector<double> samples;
  for (auto _ : state) {
    ThemeDatabase database({folder.path});
    QElapsedTimer timer;
    timer.start();
    database.scan();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    samples.push_back(ms);
  }
  report(state, samples);
}
BENCHMARK(BM_FirstScan)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RescanUnchanged(benchmark::State &state) {
  ensureApplication();
  ThemeFolder folder;
  ThemeDatabase database({folder.path});
  database.scan();
  while (database.readingInBackground())
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    database.scan();
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    state.SetIterationTime(ms / 1000.0);
    samples.push_back(ms);
  }
  report(state, samples);
}
BENCHMARK(BM_RescanUnchanged)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
