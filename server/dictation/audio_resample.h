// Sample-rate conversion of captured speech: a windowed-sinc filter (Hann window, 64 phases) that
// low-passes at the lower of the two Nyquist frequencies, so that downsampling a 48 kHz capture to
// 16 kHz folds nothing above 8 kHz back into the speech band.
#pragma once

#include <span>
#include <vector>

namespace Audio {

// One channel of samples from `inputRate` to `outputRate` Hz; a copy when the rates are equal.
// The result has floor(input length × outputRate / inputRate) samples.
std::vector<float> resampleAudio(std::span<const float> input, int inputRate, int outputRate);

} // namespace Audio
