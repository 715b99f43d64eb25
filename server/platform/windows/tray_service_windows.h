// The program's icon in the notification area of the taskbar and its menu, on the shell's own
// calls: a hidden window receives the icon's messages, a popup menu at the cursor offers the
// entries of TrayService::menu. A left click on the icon toggles the launcher. When the shell
// restarts it announces "TaskbarCreated", and the icon is added again if it is meant to be shown.
//
// Every failure of the system is logged and leaves the tray inert: without its window or its
// icon, show() only remembers that the icon is wanted. GUI thread only.
#pragma once

#include "server/desktop/tray_service.h"

#include <memory>

class TrayServiceWindows final : public TrayService {
  Q_OBJECT

public:
  // The menu commands, as the popup menu returns them.
  enum Command : unsigned {
    ToggleCommand = 1,
    AboutCommand = 2,
    UpdateCommand = 3,
    SettingsCommand = 4,
    QuitCommand = 5,
    SponsorCommand = 6,
    DiscordCommand = 7,
    FollowCommand = 8,
  };

  TrayServiceWindows();
  ~TrayServiceWindows() override;

  // The three setters take effect the next time the menu opens.
  void setVersion(const QString &version) override;
  void setUpdatesEnabled(bool enabled) override;
  void setAvailableUpdate(const QString &version) override;
  void show() override;
  void hide() override;

  // The command of a menu entry; 0 for the title line and separators.
  static unsigned commandFor(Entry entry);

private:
  struct TrayIconState;

  std::unique_ptr<TrayIconState> m_state;
};

// The platform's tray, for the start-up to own.
std::unique_ptr<TrayService> createTrayService();
