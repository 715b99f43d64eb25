// The microphone and the sound cues of dictation, as the audio module gives them. The module
// (server/dictation/multimedia) is the only part of the server that links Qt Multimedia and with
// it the sound server's and the codecs' libraries: about 2 MB of a process that never dictates.
// It is loaded at the first dictation instead, and not into the server: into its audio host
// (audio_host.h), a child that the server replaces when it lost the sound server or ended.
//
// Everything here is used on the GUI thread and returns at once: the module talks to the sound
// server on a thread of its own, where opening and closing a stream may wait for the server. What
// comes back (the input opened or refused, samples, an error) arrives through the GUI thread's
// event loop.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>

namespace Audio {

// At most one of `opened` and `refused` comes, before any other event.
struct CaptureEvents {
  std::function<void()> opened;    // the input captures: sampleRate() and the others are known
  std::function<void()> refused;   // there is no input, none takes the format, or it did not open
  std::function<void()> readyRead; // readAll() has samples
  std::function<void()> failed;    // the capture stopped with an error (the sound server gone)
};

// A capture of the default input in float mono, at the input's preferred rate where it takes
// that, else at the rate asked for.
class Capture {
public:
  // Stops it without waiting; what was not read yet is dropped. May run inside one of its own
  // events, after which none comes.
  virtual ~Capture() = default;
  // Opens the input and starts capturing; `opened` or `refused` tells how that went.
  virtual void start(CaptureEvents events) = 0;
  // What arrived since the last read, in native byte order; a read may end inside a sample.
  virtual QByteArray readAll() = 0;
  // After `opened`:
  virtual int sampleRate() const = 0;
  virtual int channelCount() const = 0;
  virtual QString description() const = 0; // the input's name
  // After `refused` or `failed`: the recorder's log line for why.
  virtual QString failure() const = 0;
  // After `refused`: the reason in a few words for the person where the refusal has one of its own
  // (the module did not load), else nothing.
  virtual QString reason() const { return {}; }
};

// A short sound, loaded from a URL and played once on each play() on the default output.
class Cue {
public:
  // A sound still playing plays to its end.
  virtual ~Cue() = default;
  // From the start, cutting off a sound still playing.
  virtual void play() = 0;
  // Cuts off a sound still playing.
  virtual void stop() = 0;
};

class Device {
public:
  virtual ~Device() = default;
  // Stops the captures and cues made so far and deletes them on the module's thread, then ends
  // it; waits a moment for that. From then on captures and cues do nothing.
  virtual void stop() = 0;
  // A capture of the default input as it is when the capture starts; `rate` when the input has no
  // preferred one it takes.
  virtual std::unique_ptr<Capture> defaultInput(int rate) = 0;
  virtual std::unique_ptr<Cue> cue(const QUrl &source, float volume) = 0;
};

// The module's file beside the programs, as the build writes it.
QString modulePath();

// Loads the module at `path` and takes its device. The file is looked at before the system's
// loader gets it: a FIFO there would block the loader for good, and a module cut short would have
// it touch pages past the file's end, which ends the process with SIGBUS instead of an error. So
// it must be a regular file, and where the module is an ELF object, one that holds everything its
// headers place in it. On failure, logged with the details, the error is the reason in a few words
// for the person ("The audio module is cut short").
std::expected<Device *, QString> loadDevice(const QString &path);

// The device of the module at modulePath(), run in the audio host, from the first call on; when
// the file there is no whole module, that failure (logged once) at every call.
std::expected<Device *, QString> device();

// GUI thread, at the server's end, whichever way it ends: stops the device of device() (ends its
// hosts) before the services and the application that its captures and cues report to go. Starts
// nothing.
void stopDevice();

} // namespace Audio

// What the module exports: its one device.
extern "C" Audio::Device *orvantaAudioDevice();
