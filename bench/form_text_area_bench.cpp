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

#include <QClipboard>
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


// Opening a form on a long stored text: the text handed to an empty field to the frame that shows
// it, for a multi-line area and for a single-line input (a saved link's URL), each with the
// placeholder highlighting and completions the snippet and link forms give them. The text is one
// paragraph of words, lines of 80 characters, one word without a break, or lines of 8,191
// characters without a break; its length is the first argument. Below what the forms hand their fields whole, opening stays well under a second
// and a keystroke within a frame or two.
constexpr const char *kShapes[] = {"words", "lines", "one word", "wide lines"};

QString longText(qsizetype length, int shape) {
  QString text;
  text.reserve(length + 80);
  static const QString words[] = {QStringLiteral("dear"), QStringLiteral("{name}"), QStringLiteral("your"),
                                  QStringLiteral("order"), QStringLiteral("ships"), QStringLiteral("today")};
  int i = 0;
  qsizetype lineStart = 0;
  while (text.size() < length) {
    if (shape == 2) {
      text += u'w';
      continue;
    }
    if (shape == 3) {
      // Words without a break, on lines just within the widest an edit field takes.
      text += text.size() - lineStart == 8191 ? u'\n' : u'w';
      if (text.back() == u'\n')
        lineStart = text.size();
      continue;
    }
    text += words[i++ % 6];
    if (shape == 1 && text.size() - lineStart > 80) {
      text += u'\n';
      lineStart = text.size();
    } else {
      text += u' ';
    }
  }
  text.truncate(length);
  return text;
}

struct FieldWindow {
  QTemporaryDir profile;
  config::Manager config{QDir(profile.path()).filePath("settings.json").toStdString()};
  QQmlEngine engine;
  std::unique_ptr<QObject> object;
  QQuickWindow *window = nullptr;
  QQuickItem *field = nullptr;

  explicit FieldWindow(bool multiline) {
    qmlSingletonInstances().insert(&engine, new ConfigBridge(config, false, &engine));
    QQmlComponent component(&engine);
    component.setData(QStringLiteral(R"(
      import QtQuick
      import Orvanta
      Window {
        property Item field: %1 {
          parent: contentItem
          x: 16; y: 16; width: 668
          %2
          highlighter: PlaceholderHighlight {}
          completions: [
            { title: "Clipboard Text", value: "clipboard" },
            { title: "Argument", value: "argument", template: "{argument name=\"\"}", cursorOffset: 16 }
          ]
        }
        width: 700; height: 500; visible: true
      })")
                          .arg(multiline ? QStringLiteral("FormTextArea") : QStringLiteral("FormTextInput"),
                               multiline ? QStringLiteral("minRows: 12; maxRows: 12") : QString())
                          .toUtf8(),
                      QUrl());
    object.reset(component.create());
    window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
      qWarning("%s", qPrintable(component.errorString()));
      return;
    }
    field = window->property("field").value<QQuickItem *>();
    renderFrame(*window);
  }
};

void BM_OpenLongText(benchmark::State &state) {
  FieldWindow scene(state.range(2) != 0);
  if (!scene.field) {
    state.SkipWithError("the field window did not load");
    return;
  }
  const QString text = longText(state.range(0), int(state.range(1)));
  std::vector<double> samples;
  for (auto _ : state) {
    scene.field->setProperty("text", QString());
    renderFrame(*scene.window);
    if (!keepFrameSample(state, samples,
                         changeToFrame(*scene.window, [&] { scene.field->setProperty("text", text); })))
      return;
  }
  reportFrameSamples(state, samples);
  state.SetLabel(QStringLiteral("%1, %2").arg(QString::fromLatin1(kShapes[state.range(1)]),
                                              state.range(2) ? QStringLiteral("area") : QStringLiteral("input"))
                     .toStdString());
}

