// Rendering built-in icons is the bulk of what the image pool does while a list scrolls; these
// report icons per second (items_per_second) for 1,000 icons at 32 px, plain and fully styled.
#include "server/images/builtin_icons.h"
#include "server/images/image_rendering.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kIconsPerRun = 1000;

void ensureApplication() {
  static std::unique_ptr<QGuiApplication> app = [] {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
      qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "bench_image_rendering";
    static char *argv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(argc, argv);
  }();
}

// 1,000 names walking the catalogue in order (and round again).
std::vector<QString> iconNames() {
  std::vector<QString> names;
  names.reserve(kIconsPerRun);
  for (int i = 0; static_cast<int>(names.size()) < kIconsPerRun; ++i) {
    const auto icon = static_cast<BuiltinIcons::BuiltinIcon>(i % BuiltinIcons::kBuiltinIconCount);
    if (const char *name = builtinIconName(icon))
      names.push_back(QString::fromLatin1(name));
  }
  return names;
}

} // namespace

static void BM_RenderBuiltinIcons32(benchmark::State &state) {
  ensureApplication();
  const auto names = iconNames();
  for (auto _ : state) {
    for (const QString &name : names)
      benchmark::DoNotOptimize(ImageRendering::renderBuiltinIcon(name, QSize(32, 32)));
  }
  state.SetItemsProcessed(state.iterations() * kIconsPerRun);
}
BENCHMARK(BM_RenderBuiltinIcons32)->Unit(benchmark::kMillisecond);

// Render, tint, plate and badge: what a styled root item costs.
static void BM_RenderStyledIcons32(benchmark::State &state) {
  ensureApplication();
  const auto names = iconNames();
  const QSize size(32, 32);
  for (auto _ : state) {
    for (const QString &name : names) {
      QImage image = ImageRendering::renderBuiltinIcon(name, ImageRendering::glyphSize(size));
      ImageRendering::applyIconStyle(image, Qt::white, QColor(40, 120, 220), size, ZephPainter::ImageMaskType::None);
      ImageRendering::drawBadge(image, QStringLiteral("check"));
      benchmark::DoNotOptimize(image);
    }
  }
  state.SetItemsProcessed(state.iterations() * kIconsPerRun);
}
BENCHMARK(BM_RenderStyledIcons32)->Unit(benchmark::kMillisecond);
