// The font browser's filter, one keystroke at a time: the build root's installed families (Noto and
// DejaVu, scored on the calling thread below 1,000) and 1,000 synthetic names (scored in parallel
// chunks). Each sample is one setFilter of a growing prefix, rows rebuilt; counters give p50 and
// p99 in milliseconds.
#include "bench/bench_stats.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/pickers/font_grid_model.h"
#include "server/themes/font_service.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// 1,000 made-up Latin families over a fixed word list, none of them installed.
FontPlatform syntheticPlatform() {
  static const QStringList words{"Noto", "Sans", "Serif", "Mono", "Grotesk", "Display", "Text", "Slab",
                                 "Round", "Condensed", "Humanist", "Geometric", "Code", "Book", "Neo"};
  QStringList names;
  for (int i = 0; i < 1000; ++i)
    names << QStringLiteral("%1 %2 %3 %4").arg(words[i % words.size()], words[(i / 3) % words.size()],
                                               words[(i / 7) % words.size()]).arg(i);
  FontPlatform platform;
  platform.hasFamily = [names](const QString &family) { return names.contains(family); };
  platform.fixedPitchSystemFamily = [] { return QString(); };
  platform.addApplicationFont = [](const QString &) { return std::optional<QStringList>(); };
  platform.families = [names] { return names; };
  platform.isSmoothlyScalable = [](const QString &) { return true; };
  platform.isFixedPitch = [](const QString &family) { return family.contains(QStringLiteral("Mono")); };
  platform.writingSystems = [](const QString &) { return QList<QFontDatabase::WritingSystem>{QFontDatabase::Latin}; };
  return platform;
}

void typeQuery(benchmark::State &state, std::unique_ptr<FontService> fonts) {
  ServiceRegistry registry;
  registry.setFontService(std::move(fonts));
  ApplicationContext context;
  context.services = &registry;
  FontGridModel model;
  model.setContext(&context, nullptr);
  model.initialize();
  state.counters["families"] = double(model.families().size());

  const QString query = QStringLiteral("noto sans mono");
  std::vector<double> samples;
  for (auto _ : state) {
    for (qsizetype length = 1; length <= query.size(); ++length) {
      QElapsedTimer timer;
      timer.start();
      model.setFilter(query.left(length));
      samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    model.setFilter(QString());
    state.SetIterationTime(samples.back() / 1000.0);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}

void BM_FilterInstalledFamilies(benchmark::State &state) { typeQuery(state, std::make_unique<FontService>()); }
BENCHMARK(BM_FilterInstalledFamilies)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_FilterThousandFamilies(benchmark::State &state) {
  typeQuery(state, std::make_unique<FontService>(syntheticPlatform()));
}
BENCHMARK(BM_FilterThousandFamilies)->Iterations(30)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The font service needs the GUI application.
int main(int argc, char **argv) {
  QGuiApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
