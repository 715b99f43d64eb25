// The built-in "power" extension: power off, reboot, sleep, lock, log out and hibernate, each
// asking "Are you sure?" first unless its "confirm" preference is off (only "lock" starts with it
// off). Each checks that the system can do it before asking the power manager.
//
// A refused or failed action is reported in a danger toast while the launcher stays open, so the
// user sees it; the launcher closes (popping to the root as configured, clearing the root search)
// only once the action was started. Cancelling the confirmation does nothing at all.
//
// RefreshAppsCommand rebuilds the application index on demand and says how that went.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/commands/builtin_preferences.h"

#include <QCoreApplication>

class AbstractPowerManager;
class ApplicationContext;

class PowerManagementExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(PowerManagementExtension)

public:
  PowerManagementExtension();

  QString id() const override { return QStringLiteral("power"); }
  QString displayName() const override { return tr("Power Management"); }
  QString description() const override { return tr("Power off, suspend, sleep, hibernate your computer."); }
  ImageURL iconUrl() const override;
};

class PowerManagementCommand : public TypedCallbackCommand<PowerCommandPreferences, NoPreferences> {
  Q_DECLARE_TR_FUNCTIONS(PowerManagementCommand)

public:
  void execute(const TypedCommandController<PowerCommandPreferences, NoPreferences> &controller) override;
  PowerCommandPreferences defaults() const override { return {.confirm = confirmByDefault()}; }

  virtual bool confirmByDefault() const { return true; }

protected:
  // The capability question and the action of one command, with their failure texts.
  struct Operation {
    bool (AbstractPowerManager::*can)() const;
    bool (AbstractPowerManager::*act)();
    QString cannot;
    QString failed;
  };
  virtual Operation operation() const = 0;

private:
  // Asks, acts and reports; true once the action was started.
  bool perform(ApplicationContext *context) const;
};

class PowerOffCommand : public PowerManagementCommand {
  Q_DECLARE_TR_FUNCTIONS(PowerOffCommand)

public:
  QString id() const override { return QStringLiteral("power-off"); }
  QString name() const override { return tr("Power Off System"); }
  QString description() const override { return tr("Power off the system"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("shutdown")}; }

protected:
  Operation operation() const override;
};

class RebootCommand : public PowerManagementCommand {
  Q_DECLARE_TR_FUNCTIONS(RebootCommand)

public:
  QString id() const override { return QStringLiteral("reboot"); }
  QString name() const override { return tr("Reboot System"); }
  QString description() const override { return tr("Reboot the system"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("restart")}; }

protected:
  Operation operation() const override;
};

class SleepCommand : public PowerManagementCommand {
  Q_DECLARE_TR_FUNCTIONS(SleepCommand)

public:
  QString id() const override { return QStringLiteral("sleep"); }
  QString name() const override { return tr("Put System to Sleep"); }
  QString description() const override { return tr("Put system to sleep"); }
  ImageURL iconUrl() const override;

protected:
  Operation operation() const override;
};

class LockCommand : public PowerManagementCommand {
  Q_DECLARE_TR_FUNCTIONS(LockCommand)

public:
  QString id() const override { return QStringLiteral("lock"); }
  QString name() const override { return tr("Lock Session"); }
  QString description() const override { return tr("Lock the current user session"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("lock")}; }
  bool confirmByDefault() const override { return false; }

protected:
  Operation operation() const override;
};

class LogOutCommand : public PowerManagementCommand {
  Q_DECLARE_TR_FUNCTIONS(LogOutCommand)

public:
  QString id() const override { return QStringLiteral("logout"); }
  QString name() const override { return tr("Log Out"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("logout")}; }

protected:
  Operation operation() const override;
};

class HibernateCommand : public PowerManagementCommand {
  Q_DECLARE_TR_FUNCTIONS(HibernateCommand)

public:
  QString id() const override { return QStringLiteral("hibernate"); }
  QString name() const override { return tr("Hibernate System"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  QStringList keywords() const override { return {QStringLiteral("disk"), QStringLiteral("suspend")}; }

protected:
  Operation operation() const override;
};

class RefreshAppsCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(RefreshAppsCommand)

public:
  QString id() const override { return QStringLiteral("refresh-apps"); }
  QString name() const override { return tr("Refresh Apps"); }
  QString description() const override;
  ImageURL iconUrl() const override;
  // Keeps the launcher open: the toast is shown there.
  void execute(const CommandController &controller) override;
};
