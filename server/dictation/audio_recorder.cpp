#include "server/dictation/audio_recorder.h"

#include "server/dictation/audio_resample.h"
#include "server/dictation/dictation_logging.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QDebug>
#include <QIODevice>
#include <QMediaDevices>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Audio {

namespace {

constexpr int kRecordingRate = 16000;
constexpr int kReservedSeconds = 120;
// Silence after the speech, so that a transcriber does not cut off the last word.
constexpr int kTrailingSilenceMs = 300;

} // namespace

void LevelMeter::add(std::span<const float> block, int channels, int sampleRate) {
  if (block.empty())
    return;
  double squares = 0;
  for (const float sample : block)
    squares += double(sample) * double(sample);
  const double rms = std::sqrt(squares / double(block.size()));
  const double db = 20 * std::log10(std::max(rms, 1e-10));
  const double seconds = double(block.size()) / (double(std::max(channels, 1)) * double(std::max(sampleRate, 1)));
  m_peak = std::max({db, m_peak - kFallDbPerSecond * seconds, kFloorDb});
  m_level = float(std::clamp((db - (m_peak - kRangeDb)) / kRangeDb, 0.0, 1.0));
}

void LevelMeter::reset() {
  m_level = 0;
  m_peak = kFloorDb;
}

std::size_t appendFloatSamples(QByteArray &carry, QByteArrayView bytes, std::vector<float> &samples) {
  const std::size_t oldSize = samples.size();
  const auto appendWhole = [&samples](const char *data, std::size_t count) {
    if (count == 0)
      return;
    const std::size_t at = samples.size();
    samples.resize(at + count);
    std::memcpy(samples.data() + at, data, count * sizeof(float));
  };
  if (!carry.isEmpty()) {
    const auto missing = qsizetype(sizeof(float)) - carry.size();
    if (bytes.size() < missing) {
      carry += bytes;
      return 0;
    }
    carry += bytes.first(missing);
    bytes = bytes.sliced(missing);
    appendWhole(carry.constData(), 1);
    carry.clear();
  }
  const std::size_t whole = std::size_t(bytes.size()) / sizeof(float);
  appendWhole(bytes.data(), whole);
  carry = bytes.sliced(qsizetype(whole * sizeof(float))).toByteArray();
  return samples.size() - oldSize;
}

Recorder::Recorder(QObject *parent) : QObject(parent) {
  m_wantedFormat.setSampleFormat(QAudioFormat::Float);
  m_wantedFormat.setChannelCount(1);
  m_wantedFormat.setSampleRate(kRecordingRate);
  m_captureFormat = m_wantedFormat;
}

Recorder::~Recorder() {
  if (m_source) {
    m_source->disconnect(this);
    m_source->stop();
  }
  m_source.reset();
  m_samples.clear();
}

bool Recorder::start() {
  if (m_state == State::Recording)
    return false;
  const QAudioDevice device = QMediaDevices::defaultAudioInput();
  if (device.isNull()) {
    qCWarning(lcRecorder) << "Recorder: no audio input device found";
    return false;
  }

  m_captureFormat = m_wantedFormat;
  if (const int preferred = device.preferredFormat().sampleRate(); preferred > 0)
    m_captureFormat.setSampleRate(preferred);
  if (!device.isFormatSupported(m_captureFormat)) {
    m_captureFormat = m_wantedFormat;
    if (!device.isFormatSupported(m_captureFormat)) {
      qCWarning(lcRecorder) << "Recorder:" << device.description() << "does not support" << m_captureFormat;
      return false;
    }
  }
  qCInfo(lcRecorder) << "Recorder: capturing from" << device.description() << "at" << m_captureFormat.sampleRate()
                     << "Hz";

  releaseSource();
  m_source = std::make_unique<QAudioSource>(device, m_captureFormat, this);
  connect(m_source.get(), &QAudioSource::stateChanged, this, &Recorder::onSourceStateChanged);
  m_device = m_source->start();
  if (!m_device || m_source->error() != QtAudio::NoError) {
    qCWarning(lcRecorder) << "Recorder: could not open" << device.description() << "error" << m_source->error();
    m_device = nullptr;
    releaseSource();
    return false;
  }

  m_samples.clear();
  m_samples.reserve(std::size_t(m_captureFormat.channelCount()) * std::size_t(m_captureFormat.sampleRate()) *
                    kReservedSeconds);
  m_partial.clear();
  m_meter.reset();
  m_clock.start();
  connect(m_device, &QIODevice::readyRead, this, &Recorder::readAvailable);
  m_state = State::Recording;
  emit stateChanged();
  return true;
}

void Recorder::readAvailable() {
  if (!m_device)
    return;
  const QByteArray bytes = m_device->readAll();
  if (bytes.isEmpty())
    return;
  const std::size_t added = appendFloatSamples(m_partial, bytes, m_samples);
  if (added == 0)
    return;
  m_meter.add(std::span<const float>(m_samples).last(added), m_captureFormat.channelCount(),
              m_captureFormat.sampleRate());
  emit levelChanged();
}

void Recorder::onSourceStateChanged() {
  if (m_state != State::Recording || !m_source)
    return;
  const QtAudio::Error error = m_source->error();
  if (error == QtAudio::NoError)
    return;
  qCWarning(lcRecorder) << "Recorder: capture stopped with error" << error;
  emit errorOccurred();
}

void Recorder::stop() {
  if (m_state != State::Recording)
    return;
  readAvailable();
  releaseSource();
  m_state = State::Idle;
  emit stateChanged();
}

void Recorder::reset() {
  releaseSource();
  m_samples.clear();
  m_partial.clear();
  m_state = State::Idle;
  m_meter.reset();
}

void Recorder::releaseSource() {
  m_device = nullptr;
  if (!m_source)
    return;
  m_source->disconnect(this);
  m_source->stop();
  m_source.release()->deleteLater();
}

Recording Recorder::takeRecording() {
  std::vector<float> resampled = resampleAudio(m_samples, m_captureFormat.sampleRate(), kRecordingRate);
  m_samples.clear();
  m_partial.clear();
  if (!resampled.empty())
    resampled.resize(resampled.size() + std::size_t(kRecordingRate) * kTrailingSilenceMs / 1000, 0.0f);
  return {.channels = std::uint16_t(m_wantedFormat.channelCount()),
          .sampleRate = std::uint32_t(m_wantedFormat.sampleRate()),
          .samples = std::move(resampled)};
}

std::int64_t Recorder::elapsedMs() const { return m_state == State::Recording ? m_clock.elapsed() : 0; }

} // namespace Audio