// A letter typed at the end of such a text, and taken back, to the frame that shows it.
void BM_TypeIntoLongText(benchmark::State &state) {
  FieldWindow scene(state.range(2) != 0);
  if (!scene.field) {
    state.SkipWithError("the field window did not load");
    return;
  }
  const QString text = longText(state.range(0), int(state.range(1)));
  scene.field->setProperty("text", text);
  QMetaObject::invokeMethod(scene.field, "forceActiveFocus");
  QObject *editor = scene.field->property("editor").value<QObject *>();
  editor->setProperty("cursorPosition", int(text.size()));
  renderFrame(*scene.window);
  std::vector<double> samples;
  int typed = 0;
  for (auto _ : state) {
    if (!keepFrameSample(state, samples, changeToFrame(*scene.window, [&] {
      const bool letter = typed++ % 2 == 0;
      QKeyEvent press(QEvent::KeyPress, letter ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier,
                      letter ? QStringLiteral("x") : QString());
      QKeyEvent release(QEvent::KeyRelease, letter ? Qt::Key_X : Qt::Key_Backspace, Qt::NoModifier,
                        letter ? QStringLiteral("x") : QString());
      QCoreApplication::sendEvent(scene.window, &press);
      QCoreApplication::sendEvent(scene.window, &release);
    })))
      return;
  }
  reportFrameSamples(state, samples);
  state.SetLabel(QStringLiteral("%1, %2").arg(QString::fromLatin1(kShapes[state.range(1)]),
                                              state.range(2) ? QStringLiteral("area") : QStringLiteral("input"))
                     .toStdString());
}

void longTexts(benchmark::internal::Benchmark *b) {
  b->ArgNames({"chars", "shape", "area"});
  for (std::int64_t area : {1, 0})
    for (std::int64_t shape : {0, 1, 2})
      for (std::int64_t length : {16'384, 32'768, 65'536, 131'072})
        if (area || shape != 1) // a single-line input folds line ends away
          b->Args({length, shape, area});
  // What a form used to hand its area whole (eight wide lines) and what it now shows of it.
  for (std::int64_t length : {16'384, 65'536})
    b->Args({length, 3, 1});
  b->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_OpenLongText)->Apply(longTexts);
BENCHMARK(BM_TypeIntoLongText)->Apply(longTexts);

// What a person types into: the longest line a form field takes to edit, 8,191 characters (one
// more fits; past it the field refuses the key and says so), as words and as one word, in a text
// area and a single-line input, the caret at its end. A key and its Backspace go to the frame that
// shows them; each has two frames as its bar, 33 ms at 60 Hz, at the p99.
void atTheLineBound(benchmark::internal::Benchmark *b) {
  b->ArgNames({"chars", "shape", "area"});
  for (std::int64_t area : {1, 0})
    for (std::int64_t shape : {0, 2})
      b->Args({8191, shape, area});
  b->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_TypeIntoLongText)->Name("BM_TypeAtTheLineBound")->Apply(atTheLineBound);

// Ctrl+V of a text of lines of 80 characters into an empty text area, to the frame that shows
// it: at the bound the area takes it, past it the area refuses it with its note. The paste the
// chat composer is held to (bench_chat_transcript's BM_ComposerPasteToFrame).
void BM_PasteIntoTextArea(benchmark::State &state) {
  FieldWindow scene(true);
  if (!scene.field) {
    state.SkipWithError("the field window did not load");
    return;
  }
  QGuiApplication::clipboard()->setText(longText(state.range(0), 1));
  QMetaObject::invokeMethod(scene.field, "forceActiveFocus");
  std::vector<double> samples;
  for (auto _ : state) {
    scene.field->setProperty("text", QString());
    renderFrame(*scene.window);
    if (!keepFrameSample(state, samples, changeToFrame(*scene.window, [&] {
      QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
      QKeyEvent release(QEvent::KeyRelease, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
      QCoreApplication::sendEvent(scene.window, &press);
      QCoreApplication::sendEvent(scene.window, &release);
    })))
      return;
  }
  reportFrameSamples(state, samples);
  state.counters["taken"] = double(scene.field->property("text").toString().size());
}
BENCHMARK(BM_PasteIntoTextArea)->ArgName("chars")->Arg(65'536)->Arg(1'048'576)->Iterations(3)->UseManualTime()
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
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
