// The cues of the audio module: a decoded sound played through a sink of its own on the audio
// thread. Qt's sound effect would load the file again in the sample cache's thread for each cue,
// and a cue made while another one's sample was still loading could deadlock that cache against
// the thread that made it for good.
#pragma once

#include "server/dictation/audio_device.h"

#include <QAudioFormat>
#include <QByteArray>

#include <memory>
#include <optional>

namespace AudioModule {

class AudioThread;

// A cue's sound as it is played: the samples of a PCM WAV file and their format.
struct CueSound {
  QAudioFormat format;
  QByteArray samples;
};

// The samples of a RIFF/WAVE image of 16- or 32-bit integer or 32-bit float PCM; nothing for any
// other image. A chunk that runs past the image's end is cut to it.
std::optional<CueSound> decodeWav(const QByteArray &image);

// GUI thread: a cue of `sound` (null: one that plays nothing) on `thread`.
std::unique_ptr<Audio::Cue> makeCue(AudioThread &thread, std::shared_ptr<const CueSound> sound, float volume);

} // namespace AudioModule
