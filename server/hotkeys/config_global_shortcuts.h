// The global shortcuts the configuration asks for: the launcher toggle of
// `global_shortcuts.toggle` and one binding per entrypoint with a `shortcut`. Every configuration
// change rebuilds them all; a binding that did not change keeps its backend registration, because
// the new handle is taken before the old one is let go.
//
// GUI thread only.
#pragma once

#include "server/desktop/global_shortcut_service.h"

#include <QObject>
#include <QString>

#include <vector>

struct EntrypointId;
class NavigationController;
class RootItemManager;
namespace config {
class Manager;
}

class ConfigGlobalShortcuts : public QObject {
  Q_OBJECT

public:
  // The id of the launcher toggle's binding, also offered to the settings window.
  static const QString toggleId;

  // Everything is not owned and outlives this object. Applies the current configuration.
  ConfigGlobalShortcuts(GlobalShortcutService &service, config::Manager &config, RootItemManager &rootItems,
                        NavigationController &navigation, QObject *parent = nullptr);

  void apply();

private:
  void activateEntrypoint(const EntrypointId &id);
  void triggerCommandHook(const EntrypointId &id);

  GlobalShortcutService &m_service;
  config::Manager &m_config;
  RootItemManager &m_rootItems;
  NavigationController &m_navigation;
  std::vector<GlobalShortcutHandle> m_handles;
};
