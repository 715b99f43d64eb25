#include "server/dictation/multimedia/multimedia_capture.h"

#include "server/dictation/multimedia/audio_thread.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QCoreApplication>
#include <QDebug>
#include <QIODevice>
#include <QMediaDevices>
#include <QPointer>

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>

namespace AudioModule {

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

// What the two sides of one capture share. The capture's end on the GUI thread closes it: from
// then on nothing reaches the events.
struct CaptureChannel {
  // GUI thread only.
  bool closed = false;
  Audio::CaptureEvents events;
  QString description;
  int sampleRate = 0;
  int channelCount = 1;
  QString failure;

  // Cleared when the GUI thread lets go of the capture: an input not opened yet is not opened
  // any more. A start and a stop in a row are cheap so, and a sound server that goes away meanwhile
  // gets no stream to leave half-made.
  std::atomic<bool> wanted = true;

  // Both threads, under the mutex: what was read and not taken yet, and whether the GUI thread
  // has been told of it.
  std::mutex mutex;
  QByteArray unread;
  bool toldOfUnread = false;
};

// Runs `deliver` on the GUI thread unless the capture has closed by then.
void toGuiThread(const std::shared_ptr<CaptureChannel> &channel, std::function<void(CaptureChannel &)> deliver) {
  if (QCoreApplication *application = QCoreApplication::instance())
    QMetaObject::invokeMethod(
        application,
        [channel, deliver = std::move(deliver)] {
          if (!channel->closed)
            deliver(*channel);
        },
        Qt::QueuedConnection);
}

// An event run from a copy: its handler may end the capture, and with it the events.
void raise(const std::function<void()> &event) {
  if (const std::function<void()> copy = event)
    copy();
}

// The source on the audio thread.
class CaptureWorker final : public QObject {
public:
  CaptureWorker(std::shared_ptr<CaptureChannel> channel, int rate) : m_channel(std::move(channel)), m_rate(rate) {}

  ~CaptureWorker() override {
    if (!m_source)
      return;
    m_source->disconnect(this);
    if (m_device)
      m_device->disconnect(this);
    m_source->stop();
  }

  // On the audio thread.
  void open() {
    if (!m_channel->wanted)
      return;
    const QAudioDevice input = QMediaDevices::defaultAudioInput();
    if (input.isNull())
      return refuse(QStringLiteral("Recorder: no audio input device found"));
    QAudioFormat wanted;
    wanted.setSampleFormat(QAudioFormat::Float);
    wanted.setChannelCount(1);
    wanted.setSampleRate(m_rate);
    QAudioFormat format = wanted;
    if (const int preferred = input.preferredFormat().sampleRate(); preferred > 0)
      format.setSampleRate(preferred);
    if (!input.isFormatSupported(format)) {
      format = wanted;
      if (!input.isFormatSupported(format))
        return refuse(logLine("Recorder:", input.description(), "does not support", format));
    }
    m_source = std::make_unique<QAudioSource>(input, format);
    m_device = m_source->start();
    if (!m_device || m_source->error() != QtAudio::NoError) {
      const QString line = logLine("Recorder: could not open", input.description(), "error", m_source->error());
      m_device = nullptr;
      m_source.reset();
      return refuse(line);
    }
    AudioThread::stopBeforeExit();
    // The source deletes its device itself when it fails (the sound server gone).
    connect(m_device, &QIODevice::readyRead, this, &CaptureWorker::read);
    connect(m_source.get(), &QAudioSource::stateChanged, this, [this] {
      if (m_source->error() == QtAudio::NoError || m_failed)
        return;
      m_failed = true;
      const QString line = logLine("Recorder: capture stopped with error", m_source->error());
      toGuiThread(m_channel, [line](CaptureChannel &channel) {
        channel.failure = line;
        raise(channel.events.failed);
      });
    });
    toGuiThread(m_channel, [description = input.description(), rate = format.sampleRate(),
                            channels = format.channelCount()](CaptureChannel &channel) {
      channel.description = description;
      channel.sampleRate = rate;
      channel.channelCount = channels;
      raise(channel.events.opened);
    });
  }

private:
  void refuse(const QString &line) {
    toGuiThread(m_channel, [line](CaptureChannel &channel) {
      channel.failure = line;
      raise(channel.events.refused);
    });
  }

  void read() {
    if (!m_device)
      return;
    const QByteArray bytes = m_device->readAll();
    if (bytes.isEmpty())
      return;
    {
      const std::lock_guard lock(m_channel->mutex);
      m_channel->unread += bytes;
      if (std::exchange(m_channel->toldOfUnread, true))
        return;
    }
    toGuiThread(m_channel, [](CaptureChannel &channel) {
      {
        const std::lock_guard lock(channel.mutex);
        channel.toldOfUnread = false;
      }
      raise(channel.events.readyRead);
    });
  }

  std::shared_ptr<CaptureChannel> m_channel;
  int m_rate;
  std::unique_ptr<QAudioSource> m_source;
  QPointer<QIODevice> m_device;
  bool m_failed = false;
};

class MultimediaCapture final : public Audio::Capture {
public:
  MultimediaCapture(AudioThread &thread, int rate) : m_thread(thread), m_channel(std::make_shared<CaptureChannel>()) {
    auto *worker = new CaptureWorker(m_channel, rate);
    if (m_thread.adopt(worker))
      m_worker = worker;
  }

  ~MultimediaCapture() override {
    m_channel->closed = true;
    m_channel->wanted = false;
    if (m_worker)
      m_thread.release(m_worker);
  }

  void start(Audio::CaptureEvents events) override {
    m_channel->events = std::move(events);
    if (m_worker)
      m_thread.post(m_worker, [worker = m_worker] { worker->open(); });
  }

  QByteArray readAll() override {
    const std::lock_guard lock(m_channel->mutex);
    return std::exchange(m_channel->unread, QByteArray());
  }

  int sampleRate() const override { return m_channel->sampleRate; }
  int channelCount() const override { return m_channel->channelCount; }
  QString description() const override { return m_channel->description; }
  QString failure() const override { return m_channel->failure; }

private:
  AudioThread &m_thread;
  std::shared_ptr<CaptureChannel> m_channel;
  // Lives on the audio thread and is only touched there; null once the thread stopped.
  CaptureWorker *m_worker = nullptr;
};

} // namespace

std::unique_ptr<Audio::Capture> makeCapture(AudioThread &thread, int rate) {
  return std::make_unique<MultimediaCapture>(thread, rate);
}

} // namespace AudioModule
