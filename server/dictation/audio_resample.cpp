#include "server/dictation/audio_resample.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Audio {

namespace {

constexpr int kPhases = 64;
// Zero crossings of the sinc on each side at a ratio of 1; wider when downsampling, where the
// filter's cut-off is lower.
constexpr double kHalfWidthAtUnity = 16;

} // namespace

std::vector<float> resampleAudio(std::span<const float> input, int inputRate, int outputRate) {
  if (inputRate == outputRate || input.empty() || inputRate <= 0 || outputRate <= 0)
    return {input.begin(), input.end()};

  const double ratio = double(inputRate) / double(outputRate);
  const int halfWidth = int(std::ceil(kHalfWidthAtUnity * std::max(ratio, 1.0)));
  const int taps = 2 * halfWidth;
  const double cutoff = std::min(1.0 / ratio, 1.0);

  // table[phase × taps + tap]: the filter centred between input samples, each phase scaled to
  // unit gain so that a steady level passes unchanged.
  std::vector<double> table(std::size_t(kPhases) * std::size_t(taps));
  for (int phase = 0; phase < kPhases; ++phase) {
    double *row = table.data() + std::size_t(phase) * std::size_t(taps);
    double sum = 0;
    for (int tap = 0; tap < taps; ++tap) {
      const double x = halfWidth + double(phase) / kPhases - 1 - tap;
      const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * x / halfWidth);
      const double a = std::numbers::pi * cutoff * x;
      const double sinc = std::abs(a) < 1e-9 ? 1.0 : std::sin(a) / a;
      row[tap] = sinc * window;
      sum += row[tap];
    }
    for (int tap = 0; tap < taps; ++tap)
      row[tap] /= sum;
  }

  const auto inputLength = std::ptrdiff_t(input.size());
  const auto outputLength = std::size_t(double(input.size()) / ratio);
  std::vector<float> output(outputLength);
  for (std::size_t j = 0; j < outputLength; ++j) {
    const double position = double(j) * ratio;
    const auto i0 = std::ptrdiff_t(std::floor(position));
    const int phase = std::min(int((position - double(i0)) * kPhases + 0.5), kPhases - 1);
    const std::ptrdiff_t k0 = i0 - halfWidth + 1;
    const std::ptrdiff_t first = std::max<std::ptrdiff_t>(k0, 0);
    const std::ptrdiff_t last = std::min<std::ptrdiff_t>(i0 + halfWidth, inputLength - 1);
    const float *samples = input.data() + first;
    const double *coefficients = table.data() + std::size_t(phase) * std::size_t(taps) + std::size_t(first - k0);
    const std::ptrdiff_t count = last - first + 1;
    // Four partial sums break the chain of dependent additions: a minute of audio is ~90 million
    // products.
    double sums[4] = {0, 0, 0, 0};
    std::ptrdiff_t t = 0;
    for (; t + 4 <= count; t += 4) {
      sums[0] += double(samples[t]) * coefficients[t];
      sums[1] += double(samples[t + 1]) * coefficients[t + 1];
      sums[2] += double(samples[t + 2]) * coefficients[t + 2];
      sums[3] += double(samples[t + 3]) * coefficients[t + 3];
    }
    for (; t < count; ++t)
      sums[0] += double(samples[t]) * coefficients[t];
    output[j] = float((sums[0] + sums[1]) + (sums[2] + sums[3]));
  }
  return output;
}

} // namespace Audio
