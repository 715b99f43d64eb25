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
#include "server/markdown/markdown_qml.h"
#include "server/quick/quick_qml.h"
#include "server/themes/theme_qml.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>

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
