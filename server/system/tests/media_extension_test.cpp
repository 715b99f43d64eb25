// The media extension's commands over a test audio control and a test media control in the
// registry: what each shows (HUD with its icon, or a danger toast) and what it asked the controls
// for; and the Now Playing list's rows, accessories, panels and reloads.
#include "server/system/media_extension.h"

#include "server/commands/command_controller.h"
#include "server/views/action_panel_state.h"
#include "server/views/action_panel_view.h"
#include "server/views/section_list_model.h"

#include "tests/support/scripts/script_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace scripttest;

class TestAudioControl final : public AbstractAudioControl {
public:
  QString id() const override { return QStringLiteral("test"); }
  float volume() const override { return level; }
  std::optional<float> setVolume(float value) override {
    calls.push_back("set " + std::to_string(int(std::lround(value * 100))));
    if (fails)
      return std::nullopt;
    level = std::clamp(value, 0.0F, 1.0F);
    return level;
  }
  std::optional<float> adjustVolume(float delta) override {
    calls.push_back("adjust " + std::to_string(int(std::lround(delta * 100))));
    if (fails)
      return std::nullopt;
    level = std::clamp(level + delta, 0.0F, 1.0F);
    return level;
  }
  bool isMuted() const override { return muted; }
  bool setMuted(bool value) override {
    muted = value;
    return !fails;
  }
  bool toggleMute() override {
    if (fails)
      return false;
    muted = !muted;
    return true;
  }

  float level = 0.5F;
  bool muted = false;
  bool fails = false;
  std::vector<std::string> calls;
};

class TestMediaControl final : public AbstractMediaControl {
public:
  QString id() const override { return QStringLiteral("test"); }
  bool isUsable() const override { return true; }
  std::vector<MediaPlayer> players() const override { return sessions; }
  std::optional<MediaPlayer> activePlayer() const override {
    if (sessions.empty())
      return std::nullopt;
    return sessions.front();
  }
  bool playPause(const QString &id) override { return request("play-pause " + id); }
  bool next(const QString &id) override { return request("next " + id); }
  bool previous(const QString &id) override { return request("previous " + id); }

  void change(std::vector<MediaPlayer> players) {
    sessions = std::move(players);
    emit playersChanged();
  }

  std::vector<MediaPlayer> sessions;
  bool accepts = true;
  std::vector<std::string> calls;

private:
  bool request(const QString &call) {
    calls.push_back(call.toStdString());
    return accepts;
  }
};

MediaPlayer player(QString id, QString name, QString title, QString artist, std::uint8_t status, bool next = true,
                   bool previous = true) {
  return MediaPlayer{.id = id, .name = std::move(name), .appId = id, .title = std::move(title),
                     .artist = std::move(artist), .status = status, .canGoNext = next, .canGoPrevious = previous};
}

class MediaBench : public ScriptFixture {
public:
  MediaBench() {
    auto audioControl = std::make_unique<TestAudioControl>();
    audio = audioControl.get();
    registry.setAudioControl(std::unique_ptr<AbstractAudioControl>(std::move(audioControl)));
    auto mediaControl = std::make_unique<TestMediaControl>();
    media = mediaControl.get();
    registry.setMediaControl(std::unique_ptr<AbstractMediaControl>(std::move(mediaControl)));
    QObject::connect(navigation.get(), &NavigationController::showHudRequested,
                     [this](const QString &title, const std::optional<ImageURL> &icon) {
                       huds.push_back(title.toStdString() + " / " + (icon ? icon->name().toStdString() : ""));
                     });
  }

  std::shared_ptr<AbstractCmd> command(const QString &id) const {
    for (const auto &command : extension.commands())
      if (command->commandId() == id)
        return command;
    ADD_FAILURE() << id.toStdString();
    return nullptr;
  }
  // Runs a no-view command's execute with one argument value (none when empty).
  void run(const QString &id, const std::optional<QString> &argument = std::nullopt) {
    huds.clear();
    registry.toastService()->clear();
    const std::shared_ptr<AbstractCmd> cmd = command(id);
    LaunchProps props;
    if (argument)
      props.arguments.push_back({cmd->arguments().at(0).name, *argument});
    const CommandController controller(&context, cmd.get(), props);
    static_cast<BuiltinCallbackCommand &>(*cmd).execute(controller);
  }
  std::string hud() const { return huds.empty() ? std::string() : huds.back(); }

