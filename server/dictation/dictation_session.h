// One dictation, from the start of recording until its text is pasted or copied and written to
// the history. It owns the transcription session and the style rewrite and decides what the
// transcript becomes: the expansion of a snippet whose voice phrase it matches, else the rewrite
// in the style chosen for the focused application, else the transcript itself. While it runs,
// Escape is bound system-wide to cancel it (unless another binding holds Escape).
//
// What the HUD and the recording view show. It is the child of the dictation service given and deletes
// itself once it has emitted finished, which happens exactly once. Text it puts on the clipboard
// is always marked, so that no clipboard history records it.
//
// GUI thread only.
#pragma once

#include "server/desktop/global_shortcut_service.h"
#include "server/dictation/dictation_rewrite.h"
#include "server/dictation/dictation_service.h"
#include "server/dictation/transcription_session.h"

#include <QFuture>
#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

class DictationSession : public QObject {
  Q_OBJECT
  Q_PROPERTY(float audioLevel READ audioLevel NOTIFY audioLevelChanged FINAL)
  Q_PROPERTY(QString elapsedTime READ elapsedTime NOTIFY elapsedTimeChanged FINAL)
  Q_PROPERTY(bool transcribing READ transcribing NOTIFY stateChanged FINAL)
  Q_PROPERTY(bool showControls READ showControls NOTIFY stateChanged FINAL)
  Q_PROPERTY(QString message READ message NOTIFY stateChanged FINAL)
  Q_PROPERTY(bool rewriting READ rewriting NOTIFY stateChanged FINAL)
  Q_PROPERTY(bool captureReady READ captureReady NOTIFY stateChanged FINAL)

public:
  static constexpr int kMessageMs = 3000;
  static constexpr const char *kCancelBindingId = "@dictation-cancel";

  DictationSession(ServiceRegistry &registry, DictationService &service, const DictationRequest &request,
                   DictationAction action, bool hudMode);
  ~DictationSession() override;

  // Starts recording; false when it could not (the session has then finished).
  bool start();

  float audioLevel() const { return m_transcription->level(); }
  QString elapsedTime() const { return m_transcription->elapsedTime(); }
  bool recording() const { return m_transcription->isRecording(); }
  // How long the recording has run; 0 once it stopped. Hold-to-talk reads it on release.
  std::int64_t recordedMs() const { return m_transcription->recordedMs(); }
  bool transcribing() const { return m_transcription->transcribing(); }
  bool rewriting() const { return m_rewrite->busy(); }
  bool captureReady() const { return m_transcription->captureReady(); }
  bool inputOpen() const { return m_transcription->inputOpen(); }
  bool showControls() const { return !m_finished && recording() && !transcribing() && m_message.isEmpty(); }
  const QString &message() const { return m_message; }
  bool isFinished() const { return m_finished; }
  bool holdsCancelShortcut() const { return !m_cancelShortcut.isEmpty(); }

  // For tests.
  TranscriptionSession &transcription() { return *m_transcription; }
  DictationRewrite &rewrite() { return *m_rewrite; }
  const QTimer &messageTimer() const { return m_messageTimer; }

public slots:
  void accept();
  void cancel();

signals:
  void audioLevelChanged();
  void elapsedTimeChanged();
  void stateChanged();
  void delivering();
  void pasteFailed();
  void inputOpened();
  // The microphone did not open after the start: told like a start that failed at once, just
  // before the session finishes.
  void refused(const QString &message);
  void finished();

private:
  void finish();
  void showMessage(const QString &message);
  void onTranscribed(const Transcript &transcript);
  void onRewriteFailed(const QString &reason);
  void deliver(const QString &text, const std::optional<std::string> &style, const std::optional<std::string> &snippet);
  void bindCancelShortcut();

  ServiceRegistry &m_registry;
  DictationService &m_service;
  DictationRequest m_request;
  TranscriptionSession *m_transcription;
  DictationRewrite *m_rewrite;
  QString m_transcript;
  std::optional<std::string> m_language;
  std::int64_t m_durationMs = 0;
  std::string m_styleName;
  DictationAction m_action;
  bool m_hudMode;
  QString m_message;
  QTimer m_messageTimer;
  GlobalShortcutHandle m_cancelShortcut;
  bool m_finished = false;
};

// Settles once the session's microphone has opened (nothing), was refused (why, as the session
// tells it) or the session ended first (nothing); at the latest after `limit`, with nothing: a
// start that is still opening stands, and a refusal after it is told where the session shows.
QFuture<std::optional<QString>> inputSettled(DictationSession &session, std::chrono::milliseconds limit);
