// The one rule for the launcher window's size, which the configured size and a size a request
// asks for both pass before anything is drawn.
#pragma once

#include <QSize>

// The smallest window that still shows the search bar and a row, and the largest side the
// renderer is asked for, in device pixels: most GPUs take textures of 8192 (llvmpipe and newer
// ones 16384), and every side beyond the screen is wasted anyway.
inline constexpr QSize kMinimumWindowSize{240, 120};
// The narrowest screen the launcher opens on, its width shrunk to the screen's: its action panel
// (400 px) with room beside it. On a narrower one it opens on the largest screen instead.
inline constexpr QSize kLeastUsableWindowSize{600, 300};
inline constexpr int kMaximumWindowSide = 8192;

// `requested` kept between kMinimumWindowSize and the screen's work area `available` (ignored
// when empty), each side at most kMaximumWindowSide device pixels at `devicePixelRatio`. Each
// side on its own: a request too wide keeps its height.
QSize clampWindowSize(QSize requested, QSize available, double devicePixelRatio = 1.0);
