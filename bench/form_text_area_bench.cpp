// Typing in a long form text: a FormTextArea holding 5,000 lines with the placeholder highlighting
// and a list of completions, on a real window with the real singletons. One sample is one key
// press (a letter typed at the end of a line in the middle of the text) to the next frame on
// screen; a person feels the p50 and the p99. A frame with nothing changed is measured beside it,
// since on a loaded machine the software renderer's share can dominate.
// Needs the OpenGL scene graph:
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_form_text_area`.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "server/images/image_qml.h"
#include "server/launcher/launcher_qml.h"
#include "server/quick/quick_qml.h"
#include "server/themes/theme_qml.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

constexpr int kLines = 5000;

struct AreaWindow {
  QTemporaryDir profile;
  config::Manager config{QDir(profile.path()).filePath("settings.json").toStdString()};
  QQmlEngine engine;
  std::unique_ptr<QObject> object;
  QQuickWindow *window = nullptr;
  QQuickItem *area = nullptr;

  AreaWindow() {
    qmlSingletonInstances().insert(&engine, new ConfigBridge(config, false, &engine));
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import Orvanta
      Window {
        property alias area: area
        width: 700; height: 500; visible: true
        FormTextArea {
          id: area
          x: 16; y: 16; width: 668
          maxRows: 20
          highlighter: PlaceholderHighlight {}
          completions: [
            { title: "Clipboard Text", value: "clipboard" },
            { title: "Date", value: "date" },
            { title: "Argument", value: "argument", template: "{argument name=\"\"}", cursorOffset: 16 }
          ]
        }
      })",
                      QUrl());
    object.reset(component.create());
    window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
      qWarning("%s", qPrintable(component.errorString()));
      return;
    }
    area = window->property("area").value<QQuickItem *>();
    QStringList lines;
    lines.reserve(kLines);
    for (int i = 0; i < kLines; ++i)
      lines.append(QStringLiteral("Line %1: dear {name}, your order {argument name=\"id\"} ships on {date}.").arg(i));
    area->setProperty("text", lines.join(u'\n'));
    QMetaObject::invokeMethod(area, "forceActiveFocus");
    // The caret at the end of a line halfway through, so the view scrolls there once.
    QObject *editor = area->property("editor").value<QObject *>();
    const QString text = area->property("text").toString();
    int middle = 0;
    for (int i = 0; i < kLines / 2; ++i)
      middle = int(text.indexOf(u'\n', middle)) + 1;
    editor->setProperty("cursorPosition", int(text.indexOf(u'\n', middle)));
    renderFrame(*window);
  }

  void typeKey(Qt::Key key, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
  }
};

void BM_FormTextAreaKeystrokeToFrame(benchmark::State &state) {
  AreaWindow scene;
  if (!scene.area) {
    state.SkipWithError("the text area window did not load");
    return;
  }
  std::vector<double> samples;
  int typed = 0;
  for (auto _ : state) {
    if (!keepFrameSample(state, samples, changeToFrame(*scene.window, [&] {
      // Letters, with a Backspace every other time, so the line stays about as long.
      if (typed++ % 2 == 0)
        scene.typeKey(Qt::Key_X, QStringLiteral("x"));
      else
        scene.typeKey(Qt::Key_Backspace, QString());
    })))
      return;
  }
  reportFrameSamples(state, samples);
  state.counters["lines"] = double(scene.area->property("text").toString().count(u'\n') + 1);
}
BENCHMARK(BM_FormTextAreaKeystrokeToFrame)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same window drawing a frame with nothing changed: what the display alone costs here, to
// read the keystroke figures against.
void BM_FormTextAreaFrameAlone(benchmark::State &state) {
  AreaWindow scene;
  if (!scene.area) {
    state.SkipWithError("the text area window did not load");
    return;
  }
  sampleUnchangedFrames(state, *scene.window);
}
BENCHMARK(BM_FormTextAreaFrameAlone)->Iterations(200)->UseManualTime()->Unit(benchmark::kMillisecond);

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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
