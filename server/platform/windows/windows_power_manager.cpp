#include "server/platform/windows/windows_power_manager.h"

#include "win32/system_services.h"

namespace {

// Shut down or restart: the shutdown privilege must be enabled in the process token first. A
// token that does not hold the privilege (a restricted account) answers false without trying.
bool exitWindows(UINT action) {
  HANDLE token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES | TOKEN_QUERY, &token))
    return false;
  TOKEN_PRIVILEGES privileges{};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
  const bool enabled = LookupPrivilegeValueW(nullptr, SE_SHUTDOWN_NAME, &privileges.Privileges[0].Luid) &&
                       AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr) &&
                       // Succeeds also when the privilege is not assigned; only the last error tells.
                       GetLastError() == ERROR_SUCCESS;
  CloseHandle(token);
  if (!enabled)
    return false;
  // Hung programs are closed rather than left to stop the shutdown.
  return ExitWindowsEx(action | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED) != FALSE;
}

// A failing query leaves the record zeroed, which reads as no capability.
SYSTEM_POWER_CAPABILITIES powerCapabilities() {
  SYSTEM_POWER_CAPABILITIES capabilities{};
  GetPwrCapabilities(&capabilities);
  return capabilities;
}

} // namespace

bool WindowsPowerManager::powerOff() { return exitWindows(EWX_POWEROFF); }

bool WindowsPowerManager::reboot() { return exitWindows(EWX_REBOOT); }

bool WindowsPowerManager::canSleep() const {
  const SYSTEM_POWER_CAPABILITIES capabilities = powerCapabilities();
  // Modern standby machines have none of S1 to S3 and still sleep.
  return capabilities.SystemS1 || capabilities.SystemS2 || capabilities.SystemS3 || capabilities.AoAc;
}

bool WindowsPowerManager::sleep() { return SetSuspendState(FALSE, FALSE, FALSE) != 0; }

bool WindowsPowerManager::canHibernate() const {
  const SYSTEM_POWER_CAPABILITIES capabilities = powerCapabilities();
  // S4 alone is not enough: with hibernation turned off there is no hibernation file.
  return capabilities.SystemS4 && capabilities.HiberFilePresent;
}

bool WindowsPowerManager::hibernate() { return SetSuspendState(TRUE, FALSE, FALSE) != 0; }

bool WindowsPowerManager::lock() { return LockWorkStation() != FALSE; }

bool WindowsPowerManager::logOut() {
  // Logging out needs no privilege.
  return ExitWindowsEx(EWX_LOGOFF | EWX_FORCEIFHUNG, SHTDN_REASON_FLAG_PLANNED) != FALSE;
}

QString chassisType() {
  switch (PowerDeterminePlatformRoleEx(POWER_PLATFORM_ROLE_V2)) {
  case PlatformRoleUnspecified:
    return QStringLiteral("unknown");
  case PlatformRoleDesktop:
  case PlatformRoleWorkstation:
    return QStringLiteral("desktop");
  case PlatformRoleMobile:
  case PlatformRoleSlate:
    return QStringLiteral("laptop");
  default:
    return QStringLiteral("other");
  }
}
