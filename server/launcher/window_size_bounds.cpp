// The launcher window's size bounds; see the header.
#include "server/launcher/window_size_bounds.h"

#include <algorithm>

QSize clampWindowSize(QSize requested, QSize available, double devicePixelRatio) {
  const double ratio = devicePixelRatio > 0 ? devicePixelRatio : 1.0;
  const int renderable = std::max(1, int(kMaximumWindowSide / ratio));
  const auto side = [renderable](int wanted, int minimum, int screen) {
    int maximum = renderable;
    if (screen > 0)
      maximum = std::min(maximum, screen);
    // A screen smaller than the minimum wins: the window never leaves it.
    minimum = std::min(minimum, maximum);
    return std::clamp(wanted, minimum, maximum);
  };
  return QSize(side(requested.width(), kMinimumWindowSize.width(), available.width()),
               side(requested.height(), kMinimumWindowSize.height(), available.height()));
}
