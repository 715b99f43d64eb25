// Power and session actions on Windows: shut down and restart with the shutdown privilege, sleep
// and hibernate through the suspend call, lock, and log out. Power off, reboot, lock and log out
// are always offered; sleep and hibernate when the machine's power capabilities report them.
// Every action is one platform call and answers whether it succeeded; nothing is kept.
//
// GUI thread.
#pragma once

#include "server/desktop/abstract_power_manager.h"

#include <QString>

class WindowsPowerManager final : public AbstractPowerManager {
public:
  bool canPowerOff() const override { return true; }
  bool powerOff() override;
  bool canReboot() const override { return true; }
  bool reboot() override;
  // Windows has no restart of the session alone.
  bool canSoftReboot() const override { return false; }
  bool softReboot() override { return false; }
  bool canSleep() const override;
  bool sleep() override;
  // Suspending is sleeping here.
  bool canSuspend() const override { return canSleep(); }
  bool suspend() override { return sleep(); }
  bool canHibernate() const override;
  bool hibernate() override;
  bool canLock() const override { return true; }
  bool lock() override;
  bool canLogOut() const override { return true; }
  bool logOut() override;
  QString backendId() const override { return QStringLiteral("windows"); }
};

// What kind of machine this is, for the usage report: "desktop", "laptop", "other" or
// "unknown", from the platform role the power settings give.
QString chassisType();