  MediaExtension extension;
  TestAudioControl *audio = nullptr;
  TestMediaControl *media = nullptr;
  std::vector<std::string> huds; // "<title> / <icon>"
};

TEST(MediaExtension, CatalogueOrderAndArguments) {
  MediaBench bench;
  std::vector<std::string> ids;
  for (const auto &command : bench.extension.commands())
    ids.push_back(command->uniqueId().toString());
  EXPECT_EQ(ids, (std::vector<std::string>{"media:now-playing", "media:play-pause", "media:next-track",
                                           "media:previous-track", "media:volume-up", "media:volume-down",
                                           "media:volume-100", "media:volume-75", "media:volume-50",
                                           "media:volume-25", "media:volume-0", "media:toggle-mute"}));
  EXPECT_EQ(bench.command("volume-25")->name(), "Set Volume to 25%");
  EXPECT_EQ(bench.command("volume-25")->description(), "Set system volume to 25%");
  EXPECT_EQ(bench.command("volume-25")->iconUrl().name(), "speaker-low");
  EXPECT_EQ(bench.command("now-playing")->mode(), CommandMode::View);
  EXPECT_EQ(bench.command("volume-down")->arguments().at(0).placeholder, "-5");
  EXPECT_EQ(bench.command("volume-up")->arguments().at(0).placeholder, "+5");
  EXPECT_EQ(bench.command("next-track")->arguments().at(0).name, "player");
  EXPECT_FALSE(bench.command("next-track")->arguments().at(0).required);
  const std::optional<ColorLike> tint = bench.extension.iconUrl().backgroundTint();
  ASSERT_TRUE(tint && std::holds_alternative<QColor>(*tint));
  EXPECT_EQ(std::get<QColor>(*tint), QColor(128, 132, 138));
}

TEST(MediaExtension, SetVolumeShowsTheLevelWithItsSpeaker) {
  MediaBench bench;
  const std::vector<std::pair<QString, std::string>> cases{{"volume-0", "Volume 0% / speaker-off"},
                                                           {"volume-25", "Volume 25% / speaker-low"},
                                                           {"volume-50", "Volume 50% / speaker-down"},
                                                           {"volume-75", "Volume 75% / speaker-high"},
                                                           {"volume-100", "Volume 100% / speaker-high"}};
  for (const auto &[id, hud] : cases) {
    bench.run(id);
    EXPECT_EQ(bench.hud(), hud) << id.toStdString();
  }
  // The thresholds, inclusive.
  for (const auto &[level, hud] : std::vector<std::pair<float, std::string>>{
           {0.33F, "Volume 33% / speaker-low"}, {0.66F, "Volume 66% / speaker-down"},
           {0.67F, "Volume 67% / speaker-high"}}) {
    bench.huds.clear();
    media::showVolumeHud(bench.navigation.get(), level);
    EXPECT_EQ(bench.hud(), hud);
  }
}

TEST(MediaExtension, StepsAreSignedIntegersAndAFailingControlSaysSo) {
  MediaBench bench;
  bench.run("volume-up", "");
  EXPECT_EQ(bench.hud(), "Volume 55% / speaker-down");
  bench.run("volume-down");
  EXPECT_EQ(bench.hud(), "Volume 50% / speaker-down");
  // The step is taken as it is: 5 given to volume-down raises it.
  bench.run("volume-down", "5");
  EXPECT_EQ(bench.hud(), "Volume 55% / speaker-down");
  bench.run("volume-up", "-25");
  EXPECT_EQ(bench.hud(), "Volume 30% / speaker-low");
  // Clamped by the control, shown as clamped.
  bench.run("volume-up", "+200");
  EXPECT_EQ(bench.hud(), "Volume 100% / speaker-high");
  EXPECT_EQ(bench.audio->calls,
            (std::vector<std::string>{"adjust 5", "adjust -5", "adjust 5", "adjust -25", "adjust 200"}));

  bench.audio->calls.clear();
  bench.run("volume-up", "abc");
  EXPECT_EQ(bench.toast(), "Invalid step value danger");
  EXPECT_TRUE(bench.huds.empty());
  EXPECT_TRUE(bench.audio->calls.empty());
  EXPECT_EQ(bench.audio->level, 1.0F);

  bench.audio->fails = true;
  bench.run("volume-50");
  EXPECT_EQ(bench.toast(), "Failed to set volume danger");
  bench.run("volume-up");
  EXPECT_EQ(bench.toast(), "Failed to adjust volume danger");
  bench.run("toggle-mute");
  EXPECT_EQ(bench.toast(), "Failed to toggle mute danger");
  EXPECT_TRUE(bench.huds.empty());
}

