// The recording view: a running dictation shown inside the launcher while the HUD is switched off.
// It follows its session (recording, transcribing, rewriting, a final message) with its title and
// its one action, "Stop & Transcribe" under Ctrl+Return, and goes back by itself once the text is
// delivered (closing the launcher window) or the session finished. Going back from it while the
// dictation still runs cancels the dictation.
//
// The session belongs to the dictation service and deletes itself when it ends; the view holds it
// only weakly, and every handler checks it.
//
// GUI thread only.
#pragma once

#include "server/dictation/dictation_session.h"
#include "server/views/base_view.h"

#include <QPointer>
#include <QString>

class TranscribeViewHost : public ViewHostBase {
  Q_OBJECT
  Q_PROPERTY(float audioLevel READ audioLevel NOTIFY audioLevelChanged FINAL)
  Q_PROPERTY(QString elapsedTime READ elapsedTime NOTIFY elapsedTimeChanged FINAL)
  Q_PROPERTY(bool busy READ busy NOTIFY stateChanged FINAL)
  Q_PROPERTY(QString errorMessage READ errorMessage NOTIFY stateChanged FINAL)

public:
  // `session` may be null; nothing is connected before initialize().
  explicit TranscribeViewHost(DictationSession *session, QObject *parent = nullptr);

  // "TranscribeView", with the view as "host".
  QUrl qmlComponentUrl() const override;
  QVariantMap qmlProperties() const override;
  QString initialNavigationTitle() const override;
  ImageURL initialNavigationIcon() const override;
  void initialize() override;
  // Popped while the dictation runs: it is cancelled.
  void deactivate() override;

  // 0, empty, busy and empty once the session is gone.
  float audioLevel() const;
  QString elapsedTime() const;
  bool busy() const;
  QString errorMessage() const;
  DictationSession *session() const { return m_session.data(); }

signals:
  void audioLevelChanged();
  void elapsedTimeChanged();
  void stateChanged();

private:
  void refresh();
  void onDelivering();
  // Lets go of the session and, when this view is on top, goes back.
  void detach();

  QPointer<DictationSession> m_session;
};
