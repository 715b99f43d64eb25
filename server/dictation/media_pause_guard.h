// Keeps media quiet while a dictation records. Made when recording starts: with a real media
// session backend that can control players, it pauses each player that plays; otherwise, with a
// real audio output, it mutes the output unless it is muted already. Destroyed when recording
// ends: it unmutes what it muted and resumes what it paused, except players the user started again
// meanwhile (toggling those would pause them) and players that went away.
//
// GUI thread only.
#pragma once

#include <QString>

#include <set>

class AbstractAudioControl;
class AbstractMediaControl;

class MediaPauseGuard {
public:
  // Either control may be null, or the placeholder: it then pauses or mutes nothing.
  MediaPauseGuard(AbstractMediaControl *media, AbstractAudioControl *audio);
  ~MediaPauseGuard();
  MediaPauseGuard(const MediaPauseGuard &) = delete;
  MediaPauseGuard &operator=(const MediaPauseGuard &) = delete;

  const std::set<QString> &pausedPlayers() const { return m_paused; }
  bool mutedOutput() const { return m_muted; }

private:
  AbstractMediaControl *m_media;
  AbstractAudioControl *m_audio;
  std::set<QString> m_paused;
  bool m_muted = false;
};
