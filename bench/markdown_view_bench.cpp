// A markdown text as a reader meets it: a 1,000-block document (paragraphs with a heading, a
// list, a code block, a table and a quote every so often) in a MarkdownText on a real window
// with the real singletons.
//  - A new document (`markdown` set to text that does not extend the old one) to the first frame.
//  - One view height of scrolling to the next frame; the walk turns back at the ends. A reader's
//    steps leave the view the moment between two key presses to make the cache margins;
//    back-to-back steps are also reported.
//  - A frame with nothing changed, the renderer's own share of the two above.
//  - A paragraph that is one word of a megabyte, and each of the hard documents of
//    bench_hostile_markdown.h: from the text to the frame that shows its first rows, and the
//    longest the GUI thread went without answering meanwhile and in the three seconds after.
// Needs the OpenGL scene graph:
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_markdown_view`.
#include "bench/bench_frames.h"
#include "bench/bench_hostile_markdown.h"
#include "bench/bench_stats.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "server/images/image_qml.h"
#include "server/launcher/launcher_qml.h"
#include "server/markdown/document_layout.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/markdown_qml.h"
#include "server/quick/quick_qml.h"
#include "server/themes/theme_qml.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

constexpr int kBlocks = 1000;

QString documentText(int variant) {
  QString text;
  for (int i = 0; i < kBlocks; ++i) {
    switch (i % 20) {
    case 0:
      text += QStringLiteral("## Section %1.%2\n\n").arg(variant).arg(i);
      break;
    case 5:
      text += QStringLiteral("- item one of block %1\n- item two\n  1. nested\n\n").arg(i);
      break;
    case 10:
      text += QStringLiteral("```cpp\nint block = %1;\nreturn block * 2;\n```\n\n").arg(i);
      break;
    case 15:
      text += QStringLiteral("| a | b | c |\n|---|:-:|--:|\n| %1 | two | three |\n| four | five | six |\n\n").arg(i);
      break;
    case 18:
      text += QStringLiteral("> A quoted line of block %1.\n\n").arg(i);
      break;
    default:
      text += QStringLiteral("Paragraph %1 holds a sentence or two of ordinary text, long enough to wrap onto a "
                             "second line in a window of this width, with *emphasis* and `code`.\n\n")
                  .arg(i);
    }
  }
  return text;
}

struct MarkdownWindow {
  QTemporaryDir profile;
  config::Manager config{QDir(profile.path()).filePath("settings.json").toStdString()};
  QQmlEngine engine;
  std::unique_ptr<QObject> object;
  QQuickWindow *window = nullptr;
  QQuickItem *text = nullptr;
  QQuickItem *flickable = nullptr;

  MarkdownWindow() {
    qmlSingletonInstances().insert(&engine, new ConfigBridge(config, false, &engine));
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import Orvanta
      Window {
        property alias text: text
        readonly property Item flickable: text.view.documentView
        width: 700; height: 600; visible: true
        MarkdownText { id: text; anchors.fill: parent }
      })",
                      QUrl());
    object.reset(component.create());
    window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
      qWarning("%s", qPrintable(component.errorString()));
      return;
    }
    text = window->property("text").value<QQuickItem *>();
    flickable = window->property("flickable").value<QQuickItem *>();
    renderFrame(*window);
  }
};

void BM_MarkdownSetToFirstFrame(benchmark::State &state) {
  MarkdownWindow scene;
  if (!scene.text) {
    state.SkipWithError("the markdown window did not load");
    return;
  }
  const QString documents[] = {documentText(1), documentText(2)};
  std::vector<double> samples;
  int next = 0;
  for (auto _ : state) {
    if (!keepFrameSample(state, samples, changeToFrame(*scene.window, [&] {
      scene.text->setProperty("markdown", documents[next]);
    })))
      return;
    next = 1 - next;
  }
  reportFrameSamples(state, samples);
}
BENCHMARK(BM_MarkdownSetToFirstFrame)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

// Argument 1: a reader's steps, each once the previous one's delegates of the cache margins are
// made; 0: steps back to back, so each also pays for what the one before left.
void BM_MarkdownScrollStepToFrame(benchmark::State &state) {
  MarkdownWindow scene;
  if (!scene.text) {
    state.SkipWithError("the markdown window did not load");
    return;
  }
  scene.text->setProperty("markdown", documentText(1));
  renderFrame(*scene.window);
  const auto *layout = scene.flickable->property("layout").value<DocumentLayout *>();
  if (!layout) {
    state.SkipWithError("the markdown view has no document layout");
    return;
  }
  sampleScrollSteps(
      state, *scene.window, *scene.flickable, state.range(0) != 0, [&] { return !layout->cacheTimer().isActive(); },
      [&](double) {
        return std::pair{scene.flickable->property("minimumY").toDouble(),
                         scene.flickable->property("maximumY").toDouble()};
      });
}
BENCHMARK(BM_MarkdownScrollStepToFrame)
    ->ArgName("settled")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same window, halfway down the document, drawing a frame with nothing changed: what the
// test display's renderer alone costs, to read the figures above against.
void BM_MarkdownFrameAlone(benchmark::State &state) {
  MarkdownWindow scene;
  if (!scene.text) {
    state.SkipWithError("the markdown window did not load");
    return;
  }
  scene.text->setProperty("markdown", documentText(1));
  renderFrame(*scene.window);
  const double minY = scene.flickable->property("minimumY").toDouble();
  const double maxY = scene.flickable->property("maximumY").toDouble();
  scene.flickable->setProperty("contentY", (minY + maxY) / 2);
  processEventsUntil([] { return false; }, 2000);
  renderFrame(*scene.window);
  sampleUnchangedFrames(state, *scene.window);
}
BENCHMARK(BM_MarkdownFrameAlone)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// A paragraph that is one word of a megabyte, as an extension's detail may be: from the text to
// its first frame, and the longest single step of the GUI thread in the three seconds after, while
// the layout measures the rest of the paragraph's pieces in the background. Each sample is a new
// text, so nothing is kept from the one before.
void BM_HugeParagraph(benchmark::State &state) {
  MarkdownWindow scene;
  if (!scene.text) {
    state.SkipWithError("the markdown window did not load");
    return;
  }
  const QString words[] = {QString(1 << 20, u'w'), QString(1 << 20, u'v')};
  std::vector<double> firstFrames;
  std::vector<double> longestSteps;
  int next = 0;
  for (auto _ : state) {
    const std::optional<double> frame =
        changeToFrame(*scene.window, [&] { scene.text->setProperty("markdown", words[next]); });
    if (!keepFrameSample(state, firstFrames, frame))
      return;
    next = 1 - next;
    QElapsedTimer quiet;
    quiet.start();
    QElapsedTimer step;
    step.start();
    double longest = 0;
    while (quiet.elapsed() < 3000) {
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      longest = std::max(longest, double(step.nsecsElapsed()) / 1e6);
      step.restart();
    }
    longestSteps.push_back(longest);
  }
  state.counters["first_frame_p50_ms"] = percentile(firstFrames, 0.50);
  state.counters["longest_step_p50_ms"] = percentile(longestSteps, 0.50);
  state.counters["longest_step_max_ms"] = *std::max_element(longestSteps.begin(), longestSteps.end());
}
BENCHMARK(BM_HugeParagraph)->Iterations(4)->UseManualTime()->Unit(benchmark::kMillisecond);

// The longest the GUI thread went without turning its event loop, seen by a timer that asks for
// every millisecond: what an IPC request arriving in the worst moment waits for.
class StallProbe {
public:
  StallProbe() {
    m_timer.setInterval(1);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
      m_longest = std::max(m_longest, double(m_since.nsecsElapsed()) / 1e6);
      m_since.restart();
    });
    m_since.start();
    m_timer.start();
  }
  double longest() const { return m_longest; }

private:
  QTimer m_timer;
  QElapsedTimer m_since;
  double m_longest = 0;
};

// From such a document to its first frame (the one that shows its first rows), and the longest
// stall of the GUI thread from the change until three seconds after that frame, while the layout
// measures the rest in the background.
void BM_HostileDocument(benchmark::State &state) {
  MarkdownWindow scene;
  if (!scene.text) {
    state.SkipWithError("the markdown window did not load");
    return;
  }
  const int kind = int(state.range(0));
  const QString documents[] = {hostileDocument(kind, 0), hostileDocument(kind, 1)};
  const auto *model = scene.text->property("markdownModel").value<MarkdownModel *>();
  std::vector<double> firstFrames;
  std::vector<double> stalls;
  int next = 0;
  for (auto _ : state) {
    StallProbe probe;
    // The frame that shows the new rows: a text the model parses on the worker shows the old
    // rows (or none) until the parse lands.
    FrameAfterChange after(*scene.window);
    after.start();
    scene.text->setProperty("markdown", documents[next]);
    while (model->isLoading())
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    after.arm();
    scene.window->update();
    if (!keepFrameSample(state, firstFrames, after.wait()))
      return;
    next = 1 - next;
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 3000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    stalls.push_back(probe.longest());
  }
  state.counters["first_frame_p50_ms"] = percentile(firstFrames, 0.50);
  state.counters["first_frame_max_ms"] = *std::max_element(firstFrames.begin(), firstFrames.end());
  state.counters["longest_stall_ms"] = *std::max_element(stalls.begin(), stalls.end());
}
BENCHMARK(BM_HostileDocument)
    ->ArgName("document")
    ->Arg(0)  // nested HTML elements
    ->Arg(1)  // a table of 5,000 x 100
    ->Arg(2)  // CJK text
    ->Arg(3)  // emphasis
    ->Arg(4)  // links
    ->Arg(5)  // lists nested 1,000 deep
    ->DenseRange(6, 11)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerThemeQmlTypes();
  registerConfigQmlTypes();
  registerPlatformQmlType();
  registerImageQmlTypes();
  registerQuickQmlTypes();
  registerLauncherQmlTypes();
  registerMarkdownQmlTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
