// How often and how lately something was used, as one number from 0 to 1; root items and emoji
// rank by it:
//   base    = 5 ln(1 + 0.1 uses)
//   recency = 10 e^(-days / 30) since the last use (0 without one; a use in the future is now)
//   frecency = min(base + recency, 25) / 25
// One use just now gives about 0.42; 191 uses reach the cap.
#pragma once

#include <optional>

namespace root {

// Times in seconds since the Unix epoch. A negative count, as a hand-edited file may hold, counts
// as no use.
double frecency(double uses, std::optional<double> lastUsedAt, double now);

} // namespace root
