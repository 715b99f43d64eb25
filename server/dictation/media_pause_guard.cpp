/*
 * The constructor records only what it changed itself, and the destructor undoes just that. Both
 * controls are borrowed and must outlive the guard.
 */
#include "server/dictation/media_pause_guard.h"

#include "server/desktop/media_control.h"

namespace {

// The placeholders of a machine without the backend.
template <typename Control> bool isReal(const Control *control) {
  return control && control->id() != QLatin1String("dummy");
}

} // namespace

MediaPauseGuard::MediaPauseGuard(AbstractMediaControl *media, AbstractAudioControl *audio)
    : m_media(media), m_audio(audio) {
  if (isReal(m_media) && m_media->isUsable()) {
    for (const MediaPlayer &player : m_media->players())
      if (player.status == MediaPlayer::kPlaying && m_media->playPause(player.id))
        m_paused.insert(player.id);
    // A usable media backend rules out muting, even when no player was paused.
    return;
  }
  if (isReal(m_audio) && !m_audio->isMuted())
    m_muted = m_audio->setMuted(true);
}

MediaPauseGuard::~MediaPauseGuard() {
  if (m_muted && m_audio)
    m_audio->setMuted(false);
  if (m_paused.empty() || !m_media)
    return;
  for (const MediaPlayer &player : m_media->players())
    if (m_paused.contains(player.id) && player.status != MediaPlayer::kPlaying)
      m_media->playPause(player.id);
}
