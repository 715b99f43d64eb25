// The audio module: dictation's microphone and cues over Qt Multimedia, the device of
// server/dictation/audio_device.h.
#include "server/dictation/audio_device.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QDebug>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>

#include <functional>
#include <memory>

namespace {

// A line as the recorder's log would print these parts.
template <typename... Parts> QString logLine(const Parts &...parts) {
  QString line;
  {
    QDebug debug(&line);
    ((debug << parts), ...);
  }
  while (line.endsWith(u' '))
    line.chop(1);
  return line;
}

class MultimediaCapture final : public Audio::Capture {
public:
  MultimediaCapture(std::unique_ptr<QAudioSource> source, QString description)
      : m_source(std::move(source)), m_description(std::move(description)) {}

  ~MultimediaCapture() override {
    m_source->disconnect();
    if (m_device)
      m_device->disconnect(m_source.get());
    m_source->stop();
    // This may run inside one of the source's own signals: it goes once control is back in the
    // event loop.
    m_source.release()->deleteLater();
  }

  bool start(Audio::CaptureEvents events, QString &failure) override {
    m_events = std::move(events);
    // The source is the context of every connection: the destructor cuts them all before it stops.
    // An event's handler may end the capture, so it runs from a copy, and nothing of this object
    // is touched after it.
    QObject::connect(m_source.get(), &QAudioSource::stateChanged, m_source.get(), [this] {
      if (m_source->error() != QtAudio::NoError && m_events.failed)
        std::function<void()>(m_events.failed)();
    });
    m_device = m_source->start();
    if (!m_device || m_source->error() != QtAudio::NoError) {
      failure = logLine("Recorder: could not open", m_description, "error", m_source->error());
      m_device = nullptr;
      return false;
    }
    QObject::connect(m_device, &QIODevice::readyRead, m_source.get(), [this] {
      if (m_events.readyRead)
        std::function<void()>(m_events.readyRead)();
    });
    return true;
  }

  QByteArray readAll() override { return m_device ? m_device->readAll() : QByteArray(); }
  int sampleRate() const override { return m_source->format().sampleRate(); }
  int channelCount() const override { return m_source->format().channelCount(); }
  QString description() const override { return m_description; }
  QString failure() const override { return logLine("Recorder: capture stopped with error", m_source->error()); }

private:
  std::unique_ptr<QAudioSource> m_source;
  // The source deletes it itself when it fails (the sound server gone): a plain pointer would then
  // dangle until the capture ends.
  QPointer<QIODevice> m_device;
  QString m_description;
  Audio::CaptureEvents m_events;
};

class MultimediaCue final : public Audio::Cue {
public:
  MultimediaCue(const QUrl &source, float volume) {
    m_sound.setSource(source);
    m_sound.setLoopCount(1);
    m_sound.setVolume(volume);
  }
  void play() override { m_sound.play(); }
  void stop() override { m_sound.stop(); }

private:
  QSoundEffect m_sound;
};

class MultimediaDevice final : public Audio::Device {
public:
  std::unique_ptr<Audio::Capture> defaultInput(int rate, QString &failure) override {
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull()) {
      failure = QStringLiteral("Recorder: no audio input device found");
      return nullptr;
    }
    QAudioFormat wanted;
    wanted.setSampleFormat(QAudioFormat::Float);
    wanted.setChannelCount(1);
    wanted.setSampleRate(rate);
    QAudioFormat format = wanted;
    if (const int preferred = input.preferredFormat().sampleRate(); preferred > 0)
      format.setSampleRate(preferred);
    if (!input.isFormatSupported(format)) {
      format = wanted;
      if (!input.isFormatSupported(format)) {
        failure = logLine("Recorder:", input.description(), "does not support", format);
        return nullptr;
      }
    }
    return std::make_unique<MultimediaCapture>(std::make_unique<QAudioSource>(input, format), input.description());
  }

  std::unique_ptr<Audio::Cue> cue(const QUrl &source, float volume) override {
    return std::make_unique<MultimediaCue>(source, volume);
  }
};

} // namespace

extern "C" Q_DECL_EXPORT Audio::Device *orvantaAudioDevice() {
  static MultimediaDevice device;
  return &device;
}
