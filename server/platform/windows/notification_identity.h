// The identity desktop notifications appear under: the application user model id, registered for
// the current user with the product's name and an icon exported from the executable to a PNG file.
// Written at every start, once the per-user folders exist; write failures are not detected.
#pragma once

#include <QLoggingCategory>
#include <QStringView>

Q_DECLARE_LOGGING_CATEGORY(lcNotification)

namespace notificationidentity {

inline constexpr QStringView kAppUserModelId = u"com.vevuderiv.Orvanta";
inline constexpr QStringView kDisplayName = u"Orvanta";

// Exports the icon to dataDir()/app-icon.png (or logs "notification: failed to export app icon
// to <path>") and writes "DisplayName" and "IconUri" below
// HKEY_CURRENT_USER\Software\Classes\AppUserModelId\com.vevuderiv.Orvanta either way.
void registerNotificationIdentity();

} // namespace notificationidentity
