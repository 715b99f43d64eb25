// How commands reach the root search. Every extension, built-in or installed, is wrapped in one
// ExtensionRootProvider, which answers the root item manager with the extension's own answers and
// lists one CommandRootItem per command. A command item keeps nothing of its own: every answer is
// asked of its command when it is needed, so a changed run-time subtitle shows at the next read.
//
// GUI thread only.
#pragma once

#include "server/root/root_item.h"
#include "server/views/actions.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

class CommandRootItem : public RootItem {
  Q_DECLARE_TR_FUNCTIONS(CommandRootItem)

public:
  explicit CommandRootItem(std::shared_ptr<AbstractCmd> command);

  EntrypointId uniqueId() const override { return m_command->uniqueId(); }
  bool opensView() const override { return m_command->mode() == CommandMode::View; }
  QString displayName() const override { return m_command->name(); }
  ImageURL iconUrl() const override { return m_command->iconUrl(); }
  bool isSuitableForFallback() const override { return m_command->supportsFallback(); }
  QString typeDisplayName() const override { return tr("Command"); }
  std::vector<CommandArgument> arguments() const override { return m_command->arguments(); }
  std::vector<Preference> preferences() const override { return m_command->preferences(); }
  double baseScore() const override { return 1.1; }
  // An installed extension's run-time subtitle when one is set, else the extension's name.
  QString subtitle() const override;
  std::vector<ListItemAccessory> accessories() const override;
  // "Open command", then the shared tail.
  std::unique_ptr<ActionPanelState> actionPanel(ApplicationContext *context) const override;
  // "Open command" on the search text, then "Manage Fallback Actions".
  std::unique_ptr<ActionPanelState> fallbackActionPanel() const override;
  bool isDefaultDisabled() const override { return m_command->isDefaultDisabled(); }
  QStringList keywords() const override { return m_command->keywords(); }
  void setPreferenceValues(const PreferenceValues &values) override { m_command->preferenceValuesChanged(values); }
  QString description() const override { return m_command->description(); }
  std::shared_ptr<AbstractCmd> command() const override { return m_command; }

private:
  std::shared_ptr<AbstractCmd> m_command;
};

class ExtensionRootProvider : public RootProvider {
public:
  explicit ExtensionRootProvider(std::shared_ptr<AbstractCommandRepository> extension);

  QString uniqueId() const override { return m_extension->id(); }
  QString displayName() const override { return m_extension->displayName(); }
  QString description() const override { return m_extension->description(); }
  ImageURL icon() const override { return m_extension->iconUrl(); }
  // The settings window lists it as an extension.
  bool isGroup() const override { return false; }
  void setPreferenceValues(const PreferenceValues &values) override { m_extension->applyPreferenceValues(values); }
  void preferencesLoaded(const PreferenceValues &values) override { m_extension->preferenceValuesLoaded(values); }
  // One new command item per command, in the extension's order; nothing filtered.
  std::vector<std::shared_ptr<RootItem>> loadItems() override;
  std::vector<Preference> preferences() const override { return m_extension->preferences(); }
  std::vector<SettingsPage> settingsPages() const override { return m_extension->settingsPages(); }
  // The extension's tools are named after its preference storage id.
  QString toolNamespace() const override { return m_extension->preferenceId(); }
  std::vector<AI::ToolContribution> tools() const override { return m_extension->tools(); }

  std::vector<std::shared_ptr<AbstractCmd>> commands() const { return m_extension->commands(); }
  QString preferenceId() const { return m_extension->preferenceId(); }
  const std::shared_ptr<AbstractCommandRepository> &extension() const { return m_extension; }

private:
  std::shared_ptr<AbstractCommandRepository> m_extension;
};

// Launches its command. From the fallback panel (passSearchText) a non-empty search text goes to
// the command as its fallback text and into the search bar of the view it opens; otherwise the
// command starts with the argument values typed in the completer.
class OpenBuiltinCommandAction : public AbstractAction {
public:
  OpenBuiltinCommandAction(std::shared_ptr<AbstractCmd> command, QString title, bool passSearchText = false);

  void execute(ApplicationContext *context) override;

  bool passesSearchText() const { return m_passSearchText; }

private:
  std::shared_ptr<AbstractCmd> m_command;
  bool m_passSearchText;
};

// Opens the manager of the fallback commands.
class ManageFallbackActions : public AbstractAction {
  Q_DECLARE_TR_FUNCTIONS(ManageFallbackActions)

public:
  ManageFallbackActions();

  void execute(ApplicationContext *context) override;
};
