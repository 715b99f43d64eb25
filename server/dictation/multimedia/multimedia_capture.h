// The microphone of the audio module: the default input, opened, read and closed on the audio
// thread. What it reads waits in a buffer shared with the GUI thread, which is told once per
// batch through its event loop.
#pragma once

#include "server/dictation/audio_device.h"

#include <memory>

namespace AudioModule {

class AudioThread;

// GUI thread: a capture of the default input on `thread`, at `rate` unless the input prefers
// another rate it takes.
std::unique_ptr<Audio::Capture> makeCapture(AudioThread &thread, int rate);

} // namespace AudioModule
