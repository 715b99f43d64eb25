// Captured audio handed to a transcription: 16-bit samples, interleaved by channel.
#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace Audio {

struct Recording {
  std::uint16_t channels = 1;
  std::uint32_t sampleRate = 16000;
  std::vector<std::int16_t> samples;

  // A PCM WAV file: the 44-byte RIFF/WAVE header, then the samples as little-endian values.
  QByteArray toWav() const;
};

} // namespace Audio
