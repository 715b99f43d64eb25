// The media players Windows knows through its system media transport controls, kept current
// from the session manager's events, and play/pause, next and previous sent to one of them.
//
// The session manager is requested on a set-up thread, so construction does not wait for it;
// refreshes run on whatever thread delivers an event. The published list is guarded by a mutex
// and handed out as a copy; playersChanged is always emitted on this object's (GUI) thread.
#pragma once

#include "server/desktop/media_control.h"

#include <memory>

class WindowsMediaControl final : public AbstractMediaControl {
  Q_OBJECT

public:
  explicit WindowsMediaControl(QObject *parent = nullptr);
  ~WindowsMediaControl() override;

  QString id() const override { return QStringLiteral("smtc"); }
  bool isUsable() const override { return true; }
  std::vector<MediaPlayer> players() const override;
  // GUI thread. False when the player is no longer listed or the request could not be started.
  bool playPause(const QString &playerId) override;
  bool next(const QString &playerId) override;
  bool previous(const QString &playerId) override;

  // The name shown for a session's application id: a packaged application's name after the last
  // "!", an executable's file name without its extension, else the id itself.
  static QString displayName(const QString &appUserModelId);

  class Impl;

private:
  enum class Command { PlayPause, Next, Previous };
  bool send(const QString &playerId, Command command);

  std::unique_ptr<Impl> d;
};
