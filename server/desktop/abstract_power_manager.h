// The machine's power and session actions as the platform offers them: each action with the
// question whether the system can do it at all. Every answer is true or false; an action that
// returns true has been started (the machine may go down right after).
//
// GUI thread only.
#pragma once

#include <QString>

#include <memory>

class AbstractPowerManager {
public:
  virtual ~AbstractPowerManager() = default;

  virtual bool canPowerOff() const = 0;
  virtual bool powerOff() = 0;
  virtual bool canReboot() const = 0;
  virtual bool reboot() = 0;
  // A restart of the user session alone, where the platform has one.
  virtual bool canSoftReboot() const = 0;
  virtual bool softReboot() = 0;
  virtual bool canSleep() const = 0;
  virtual bool sleep() = 0;
  // Suspend to memory, where the platform tells it apart from sleep.
  virtual bool canSuspend() const = 0;
  virtual bool suspend() = 0;
  virtual bool canHibernate() const = 0;
  virtual bool hibernate() = 0;
  virtual bool canLock() const = 0;
  virtual bool lock() = 0;
  virtual bool canLogOut() const = 0;
  virtual bool logOut() = 0;

  // Which platform answers, for logs and reports.
  virtual QString backendId() const = 0;
};
