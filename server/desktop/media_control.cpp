#include "server/desktop/media_control.h"

#include <algorithm>
#include <utility>

std::optional<MediaPlayer> AbstractMediaControl::activePlayer() const {
  const std::vector<MediaPlayer> listed = players();
  if (listed.empty())
    return std::nullopt;
  if (m_rememberedPlayerId) {
    const auto remembered =
        std::ranges::find_if(listed, [this](const MediaPlayer &player) { return player.id == *m_rememberedPlayerId; });
    if (remembered != listed.end())
      return *remembered;
  }
  const auto playing =
      std::ranges::find_if(listed, [](const MediaPlayer &player) { return player.status == MediaPlayer::kPlaying; });
  return playing != listed.end() ? *playing : listed.front();
}


