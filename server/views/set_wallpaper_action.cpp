#include "server/views/set_wallpaper_action.h"

#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/toast_service.h"
#include "server/desktop/wallpaper_manager.h"
#include "server/images/builtin_icons.h"
#include "server/views/navigation_controller.h"

#include <QPointer>

#include <string>
#include <utility>

namespace FileActions {

namespace {

constexpr int kToastMs = 2000;

} // namespace

SetWallpaperAction::SetWallpaperAction(std::filesystem::path path)
    : AbstractAction(tr("Set as wallpaper"), ImageURL(BuiltinIcon::Image)), m_path(std::move(path)) {
  shortcuts = {Keyboard::Shortcut(Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier)};
}

void SetWallpaperAction::execute(ApplicationContext *context) {
  ServiceRegistry *services = context ? context->services : nullptr;
  WallpaperManager *wallpapers = services ? services->wallpaperManager() : nullptr;
  ToastService *toasts = services ? services->toastService() : nullptr;
  if (!wallpapers || !toasts)
    return;
  const std::u8string path = m_path.u8string();
  QPointer<NavigationController> navigation = context->navigation;
  wallpapers->setWallpaper({.path = std::string(path.begin(), path.end()), .screen = {}, .placement = {}})
      .then(toasts, [toasts, navigation](const WallpaperResult &result) {
        if (!result)
          toasts->setToast(tr("Failed to set wallpaper"), ToastStyle::danger, result.error(), kToastMs);
        else if (navigation)
          navigation->showHud(tr("Wallpaper set"), ImageURL(BuiltinIcon::Image));
      });
}

bool canSetWallpaper(const ServiceRegistry *services) {
  WallpaperManager *wallpapers = services ? services->wallpaperManager() : nullptr;
  return wallpapers && wallpapers->isSupported();
}

} // namespace FileActions
