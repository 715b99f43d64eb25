// The desktop wallpaper through the shell's IDesktopWallpaper object. Each request runs on a
// thread of the global pool in its own apartment and touches no shared state, so two requests
// may run at once.
#pragma once

#include "server/desktop/wallpaper_manager.h"

class WindowsWallpaperBackend final : public AbstractWallpaperBackend {
public:
  std::string id() const override { return "windows"; }
  bool isAvailable() const override { return true; }
  bool supportsPerScreen() const override { return true; }
  // Any thread; the future finishes on a pool thread.
  QFuture<WallpaperResult> setWallpaper(const WallpaperRequest &request) override;

  // What the worker does, on the calling thread.
  static WallpaperResult apply(const WallpaperRequest &request);
};
