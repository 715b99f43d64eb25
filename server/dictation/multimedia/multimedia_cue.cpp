#include "server/dictation/multimedia/multimedia_cue.h"

#include "server/dictation/multimedia/audio_thread.h"
#include "server/dictation/multimedia/module_logging.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QBuffer>
#include <QMediaDevices>
#include <QTimer>
#include <QtEndian>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <utility>

namespace AudioModule {

namespace {

std::uint32_t littleEndian32(const char *bytes) { return qFromLittleEndian<std::uint32_t>(bytes); }
std::uint16_t littleEndian16(const char *bytes) { return qFromLittleEndian<std::uint16_t>(bytes); }

// How long past its sound's length a play may hold its stream: a sound server that is slow to
// tell the sink it ran out of samples still ends it. On a busy machine some plays never heard of
// it, and each kept a stream of the sound server for good.
constexpr std::chrono::seconds kPlayMargin{5};

// Plays the sound on the audio thread, one sink per play. A sink is never stopped: a stop waits
// for what the sound server still holds to drain. It is deleted instead, which lets the server
// drop the stream at once: when the cue is cut off, once the server has played it all (the sink
// then goes idle), or kPlayMargin after the sound's length.
class CuePlayer final : public QObject {
public:
  CuePlayer(std::shared_ptr<const CueSound> sound, float volume) : m_sound(std::move(sound)), m_volume(volume) {
    m_limit.setSingleShot(true);
    connect(&m_limit, &QTimer::timeout, this, [this] {
      qCDebug(lcAudioModule) << "Audio: the sound server told no end of a cue's sound; its stream is let go";
      ended();
    });
  }

  // The rest runs on the audio thread.

  void play() {
    cutOff();
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull())
      return;
    m_buffer.setData(m_sound->samples);
    m_buffer.open(QIODevice::ReadOnly);
    m_sink = std::make_unique<QAudioSink>(output, m_sound->format);
    m_sink->setVolume(m_volume);
    // Queued: the sink is not deleted inside its own signal. One that comes for a sink since
    // replaced reads the new one's state.
    connect(m_sink.get(), &QAudioSink::stateChanged, this, &CuePlayer::onSinkState, Qt::QueuedConnection);
    m_sink->start(&m_buffer);
    AudioThread::stopBeforeExit();
    const auto length = std::chrono::microseconds(m_sound->format.durationForBytes(qint32(m_sound->samples.size())));
    m_limit.start(std::chrono::duration_cast<std::chrono::milliseconds>(length) + kPlayMargin);
  }

  void cutOff() {
    m_limit.stop();
    if (!m_sink)
      return;
    m_sink->disconnect(this);
    m_sink.reset();
    m_buffer.close();
  }

  // What the cue asked for is done: a sound still playing plays to its end, then this goes.
  void drop() {
    m_dropped = true;
    if (!m_sink)
      deleteLater();
  }

private:
  void onSinkState() {
    if (!m_sink)
      return;
    // Idle: the server ran out of samples, so it played them all. Stopped: an error ended it.
    const QtAudio::State state = m_sink->state();
    if (state != QtAudio::IdleState && state != QtAudio::StoppedState)
      return;
    ended();
  }

  void ended() {
    cutOff();
    if (m_dropped)
      deleteLater();
  }

  std::shared_ptr<const CueSound> m_sound;
  float m_volume;
  QBuffer m_buffer;
  std::unique_ptr<QAudioSink> m_sink; // after the buffer it reads
  bool m_dropped = false;
  QTimer m_limit{this}; // moves to the audio thread with the player
};

class MultimediaCue final : public Audio::Cue {
public:
  MultimediaCue(AudioThread &thread, std::shared_ptr<const CueSound> sound, float volume) : m_thread(thread) {
    if (!sound)
      return;
    auto *player = new CuePlayer(std::move(sound), volume);
    if (m_thread.adopt(player))
      m_player = player;
  }

  ~MultimediaCue() override { send(&CuePlayer::drop); }

  void play() override { send(&CuePlayer::play); }
  void stop() override { send(&CuePlayer::cutOff); }

private:
  void send(void (CuePlayer::*call)()) {
    if (m_player)
      m_thread.post(m_player, [player = m_player, call] { (player->*call)(); });
  }

  AudioThread &m_thread;
  // Lives on the audio thread and is only touched there; null when the cue plays nothing.
  CuePlayer *m_player = nullptr;
};

} // namespace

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

std::unique_ptr<Audio::Cue> makeCue(AudioThread &thread, std::shared_ptr<const CueSound> sound, float volume) {
  return std::make_unique<MultimediaCue>(thread, std::move(sound), volume);
}

} // namespace AudioModule
