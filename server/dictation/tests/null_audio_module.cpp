// A module that loads like the audio module but whose entry point gives no device.
#include "server/dictation/audio_device.h"

extern "C" Q_DECL_EXPORT Audio::Device *orvantaAudioDevice() { return nullptr; }
