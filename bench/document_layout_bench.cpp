// Scrolling a long document: a markdown model of 10,000 blocks (paragraphs, with a list and a
// code block every so often) in a document view on a real window: a Flickable with the
// virtualising layout and the selection controller, each block a read-only text taking part in
// the selection. One sample is one scroll step of a viewport height to the next frame on screen,
// which shows a fresh screenful of delegates; a person feels the p50 and the p99. The document is
// measured in the background first, and the walk turns back at the ends. A reader's steps leave
// the view the moment between two key presses to make the cache margins; back-to-back steps
// are also reported.
// Run under the OpenGL scene graph:
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_document_layout`.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/markdown/document_layout.h"
#include "server/markdown/markdown_model.h"
#include "server/markdown/markdown_qml.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

constexpr int kBlocks = 10'000;

QString documentText() {
  QString text;
  for (int i = 0; i < kBlocks; ++i) {
    if (i % 25 == 10)
      text += QStringLiteral("- item one of block %1\n- item two\n\n").arg(i);
    else if (i % 25 == 20)
      text += QStringLiteral("```cpp\nint block = %1;\nreturn block * 2;\n```\n\n").arg(i);
    else
      text += QStringLiteral("Paragraph %1 holds a sentence or two of ordinary text, long enough to wrap onto a "
                             "second line in a window of this width, with *emphasis* and `code`.\n\n")
                  .arg(i);
  }
  return text;
}

struct DocumentWindow {
  QQmlEngine engine;
  MarkdownModel model;
  std::unique_ptr<QObject> object;
  QQuickWindow *window = nullptr;
  QQuickItem *flickable = nullptr;
  DocumentLayout *layout = nullptr;

  DocumentWindow() {
    model.setMarkdown(documentText());
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import Orvanta
      Window {
        id: window
        property alias flickable: flickable
        property alias layout: layout
        property DocumentModel document: null
        width: 700; height: 600; visible: true
        DocumentController {
          id: controller
          model: window.document
          container: flickable.contentItem
          flickable: flickable
        }
        Flickable {
          id: flickable
          anchors.fill: parent
          contentHeight: layout.contentHeight
          DocumentScope.document: controller
          DocumentLayout {
            id: layout
            width: flickable.width
            viewport: flickable
            cacheBuffer: flickable.height
            model: window.document
            delegate: Item {
              id: block
              required property int index
              required property int blockType
              required property var blockData
              readonly property bool isList: blockType === Markdown.BulletList
              DocumentScope.row: index
              width: parent ? parent.width : 0
              height: texts.implicitHeight
              Column {
                id: texts
                width: parent.width
                Repeater {
                  model: block.isList ? block.blockData.items : [block.blockData]
                  delegate: TextEdit {
                    required property var modelData
                    width: texts.width
                    readOnly: true
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.RichText
                    text: block.blockType === Markdown.CodeBlock ? modelData.highlightedHtml : modelData.html
                    DocumentTextSelection { part: block.isList ? modelData.selectionPart : 0 }
                  }
                }
              }
            }
          }
        }
      })",
                      QUrl());
    object.reset(component.create());
    window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
      qWarning("%s", qPrintable(component.errorString()));
      return;
    }
    window->setProperty("document", QVariant::fromValue(static_cast<QObject *>(&model)));
    flickable = window->property("flickable").value<QQuickItem *>();
    layout = window->property("layout").value<DocumentLayout *>();
    renderFrame(*window);
    // Every block measured, as after a while of reading.
    QElapsedTimer guard;
    guard.start();
    while (layout->pendingCount() > 0 && guard.elapsed() < 600'000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    renderFrame(*window);
  }
};

// Argument 1: a reader's steps, each once the previous one's delegates of the cache margins are
// made; 0: steps back to back, so each also pays for what the one before left.
void BM_DocumentScrollStepToFrame(benchmark::State &state) {
  DocumentWindow scene;
  if (!scene.layout) {
    state.SkipWithError("the document window did not load");
    return;
  }
  sampleScrollSteps(
      state, *scene.window, *scene.flickable, state.range(0) != 0,
      [&] { return !scene.layout->cacheTimer().isActive(); },
      [&](double step) {
        return std::pair{0.0, scene.flickable->property("contentHeight").toDouble() - step};
      });
  state.counters["blocks"] = double(scene.layout->count());
  state.counters["delegates"] = double(scene.layout->delegateCount());
}
BENCHMARK(BM_DocumentScrollStepToFrame)
    ->ArgName("settled")
    ->Arg(1)
    ->Arg(0)
    ->Iterations(300)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The same window drawing a frame with nothing changed, to read the figures above against.
void BM_DocumentFrameAlone(benchmark::State &state) {
  DocumentWindow scene;
  if (!scene.layout) {
    state.SkipWithError("the document window did not load");
    return;
  }
  sampleUnchangedFrames(state, *scene.window);
}
BENCHMARK(BM_DocumentFrameAlone)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
  drawUnpacedFrames();
  QGuiApplication app(argc, argv);
  registerMarkdownQmlTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
