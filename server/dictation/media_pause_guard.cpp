#include "server/dictation/media_pause_guard.h"

#include "server/desktop/media_control.h"

MediaPauseGuard::MediaPauseGuard(MediaControlHolder *media, AudioControlHolder *audio)
    : m_media(media), m_audio(audio) {
  if (m_media && !m_media->isDummy() && m_media->isUsable()) {
    for (const MediaPlayer &player : m_media->control().players())
      if (player.status == MediaPlayer::kPlaying && m_media->control().playPause(player.id))
        m_paused.insert(player.id);
    return;
  }
  if (m_audio && !m_audio->isDummy() && !m_audio->control().isMuted())
    m_muted = m_audio->control().setMuted(true);
}

MediaPauseGuard::~MediaPauseGuard() {
  if (m_muted && m_audio)
    m_audio->control().setMuted(false);
  if (m_paused.empty() || !m_media)
    return;
  for (const MediaPlayer &player : m_media->control().players())
    if (m_paused.contains(player.id) && player.status != MediaPlayer::kPlaying)
      m_media->control().playPause(player.id);
}
