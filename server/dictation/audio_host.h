// The audio host: the server's own program in a mode of its own, started by the server at the
// first dictation, in which the audio module (audio_device.h) runs. Qt Multimedia gives up its
// connection to the sound server for good when that server goes away, and a crash in it or in the
// sound server's library would end whatever process holds it: so it is held by this child, which
// the server replaces when it has lost the sound server or ended, and never by the server itself.
//
// The host reads frames (audio_host_frames.h) on its standard input, writes frames on its standard
// output, and passes what it logs on to the server in frames. It ends when its input ends, so a
// server that goes, however it goes, takes it along.
#pragma once

#include <QString>

namespace Audio {

class Device;

// The first argument of the server's program that starts it as an audio host.
inline constexpr char kAudioHostArgument[] = "--audio-host";

// The host's whole run; its exit status.
int runAudioHost(int argc, char **argv);

// GUI thread, in the server: a device whose captures and cues run in hosts started from `program`
// (the server's own), the first one started now.
Device *makeHostedDevice(const QString &program);

} // namespace Audio
