// One stretch of speech turned into text: records the microphone, plays the start and stop cues,
// keeps media quiet while recording, ticks the elapsed time each second, stops on request or
// after 12 minutes, and sends the recording through the AI service to the provider of the
// configured model, whose answer it reports as a Transcript. Owned by one DictationSession,
// which forwards its signals to QML.
//
// A result that arrives for an earlier generation (after a cancel) is dropped: the generation
// counter, not a lock, makes stale answers harmless. Every failure is reported once, after
// stateChanged. A failure of a recording that started withdraws the provider's preload, so a
// local model is not kept loaded for a dictation that will never send anything.
//
// GUI thread only; the provider's future is continued there, with this object as its context.
#pragma once

#include "server/dictation/audio_recorder.h"
#include "server/dictation/dictation_service.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class MediaPauseGuard;

struct Transcript {
  QString text; // trimmed
  std::optional<std::string> language;
  std::int64_t durationMs = 0;
};

class TranscriptionSession : public QObject {
  Q_OBJECT

public:
  static constexpr int kTickMs = 1000;
  static constexpr int kLimitMs = 12 * 60 * 1000;
  // A recorder error this late still transcribes what was captured.
  static constexpr std::int64_t kErrorTranscribesAfterMs = 1000;
  static constexpr const char *kDumpDirVariable = "ORVANTA_DICTATION_DUMP_DIR";

  // Milliseconds recorded so far; a seam for tests, by default the recorder's own clock.
  using Clock = std::function<std::int64_t()>;

  TranscriptionSession(DictationService &service, QObject *parent = nullptr);
  ~TranscriptionSession() override;

  // False when already busy (nothing emitted) or when recording could not start (failed emitted,
  // with the audio module's reason when that is why, else "Could not start recording"). The
  // microphone opens a moment later: then media is paused and the start cue plays; or it does not
  // open, which `refused` tells.
  bool start(const DictationRequest &request);
  // Stops recording and transcribes; nothing unless it records and nothing is pending.
  void accept();
  // Drops a pending result, or discards the recording; emits cancelled. Otherwise nothing.
  void cancel();

  // "mm:ss" of the live recording, else of the recorded duration.
  QString elapsedTime() const;
  bool isRecording() const { return m_recorder.isRecording(); }
  float level() const { return m_recorder.level(); }
  bool transcribing() const { return m_transcribing; }
  bool captureReady() const { return m_captureReady; }
  // The microphone opened and listens.
  bool inputOpen() const { return m_recorder.inputOpen(); }
  // Milliseconds recorded so far by the clock; 0 when not recording.
  std::int64_t recordedMs() const;

  // For tests.
  Audio::Recorder &recorder() { return m_recorder; }
  const QTimer &tickTimer() const { return m_tickTimer; }
  const QTimer &limitTimer() const { return m_limitTimer; }
  const MediaPauseGuard *mediaGuard() const { return m_mediaGuard.get(); }
  void setClock(Clock clock) { m_clock = std::move(clock); }

signals:
  void audioLevelChanged();
  void elapsedTimeChanged();
  void stateChanged();
  void transcribed(const Transcript &transcript);
  void failed(const QString &message);
  void inputOpened();
  // The microphone did not open after a start: nothing was recorded, the session is idle again.
  void refused(const QString &message);
  void cancelled();

private:
  void onLevel();
  void onInputOpened();
  void onInputRefused();
  void onRecorderError();
  void fail(const QString &message);
  void releasePreload();
  void dump(const Audio::Recording &recording) const;
  void onResult(const std::expected<AI::TranscriptionResponse, std::string> &result);

  DictationService &m_service;
  DictationRequest m_request;
  // Copies of the words handed to the provider, and the views it reads; the store may change
  // while the transcription runs.
  std::vector<std::string> m_vocabularyWords;
  std::vector<std::string_view> m_vocabulary;
  Audio::Recorder m_recorder;
  QTimer m_tickTimer;
  QTimer m_limitTimer;
  quint64 m_generation = 0;
  QElapsedTimer m_transcriptionClock;
  bool m_transcribing = false;
  bool m_captureReady = false;
  std::int64_t m_durationMs = 0;
  std::unique_ptr<MediaPauseGuard> m_mediaGuard;
  // Null when the audio module is missing: the recorder cannot start then either.
  std::unique_ptr<Audio::Cue> m_startSound;
  std::unique_ptr<Audio::Cue> m_stopSound;
  Clock m_clock;
};
