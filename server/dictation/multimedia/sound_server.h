// Qt Multimedia's connections to the sound server, made again when the server has come back.
//
// Qt Multimedia holds two connections (contexts) of its own: one behind the device lists, one
// behind every stream. When the sound server goes, each tries once more three seconds later; if
// the server is not back by then, that connection is given up for good, and every later stream
// fails ("Could not start recording") until the process restarts. Nothing public makes it again.
//
// So the module keeps hold of the two objects that own those connections: each is found as Qt
// makes it, at the first use of the devices and of a stream, through Qt's hook for the objects
// being made (the one debugging tools use), and moved to a thread of its own, so that Qt's word
// that it gave up (a warning of its own) tells which one did. A capture or a cue that starts
// asks for the given-up ones to be made again first, on their threads, waiting for the sound
// server's answer there: the start then finds the server that came back. One that is only
// waiting for its own retry, or still connected, is left alone. A Qt that makes these objects
// otherwise is simply not helped: the start fails as before.
//
// Audio thread only, but for stop().
#pragma once

#include <functional>

namespace AudioModule {

namespace SoundServer {

// What makes Qt's first connection of each kind.
enum class Use { Devices, Streams };

// Runs `work`, which may be the first `use` of Qt Multimedia; the connection it makes is kept.
void firstUse(Use use, const std::function<void()> &work);

// Before a capture or a cue opens: the connections given up are made again, waiting for that.
void reconnectIfLost();

// Ends the connections' threads and deletes them (the objects that own the connections stay
// Qt's); any thread, after the audio thread ended.
void stop();

} // namespace SoundServer

} // namespace AudioModule
