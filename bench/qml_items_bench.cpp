// The QML drawing helpers under load.
//  - MatchHighlighter over a 1 MB plain-text document with two terms: attaching the highlighter
//    (every block folded and searched, plus the first match over the whole text).
//  - Frame time of 2,000 SourceBlendRects in 20 colours, where the material order lets the
//    renderer merge equal rects into few batches; the argument 2000 gives every rect its own
//    colour for comparison. Needs the OpenGL scene graph:
//    `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_qml_items`.
#include "bench/bench_frames.h"
#include "bench/bench_random.h"
#include "server/images/image_qml.h"
#include "server/quick/document_highlighter.h"
#include "server/quick/quick_qml.h"

#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QSurfaceFormat>
#include <QTextDocument>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

constexpr std::string_view kWords[] = {"alpha", "über",  "straße", "naïve", "launcher", "window", "shell",
                                       "query", "résumé", "garden", "river", "éclair",   "north",  "engine"};

QString megabyteOfText() {
  BenchRandom random(36);
  QString text;
  text.reserve(1 << 20);
  int line = 0;
  while (text.size() < (1 << 20)) {
    text += random.pickText(kWords);
    text += ++line % 12 == 0 ? u'\n' : u' ';
  }
  return text;
}

void BM_MatchHighlighterOneMegabyte(benchmark::State &state) {
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData("import QtQuick\nTextEdit { textFormat: TextEdit.PlainText }", QUrl());
  std::unique_ptr<QObject> editor(component.create());
  editor->setProperty("text", megabyteOfText());
  auto *document = editor->property("textDocument").value<QQuickTextDocument *>();
  for (auto _ : state) {
    MatchHighlighter highlighter;
    highlighter.setColor(Qt::yellow);
    highlighter.setTerms({QStringLiteral("uber"), QStringLiteral("river")});
    highlighter.setTextDocument(document);
    benchmark::DoNotOptimize(highlighter.firstMatchPosition());
    highlighter.setTextDocument(nullptr);
  }
  state.SetBytesProcessed(state.iterations() * (1 << 20) * 2);
}
BENCHMARK(BM_MatchHighlighterOneMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SourceBlendRectFrame(benchmark::State &state) {
  const int colours = int(state.range(0));
  QQmlEngine engine;
  QQmlComponent component(&engine);
  component.setData(QStringLiteral(R"(
    import QtQuick
    import Orvanta
    Window {
      width: 1000; height: 800; visible: true
      Repeater {
        model: 2000
        SourceBlendRect {
          required property int index
          x: (index % 50) * 20; y: Math.floor(index / 50) * 20; width: 18; height: 18; radius: 4
          color: Qt.hsva((index % %1) / %1, 0.7, 0.9, 1)
          borderColor: "#40000000"; borderWidth: 1
        }
      }
    })")
                        .arg(colours)
                        .toUtf8(),
                    QUrl());
  std::unique_ptr<QObject> object(component.create());
  auto *window = qobject_cast<QQuickWindow *>(object.get());
  if (!window) {
    state.SkipWithError(component.errorString().toStdString().c_str());
    return;
  }
  renderFrame(*window); // the first frame builds the batches
  for (auto _ : state)
    renderFrame(*window);
}
BENCHMARK(BM_SourceBlendRectFrame)->Arg(20)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerImageQmlTypes();
  registerQuickQmlTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
