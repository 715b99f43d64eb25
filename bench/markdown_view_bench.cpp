// A markdown text as a reader meets it: a 1,000-block document (paragraphs with a heading, a
// list, a code block, a table and a quote every so often) in a MarkdownText on a real window
// with the real singletons.
//  - A new document (`markdown` set to text that does not extend the old one) to the first frame.
//  - One view height of scrolling to the next frame; the walk turns back at the ends. A reader's
//    steps leave the view the moment between two key presses to make the cache margins;
//    back-to-back steps are also reported.
//  - A frame with nothing changed, the renderer's own share of the two above.
// Needs the OpenGL scene graph:
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_markdown_view`.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "server/images/image_qml.h"
#include "server/launcher/launcher_qml.h"
#include "server/markdown/document_layout.h"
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
