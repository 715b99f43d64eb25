#include "server/hotkeys/config_global_shortcuts.h"

#include "server/config/config_manager.h"
#include "server/launcher/navigation_controller.h"

const QString ConfigGlobalShortcuts::toggleId = QStringLiteral("@toggle-launcher");

ConfigGlobalShortcuts::ConfigGlobalShortcuts(GlobalShortcutService &service, config::Manager &config,
                                             RootItemManager &rootItems, NavigationController &navigation,
                                             QObject *parent)
    : QObject(parent), m_service(service), m_config(config), m_rootItems(rootItems), m_navigation(navigation) {
  connect(&m_config, &config::Manager::configChanged, this, &ConfigGlobalShortcuts::apply);
  apply();
}

void ConfigGlobalShortcuts::apply() {
  const config::ConfigValue &value = m_config.value();
  std::vector<GlobalShortcutHandle> handles;

  const std::optional<std::string> &toggle = value.global_shortcuts.toggle;
  if (toggle && !toggle->empty()) {
    NavigationController *navigation = &m_navigation;
    handles.push_back(m_service.bind(toggleId, {Keyboard::Shortcut::fromString(QString::fromStdString(*toggle)),
                                                tr("Toggle Orvanta"), [navigation] { navigation->toggleWindow(); },
                                                {}}));
  }

  // Only now are the old handles let go: an id bound again above already carries a new number.
  m_handles.swap(handles);
}

