/*
 * Gathers captured bytes as float samples, meters their level and turns them into a 16000 Hz
 * recording. start() hands the capture four callbacks: opening fixes the rate and channel count,
 * and each read then passes through a carry buffer into m_samples and the meter. stop() keeps the
 * samples, so takeRecording() has to come before the next start(), which clears them.
 */
#include "server/dictation/audio_recorder.h"

#include "server/dictation/audio_resample.h"
#include "server/dictation/dictation_logging.h"

#include <QDebug>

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
  // The lower bound keeps digital silence from reaching log10(0); it gives -200 dB instead.
  const double db = 20 * std::log10(std::max(rms, 1e-10));
  const double seconds = double(block.size()) / (double(std::max(channels, 1)) * double(std::max(sampleRate, 1)));
  // After a peak of -20 dB, one second at -35 dB lowers the peak to -26 dB, and the level is (-35
  // + 56) / 30 = 0.7.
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
  // With 3 bytes carried and 6 arriving, 1 byte completes the waiting sample, 4 make another and 1
  // is carried on: 2 samples are appended.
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
  // A copy of the 0 to 3 bytes left over, so the carry does not depend on the caller's buffer.
  carry = bytes.sliced(qsizetype(whole * sizeof(float))).toByteArray();
  return samples.size() - oldSize;
}

Recorder::Recorder(QObject *parent) : QObject(parent) {}

Recorder::~Recorder() {
  m_capture.reset();
  m_samples.clear();
}

bool Recorder::start() {
  if (m_state == State::Recording)
    return false;
  m_failure.clear();
  const std::expected<Device *, QString> device = Audio::device();
  if (!device) {
    m_failure = device.error();
    return false;
  }
  m_capture = (*device)->defaultInput(kRecordingRate);
  m_samples.clear();
  m_partial.clear();
  m_meter.reset();
  m_captureRate = 0;
  m_captureChannels = 1;
  m_inputOpen = false;
  m_clock.start();
  m_state = State::Recording;
  // The state and buffers are set up before this call because the callbacks read and change them.
  m_capture->start({.opened = [this] { onOpened(); },
                    .refused = [this] { onRefused(); },
                    .readyRead = [this] { readAvailable(); },
                    .failed = [this] { onCaptureFailed(); }});
  emit stateChanged();
  return true;
}

void Recorder::onOpened() {
  m_captureRate = m_capture->sampleRate();
  m_captureChannels = m_capture->channelCount();
  m_inputOpen = true;
  qCInfo(lcRecorder) << "Recorder: capturing from" << m_capture->description() << "at" << m_captureRate << "Hz";
  m_samples.reserve(std::size_t(m_captureChannels) * std::size_t(m_captureRate) * kReservedSeconds);
  emit inputOpened();
}

void Recorder::onRefused() {
  // Both texts are taken from the capture before it is destroyed below.
  qCWarning(lcRecorder).noquote() << m_capture->failure();
  m_failure = m_capture->reason();
  m_capture.reset();
  m_state = State::Idle;
  emit stateChanged();
  emit inputRefused();
}

void Recorder::readAvailable() {
  if (!m_capture)
    return;
  const QByteArray bytes = m_capture->readAll();
  if (bytes.isEmpty())
    return;
  const std::size_t added = appendFloatSamples(m_partial, bytes, m_samples);
  if (added == 0)
    return;
  // Only the samples just appended are metered, not the whole recording.
  m_meter.add(std::span<const float>(m_samples).last(added), m_captureChannels, m_captureRate);
  emit levelChanged();
}

void Recorder::onCaptureFailed() {
  if (m_state != State::Recording || !m_capture)
    return;
  qCWarning(lcRecorder).noquote() << m_capture->failure();
  // The state stays Recording and the samples are kept; stop() or reset() ends the capture.
  emit errorOccurred();
}

void Recorder::stop() {
  if (m_state != State::Recording)
    return;
  // Reads while the capture still exists, or its last audio would be lost; this may emit
  // levelChanged() before stateChanged().
  readAvailable();
  m_capture.reset();
  m_inputOpen = false;
  m_state = State::Idle;
  emit stateChanged();
}

void Recorder::reset() {
  m_capture.reset();
  m_inputOpen = false;
  m_samples.clear();
  m_partial.clear();
  m_state = State::Idle;
  m_meter.reset();
}

Recording Recorder::takeRecording() {
  // The rate outlives stop(). If the input never opened it is 0, and the empty input comes back as
  // an empty copy.
  std::vector<float> resampled = resampleAudio(m_samples, m_captureRate, kRecordingRate);
  m_samples.clear();
  m_partial.clear();
  // Adds 16000 × 300 / 1000 = 4800 zero samples; an empty capture stays empty, so callers can
  // still tell that nothing was recorded.
  if (!resampled.empty())
    resampled.resize(resampled.size() + std::size_t(kRecordingRate) * kTrailingSilenceMs / 1000, 0.0f);
  return {.channels = 1,
          .sampleRate = std::uint32_t(kRecordingRate),
          .samples = std::move(resampled)};
}

std::int64_t Recorder::elapsedMs() const { return m_state == State::Recording ? m_clock.elapsed() : 0; }

} // namespace Audio
