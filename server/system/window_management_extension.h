// The built-in "wm" extension: switching windows and desktops, and toggling the active window's
// fullscreen and floating states or the desktop's window overview. Which commands exist depends on
// what the window manager can do, asked once when the extension is made.
//
// A toggle that the window manager refuses says so in a danger toast and leaves the launcher open
// for it to be read; the window closes only after a toggle that worked.
//
// GUI thread only.
#pragma once

#include "server/commands/builtin_command.h"
#include "server/commands/builtin_command_repository.h"
#include "server/system/switch_windows_view_host.h"
#include "server/views/view_command.h"

#include <QCoreApplication>

class WindowManager;

class WindowManagementExtension : public BuiltinCommandRepository {
  Q_DECLARE_TR_FUNCTIONS(WindowManagementExtension)

public:
  // "switch-windows" always; "switch-desktops" with workspaces; each toggle with its capability.
  // Null offers only the window switcher.
  explicit WindowManagementExtension(const WindowManager *windows);

  QString id() const override { return QStringLiteral("wm"); }
  QString displayName() const override { return tr("Window Management"); }
  QString description() const override { return {}; }
  ImageURL iconUrl() const override;
};

class SwitchWindowsCommand : public BuiltinViewCommand<SwitchWindowsViewHost> {
  Q_DECLARE_TR_FUNCTIONS(SwitchWindowsCommand)

public:
  QString id() const override { return QStringLiteral("switch-windows"); }
  QString name() const override { return tr("Switch Windows"); }
  ImageURL iconUrl() const override;
};

class SwitchWorkspacesCommand : public BuiltinViewCommand<SwitchWorkspacesViewHost> {
  Q_DECLARE_TR_FUNCTIONS(SwitchWorkspacesCommand)

public:
  QString id() const override { return QStringLiteral("switch-workspaces"); }
  QString name() const override { return tr("Switch Desktops"); }
  ImageURL iconUrl() const override;
  QStringList keywords() const override;
};

class ToggleFullscreenWindowCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ToggleFullscreenWindowCommand)

public:
  QString id() const override { return QStringLiteral("toggle-fullscreen"); }
  QString name() const override { return tr("Toggle Fullscreen"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};

class ToggleFloatingWindowCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ToggleFloatingWindowCommand)

public:
  QString id() const override { return QStringLiteral("toggle-floating"); }
  QString name() const override { return tr("Toggle Floating"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};

class ToggleOverviewCommand : public BuiltinCallbackCommand {
  Q_DECLARE_TR_FUNCTIONS(ToggleOverviewCommand)

public:
  QString id() const override { return QStringLiteral("toggle-overview"); }
  QString name() const override { return tr("Toggle Overview"); }
  ImageURL iconUrl() const override;
  void execute(const CommandController &controller) override;
};
