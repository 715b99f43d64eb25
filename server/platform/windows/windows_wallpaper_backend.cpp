#include "server/platform/windows/windows_wallpaper_backend.h"

#include "server/platform/windows/com_apartment_scope.h"
#include "server/platform/windows/com_ptr.h"
#include "server/platform/windows/hresult_text.h"
#include "server/platform/windows/wide_text.h"

#include "win32/system_services.h"

#include <QtConcurrent/QtConcurrentRun>
#include <QThreadPool>

#include <optional>

namespace {

DESKTOP_WALLPAPER_POSITION position(const std::optional<WallpaperPlacement> &placement) {
  switch (placement.value_or(WallpaperPlacement::Cover)) {
  case WallpaperPlacement::Contain:
    return DWPOS_FIT;
  case WallpaperPlacement::Stretch:
    return DWPOS_STRETCH;
  case WallpaperPlacement::Center:
    return DWPOS_CENTER;
  case WallpaperPlacement::Tile:
    return DWPOS_TILE;
  case WallpaperPlacement::Cover:
  default: // a value outside the enumeration
    return DWPOS_FILL;
  }
}

bool equalIgnoringCase(const win::WideString &a, const WCHAR *b) {
  return QString::compare(win::fromWide(a.c_str(), a.size()), win::fromWide(b), Qt::CaseInsensitive) == 0;
}

// The wallpaper object's id of the display's first monitor; none when the display is unknown or
// no monitor has its interface path.
std::optional<win::WideString> monitorId(IDesktopWallpaper &wallpaper, const std::string &displayName) {
  DISPLAY_DEVICEW device{};
  device.cb = sizeof device;
  const win::WideString name = win::toWide(QString::fromStdString(displayName));
  if (!EnumDisplayDevicesW(name.c_str(), 0, &device, EDD_GET_DEVICE_INTERFACE_NAME))
    return std::nullopt;
  const win::WideString interfacePath(device.DeviceID);
  UINT count = 0;
  if (FAILED(wallpaper.GetMonitorDevicePathCount(&count)))
    return std::nullopt;
  for (UINT index = 0; index < count; ++index) {
    LPWSTR path = nullptr;
    if (FAILED(wallpaper.GetMonitorDevicePathAt(index, &path)) || !path)
      continue;
    const win::WideString copy(path);
    CoTaskMemFree(path);
    if (equalIgnoringCase(interfacePath, copy.c_str()))
      return copy;
  }
  return std::nullopt;
}

} // namespace

WallpaperResult WindowsWallpaperBackend::apply(const WallpaperRequest &request) {
  const ComApartmentScope apartment(COINIT_APARTMENTTHREADED);
  win::ComPtr<IDesktopWallpaper> wallpaper;
  if (const HRESULT created =
          CoCreateInstance(CLSID_DesktopWallpaper, nullptr, CLSCTX_ALL, IID_IDesktopWallpaper, wallpaper.put());
      FAILED(created) || !wallpaper)
    return std::unexpected(QStringLiteral("failed to reach the desktop wallpaper service: ") + win::hresultText(created));
  // An unknown monitor is not an error: the image then goes to every monitor.
  std::optional<win::WideString> monitor;
  if (request.screen)
    monitor = monitorId(*wallpaper.get(), *request.screen);
  const win::WideString path = win::toWide(QString::fromStdString(request.path));
  if (const HRESULT set = wallpaper->SetWallpaper(monitor ? monitor->c_str() : nullptr, path.c_str()); FAILED(set))
    return std::unexpected(QStringLiteral("failed to set wallpaper: ") + win::hresultText(set));
  // The image set above stays when only its placement fails.
  if (const HRESULT placed = wallpaper->SetPosition(position(request.placement)); FAILED(placed))
    return std::unexpected(QStringLiteral("failed to set wallpaper position: ") + win::hresultText(placed));
  return {};
}

QFuture<WallpaperResult> WindowsWallpaperBackend::setWallpaper(const WallpaperRequest &request) {
  return QtConcurrent::run(QThreadPool::globalInstance(), [request] { return apply(request); });
}
