// Latency percentiles of timed samples, the same way in every benchmark so figures compare.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

// The sample at rank fraction × (n − 1), rounded down; 0 for no samples.
inline double percentile(std::vector<double> samples, double fraction) {
  if (samples.empty())
    return 0;
  const auto index = std::size_t(fraction * double(samples.size() - 1));
  std::nth_element(samples.begin(), samples.begin() + std::ptrdiff_t(index), samples.end());
  return samples[index];
}
