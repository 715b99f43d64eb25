// The fixed permission answers of Windows.
#include "server/desktop/platform_permissions.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(PlatformPermissions, NothingIsGrantedAndNoRequestChangesThat) {
  MacosPermissionService permissions;
  QSignalSpy accessibility(&permissions, &MacosPermissionService::accessibilityGrantedChanged);
  QSignalSpy fullDisk(&permissions, &MacosPermissionService::fullDiskAccessGrantedChanged);
  QSignalSpy notifications(&permissions, &MacosPermissionService::notificationsGrantedChanged);
  permissions.requestAccessibility();
  permissions.requestFullDiskAccess();
  permissions.requestNotifications();
  for (const char *name :
       {"supported", "accessibilityGranted", "fullDiskAccessGranted", "notificationsGranted", "notificationsSupported"})
    EXPECT_FALSE(permissions.property(name).toBool()) << name;
  EXPECT_EQ(accessibility.count() + fullDisk.count() + notifications.count(), 0);
}

TEST(PlatformPermissions, TheMicrophoneIsGrantedBeforeTheRequestReturns) {
  std::vector<bool> answers;
  requestMicrophoneAccess([&](bool granted) { answers.push_back(granted); });
  EXPECT_EQ(answers, std::vector<bool>{true});
  requestMicrophoneAccess({});
}

} // namespace
