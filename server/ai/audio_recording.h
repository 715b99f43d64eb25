// Captured audio handed to a transcription: float samples in -1..1, interleaved by channel. The
// microphone recorder gives 16000 Hz mono; the WAV image and the 16-bit form are what the HTTP
// providers send.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace Audio {

struct Recording {
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 16000;
  std::vector<float> samples;

  // Each sample clamped to -1..1, scaled by 32767 (so -1 and 1 stay symmetric) and truncated
  // toward zero.
  std::vector<std::int16_t> toPcm16() const;

  // A PCM WAV file: the 44-byte RIFF/WAVE header, then toPcm16() as little-endian values.
  QByteArray toWav() const;
};

} // namespace Audio
