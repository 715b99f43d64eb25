#include "server/system/now_playing_view_host.h"

#include "server/apps/app_service.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/search/fuzzy_filter.h"
#include "server/system/media_extension.h"
#include "server/views/action_panel_state.h"
#include "server/views/actions.h"

#include <QCoreApplication>
#include <QPointer>

namespace {

QString text(const char *source) { return QCoreApplication::translate("NowPlayingViewHost", source); }

} // namespace

AbstractMediaControl *NowPlayingViewHost::control() const {
  ServiceRegistry *services = context() ? context()->services : nullptr;
  return services ? services->mediaControl() : nullptr;
}

void NowPlayingViewHost::setupView() {
  setSearchPlaceholderText(text("Search players..."));
  if (AbstractMediaControl *media = control())
    QObject::connect(media, &AbstractMediaControl::playersChanged, this, [this] { reload(); });
  reload();
}

void NowPlayingViewHost::reload() {
  AbstractMediaControl *media = control();
  std::vector<MediaPlayer> players = media ? media->players() : std::vector<MediaPlayer>{};
  const AppService *apps = context() && context()->services ? context()->services->appService() : nullptr;
  for (MediaPlayer &player : players)
    if (const ApplicationPtr app = apps && !player.appId.isEmpty() ? apps->findById(player.appId) : nullptr)
      player.name = app->name();
  setItems(std::move(players));
}

QString NowPlayingViewHost::title() const { return text("Players"); }

QString NowPlayingViewHost::title(const MediaPlayer &player) const {
  return player.title.isEmpty() ? player.name : player.title;
}

ImageURL NowPlayingViewHost::icon(const MediaPlayer &player) const {
  const AppService *apps = context() && context()->services ? context()->services->appService() : nullptr;
  if (const ApplicationPtr app = apps && !player.appId.isEmpty() ? apps->findById(player.appId) : nullptr)
    return app->icon();
  return ImageURL(BuiltinIcon::Music);
}

std::vector<ListItemAccessory> NowPlayingViewHost::accessories(const MediaPlayer &player) const {
  if (player.status == MediaPlayer::kPlaying) {
    ImageURL icon(BuiltinIcon::PlayFilled);
    icon.setFill(ThemeColorRole::AccentGreen);
    return {ListItemAccessory{
        .text = text("Playing"), .color = ThemeColorRole::AccentGreen, .tooltip = {}, .isTag = false, .icon = icon}};
  }
  if (player.status == MediaPlayer::kPaused)
    return {ListItemAccessory{.text = text("Paused"),
                              .color = std::nullopt,
                              .tooltip = {},
                              .isTag = false,
                              .icon = ImageURL(BuiltinIcon::PauseFilled)}};
  return {};
}

std::unique_ptr<ActionPanelState> NowPlayingViewHost::buildActionPanel(const MediaPlayer &player) {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  // Each keeps the player's id; the list shows the outcome once the player reports it.
  const QString playerId = player.id;
  const QPointer<AbstractMediaControl> media = control();
  const auto request = [media, playerId](bool (AbstractMediaControl::*operation)(const QString &)) {
    return [media, playerId, operation] {
      if (media)
        (media.data()->*operation)(playerId);
    };
  };
  const bool playing = player.status == MediaPlayer::kPlaying;
  section->addAction(std::make_shared<StaticAction>(playing ? text("Pause") : text("Play"),
                                                    ImageURL(playing ? BuiltinIcon::Pause : BuiltinIcon::Play),
                                                    request(&AbstractMediaControl::playPause)));
  if (player.canGoNext)
    section->addAction(std::make_shared<StaticAction>(text("Next Track"), ImageURL(BuiltinIcon::Forward),
                                                      request(&AbstractMediaControl::next)));
  if (player.canGoPrevious)
    section->addAction(std::make_shared<StaticAction>(text("Previous Track"), ImageURL(BuiltinIcon::Rewind),
                                                      request(&AbstractMediaControl::previous)));
  return panel;
}

fuzzy::Match NowPlayingViewHost::match(const MediaPlayer &player, const fzf::Query &query,
                                       fzf::Matcher &matcher) const {
  return matcher.matchWeighted({{fzf::toUtf8(player.title, m_title), 1.0},
                                {fzf::toUtf8(player.artist, m_artist), 0.8},
                                {fzf::toUtf8(player.name, m_name), 0.6}},
                               query);
}
