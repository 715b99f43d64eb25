#include "server/system/media_extension.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/search/fuzzy_filter.h"
#include "server/views/navigation_controller.h"

#include <QColor>

#include <cmath>
#include <string>

namespace {

constexpr int kToastMs = 2000;

QString mediaText(const char *source) { return QCoreApplication::translate("media-extension", source); }

ServiceRegistry *servicesOf(const ApplicationContext *context) { return context ? context->services : nullptr; }

AbstractAudioControl *audioOf(const ApplicationContext *context) {
  ServiceRegistry *services = servicesOf(context);
  return services ? services->audioControl() : nullptr;
}

AbstractMediaControl *mediaOf(const ApplicationContext *context) {
  ServiceRegistry *services = servicesOf(context);
  return services ? services->mediaControl() : nullptr;
}

NavigationController *navigationOf(const CommandController &controller) {
  return controller.context() ? controller.context()->navigation : nullptr;
}

void failure(const ApplicationContext *context, const QString &title) {
  ServiceRegistry *services = servicesOf(context);
  if (ToastService *toasts = services ? services->toastService() : nullptr)
    toasts->setToast(title, ToastStyle::danger, {}, kToastMs);
}

void hud(const CommandController &controller, const QString &title, BuiltinIcon icon) {
  if (NavigationController *navigation = navigationOf(controller))
    navigation->showHud(title, ImageURL(icon));
}

// The value of the launch's first argument, whatever its name.
QString argumentValue(const CommandController &controller) {
  const ArgumentValues &arguments = controller.launchProps().arguments;
  return arguments.empty() ? QString() : arguments.front().second;
}

void nameFromAppIndex(const ApplicationContext *context, MediaPlayer &player) {
  ServiceRegistry *services = servicesOf(context);
  const AppService *apps = services ? services->appService() : nullptr;
  if (!apps || player.appId.isEmpty())
    return;
  if (const ApplicationPtr app = apps->findById(player.appId))
    player.name = app->name();
}

} // namespace

namespace media {

ImageURL tileIcon(BuiltinIcon icon) {
  ImageURL url(icon);
  url.setBackgroundTint(QColor(128, 132, 138));
  return url;
}

void showVolumeHud(NavigationController *navigation, float level) {
  if (!navigation)
    return;
  const auto percent = static_cast<int>(std::lround(level * 100.0F));
  BuiltinIcon icon = BuiltinIcon::SpeakerHigh;
  if (level <= 0.0F)
    icon = BuiltinIcon::SpeakerOff;
  else if (level <= 0.33F)
    icon = BuiltinIcon::SpeakerLow;
  else if (level <= 0.66F)
    icon = BuiltinIcon::SpeakerDown;
  navigation->showHud(mediaText("Volume %1%").arg(percent), ImageURL(icon));
}

std::optional<MediaPlayer> findPlayer(const ApplicationContext *context, const QString &query) {
  AbstractMediaControl *control = mediaOf(context);
  if (!control)
    return std::nullopt;
  if (query.isEmpty()) {
    std::optional<MediaPlayer> active = control->activePlayer();
    if (active)
      nameFromAppIndex(context, *active);
    return active;
  }
  std::vector<MediaPlayer> players = control->players();
  for (MediaPlayer &player : players)
    nameFromAppIndex(context, player);
  FuzzyFilter<MediaPlayer> filter;
  filter.setItems(std::move(players));
  filter.setText(query.toStdString());
  std::string title, artist, name;
  filter.run([&](const MediaPlayer &player, const fzf::Query &words, fzf::Matcher &matcher) {
    return matcher.matchWeighted({{fzf::toUtf8(player.title, title), 1.0},
                                  {fzf::toUtf8(player.artist, artist), 0.8},
                                  {fzf::toUtf8(player.name, name), 0.6}},
                                 words);
  });
  if (filter.count() == 0)
    return std::nullopt;
  return filter.itemAt(0);
}

std::optional<MediaPlayer> resolvePlayer(const ApplicationContext *context, const QString &query) {
  std::optional<MediaPlayer> player = findPlayer(context, query);
  if (!player)
    failure(context, query.isEmpty() ? mediaText("No media player is running")
                                     : mediaText("No media player matches \"%1\"").arg(query));
  return player;
}

} // namespace media

