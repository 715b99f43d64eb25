#include "server/search/frecency.h"

#include <algorithm>
#include <cmath>

namespace root {

namespace {

constexpr double kUseWeight = 5.0;
constexpr double kUseScale = 0.1;
constexpr double kRecencyWeight = 10.0;
constexpr double kRecencyDays = 30.0;
constexpr double kSecondsPerDay = 86400.0;
constexpr double kCap = 25.0;

} // namespace

double frecency(double uses, std::optional<double> lastUsedAt, double now) {
  const double base = kUseWeight * std::log(1.0 + kUseScale * std::max(uses, 0.0));
  double recency = 0;
  if (lastUsedAt) {
    // In floating point throughout, so that no difference of two times can overflow.
    const double days = std::max((now - *lastUsedAt) / kSecondsPerDay, 0.0);
    recency = kRecencyWeight * std::exp(-days / kRecencyDays);
  }
  return std::min(base + recency, kCap) / kCap;
}

} // namespace root
