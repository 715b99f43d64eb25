// Formula rendering: the math thread's start (MathJax loaded into a fresh script engine), the
// first formula of a fresh engine (its code still cold), and a warm inline formula through the
// whole render path (MathJax layout, canvas, SVG painting, registry) with a formula not seen
// before in every sample, and MathJax's share of it alone. p50 and p99 per sample. Last, the
// longest formula allowed.
#include "bench/bench_stats.h"
#include "server/markdown/markdown_math.h"
#include "server/markdown/mathjax_engine.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>

namespace {

double elapsedMs(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

void BM_EngineStartAndFirstFormula(benchmark::State &state) {
  std::vector<double> starts;
  std::vector<double> firsts;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    auto engine = std::make_unique<math::MathJaxEngine>();
    if (!engine->warmUp())
      throw std::runtime_error("MathJax did not load");
    starts.push_back(elapsedMs(timer));
    timer.restart();
    if (!engine->texToSvg(QStringLiteral("\\frac{a}{b} + x^2"), false))
      throw std::runtime_error("the first formula failed");
    firsts.push_back(elapsedMs(timer));
  }
  state.counters["start_p50_ms"] = percentile(starts, 0.50);
  state.counters["start_p99_ms"] = percentile(starts, 0.99);
  state.counters["first_p50_ms"] = percentile(firsts, 0.50);
  state.counters["first_p99_ms"] = percentile(firsts, 0.99);
}
BENCHMARK(BM_EngineStartAndFirstFormula)->Iterations(8)->Unit(benchmark::kMillisecond);

void BM_WarmInlineFormula(benchmark::State &state) {
  math::MathJaxEngine::instance().warmUp();
  for (int i = 0; i < 20; ++i) // warm the engine's code paths
    math::render(QStringLiteral("\\alpha_{%1} + \\sqrt{x}").arg(i), false, Qt::black);
  std::vector<double> samples;
  int n = 0;
  for (auto _ : state) {
    const QString latex = QStringLiteral("x_{%1}^2 + \\frac{1}{n} = \\sum_{k=0}^{%1} a_k").arg(++n);
    QElapsedTimer timer;
    timer.start();
    const auto resource = math::render(latex, false, Qt::black);
    samples.push_back(elapsedMs(timer));
    if (!resource)
      throw std::runtime_error("a warm formula failed");
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_WarmInlineFormula)->Iterations(200)->Unit(benchmark::kMillisecond);

// MathJax's share of a warm formula: the layout on the math thread alone.
void BM_WarmMathJaxLayout(benchmark::State &state) {
  math::MathJaxEngine &engine = math::MathJaxEngine::instance();
  engine.warmUp();
  std::vector<double> samples;
  int n = 0;
  for (auto _ : state) {
    const QString latex = QStringLiteral("x_{%1}^2 + \\frac{1}{n} = \\sum_{k=0}^{%1} a_k").arg(++n);
    QElapsedTimer timer;
    timer.start();
    if (!engine.texToSvg(latex, false))
      throw std::runtime_error("a warm formula failed");
    samples.push_back(elapsedMs(timer));
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_WarmMathJaxLayout)->Iterations(200)->Unit(benchmark::kMillisecond);

// The longest formula the renderer takes (8,192 characters): the math thread is held this long,
// and every other formula waits behind it.
void BM_LongestFormulaLayout(benchmark::State &state) {
  // An engine of its own, whose budget lets the formula run to its end on a busy machine.
  math::MathJaxEngine::Options options;
  options.budget = std::chrono::minutes(5);
  math::MathJaxEngine engine(options);
  engine.warmUp();
  QString latex;
  for (int i = 0; latex.size() < 8192 - 32; ++i)
    latex += QStringLiteral("x_{%1}^{2} + \\frac{a}{b} + ").arg(i % 10);
  latex += QStringLiteral("y");
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    if (!engine.texToSvg(latex, false))
      throw std::runtime_error("the longest formula failed");
    samples.push_back(elapsedMs(timer));
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
}
BENCHMARK(BM_LongestFormulaLayout)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
