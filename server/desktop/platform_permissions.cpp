#include "server/desktop/platform_permissions.h"

MacosPermissionService::MacosPermissionService(QObject *parent) : QObject(parent) {}

bool MacosPermissionService::supported() const { return false; }

void MacosPermissionService::requestAccessibility() {}

void MacosPermissionService::requestFullDiskAccess() {}

void MacosPermissionService::requestNotifications() {}

void requestMicrophoneAccess(std::function<void(bool)> granted) {
  if (granted)
    granted(true);
}
