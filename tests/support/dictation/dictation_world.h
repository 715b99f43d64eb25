// A dictation world for tests: a service registry with the dictation service over a fake speech
// provider ("p", transcription model "a:b", completion model "writer"), the clipboard history on
// the Windows stand-in's clipboard, snippets over a fake server, the simulated desktop's runtime,
// global shortcuts over a test backend, and media and audio controls the test scripts. Recording
// goes to the PulseAudio daemon the test program starts; its clock is the test's.
//
// GUI thread only.
#pragma once

#include "server/clipboard/clipboard_service.h"
#include "server/config/config_manager.h"
#include "server/core/service_registry.h"
#include "server/desktop/global_shortcut_service.h"
#include "server/desktop/media_control.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/dictation_session.h"
#include "server/snippets/snippet_service.h"
#include "tests/support/ai/fake_ai.h"
#include "tests/support/desktop/test_desktop.h"
#include "tests/support/desktop/test_global_shortcut_backend.h"
#include "tests/support/pulse_audio_server.h"
#include "tests/support/snippets/fake_snippet_server.h"
#include "tests/support/temp_profile.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace dictationtest {

// Players that toggle between playing and paused, each toggle logged as "toggle <id>".
class ScriptedMediaControl final : public AbstractMediaControl {
public:
  QString id() const override { return QStringLiteral("scripted"); }
  bool isUsable() const override { return true; }
  std::vector<MediaPlayer> players() const override { return list; }
  bool playPause(const QString &playerId) override;
  bool next(const QString &) override { return false; }
  bool previous(const QString &) override { return false; }

  void setStatus(const QString &playerId, std::uint8_t status);

  std::vector<MediaPlayer> list;
  std::vector<std::string> calls;
};

class ScriptedAudioControl final : public AbstractAudioControl {
public:
  explicit ScriptedAudioControl(QString id = QStringLiteral("scripted")) : m_id(std::move(id)) {}
  QString id() const override { return m_id; }
  float volume() const override { return 0.5F; }
  std::optional<float> setVolume(float level) override { return level; }
  std::optional<float> adjustVolume(float delta) override { return 0.5F + delta; }
  bool isMuted() const override { return muted; }
  bool setMuted(bool value) override {
    calls.push_back(value ? "mute" : "unmute");
    muted = value;
    return true;
  }
  bool toggleMute() override { return setMuted(!muted); }

  bool muted = false;
  std::vector<std::string> calls;

private:
  QString m_id;
};

// The PulseAudio daemon of the test program, made once before anything touches audio.
testsupport::PulseAudioServer &microphone();

class DictationWorld {
public:
  static constexpr int kSampleRate = 16000;

  // `media`: "scripted" or "dummy" players; `audio` likewise.
  explicit DictationWorld(bool dummyMedia = false, bool dummyAudio = false);
  ~DictationWorld();

  DictationService &service() { return *registry.dictation(); }
  std::filesystem::path dataDir() const;

  // Sets the "model" preference (and the language), as the extension would.
  void configure(const QString &model = QStringLiteral("p:a:b"), const QString &language = QStringLiteral("auto"),
                 bool sound = false);
  // Starts a dictation of the configured model and waits until its microphone is open; null when
  // the service refused or the session ended meanwhile. Its clock is `clockMs`.
  DictationSession *start(DictationAction action = DictationAction::Copy);
  // Feeds the microphone and waits until the session's recorder has it all.
  bool speak(DictationSession &session, std::size_t samples = 8000, float value = 0.1F);
  // Runs deferred deletions, so that finished sessions are gone.
  static void collect();

  testsupport::TempProfile profile;
  testsupport::FakeSnippetServer snippetServer;
  ServiceRegistry registry;
  testsupport::FakeSpeechProvider *provider = nullptr;
  testsupport::TestAppRuntime *runtime = nullptr;
  testsupport::TestGlobalShortcutBackend *shortcutBackend = nullptr;
  ScriptedMediaControl *media = nullptr;
  ScriptedAudioControl *audio = nullptr;
  std::int64_t clockMs = 0;
  // Texts the clipboard history recorded.
  std::vector<QString> recorded;
};

// The text on the clipboard, and whether it carries the mark that keeps it out of histories.
QString clipboardText();
bool clipboardConcealed();

// As the event loop would: a single-shot timer is no longer active when it times out.
void fireTimer(const QTimer &timer);

} // namespace dictationtest
