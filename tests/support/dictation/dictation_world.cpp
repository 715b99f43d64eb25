#include "tests/support/dictation/dictation_world.h"

#include "server/ai/ai_service.h"
#include "server/commands/ai_tool.h"
#include "server/desktop/app_runtime.h"
#include "server/desktop/window_manager.h"
#include "server/platform/windows/windows_clipboard_server.h"
#include "tests/support/wait_until.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

#include <chrono>

namespace dictationtest {

bool ScriptedMediaControl::playPause(const QString &playerId) {
  for (MediaPlayer &player : list)
    if (player.id == playerId) {
      calls.push_back("toggle " + playerId.toStdString());
      player.status = player.status == MediaPlayer::kPlaying ? MediaPlayer::kPaused : MediaPlayer::kPlaying;
      return true;
    }
  return false;
}

void ScriptedMediaControl::setStatus(const QString &playerId, std::uint8_t status) {
  for (MediaPlayer &player : list)
    if (player.id == playerId)
      player.status = status;
}

testsupport::PulseAudioServer &microphone() {
  // Ends with the program, which stops the daemon.
  static testsupport::PulseAudioServer server(DictationWorld::kSampleRate);
  static const bool pointed = [] {
    if (server.started())
      server.useInThisProcess();
    return true;
  }();
  static_cast<void>(pointed);
  return server;
}

DictationWorld::DictationWorld(bool dummyMedia, bool dummyAudio) {
  microphone(); // before anything touches audio
  const std::filesystem::path root(profile.root().toStdString());
  registry.setConfig(std::make_unique<config::Manager>(root / "settings.json"));

  testsupport::TestDesktopServices desktop;
  runtime = desktop.runtime;
  registry.setWindowManager(std::move(desktop.windowManager));
  registry.setAppRuntime(std::move(desktop.appRuntime));

  ClipboardServerFactory servers;
  servers.registerServer<WindowsClipboardServer>();
  registry.setClipboard(std::make_unique<ClipboardService>(
      ClipboardService::Options{.databasePath = root / "clipboard.db",
                                .databaseKey = std::nullopt,
                                .editDirectory = root / "open",
                                .findApp = {},
                                .frontmostApp = {}},
      servers));
  ClipboardService *clipboard = registry.clipboard();
  clipboard->setMonitoring(true);
  QObject::connect(clipboard, &ClipboardService::itemInserted, clipboard,
                   [this](const ClipboardHistoryEntry &entry) { recorded.push_back(entry.textPreview); });

  registry.setSnippetService(std::make_unique<SnippetService>(root / "snippets" / "snippets.json", &snippetServer,
                                                              registry.windowManager(), registry.appRuntime(),
                                                              nullptr, clipboard, registry.toastService()));

  auto backend = std::make_unique<testsupport::TestGlobalShortcutBackend>();
  shortcutBackend = backend.get();
  shortcutBackend->readyOnStart = true;
  registry.setGlobalShortcuts(
      std::make_unique<GlobalShortcutService>(*registry.config(), registry.appRuntime(), std::move(backend)));

  if (dummyMedia) {
    registry.setMediaControl(std::unique_ptr<AbstractMediaControl>(std::make_unique<DummyMediaControl>()));
  } else {
    auto scripted = std::make_unique<ScriptedMediaControl>();
    media = scripted.get();
    registry.setMediaControl(std::unique_ptr<AbstractMediaControl>(std::move(scripted)));
  }
  if (dummyAudio) {
    registry.setAudioControl(std::unique_ptr<AbstractAudioControl>(std::make_unique<DummyAudioControl>()));
  } else {
    auto scripted = std::make_unique<ScriptedAudioControl>();
    audio = scripted.get();
    registry.setAudioControl(std::unique_ptr<AbstractAudioControl>(std::move(scripted)));
  }

  registry.setAi(std::make_unique<AI::Service>(nullptr, AI::ProviderFactory{}));
  auto speech = std::make_unique<testsupport::FakeSpeechProvider>(
      "p", std::vector<AI::Model>{{.id = "a:b", .name = "Speech", .capabilities = AI::kTranscription},
                                  {.id = "writer", .name = "Writer", .capabilities = AI::kCompletion}});
  provider = speech.get();
  registry.ai()->addProvider(std::move(speech));

  registry.setDictation(std::make_unique<DictationService>(dataDir(), *registry.ai(), registry.mediaControl(), registry));
}

DictationWorld::~DictationWorld() {
  // Sessions end before the services they use.
  registry.setDictation(std::unique_ptr<DictationService>());
  collect();
  if (ClipboardService *clipboard = registry.clipboard()) {
    clipboard->setMonitoring(false);
    testsupport::waitUntil([clipboard] { return !clipboard->isStoring(); });
  }
}

std::filesystem::path DictationWorld::dataDir() const { return std::filesystem::path(profile.root().toStdString()); }

void DictationWorld::configure(const QString &model, const QString &language, bool sound) {
  DictationPreferences preferences;
  preferences.model = model;
  preferences.language = language;
  preferences.sound = sound;
  service().setPreferences(dictationSettingsFrom(preferences));
}

DictationSession *DictationWorld::start(DictationAction action) {
  const std::optional<DictationRequest> request = service().makeRequest();
  if (!request)
    return nullptr;
  DictationSession *session = service().startSession(*request, action, false);
  if (!session)
    return nullptr;
  session->transcription().setClock([this] { return clockMs; });
  // The microphone opens on the audio module's thread; what a test feeds before is lost.
  const QPointer<DictationSession> watched(session);
  testsupport::waitUntil([&] {
    return !watched || !watched->recording() || watched->transcription().recorder().inputOpen();
  }, std::chrono::seconds(30));
  return watched;
}

bool DictationWorld::speak(DictationSession &session, std::size_t samples, float value) {
  Audio::Recorder &recorder = session.transcription().recorder();
  if (!testsupport::waitUntil([&] { return recorder.inputOpen(); }, std::chrono::seconds(30)))
    return false;
  const std::size_t expected = recorder.capturedSampleCount() + samples;
  microphone().feed(std::vector<float>(samples, value));
  return testsupport::waitUntil([&] { return recorder.capturedSampleCount() >= expected; }, std::chrono::seconds(30));
}

void DictationWorld::collect() {
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  QCoreApplication::processEvents();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString clipboardText() { return QGuiApplication::clipboard()->text(); }

bool clipboardConcealed() {
  const QMimeData *data = QGuiApplication::clipboard()->mimeData();
  return data && data->formats().contains(WindowsClipboardServer::formatMimeType(WindowsClipboardServer::kExcludeFromMonitor));
}

void fireTimer(const QTimer &timer) {
  if (timer.isSingleShot())
    const_cast<QTimer &>(timer).stop();
  QMetaObject::invokeMethod(const_cast<QTimer *>(&timer), "timeout");
}

} // namespace dictationtest
