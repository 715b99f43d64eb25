#include "server/platform/windows/notification_identity.h"

#include "server/core/directories.h"
#include "server/platform/windows/wide_text.h"
#include "server/platform/windows/windows_shell_icons.h"

#include "win32/registry.h"
#include "win32/shell_image.h"

#include <QDir>
#include <QImage>
#include <QString>

Q_LOGGING_CATEGORY(lcNotification, "orvanta.notification")

namespace notificationidentity {

namespace {

constexpr int kIconSide = 256;

bool exportIcon(const QString &path) {
  const HANDLE loaded = LoadImageW(GetModuleHandleW(nullptr), win::toWide(u"IDI_ICON1").c_str(), IMAGE_ICON,
                                   kIconSide, kIconSide, LR_DEFAULTCOLOR);
  if (!loaded)
    return false;
  const auto icon = static_cast<HICON>(loaded);
  const QImage image = imageFromIcon(icon);
  DestroyIcon(icon);
  return !image.isNull() && image.save(path, "PNG");
}

void writeString(HKEY key, QStringView name, const QString &value) {
  const win::WideString wideName = win::toWide(name);
  const win::WideString data = win::toWide(value);
  RegSetValueExW(key, wideName.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE *>(data.c_str()),
                 DWORD((data.size() + 1) * sizeof(WCHAR)));
}

} // namespace

void registerNotificationIdentity() {
  const QString iconPath = win::pathText(core::dataDir() / "app-icon.png");
  if (!exportIcon(iconPath))
    qCWarning(lcNotification).noquote() << "notification: failed to export app icon to" << iconPath;

  const QString keyPath = QStringLiteral("Software\\Classes\\AppUserModelId\\") + kAppUserModelId.toString();
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, win::toWide(keyPath).c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  writeString(key, u"DisplayName", kDisplayName.toString());
  writeString(key, u"IconUri", QDir::toNativeSeparators(iconPath));
  RegCloseKey(key);
}

} // namespace notificationidentity
