// The chat transcript while a reply streams in: a ChatTranscript on a real window with the real
// singletons, over a chat session holding 200 finished turns (question, an answer of a few
// paragraphs with a list and a code block) and a 201st turn whose answer grows. Each sample
// appends 20 characters to that answer while the view follows the end, and runs from the moment
// the revealed text reaches the document to the swap of the first frame that shows it: the rows
// it changes, the layout pass that keeps the end in view, the frame, and the rest of a frame
// already on its way when the text came.
// The reveal's own pacing (the text shows over a few hundred milliseconds by design) is not
// counted. A second benchmark draws the same window with nothing changed, the renderer's own
// share. Needs the OpenGL scene graph:
// `tools/dev exec -- env LP_NUM_THREADS=4 tests/support/with-xvfb build/bin/bench_chat_transcript`.
#include "bench/bench_frames.h"
#include "bench/bench_stats.h"
#include "server/ai/chat/attachment_model.h"
#include "server/ai/chat/chat_session.h"
#include "server/config/config_manager.h"
#include "server/config/config_qml.h"
#include "server/core/qml_singleton_instances.h"
#include "server/core/service_registry.h"
#include "server/images/image_qml.h"
#include "server/launcher/launcher_qml.h"
#include "server/markdown/document_layout.h"
#include "server/markdown/markdown_qml.h"
#include "server/quick/quick_qml.h"
#include "server/themes/theme_qml.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

Q_IMPORT_QML_PLUGIN(OrvantaPlugin)

namespace {

constexpr int kTurns = 200;
constexpr int kChunk = 20;

QByteArray transcriptAnswer(int n) {
  const QByteArray i = QByteArray::number(n);
  return "The loader reads **every file** under the profile folder (answer " + i +
         "), merges the *imports* in order and keeps the last good value when a file fails to parse.\n\n"
         "- First the defaults from the resources.\n"
         "- Then the user's file, with its imports.\n\n"
         "```cpp\nmerge(parse(text), " +
         i + ");\n```\n\nA closing paragraph says why the merge goes on after a broken import.\n";
}

struct TranscriptWindow {
  QTemporaryDir profile;
  ServiceRegistry registry;
  QQmlEngine engine;
  std::unique_ptr<ChatSession> session;
  std::unique_ptr<QObject> object;
  QQuickWindow *window = nullptr;
  QQuickItem *view = nullptr;

  TranscriptWindow() {
    registry.setConfig(std::make_unique<config::Manager>(QDir(profile.path()).filePath("settings.json").toStdString()));
    qmlSingletonInstances().insert(&engine, new ConfigBridge(*registry.config(), false, &engine));
    session = std::make_unique<ChatSession>(&registry, nullptr);
    ChatConversationModel &conversation = *session->conversationModel();
    for (int n = 0; n < kTurns; ++n) {
      conversation.beginTurn("Question " + QByteArray::number(n) + " about the configuration?", {});
      conversation.appendWholeText(transcriptAnswer(n));
      conversation.finishTurn({});
    }
    while (session->documentModel()->isLoading())
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    conversation.beginTurn("And one more?", {});

    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import Orvanta
      Window {
        id: window
        required property ChatSession session
        readonly property Item view: transcript.documentView
        readonly property bool following: transcript.scrollController.following
        width: 700; height: 700; visible: true
        ChatTranscript { id: transcript; anchors.fill: parent; session: window.session }
      })",
                      QUrl());
    object.reset(component.createWithInitialProperties({{QStringLiteral("session"), QVariant::fromValue(session.get())}},
                                                       engine.rootContext()));
    window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
      qWarning("%s", qPrintable(component.errorString()));
      return;
    }
    view = window->property("view").value<QQuickItem *>();
    renderFrame(*window);
  }

  ~TranscriptWindow() {
    object.reset();
    session.reset();
  }
};

