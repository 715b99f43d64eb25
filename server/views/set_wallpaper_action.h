// The "Set as wallpaper" entry of a file's panel: hands the file to the wallpaper manager and,
// once the change is done off the GUI thread, confirms with the HUD (which closes the launcher
// window) or shows why it failed; the window stays open meanwhile. Offered for images only while
// the wallpaper manager has a backend (canSetWallpaper).
//
// GUI thread only; the result arrives there too.
#pragma once

#include "server/views/actions.h"

#include <QCoreApplication>

#include <filesystem>

class ServiceRegistry;

namespace FileActions {

class SetWallpaperAction : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(SetWallpaperAction)

public:
  explicit SetWallpaperAction(std::filesystem::path path);

  void execute(ApplicationContext *context) override;

private:
  std::filesystem::path m_path;
};

// Whether the registry's wallpaper manager can set a wallpaper here.
bool canSetWallpaper(const ServiceRegistry *services);

} // namespace FileActions
