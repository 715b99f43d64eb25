// The output view of a full-output script renders the whole output it keeps again whenever output
// arrived during a turn of the event loop. Measured: 1 MiB of coloured output (an SGR colour, a
// reset and a web link on every line, a multi-byte character now and then) arriving in 4 KiB reads,
// each decoded with the stream's decoder and followed by a render of everything so far, as when
// every read comes on a turn of its own (the worst case); and one render of the whole MiB. The
// counters give p50 and p99 in milliseconds: per read, and for the whole run of reads.
#include "bench/bench_stats.h"
#include "server/scripts/views/script_executor_view_host.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringDecoder>

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

constexpr qsizetype kOutputBytes = qsizetype(1) << 20;
constexpr qsizetype kReadBytes = 4096;

const QByteArray &colouredOutput() {
  static const QByteArray output = [] {
    QByteArray bytes;
    bytes.reserve(kOutputBytes + 256);
    for (int line = 0; bytes.size() < kOutputBytes; ++line) {
      const char *colour = line % 3 == 0 ? "\x1b[32m" : line % 3 == 1 ? "\x1b[33m" : "\x1b[31m";
      bytes += colour;
      bytes += "[step ";
      bytes += QByteArray::number(line);
      bytes += "]\x1b[0m building caf\xc3\xa9 module, see https://example.org/build/";
      bytes += QByteArray::number(line);
      bytes += "?log=1&tail=40 for details\n";
    }
    bytes.truncate(kOutputBytes);
    return bytes;
  }();
  return output;
}

void BM_RenderEachRead(benchmark::State &state) {
  const QByteArray &output = colouredOutput();
  std::vector<double> reads;
  std::vector<double> runs;
  for (auto _ : state) {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString kept;
    QElapsedTimer run;
    run.start();
    for (qsizetype at = 0; at < output.size(); at += kReadBytes) {
      QElapsedTimer read;
      read.start();
      kept += QString(decoder.decode(output.sliced(at, std::min(kReadBytes, output.size() - at))));
      const QString html = renderScriptOutputHtml(kept, QStringLiteral("Cascadia Mono"));
      benchmark::DoNotOptimize(html.size());
      reads.push_back(double(read.nsecsElapsed()) / 1e6);
    }
    const double ms = double(run.nsecsElapsed()) / 1e6;
    runs.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["read_p50_ms"] = percentile(reads, 0.50);
  state.counters["read_p99_ms"] = percentile(reads, 0.99);
  state.counters["run_p50_ms"] = percentile(runs, 0.50);
  state.counters["run_p99_ms"] = percentile(runs, 0.99);
}
BENCHMARK(BM_RenderEachRead)->Iterations(5)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RenderWholeOutput(benchmark::State &state) {
  const QString text = QString::fromUtf8(colouredOutput());
  std::vector<double> samples;
  for (auto _ : state) {
    QElapsedTimer timer;
    timer.start();
    const QString html = renderScriptOutputHtml(text, QStringLiteral("Cascadia Mono"));
    benchmark::DoNotOptimize(html.size());
    const double ms = double(timer.nsecsElapsed()) / 1e6;
    samples.push_back(ms);
    state.SetIterationTime(ms / 1000.0);
  }
  state.counters["p50_ms"] = percentile(samples, 0.50);
  state.counters["p99_ms"] = percentile(samples, 0.99);
}
BENCHMARK(BM_RenderWholeOutput)->Iterations(50)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

// The theme the colours come from lives in an application.
int main(int argc, char **argv) {
  QCoreApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