// Appends one chunk and measures from its reveal in the conversation to the swap of the first
// frame that shows the document's change; nothing when no such frame came within a second.
std::optional<double> streamChunk(TranscriptWindow &scene, const QByteArray &chunk) {
  ChatConversationModel &conversation = *scene.session->conversationModel();
  DocumentModel *document = scene.session->documentModel();
  FrameAfterChange frame(*scene.window);
  QObject context;
  const auto onReveal = [&frame] {
    if (!frame.started())
      frame.start();
  };
  // The document hears of a reveal before this does; its change starts the clock just as well.
  const auto onDocument = [&frame, onReveal] {
    onReveal();
    frame.arm();
  };
  QObject::connect(&conversation, &ChatConversationModel::contentChanged, &context, onReveal);
  QObject::connect(&conversation, &ChatConversationModel::contentAdded, &context, onReveal);
  QObject::connect(document, &QAbstractItemModel::dataChanged, &context, onDocument);
  QObject::connect(document, &QAbstractItemModel::rowsInserted, &context, onDocument);
  QObject::connect(document, &QAbstractItemModel::rowsRemoved, &context, onDocument);
  conversation.appendText(chunk);
  scene.window->update();
  return frame.wait(1000);
}

void BM_StreamIntoLongTranscriptToFrame(benchmark::State &state) {
  TranscriptWindow scene;
  if (!scene.view) {
    state.SkipWithError("the transcript window did not load");
    return;
  }
  const QByteArray text =
      QByteArray("Streaming goes on with a sentence that is twenty and more characters long, then another. ").repeated(40);
  std::vector<double> samples;
  qsizetype offset = 0;
  for (auto _ : state) {
    if (offset + kChunk > text.size())
      offset = 0;
    const std::optional<double> sample = streamChunk(scene, text.mid(offset, kChunk));
    offset += kChunk;
    if (!keepFrameSample(state, samples, sample))
      return;
  }
  const bool following = scene.window->property("following").toBool();
  const bool atEnd = scene.view->property("atYEnd").toBool();
  reportFrameSamples(state, samples);
  state.counters["following_at_end"] = following && atEnd ? 1 : 0;
  state.counters["rows"] = scene.session->documentModel()->rowCount();
}
BENCHMARK(BM_StreamIntoLongTranscriptToFrame)->Iterations(150)->UseManualTime()->Unit(benchmark::kMillisecond);

// The same window at the end of the transcript, nothing streaming, drawing a frame with nothing
// changed: what the test display's renderer alone costs, to read the figures above against.
void BM_TranscriptFrameAlone(benchmark::State &state) {
  TranscriptWindow scene;
  if (!scene.view) {
    state.SkipWithError("the transcript window did not load");
    return;
  }
  processEventsUntil([] { return false; }, 2000);
  renderFrame(*scene.window);
  sampleUnchangedFrames(state, *scene.window);
}
BENCHMARK(BM_TranscriptFrameAlone)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

