// 500 distinct local images through the image stream: cold (files never read before) and warm
// (the same references again, answered from the caches). Reports images per second and the
// process's peak resident memory. Run as `tools/dev exec -- build/bin/bench_image_stream`.
#include "server/images/image_stream.h"
#include "server/images/image_url.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <vector>

namespace {

constexpr int kImages = 500;
const QSize kSize(32, 32);

// Writes `count` distinct PNG files; each batch gets a fresh folder, so cold means cold.
std::vector<QString> writeImages(const QTemporaryDir &dir, int batch, int count) {
  std::vector<QString> paths;
  for (int i = 0; i < count; ++i) {
    QImage image(96, 96, QImage::Format_ARGB32);
    image.fill(QColor::fromHsv((i * 7 + batch * 13) % 360, 200, 100 + (i % 150)));
    const QString path = dir.filePath(QStringLiteral("b%1-i%2.png").arg(batch).arg(i));
    image.save(path);
    paths.push_back(path);
  }
  return paths;
}

// Loads every path through a stream of its own and waits until each gave a frame or failed.
int loadAll(const std::vector<QString> &paths) {
  std::vector<std::unique_ptr<ImageStream>> streams;
  int pending = 0;
  int loaded = 0;
  QEventLoop loop;
  for (const QString &path : paths) {
    auto stream = std::make_unique<ImageStream>(ImageURL::local(path), kSize, ImageStream::Options{});
    ++pending;
    auto done = [&pending, &loop] {
      if (--pending == 0)
        loop.quit();
    };
    QObject::connect(stream.get(), &ImageStream::frameReady, &loop, [&loaded, done](const QImage &) {
      ++loaded;
      done();
    });
    QObject::connect(stream.get(), &ImageStream::failed, &loop, done);
    stream->start(); // a cache hit answers inside start(), the rest through the event loop
    streams.push_back(std::move(stream));
  }
  if (pending > 0) {
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    loop.exec();
  }
  return loaded;
}

double peakResidentMiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_maxrss) / 1024.0;
}

void BM_StreamColdLocalImages(benchmark::State &state) {
  QTemporaryDir dir;
  int batch = 0;
  int loaded = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto paths = writeImages(dir, batch++, kImages);
    state.ResumeTiming();
    loaded += loadAll(paths);
  }
  state.counters["images_per_s"] = benchmark::Counter(double(loaded), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_StreamColdLocalImages)->Iterations(3)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_StreamWarmLocalImages(benchmark::State &state) {
  QTemporaryDir dir;
  const auto paths = writeImages(dir, 1000, kImages);
  loadAll(paths); // fills the caches
  int loaded = 0;
  for (auto _ : state)
    loaded += loadAll(paths);
  state.counters["images_per_s"] = benchmark::Counter(double(loaded), benchmark::Counter::kIsRate);
  state.counters["peak_rss_MiB"] = peakResidentMiB();
}
BENCHMARK(BM_StreamWarmLocalImages)->Iterations(10)->UseRealTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