TEST(MediaExtension, ToggleMuteShowsMutedOrTheVolume) {
  MediaBench bench;
  bench.audio->level = 0.4F;
  bench.run("toggle-mute");
  EXPECT_EQ(bench.hud(), "Muted / speaker-off");
  bench.run("toggle-mute");
  EXPECT_EQ(bench.hud(), "Volume 40% / speaker-down");
}

TEST(MediaExtension, PlayerCommandsFindTheirPlayer) {
  MediaBench bench;
  bench.run("play-pause");
  EXPECT_EQ(bench.toast(), "No media player is running danger");

  bench.media->sessions = {player("Spotify.exe", "Spotify", "", "", MediaPlayer::kPaused),
                           player("Music!App", "App", "Blue in Green", "", MediaPlayer::kPaused, false, false),
                           player("Tidal", "Tidal", "So What", "Miles Davis", MediaPlayer::kPlaying)};
  bench.run("play-pause", "zzz");
  EXPECT_EQ(bench.toast(), "No media player matches \"zzz\" danger");
  EXPECT_TRUE(bench.media->calls.empty());

  bench.run("play-pause");
  EXPECT_EQ(bench.hud(), "Playing Spotify / play");
  bench.run("play-pause", "blue green");
  EXPECT_EQ(bench.hud(), "Playing Blue in Green / play");
  bench.run("play-pause", "miles");
  EXPECT_EQ(bench.hud(), "Paused / pause");
  EXPECT_EQ(bench.media->calls, (std::vector<std::string>{"play-pause Spotify.exe", "play-pause Music!App",
                                                          "play-pause Tidal"}));
  bench.media->sessions[2].status = MediaPlayer::kPaused;
  bench.run("play-pause", "miles");
  EXPECT_EQ(bench.hud(), "Playing So What — Miles Davis / play");

  bench.media->calls.clear();
  bench.run("next-track", "blue");
  EXPECT_EQ(bench.toast(), "App cannot skip to the next track danger");
  bench.run("previous-track", "blue");
  EXPECT_EQ(bench.toast(), "App cannot skip to the previous track danger");
  EXPECT_TRUE(bench.media->calls.empty());
  bench.run("next-track", "tidal");
  EXPECT_EQ(bench.hud(), "Next Track / forward");
  bench.run("previous-track", "tidal");
  EXPECT_EQ(bench.hud(), "Previous Track / rewind");
  EXPECT_EQ(bench.media->calls, (std::vector<std::string>{"next Tidal", "previous Tidal"}));

  bench.media->accepts = false;
  bench.run("play-pause");
  EXPECT_EQ(bench.toast(), "Failed to toggle playback danger");
  bench.run("next-track");
  EXPECT_EQ(bench.toast(), "Failed to skip to the next track danger");
  bench.run("previous-track");
  EXPECT_EQ(bench.toast(), "Failed to skip to the previous track danger");
  EXPECT_TRUE(bench.huds.empty());
}

