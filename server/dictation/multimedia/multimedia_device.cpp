// The audio module: dictation's microphone and cues over Qt Multimedia, the device of
// server/dictation/audio_device.h.
#include "server/dictation/audio_device.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QAudioSource>
#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QLoggingCategory>
#include <QMediaDevices>
#include <QPointer>
#include <QtEndian>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

// The module takes nothing from the program that loads it, the recorder's category neither: the
// same name, a category of its own.
Q_LOGGING_CATEGORY(lcCue, "orvanta.dictation.recorder")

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

// A cue's sound as it is played: the samples of a PCM WAV file and their format.
struct CueSound {
  QAudioFormat format;
  QByteArray samples;
};

// Far more than a cue of a few hundred milliseconds holds.
constexpr qint64 kMaxCueFileSize = qint64{4} * 1024 * 1024;

std::uint32_t littleEndian32(const char *bytes) { return qFromLittleEndian<std::uint32_t>(bytes); }
std::uint16_t littleEndian16(const char *bytes) { return qFromLittleEndian<std::uint16_t>(bytes); }

// The samples of a RIFF/WAVE image of 16- or 32-bit integer or 32-bit float PCM; nothing for any
// other image. A chunk that runs past the image's end is cut to it.
std::optional<CueSound> decodeWav(const QByteArray &image) {
  if (image.size() < 12 || !image.startsWith("RIFF") || image.mid(8, 4) != "WAVE")
    return std::nullopt;
  std::optional<QAudioFormat> format;
  qsizetype at = 12;
  while (at + 8 <= image.size()) {
    const QByteArray id = image.mid(at, 4);
    const qsizetype size = std::min<qsizetype>(littleEndian32(image.constData() + at + 4), image.size() - at - 8);
    const char *body = image.constData() + at + 8;
    if (id == "fmt " && size >= 16) {
      const std::uint16_t encoding = littleEndian16(body);
      const std::uint16_t channels = littleEndian16(body + 2);
      const std::uint32_t rate = littleEndian32(body + 4);
      const std::uint16_t bits = littleEndian16(body + 14);
      QAudioFormat read;
      read.setChannelCount(channels);
      read.setSampleRate(int(rate));
      if (encoding == 1 && bits == 16)
        read.setSampleFormat(QAudioFormat::Int16);
      else if (encoding == 1 && bits == 32)
        read.setSampleFormat(QAudioFormat::Int32);
      else if (encoding == 3 && bits == 32)
        read.setSampleFormat(QAudioFormat::Float);
      if (!read.isValid() || channels == 0 || rate == 0)
        return std::nullopt;
      format = read;
    } else if (id == "data" && format) {
      const qsizetype frame = format->bytesPerFrame();
      return CueSound{*format, QByteArray(body, size - size % frame)};
    }
    at += 8 + size + (size & 1);
  }
  return std::nullopt;
}

// Plays a decoded sound through a sink of its own. Qt's sound effect would load the file again
// in the sample cache's thread for each cue, and a cue made while another one's sample was still
// loading could deadlock that cache against the GUI thread for good.
class MultimediaCue final : public Audio::Cue {
public:
  MultimediaCue(std::shared_ptr<const CueSound> sound, float volume) : m_sound(std::move(sound)), m_volume(volume) {}

  ~MultimediaCue() override {
    if (m_sink) {
      m_sink->disconnect();
      m_sink->stop();
    }
  }

  void play() override {
    if (!m_sound)
      return;
    if (!m_sink) {
      const QAudioDevice output = QMediaDevices::defaultAudioOutput();
      if (output.isNull())
        return;
      m_sink = std::make_unique<QAudioSink>(output, m_sound->format);
      m_sink->setVolume(m_volume);
      // Played to its end, the sink gives the sound server its stream back. Queued: the sink is
      // not stopped inside its own signal.
      QObject::connect(
          m_sink.get(), &QAudioSink::stateChanged, m_sink.get(),
          [this](QtAudio::State state) {
            if (state == QtAudio::IdleState && m_sink->state() == QtAudio::IdleState)
              m_sink->stop();
          },
          Qt::QueuedConnection);
    }
    m_sink->stop();
    m_buffer.close();
    m_buffer.setData(m_sound->samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink->start(&m_buffer);
  }

  void stop() override {
    if (m_sink)
      m_sink->stop();
  }

private:
  std::shared_ptr<const CueSound> m_sound; // null when its file did not decode: plays nothing
  float m_volume;
  QBuffer m_buffer;
  std::unique_ptr<QAudioSink> m_sink; // made at the first play(), after the buffer it reads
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
    return std::make_unique<MultimediaCue>(sound(source), volume);
  }

private:
  // Each cue's file is read and decoded once, here on the GUI thread.
  std::shared_ptr<const CueSound> sound(const QUrl &source) {
    if (const auto found = m_sounds.constFind(source); found != m_sounds.cend())
      return *found;
    std::shared_ptr<const CueSound> decoded;
    const QString path = source.scheme() == u"qrc" ? u':' + source.path() : source.toLocalFile();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxCueFileSize) {
      if (std::optional<CueSound> read = decodeWav(file.read(kMaxCueFileSize)))
        decoded = std::make_shared<const CueSound>(std::move(*read));
    }
    if (!decoded)
      qCWarning(lcCue).noquote() << "Recorder: the sound" << source.toString() << "is no PCM WAV file, it stays silent";
    m_sounds.insert(source, decoded);
    return decoded;
  }

  QHash<QUrl, std::shared_ptr<const CueSound>> m_sounds;
};

} // namespace

extern "C" Q_DECL_EXPORT Audio::Device *orvantaAudioDevice() {
  static MultimediaDevice device;
  return &device;
}
