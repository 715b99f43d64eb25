#include "server/hotkeys/config_global_shortcuts.h"

#include "server/commands/launch_props.h"
#include "server/config/config_manager.h"
#include "server/core/entrypoint_id.h"
#include "server/root/root_item.h"
#include "server/root/root_item_manager.h"
#include "server/views/navigation_controller.h"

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

  for (const auto &[providerId, provider] : value.providers) {
    for (const auto &[entrypointId, entry] : provider.entrypoints) {
      if (!entry.shortcut || entry.shortcut->empty() || entry.enabled == false)
        continue;
      const EntrypointId id{providerId, entrypointId};
      const QString idText = QString::fromStdString(id.toString());
      const std::shared_ptr<RootItem> item = m_rootItems.itemMetadata(id).item;
      const QString name = item ? item->displayName() : idText;
      handles.push_back(m_service.bind(
          idText, {Keyboard::Shortcut::fromString(QString::fromStdString(*entry.shortcut)), name,
                   [this, id] { activateEntrypoint(id); }, [this, id] { triggerCommandHook(id); }}));
    }
  }

  // Only now are the old handles let go: an id bound again above already carries a new number.
  m_handles.swap(handles);
}

void ConfigGlobalShortcuts::activateEntrypoint(const EntrypointId &id) {
  ActivationOptions options;
  options.props.launchType = LaunchType::GlobalShortcut;
  // Pressing it again while its view is on top closes the window.
  options.toggle = true;
  m_navigation.activateEntrypoint(id, options);
}

void ConfigGlobalShortcuts::triggerCommandHook(const EntrypointId &id) { m_navigation.triggerCommandHook(id); }
