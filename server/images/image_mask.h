// The shape an image is clipped to when it is drawn.
#pragma once

#include <cstdint>

namespace ZephPainter {
enum class ImageMaskType : std::uint8_t { None = 0, Circle = 1, RoundedRectangle = 2 };
} // namespace ZephPainter
