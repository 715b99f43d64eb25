/*
 * Turns float samples into 16-bit PCM and wraps that in a WAV image held in memory. toWav() takes
 * its samples from toPcm16(), writes the header field by field in little-endian order, then fills
 * the data area in one go.
 */
#include "server/ai/audio_recording.h"

#include <QtEndian>

#include <algorithm>

namespace Audio {

namespace {

void appendLittleEndian32(QByteArray &bytes, std::uint32_t value) {
  char buffer[4];
  qToLittleEndian(value, buffer);
  // The explicit length matters: the bytes may be zero, which would end a plain C string early.
  bytes.append(buffer, 4);
}

void appendLittleEndian16(QByteArray &bytes, std::uint16_t value) {
  char buffer[2];
  qToLittleEndian(value, buffer);
  bytes.append(buffer, 2);
}

} // namespace

std::vector<std::int16_t> Recording::toPcm16() const {
  std::vector<std::int16_t> pcm(samples.size());
  // Single precision, as the samples are: 0.5 gives 16383, not a rounded 16384.
  std::ranges::transform(samples, pcm.begin(),
                         [](float sample) { return std::int16_t(std::clamp(sample, -1.0f, 1.0f) * 32767.0f); });
  return pcm;
}

QByteArray Recording::toWav() const {
  constexpr std::uint16_t kBytesPerSample = 2;
  const std::vector<std::int16_t> pcm = toPcm16();
  // samples already counts every channel, so channels is no factor here. One second of 16000 Hz
  // mono gives 32000 bytes.
  const std::uint32_t dataSize = std::uint32_t(samples.size() * kBytesPerSample);
  QByteArray wav;
  wav.reserve(qsizetype(44 + dataSize));
  wav.append("RIFF", 4);
  // The RIFF size leaves out its own tag and size field: 44 + dataSize - 8. For 32000 data bytes
  // it is 32036.
  appendLittleEndian32(wav, dataSize + 36);
  wav.append("WAVE", 4);
  wav.append("fmt ", 4);
  appendLittleEndian32(wav, 16);
  appendLittleEndian16(wav, 1); // PCM
  appendLittleEndian16(wav, channels);
  appendLittleEndian32(wav, sampleRate);
  appendLittleEndian32(wav, sampleRate * channels * kBytesPerSample);
  appendLittleEndian16(wav, std::uint16_t(channels * kBytesPerSample));
  appendLittleEndian16(wav, 16);
  wav.append("data", 4);
  appendLittleEndian32(wav, dataSize);
  const qsizetype header = wav.size();
  wav.resize(header + qsizetype(dataSize));
  // An empty recording has no sample buffer to hand over.
  if (!pcm.empty())
    qToLittleEndian<std::int16_t>(pcm.data(), qsizetype(pcm.size()), wav.data() + header);
  return wav;
}

} // namespace Audio
