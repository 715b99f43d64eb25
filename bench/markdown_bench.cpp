// A streamed AI answer in the markdown model: about 20 KB of markdown without math (headings,
// paragraphs with emphasis, inline code and links, nested lists, a table, quotes and code blocks
// in several languages) handed to setMarkdown in 200 growing steps, as the chat transcript does
// while the answer arrives. Each step parses the whole text so far on the GUI thread, highlights
// its code and merges the rows; p50 and p99 are per step. Also the hard documents of
// bench_hostile_markdown.h, each parsed into a new model.
#include "bench/bench_hostile_markdown.h"
#include "bench/bench_stats.h"
#include "server/markdown/markdown_model.h"

#include <QElapsedTimer>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

QString answerSection(int n) {
  const QString i = QString::number(n);
  return QStringLiteral(
             "## Step %1: reading the configuration\n\n"
             "The loader reads **every file** under the profile folder, merges the *imports* in order and keeps the "
             "last good value when a file fails to parse. See [the notes](https://example.org/notes/%1) and the "
             "`ConfigManager::reload` call, which runs on the GUI thread.\n\n"
             "- First, the default configuration is read from the resources.\n"
             "- Then the user's file, with `imports` resolved relative to it:\n"
             "  - a missing import is logged once;\n"
             "  - a broken one keeps the earlier values.\n"
             "- Finally the environment overrides are applied.\n\n"
             "```cpp\n"
             "std::expected<Config, QString> load(const std::filesystem::path &path) {\n"
             "  const auto text = core::readRegularFile(path, core::kMaxProfileFileSize);\n"
             "  if (!text)\n"
             "    return std::unexpected(text.error()); // step %1\n"
             "  for (int i = 0; i < 10; ++i)\n"
             "    merge(parse(*text), i);\n"
             "  return Config{};\n"
             "}\n"
             "```\n\n"
             "| Setting | Default | Meaning |\n"
             "|---|:-:|--:|\n"
             "| `theme` | orvanta-dark | the colours |\n"
             "| `font.size` | 10 | points |\n\n"
             "> **Note:** a change of the file while the server runs is picked up at once.\n\n"
             "```python\n"
             "def merge(base, extra):\n"
             "    \"\"\"Later values win.\"\"\"\n"
             "    for key, value in extra.items():\n"
             "        base[key] = value  # %1\n"
             "    return base\n"
             "```\n\n"
             "1. Open the settings.\n"
             "2. Change the value.\n"
             "3. Save; the launcher follows ~~after a restart~~ at once.\n\n")
      .arg(i);
}

QString answer() {
  QString text;
  for (int n = 1; text.size() < 20 * 1024; ++n)
    text += answerSection(n);
  return text.left(20 * 1024);
}

void BM_StreamedAnswer(benchmark::State &state) {
  const QString text = answer();
  constexpr int kSteps = 200;
  std::vector<double> samples;
  int rows = 0;
  for (auto _ : state) {
    MarkdownModel model;
    for (int step = 1; step <= kSteps; ++step) {
      const QString prefix = text.left(text.size() * step / kSteps);
      QElapsedTimer timer;
      timer.start();
      model.setMarkdown(prefix);
      samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    if (model.isLoading())
      throw std::runtime_error("the answer took the worker path: it must hold no math");
    rows = model.rowCount();
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
  state.counters["rows"] = rows;
  state.counters["answer_kib"] = double(text.size()) / 1024.0;
}
BENCHMARK(BM_StreamedAnswer)->Iterations(5)->Unit(benchmark::kMillisecond);

// The whole answer once, as a restored message is shown.
void BM_WholeAnswer(benchmark::State &state) {
  const QString text = answer();
  std::vector<double> samples;
  for (auto _ : state) {
    MarkdownModel model;
    QElapsedTimer timer;
    timer.start();
    model.setMarkdown(text);
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_WholeAnswer)->Iterations(50)->Unit(benchmark::kMillisecond);

// Each of the hard documents into a new model: the parse and block building, to the rows, on
// whichever thread the model gives them; `gui_ms` is what the set itself held the calling thread.
void BM_HostileDocumentModel(benchmark::State &state) {
  const QString text = hostileDocument(int(state.range(0)), 0);
  std::vector<double> samples;
  std::vector<double> held;
  int rows = 0;
  for (auto _ : state) {
    MarkdownModel model;
    QElapsedTimer timer;
    timer.start();
    model.setMarkdown(text);
    held.push_back(double(timer.nsecsElapsed()) / 1e6);
    while (model.isLoading())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    samples.push_back(double(timer.nsecsElapsed()) / 1e6);
    rows = model.rowCount();
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["gui_ms"] = percentile(held, 0.50);
  state.counters["rows"] = rows;
}
BENCHMARK(BM_HostileDocumentModel)->ArgName("document")->DenseRange(0, 11)->Iterations(3)->Unit(benchmark::kMillisecond);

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
