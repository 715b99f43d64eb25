// The Now Playing list: one row per running media player, its state as an accessory, and Play or
// Pause, Next and Previous in its panel as far as the player accepts them. The list follows the
// media control: every change of the sessions reloads it, so a row shows the state a request led
// to once the player reports it.
//
// GUI thread only.
#pragma once

#include "server/desktop/media_control.h"
#include "server/views/mono_list_view_host.h"

#include <string>

class AbstractMediaControl;

class NowPlayingViewHost : public MonoListViewHost<MediaPlayer> {
public:
  void setupView() override;

  QString title() const override;
  QString title(const MediaPlayer &player) const override;
  QString subtitle(const MediaPlayer &player) const override { return player.artist; }
  ImageURL icon(const MediaPlayer &player) const override;
  QString id(const MediaPlayer &player) const override { return player.id; }
  std::vector<ListItemAccessory> accessories(const MediaPlayer &player) const override;
  std::unique_ptr<ActionPanelState> buildActionPanel(const MediaPlayer &player) override;
  fuzzy::Match match(const MediaPlayer &player, const fzf::Query &query, fzf::Matcher &matcher) const override;

private:
  AbstractMediaControl *control() const;
  void reload();

  mutable std::string m_title, m_artist, m_name;
};
