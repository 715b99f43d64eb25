// The microphone and the sound cues of dictation, as the audio module gives them. The module
// (server/dictation/multimedia) is the only part of the server that links Qt Multimedia and with
// it the sound server's and the codecs' libraries: about 2 MB of a process that never dictates.
// It is loaded at the first dictation instead. Everything here is used on the GUI thread, whose
// event loop delivers the audio.
#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <expected>
#include <functional>
#include <memory>

namespace Audio {

struct CaptureEvents {
  std::function<void()> readyRead; // readAll() has samples
  std::function<void()> failed;    // the capture stopped with an error (the sound server gone)
};

// A capture of the default input in float samples: set up, then started.
class Capture {
public:
  virtual ~Capture() = default; // stops it; may run inside one of its own events
  // Starts it; false when the input does not open, `failure` then being the recorder's log line.
  virtual bool start(CaptureEvents events, QString &failure) = 0;
  // What arrived since the last read, in native byte order; a read may end inside a sample.
  virtual QByteArray readAll() = 0;
  virtual int sampleRate() const = 0;
  virtual int channelCount() const = 0;
  virtual QString description() const = 0; // the input's name
  // After the `failed` event: the recorder's log line for the error the capture stopped with.
  virtual QString failure() const = 0;
};

// A short sound, loaded from a URL and played once on each play().
class Cue {
public:
  virtual ~Cue() = default;
  virtual void play() = 0;
  virtual void stop() = 0;
};

class Device {
public:
  virtual ~Device() = default;
  // The default input, set up to capture float mono at its preferred rate where it takes that,
  // else at `rate`. Null when there is no input or none takes that format; `failure` is then the
  // recorder's log line saying why.
  virtual std::unique_ptr<Capture> defaultInput(int rate, QString &failure) = 0;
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

// The module's device, loaded from modulePath() at the first call; the failure (logged once) at
// every later call too.
std::expected<Device *, QString> device();

} // namespace Audio

// What the module exports: its one device.
extern "C" Audio::Device *orvantaAudioDevice();
