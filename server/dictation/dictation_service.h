// The dictation service: the long-lived owner of what dictation keeps between dictations (the
// history, vocabulary and styles stores), the settings taken from the dictation preferences, and
// the one dictation that may be running. The transcribe command, the deep links and the dictation
// views reach it through the service registry; it starts sessions, tells whether one is busy,
// and stops (to transcribe) or cancels it. Observers watch the session it returns, not the
// service.
//
// Owns every session it starts (as their QObject parent); a session deletes itself when it ends,
// which empties the weak reference. GUI thread only.
#pragma once

#include "server/ai/ai_service.h"
#include "server/ai/ai_types.h"
#include "server/commands/builtin_preferences.h"
#include "server/dictation/dictation_history.h"
#include "server/dictation/dictation_styles.h"
#include "server/dictation/dictation_vocabulary.h"

#include <QObject>
#include <QPointer>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class DictationSession;
class ServiceRegistry;
class AbstractMediaControl;

struct DictationSettings {
  std::optional<AI::ModelRef> model{};
  std::optional<std::string> language{}; // none: the model detects it
  bool sound = true;
  bool pauseMedia = true;
};

// The preferences as the service keeps them: "none" and a text without a colon give no model,
// "auto" gives no language.
DictationSettings dictationSettingsFrom(const DictationPreferences &preferences);

// One dictation as the service describes it to the session that runs it.
struct DictationRequest {
  AI::ModelRef model;
  AI::TranscriptionOptions options; // the model and the vocabulary are filled in when sending
  std::vector<std::string> voicePhrases; // the session fills them in
  bool sound = true;
  bool pauseMedia = true;
};

enum class DictationModelStatus : std::uint8_t { NoModels = 0, NotConfigured = 1, Ready = 2 };

class DictationService : public QObject {
  Q_OBJECT

public:
  static constexpr const char *kHistoryFile = "dictation-history.json";
  static constexpr const char *kVocabularyFile = "dictation-vocabulary.json";
  static constexpr const char *kStylesFile = "dictation-styles.json";

  // None of the references is owned; `mediaControl` may be null (nothing is paused).
  DictationService(const std::filesystem::path &dataDir, AI::Service &ai, AbstractMediaControl *mediaControl,
                   ServiceRegistry &registry, QObject *parent = nullptr);
  ~DictationService() override;

  DictationHistory &history() { return m_history; }
  DictationVocabulary &vocabulary() { return m_vocabulary; }
  DictationStyles &styles() { return m_styles; }
  AI::Service &ai() const { return m_ai; }
  AbstractMediaControl *mediaControl() const { return m_mediaControl; }
  ServiceRegistry &registry() const { return m_registry; }

  // Only sessions started afterwards see the new settings.
  void setPreferences(const DictationSettings &settings) { m_settings = settings; }
  const DictationSettings &preferences() const { return m_settings; }

  DictationModelStatus modelStatus() const;
  // The configured model's row among the transcription models, or none.
  std::optional<AI::ProviderModel> configuredModel() const;
  std::optional<DictationRequest> makeRequest() const;

  // Null when a dictation is busy, or when the new one could not start recording.
  DictationSession *startSession(const DictationRequest &request, DictationAction action, bool hudMode);
  DictationSession *activeSession() const;
  // Why the last startSession() could not start recording ("Could not start recording", or the
  // audio module's reason), until it is taken; none after a start that worked or was refused as
  // busy. A caller that runs the dictate command reads from it whether a dictation started.
  std::optional<QString> takeStartFailure() { return std::exchange(m_startFailure, std::nullopt); }
  const std::optional<QString> &startFailure() const { return m_startFailure; }

  // Recording, transcribing or rewriting.
  bool isBusy() const;
  // Stops a recording to transcribe it; false when nothing records or it already transcribes.
  bool acceptActive();
  // Ends a busy dictation without delivering anything.
  bool cancelActive();

private:
  AI::Service &m_ai;
  AbstractMediaControl *m_mediaControl;
  ServiceRegistry &m_registry;
  DictationHistory m_history;
  DictationVocabulary m_vocabulary;
  DictationStyles m_styles;
  DictationSettings m_settings;
  QPointer<DictationSession> m_active;
  std::optional<QString> m_startFailure;
};