MediaExtension::MediaExtension() {
  addCommand(std::make_shared<NowPlayingCommand>());
  addCommand(std::make_shared<PlayPauseCommand>());
  addCommand(std::make_shared<NextTrackCommand>());
  addCommand(std::make_shared<PreviousTrackCommand>());
  addCommand(std::make_shared<VolumeUpCommand>());
  addCommand(std::make_shared<VolumeDownCommand>());
  addCommand(std::make_shared<SetVolumeCommand<100, BuiltinIcon::SpeakerHigh>>());
  addCommand(std::make_shared<SetVolumeCommand<75, BuiltinIcon::SpeakerHigh>>());
  addCommand(std::make_shared<SetVolumeCommand<50, BuiltinIcon::SpeakerLow>>());
  addCommand(std::make_shared<SetVolumeCommand<25, BuiltinIcon::SpeakerLow>>());
  addCommand(std::make_shared<SetVolumeCommand<0, BuiltinIcon::SpeakerOff>>());
  addCommand(std::make_shared<ToggleMuteCommand>());
}

std::vector<CommandArgument> PlayerCommand::arguments() const {
  return {CommandArgument{.name = QStringLiteral("player"),
                          .type = CommandArgument::Type::Text,
                          .placeholder = playerPlaceholder(),
                          .required = false,
                          .data = std::nullopt}};
}

void PlayPauseCommand::execute(const CommandController &controller) {
  const std::optional<MediaPlayer> player = media::resolvePlayer(controller.context(), argumentValue(controller));
  if (!player)
    return;
  if (!mediaOf(controller.context())->playPause(player->id)) {
    failure(controller.context(), tr("Failed to toggle playback"));
    return;
  }
  if (player->status == MediaPlayer::kPlaying) {
    hud(controller, tr("Paused"), BuiltinIcon::Pause);
    return;
  }
  QString what = player->name;
  if (!player->title.isEmpty())
    what = player->artist.isEmpty() ? player->title : mediaText("%1 — %2").arg(player->title, player->artist);
  hud(controller, tr("Playing %1").arg(what), BuiltinIcon::Play);
}

void NextTrackCommand::execute(const CommandController &controller) {
  const std::optional<MediaPlayer> player = media::resolvePlayer(controller.context(), argumentValue(controller));
  if (!player)
    return;
  if (!player->canGoNext)
    failure(controller.context(), tr("%1 cannot skip to the next track").arg(player->name));
  else if (mediaOf(controller.context())->next(player->id))
    hud(controller, tr("Next Track"), BuiltinIcon::Forward);
  else
    failure(controller.context(), tr("Failed to skip to the next track"));
}

void PreviousTrackCommand::execute(const CommandController &controller) {
  const std::optional<MediaPlayer> player = media::resolvePlayer(controller.context(), argumentValue(controller));
  if (!player)
    return;
  if (!player->canGoPrevious)
    failure(controller.context(), tr("%1 cannot skip to the previous track").arg(player->name));
  else if (mediaOf(controller.context())->previous(player->id))
    hud(controller, tr("Previous Track"), BuiltinIcon::Rewind);
  else
    failure(controller.context(), tr("Failed to skip to the previous track"));
}

std::vector<CommandArgument> AdjustVolumeCommand::arguments() const {
  return {CommandArgument{.name = QStringLiteral("step"),
                          .type = CommandArgument::Type::Text,
                          .placeholder = stepPlaceholder(),
                          .required = false,
                          .data = std::nullopt}};
}

void AdjustVolumeCommand::execute(const CommandController &controller) {
  int step = defaultStep();
  if (const QString value = argumentValue(controller); !value.isEmpty()) {
    bool ok = false;
    step = value.toInt(&ok, 10);
    if (!ok) {
      failure(controller.context(), tr("Invalid step value"));
      return;
    }
  }
  AbstractAudioControl *audio = audioOf(controller.context());
  const std::optional<float> level = audio ? audio->adjustVolume(float(step) / 100.0F) : std::nullopt;
  if (level)
    media::showVolumeHud(navigationOf(controller), *level);
  else
    failure(controller.context(), tr("Failed to adjust volume"));
}

void SetVolumeCommandBase::execute(const CommandController &controller) {
  AbstractAudioControl *audio = audioOf(controller.context());
  const std::optional<float> level = audio ? audio->setVolume(float(percent()) / 100.0F) : std::nullopt;
  if (level)
    media::showVolumeHud(navigationOf(controller), *level);
  else
    failure(controller.context(), tr("Failed to set volume"));
}

void ToggleMuteCommand::execute(const CommandController &controller) {
  AbstractAudioControl *audio = audioOf(controller.context());
  if (!audio || !audio->toggleMute()) {
    failure(controller.context(), tr("Failed to toggle mute"));
    return;
  }
  if (audio->isMuted())
    hud(controller, tr("Muted"), BuiltinIcon::SpeakerOff);
  else
    media::showVolumeHud(navigationOf(controller), audio->volume());
}
