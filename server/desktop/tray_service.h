// The notification-area icon and its menu. The platform tray shows the entries that menu() lists
// and hands the one the user picks to choose(), which raises its signal; the start-up connects the
// signals to the launcher, the settings window, the update service and the quit. The menu's texts
// are translated here, in the context "TrayService", so every platform shows the same words.
//
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>

#include <vector>

class TrayService : public QObject {
  Q_OBJECT

public:
  // The product's web links.
  enum class Link { Sponsor = 0, Discord = 1, Follow = 2 };
  Q_ENUM(Link)

  enum class Entry { Toggle, Title, Separator, About, Update, Settings, Sponsor, Discord, Follow, Quit };

  struct MenuEntry {
    Entry entry = Entry::Separator;
    QString text; // empty for a separator
    bool enabled = true;

    bool operator==(const MenuEntry &) const = default;
  };

  // What the menu shows: the version text of the title line, whether updates can be checked for
  // at all, and the version of a known update (empty when none).
  struct MenuState {
    QString version{};
    bool updatesEnabled = false;
    QString availableUpdate{};
  };

  ~TrayService() override;

  // The version text shown in the menu's title line.
  virtual void setVersion(const QString &version) = 0;
  // Whether the menu has the update entry at all.
  virtual void setUpdatesEnabled(bool enabled) = 0;
  // The version of an available update; empty when there is none.
  virtual void setAvailableUpdate(const QString &version) = 0;
  // Puts the icon into the notification area; nothing when it is there.
  virtual void show() = 0;
  // Removes the icon; nothing when it is not there.
  virtual void hide() = 0;

  // The entries of the menu in the order shown.
  static std::vector<MenuEntry> menu(const MenuState &state);
  // Raises the signal of the entry the user picked; the title line and separators raise nothing.
  void choose(Entry entry);

signals:
  void toggleRequested();
  // An empty tab opens the settings window without choosing a tab.
  void openSettingsRequested(const QString &tab);
  void checkForUpdatesRequested();
  void openLinkRequested(TrayService::Link link);
  void quitRequested();
};