// An answer that arrives fast: 200,000 chunks of 64 characters (12.8 MB of words, a paragraph
// every 16 chunks or none) streamed into the long transcript's last turn at the pace `orvanta ai ask`
// takes them in (all of it in about 3 s: 70 chunks a millisecond, in turns of the event loop).
// What a person feels is the GUI thread's answer to a ping meanwhile: one is posted every 10 ms
// and its wait timed, p50, p99 and the longest, with how many waited 100 ms or more; beside them
// the time between frames while it streams, the time until the whole answer shows, and the time
// after it until every row has its height and the transcript holds still (pings go on meanwhile),
// with how far the transcript's height, and so the scroll bar, moved in that time.
void BM_FastAnswerIntoTranscript(benchmark::State &state) {
  TranscriptWindow scene;
  if (!scene.view) {
    state.SkipWithError("the transcript window did not load");
    return;
  }
  constexpr int kChunks = 200'000;
  constexpr int kPerMs = 70;
  std::vector<QByteArray> chunks;
  chunks.reserve(kChunks);
  for (int i = 0; i < kChunks; ++i) {
    QByteArray chunk = "Words of the answer " + QByteArray::number(i).rightJustified(6, '0') + " stream in";
    chunk += state.range(0) && i % 16 == 15 ? QByteArray(".\n\n") : QByteArray(", on ");
    chunk = chunk.leftJustified(64, 'w', true);
    chunks.push_back(chunk);
  }
  std::vector<double> pings;
  std::vector<double> frames;
  double whole = 0;
  double still = 0;
  double drift = 0;
  for (auto _ : state) {
    ChatConversationModel &conversation = *scene.session->conversationModel();
    conversation.beginTurn("A long answer, fast?", {});
    QElapsedTimer clock;
    clock.start();
    int next = 0;
    QTimer feed;
    feed.setTimerType(Qt::PreciseTimer);
    feed.setInterval(1);
    QObject::connect(&feed, &QTimer::timeout, [&] {
      const qint64 due = std::min<qint64>(kChunks, (clock.elapsed() + 1) * kPerMs);
      while (next < due)
        conversation.appendText(chunks[std::size_t(next++)]);
    });
    QTimer pinger;
    pinger.setInterval(10);
    QObject::connect(&pinger, &QTimer::timeout, [&] {
      const qint64 sent = clock.nsecsElapsed();
      QMetaObject::invokeMethod(&pinger, [&, sent] { pings.push_back(double(clock.nsecsElapsed() - sent) / 1e6); },
                                Qt::QueuedConnection);
    });
    qint64 lastFrame = -1;
    const QMetaObject::Connection swapped =
        QObject::connect(scene.window, &QQuickWindow::frameSwapped, scene.window, [&] {
          const qint64 now = clock.nsecsElapsed();
          if (lastFrame >= 0 && next < kChunks)
            frames.push_back(double(now - lastFrame) / 1e6);
          lastFrame = now;
        }, Qt::DirectConnection);
    feed.start();
    pinger.start();
    processEventsUntil([&] {
      return next >= kChunks && conversation.unrevealedLength() == 0 && !scene.session->documentModel()->isLoading();
    }, 120'000);
    whole = double(clock.elapsed());
    feed.stop();
    QObject::disconnect(swapped);
    conversation.finishTurn({});
    // Until every row has its measured height the scroll bar still moves: the transcript holds
    // still only then.
    auto *layout = scene.view->findChild<DocumentLayout *>();
    const double shownHeight = layout ? layout->contentHeight() : 0;
    processEventsUntil([&] { return layout && layout->pendingCount() == 0; }, 300'000);
    still = double(clock.elapsed()) - whole;
    if (layout && layout->contentHeight() > 0)
      drift = 100 * std::abs(layout->contentHeight() - shownHeight) / layout->contentHeight();
    pinger.stop();
    processEventsUntil([] { return false; }, 200);
  }
  state.counters["ping_p50_ms"] = percentile(pings, 0.50);
  state.counters["ping_p99_ms"] = percentile(pings, 0.99);
  state.counters["ping_max_ms"] = pings.empty() ? 0 : *std::ranges::max_element(pings);
  state.counters["pings_over_100ms"] = double(std::ranges::count_if(pings, [](double p) { return p >= 100; }));
  state.counters["frame_p50_ms"] = percentile(frames, 0.50);
  state.counters["frame_p99_ms"] = percentile(frames, 0.99);
  state.counters["whole_answer_ms"] = whole;
  state.counters["still_after_ms"] = still;
  state.counters["height_drift_pct"] = drift;
}
// The argument: 1 for a paragraph every 16 chunks, 0 for one paragraph of it all.
BENCHMARK(BM_FastAnswerIntoTranscript)->ArgName("paragraphs")->Arg(1)->Arg(0)->Iterations(1)->Unit(benchmark::kMillisecond);

// The chat composer alone on a window, as the chat window holds it, its editor with the forms'
// bound (as it now has without being told) or with none (0, as it had before). The text is words
// with a line break every 80 characters.
QString composerText(qsizetype length) {
  QString text;
  text.reserve(length + 80);
  for (int line = 0; text.size() < length; ++line)
    text += QStringLiteral("Line %1 of the pasted text, with words to wrap and more words here.\n").arg(line, 5);
  text.truncate(length);
  return text;
}

struct ComposerWindow {
  QTemporaryDir profile;
  config::Manager config{QDir(profile.path()).filePath("settings.json").toStdString()};
  QQmlEngine engine;
  std::unique_ptr<QObject> object;
  QQuickWindow *window = nullptr;
  QQuickItem *composer = nullptr;

  explicit ComposerWindow(int bound) {
    qmlSingletonInstances().insert(&engine, new ConfigBridge(config, false, &engine));
    QQmlComponent component(&engine);
    component.setData(R"(
      import QtQuick
      import Orvanta
      Window {
        property alias composer: composer
        width: 760; height: 600; visible: true
        ChatComposer { id: composer; x: 20; y: 360; width: 720; compact: false }
      })",
                      QUrl());
    object.reset(component.create());
    window = qobject_cast<QQuickWindow *>(object.get());
    if (!window) {
      qWarning("%s", qPrintable(component.errorString()));
      return;
    }
    composer = window->property("composer").value<QQuickItem *>();
    if (bound >= 0)
      composer->findChild<QObject *>(QStringLiteral("composerEditor"))->setProperty("editBound", bound);
    QMetaObject::invokeMethod(composer, "forceActiveFocus");
    renderFrame(*window);
  }

  void key(Qt::Key key, Qt::KeyboardModifiers modifiers, const QString &text) {
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
    QCoreApplication::sendEvent(window, &press);
    QCoreApplication::sendEvent(window, &release);
  }
};

// A letter typed at the end of the composer's text, and taken back, to the frame that shows it;
// the text's length is the argument (the bound less one, so that the letter fits).
void BM_ComposerKeystrokeToFrame(benchmark::State &state) {
  ComposerWindow scene(-1);
  if (!scene.composer) {
    state.SkipWithError("the composer window did not load");
    return;
  }
  const QString text = composerText(state.range(0));
  scene.composer->setProperty("text", text);
  QObject *input = scene.composer->property("inputItem").value<QObject *>();
  input->setProperty("cursorPosition", int(text.size()));
  renderFrame(*scene.window);
  std::vector<double> samples;
  int typed = 0;
  for (auto _ : state) {
    if (!keepFrameSample(state, samples, changeToFrame(*scene.window, [&] {
      if (typed++ % 2 == 0)
        scene.key(Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
      else
        scene.key(Qt::Key_Backspace, Qt::NoModifier, QString());
    })))
      return;
  }
  reportFrameSamples(state, samples);
  state.counters["chars"] = double(scene.composer->property("text").toString().size());
}
BENCHMARK(BM_ComposerKeystrokeToFrame)->ArgName("chars")->Arg(0)->Arg(65'535)->Iterations(60)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// Ctrl+V of a text of the first argument's length into the empty composer, to the frame that
// shows it (taken, or refused with its note), then the editor emptied again. The second argument
// is the editor's bound: -1 the forms' (what the composer has now), 0 none (what it had before).
void BM_ComposerPasteToFrame(benchmark::State &state) {
  ComposerWindow scene(int(state.range(1)));
  if (!scene.composer) {
    state.SkipWithError("the composer window did not load");
    return;
  }
  QGuiApplication::clipboard()->setText(composerText(state.range(0)));
  std::vector<double> samples;
  for (auto _ : state) {
    scene.composer->setProperty("text", QString());
    renderFrame(*scene.window);
    if (!keepFrameSample(state, samples, changeToFrame(*scene.window, [&] {
      scene.key(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    })))
      return;
  }
  reportFrameSamples(state, samples);
  state.counters["taken"] = double(scene.composer->property("text").toString().size());
}
BENCHMARK(BM_ComposerPasteToFrame)
    ->ArgNames({"chars", "bound"})
    ->Args({65'536, -1})
    ->Args({1'048'576, -1})
    ->Args({16'777'216, -1})
    ->Args({65'536, 0})
    ->Args({1'048'576, 0})
    ->Iterations(3)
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
  registerChatQmlTypes();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
