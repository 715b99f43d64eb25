// The built-in "media" extension: the system volume (set to a fixed level, up, down, mute) and the
// media players that publish a playback session (play or pause, next, previous, and the Now
// Playing list). The no-view commands confirm with the HUD, which closes the launcher window, or
// say what failed in a danger toast. They reach the audio and media controls through the
// registry; where the platform has none, the placeholders refuse and the toasts say so.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/desktop/media_control.h"
#include "server/images/builtin_icons.h"
#include "server/system/now_playing_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

#include <optional>

class ApplicationContext;
class NavigationController;

namespace media {

// The media extension's tile colour: an opaque grey rather than a theme tint.
ImageURL tileIcon(BuiltinIcon icon);
// "Volume N%" with the speaker icon of the level (0.0 to 1.0).
void showVolumeHud(NavigationController *navigation, float level);
// The player a command acts on: the active one for an empty query, else the best fuzzy match of
// title, artist and name; names are the application index's where it knows the player.
std::optional<MediaPlayer> findPlayer(const ApplicationContext *context, const QString &query);
// findPlayer, with a toast saying why there is none.
std::optional<MediaPlayer> resolvePlayer(const ApplicationContext *context, const QString &query);

} // namespace media

class MediaExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(MediaExtension)

public:
  MediaExtension();

  QString id() const override { return QStringLiteral("media"); }
  QString displayName() const override { return tr("Media"); }
  QString description() const override { return tr("Control media playback and system audio"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::Music); }
};

class NowPlayingCommand : public BuiltinViewCommand<NowPlayingViewHost> {
  Q_DECLARE_TR_FUNCTIONS(NowPlayingCommand)

public:
  QString id() const override { return QStringLiteral("now-playing"); }
  QString name() const override { return tr("Now Playing"); }
  QString description() const override { return tr("Browse and control running media players"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::Music); }
  QStringList keywords() const override { return {"media", "music", "player", "mpris"}; }
};

// The three player commands take the player to act on as their argument; empty is the active one.
class PlayerCommand : public BuiltinCallbackCommand {
public:
  std::vector<CommandArgument> arguments() const override;

protected:
  // "player", in the command's own translation context.
  virtual QString playerPlaceholder() const = 0;
};

class PlayPauseCommand : public PlayerCommand {
  Q_DECLARE_TR_FUNCTIONS(PlayPauseCommand)

protected:
  QString playerPlaceholder() const override { return tr("player"); }

public:
  QString id() const override { return QStringLiteral("play-pause"); }
  QString name() const override { return tr("Play / Pause"); }
  QString description() const override { return tr("Toggle playback of the active media player"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::Play); }
  QStringList keywords() const override { return {"media", "music", "play", "pause", "resume"}; }
  void execute(const CommandController &controller) override;
};

class NextTrackCommand : public PlayerCommand {
  Q_DECLARE_TR_FUNCTIONS(NextTrackCommand)

protected:
  QString playerPlaceholder() const override { return tr("player"); }

public:
  QString id() const override { return QStringLiteral("next-track"); }
  QString name() const override { return tr("Next Track"); }
  QString description() const override { return tr("Skip to the next track"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::Forward); }
  QStringList keywords() const override { return {"media", "music", "skip", "forward"}; }
  void execute(const CommandController &controller) override;
};

class PreviousTrackCommand : public PlayerCommand {
  Q_DECLARE_TR_FUNCTIONS(PreviousTrackCommand)

protected:
  QString playerPlaceholder() const override { return tr("player"); }

public:
  QString id() const override { return QStringLiteral("previous-track"); }
  QString name() const override { return tr("Previous Track"); }
  QString description() const override { return tr("Skip to the previous track"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::Rewind); }
  QStringList keywords() const override { return {"media", "music", "back", "rewind"}; }
  void execute(const CommandController &controller) override;
};

// Up and down differ only in the default step; a given step is taken as it is, sign included.
class AdjustVolumeCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(AdjustVolumeCommand)

public:
  std::vector<CommandArgument> arguments() const override;
  void execute(const CommandController &controller) override;

protected:
  virtual int defaultStep() const = 0;
  virtual QString stepPlaceholder() const = 0;
};

class VolumeUpCommand : public AdjustVolumeCommand {
  Q_DECLARE_TR_FUNCTIONS(VolumeUpCommand)

public:
  QString id() const override { return QStringLiteral("volume-up"); }
  QString name() const override { return tr("Turn Volume Up"); }
  QString description() const override { return tr("Increase system volume"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::SpeakerUp); }
  QStringList keywords() const override { return {"audio", "sound", "louder"}; }

protected:
  int defaultStep() const override { return 5; }
  QString stepPlaceholder() const override { return QStringLiteral("+5"); }
};

class VolumeDownCommand : public AdjustVolumeCommand {
  Q_DECLARE_TR_FUNCTIONS(VolumeDownCommand)

public:
  QString id() const override { return QStringLiteral("volume-down"); }
  QString name() const override { return tr("Turn Volume Down"); }
  QString description() const override { return tr("Decrease system volume"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::SpeakerDown); }
  QStringList keywords() const override { return {"audio", "sound", "quieter"}; }

protected:
  int defaultStep() const override { return -5; }
  QString stepPlaceholder() const override { return QStringLiteral("-5"); }
};

class SetVolumeCommandBase : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(SetVolumeCommand)

public:
  QString id() const override { return QStringLiteral("volume-%1").arg(percent()); }
  QString name() const override { return tr("Set Volume to %1%").arg(percent()); }
  QString description() const override { return tr("Set system volume to %1%").arg(percent()); }
  QStringList keywords() const override { return {"audio", "sound", "volume"}; }
  void execute(const CommandController &controller) override;

protected:
  virtual int percent() const = 0;
};

template <int Percent, BuiltinIcon Icon> class SetVolumeCommand : public SetVolumeCommandBase {
public:
  ImageURL iconUrl() const override { return media::tileIcon(Icon); }

protected:
  int percent() const override { return Percent; }
};

class ToggleMuteCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ToggleMuteCommand)

public:
  QString id() const override { return QStringLiteral("toggle-mute"); }
  QString name() const override { return tr("Toggle Mute"); }
  QString description() const override { return tr("Mute or unmute system audio"); }
  ImageURL iconUrl() const override { return media::tileIcon(BuiltinIcon::SpeakerOff); }
  QStringList keywords() const override { return {"audio", "sound", "volume", "mute", "unmute"}; }
  void execute(const CommandController &controller) override;
};
