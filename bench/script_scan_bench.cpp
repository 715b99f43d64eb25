// A scan of the script folders runs on the thread pool after every change and every 15 minutes.
// Measured: one scan of a tree of 5,000 files in 50 folders up to three levels deep, of which
// 1,000 are script commands; the rest are what script folders also hold: documents the scan passes
// over by name (.md, .txt, .svg, hidden and template files), images it reads and finds binary, and
// text helpers whose header does not parse (each logged, with logging off here).
// "Cold": every file's cached pages dropped first (posix_fadvise), so contents come from the disk
// (the folder entries stay cached); "warm": a rescan with everything cached. The tree is made in
// the working folder. The counters give p50 and p99 in milliseconds.
#include "bench/bench_stats.h"
#include "server/scripts/script_scan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 50;
constexpr int kFilesPerFolder = 100; // 20 scripts, 30 by name, 20 images, 20 helpers, 10 hidden

struct ScriptTree {
  ScriptTree() {
    if (!dir.isValid())
      throw std::runtime_error("no temporary folder");
    const std::string body(1500, '#');
    std::string image("\x89PNG\r\n\x1a\n", 8);
    image += std::string(2, '\0') + std::string(4000, 'x');
    for (int f = 0; f < kFolders; ++f) {
      // One to three levels: "g3/f7", "g3/f7/deep" ...
      fs::path folder = root / ("g" + std::to_string(f % 5)) / ("f" + std::to_string(f));
      if (f % 3 == 0)
        folder /= "deep";
      fs::create_directories(folder);
      const auto write = [&](const std::string &name, const std::string &text) {
        std::ofstream(folder / name, std::ios::binary) << text;
        files.push_back(folder / name);
      };
      for (int i = 0; i < 20; ++i)
        write("s" + std::to_string(i) + ".sh",
              "#!/bin/bash\n# @raycast.schemaVersion 1\n# @raycast.title Script " + std::to_string(f * 20 + i) +
                  "\n# @raycast.mode compact\n# @raycast.icon 🚀\n# @raycast.argument1 {\"type\":\"text\"}\n" + body +
                  "\necho done\n");
      for (int i = 0; i < 10; ++i) {
        write("doc" + std::to_string(i) + ".md", body);
        write("list" + std::to_string(i) + ".txt", body);
        write("icon" + std::to_string(i) + ".svg", body);
      }
      for (int i = 0; i < 20; ++i)
        write("image" + std::to_string(i) + ".png", image);
      for (int i = 0; i < 20; ++i)
        write("helper" + std::to_string(i) + ".json", "{\"key\": \"" + body + "\"}\n");
      for (int i = 0; i < 5; ++i) {
        write(".hidden" + std::to_string(i) + ".sh", body);
        write("t" + std::to_string(i) + ".template.sh", body);
      }
    }
    ::sync();
  }

  // Drops the cached pages of every file, so the next scan reads them from the disk.
  void dropCachedContents() const {
    for (const fs::path &file : files) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0)
        continue;
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      ::close(fd);
    }
  }

  // In the working folder rather than the temporary one, which may be a tmpfs that keeps every
  // page in memory whatever the advice.
  QTemporaryDir dir{QDir::currentPath() + QStringLiteral("/bench-script-scan-XXXXXX")};
  fs::path root = fs::path(dir.path().toStdString()) / "scripts";
  std::vector<fs::path> files;
};

ScriptTree &tree() {
  static ScriptTree instance;
  return instance;
}

void scan(benchmark::State &state, bool cold) {
  // 1,000 helpers fail to parse on every scan; their warnings would swamp the figures.
  QLoggingCategory::setFilterRules(QStringLiteral("orvanta.scripts.warning=false"));
  const ScriptTree &scripts = tree();
  std::vector<double> samples;
  for (auto _ : state) {
    if (cold)
      scripts.dropCachedContents();
    QElapsedTimer timer;
    timer.start();
    const auto found = scanScriptDirectories({scripts.root});
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    if (found.size() != std::size_t(kFolders) * 20)
      state.SkipWithError("wrong number of scripts found");
    state.SetIterationTime(ms / 1000.0);
    samples.push_back(ms);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  state.counters["files"] = double(scripts.files.size());
}

void BM_ScanCold(benchmark::State &state) { scan(state, true); }
BENCHMARK(BM_ScanCold)->Iterations(20)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ScanWarm(benchmark::State &state) { scan(state, false); }
BENCHMARK(BM_ScanWarm)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
