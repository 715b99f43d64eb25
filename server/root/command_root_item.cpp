#include "server/root/command_root_item.h"

#include "server/commands/abstract_extension_command.h"
#include "server/core/application_context.h"
#include "server/core/service_registry.h"
#include "server/core/text_utils.h"
#include "server/root/manage_fallback_view_host.h"
#include "server/root/root_item_actions.h"
#include "server/root/root_item_manager.h"
#include "server/root/root_search_action_generator.h"
#include "server/views/action_panel_state.h"
#include "server/views/copy_to_clipboard_action.h"
#include "server/views/navigation_controller.h"

// --- CommandRootItem ---

CommandRootItem::CommandRootItem(std::shared_ptr<AbstractCmd> command) : m_command(std::move(command)) {}

QString CommandRootItem::subtitle() const {
  if (m_command->isExtension())
    if (QString set = m_command->subtitleOverride(); !set.isEmpty())
      return set;
  return m_command->repositoryDisplayName();
}

std::vector<ListItemAccessory> CommandRootItem::accessories() const {
  ListItemAccessory accessory;
  accessory.text = m_command->isInternal() ? tr("Internal Command") : tr("Command");
  accessory.color = ThemeColorRole::TextMuted; // the "secondary-text" tint
  return {accessory};
}

std::unique_ptr<ActionPanelState> CommandRootItem::actionPanel(ApplicationContext *context) const {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  panel->addSection()->addAction(std::make_shared<OpenBuiltinCommandAction>(m_command, tr("Open command")));

  ActionPanelSectionState *shared = panel->addSection();
  if (RootItemManager *manager = context && context->services ? context->services->rootItemManager() : nullptr)
    for (std::shared_ptr<AbstractAction> &action : RootSearchActionGenerator::generateActionPanel(*this, *manager))
      shared->addAction(std::move(action));
  // Two more sections for a command of an installed extension; a built-in one leaves them empty,
  // and the panel shows no empty section.
  ActionPanelSectionState *folder = panel->addSection();
  ActionPanelSectionState *removal = panel->addSection();
  if (const auto *installed = dynamic_cast<const AbstractExtensionCommand *>(m_command.get())) {
    folder->addAction(std::make_shared<CopyToClipboardAction>(ClipboardText{core::pathText(installed->extensionFolder())},
                                                              tr("Copy extension path")))
        ->usesItem = false;
    AbstractAction *uninstall = removal->addAction(std::make_shared<UninstallExtensionAction>(installed->extensionId()));
    uninstall->style = AbstractAction::Style::Danger;
    uninstall->usesItem = false;
  }
  return panel;
}

std::unique_ptr<ActionPanelState> CommandRootItem::fallbackActionPanel() const {
  auto panel = std::make_unique<ActionPanelState>();
  panel->setShortcutPreset(ActionPanelState::ReturnShortcutPreset);
  ActionPanelSectionState *section = panel->addSection();
  section->addAction(std::make_shared<OpenBuiltinCommandAction>(m_command, tr("Open command"), true));
  auto manage = std::make_shared<ManageFallbackActions>();
  // The preset puts Shift+Return in front; Ctrl+Return stays as the second shortcut.
  manage->shortcuts = {Keyboard::Shortcut(Qt::Key_Return, Qt::ControlModifier)};
  manage->usesItem = false;
  section->addAction(std::move(manage));
  return panel;
}

// --- ExtensionRootProvider ---

ExtensionRootProvider::ExtensionRootProvider(std::shared_ptr<AbstractCommandRepository> extension)
    : m_extension(std::move(extension)) {}

std::vector<std::shared_ptr<RootItem>> ExtensionRootProvider::loadItems() {
  std::vector<std::shared_ptr<RootItem>> items;
  for (std::shared_ptr<AbstractCmd> &command : m_extension->commands())
    items.push_back(std::make_shared<CommandRootItem>(std::move(command)));
  return items;
}

// --- OpenBuiltinCommandAction ---

OpenBuiltinCommandAction::OpenBuiltinCommandAction(std::shared_ptr<AbstractCmd> command, QString title,
                                                   bool passSearchText)
    : AbstractAction(std::move(title), command ? std::optional(command->iconUrl()) : std::nullopt),
      m_command(std::move(command)), m_passSearchText(passSearchText) {}

void OpenBuiltinCommandAction::execute(ApplicationContext *context) {
  NavigationController *nav = context ? context->navigation : nullptr;
  if (!nav || !m_command)
    return;
  const QString text = nav->searchText();
  if (!m_passSearchText || text.isEmpty()) {
    nav->launchCommandWithCurrentArguments(m_command);
    return;
  }
  LaunchProps props;
  props.fallbackText = text;
  nav->launchCommand(m_command, props);
  // The view the command pushed, if any, starts with the same text.
  nav->setSearchText(text);
}

// --- ManageFallbackActions ---

ManageFallbackActions::ManageFallbackActions()
    : AbstractAction(tr("Manage Fallback Actions"), ImageURL(BuiltinIcon::ArrowCounterClockwise)) {}

void ManageFallbackActions::execute(ApplicationContext *context) {
  if (context && context->navigation)
    context->navigation->pushView(new ManageFallbackViewHost);
}