TEST(MediaExtension, ThePlaceholdersFailEveryCommand) {
  MediaBench bench;
  bench.registry.setAudioControl(std::unique_ptr<AbstractAudioControl>(std::make_unique<DummyAudioControl>()));
  bench.registry.setMediaControl(std::unique_ptr<AbstractMediaControl>(std::make_unique<DummyMediaControl>()));
  bench.run("volume-50");
  EXPECT_EQ(bench.toast(), "Failed to set volume danger");
  bench.run("next-track");
  EXPECT_EQ(bench.toast(), "No media player is running danger");
}

// The rows of the pushed view, "<title>|<subtitle>|<icon>|<accessory text>".
std::vector<std::string> rows(SectionListModel &model) {
  std::vector<std::string> result;
  for (int row = 0; row < model.rowCount(); ++row) {
    const QModelIndex index = model.index(row);
    if (index.data(SectionListModel::IsSectionRole).toBool())
      continue;
    const QVariantList accessories = index.data(SectionListModel::ItemAccessoryRole).toList();
    result.push_back(index.data(SectionListModel::TitleRole).toString().toStdString() + "|" +
                     index.data(SectionListModel::SubtitleRole).toString().toStdString() + "|" +
                     (accessories.isEmpty() ? std::string() : accessories[0].toMap().value("text").toString().toStdString()));
  }
  return result;
}

TEST(NowPlayingViewHost, ListsThePlayersAndFollowsTheirChanges) {
  MediaBench bench;
  bench.media->sessions = {player("Tidal", "Tidal", "So What", "Miles Davis", MediaPlayer::kPlaying),
                           player("Radio", "Radio", "", "", MediaPlayer::kOther, false, false),
                           player("Spotify.exe", "Spotify", "Blue", "", MediaPlayer::kPaused, true, false)};
  auto *host = new NowPlayingViewHost;
  bench.navigation->pushView(host);
  SectionListModel &model = *host->listModel();
  EXPECT_EQ(rows(model), (std::vector<std::string>{"So What|Miles Davis|Playing", "Radio||", "Blue||Paused"}));
  EXPECT_EQ(host->title(), "Players");
  EXPECT_EQ(host->icon(bench.media->sessions[1]).name(), "music");

  const std::vector<ListItemAccessory> playing = host->accessories(bench.media->sessions[0]);
  ASSERT_EQ(playing.size(), 1u);
  const auto isGreen = [](const std::optional<ColorLike> &color) {
    return color && std::holds_alternative<ThemeColorRole>(*color) &&
           std::get<ThemeColorRole>(*color) == ThemeColorRole::AccentGreen;
  };
  EXPECT_TRUE(isGreen(playing[0].color));
  EXPECT_EQ(playing[0].icon->name(), "play-filled");
  EXPECT_TRUE(isGreen(playing[0].icon->fill()));
  const std::vector<ListItemAccessory> paused = host->accessories(bench.media->sessions[2]);
  ASSERT_EQ(paused.size(), 1u);
  EXPECT_FALSE(paused[0].color.has_value());
  EXPECT_EQ(paused[0].icon->name(), "pause-filled");

  // Panels: only what the player accepts, the first on Return.
  const auto titles = [&](int index) {
    std::vector<std::string> result;
    const std::unique_ptr<ActionPanelState> panel = host->buildActionPanel(bench.media->sessions[index]);
    for (const auto &section : panel->sections())
      for (const auto &action : section->actions())
        result.push_back(action->title().toStdString());
    return result;
  };
  EXPECT_EQ(titles(0), (std::vector<std::string>{"Pause", "Next Track", "Previous Track"}));
  EXPECT_EQ(titles(1), (std::vector<std::string>{"Play"}));
  EXPECT_EQ(titles(2), (std::vector<std::string>{"Play", "Next Track"}));
  const std::unique_ptr<ActionPanelState> radio = host->buildActionPanel(bench.media->sessions[1]);
  radio->sections().front()->actions().front()->execute(&bench.context);
  EXPECT_EQ(bench.media->calls, std::vector<std::string>{"play-pause Radio"});
  EXPECT_TRUE(bench.huds.empty());

  bench.media->change({player("Radio", "Radio", "News", "", MediaPlayer::kPlaying)});
  EXPECT_EQ(rows(model), std::vector<std::string>{"News||Playing"});
}

} // namespace
