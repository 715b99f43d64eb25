// Installed extensions as the launcher's command model sees them. An Extension is made from one
// manifest the registry's scan returned and owns one ExtensionCommand per manifest command, in
// manifest order; from then on the root search, deep links and the endpoint treat those commands
// like built-in ones, and launching one starts an extension command runtime.
//
// Two ids are in play. The extension's own id, the first part of its commands' unique ids and its
// root provider's id, is "@<author>/<folder name>". A command's extensionId() is the folder name
// alone (the manifest id): what the registry installs and removes under, what the extension
// manager loads, and the first half of the interval scheduler's keys.
//
// Neither changes after construction; a changed bundle gives new objects at the next reload,
// while a command that runs keeps its old object until its run ends. GUI thread only.
#pragma once

#include "server/commands/abstract_command_repository.h"
#include "server/commands/abstract_extension_command.h"
#include "server/extensions/extension_manifest.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class ExtensionRegistry;
class RootItemManager;
class ServiceRegistry;

// "hammer" on a cyan background: every installed extension and command without an icon of its
// own that can be used.
ImageURL defaultExtensionIcon();

class ExtensionCommand : public AbstractExtensionCommand {
public:
  // What the command copies of its extension when the extension makes it.
  struct ExtensionFacts {
    QString id; // the manifest id (folder name)
    QString name;
    QString title;
    QString icon; // a file name in "assets"; may be empty
    std::vector<Preference> preferences;
    std::filesystem::path path;
    QString author;
    ExtensionOrigin origin = ExtensionOrigin::Local;
  };

  ExtensionCommand(ExtensionFacts extension, ExtensionManifest::Command command);

  // ("@<author>/<folder name>", the command's name).
  EntrypointId uniqueId() const override;
  QString name() const override { return m_command.title; }
  // Empty: the manifest's description is kept but not shown.
  QString description() const override { return {}; }
  // The command's own icon file when it exists, else the extension's when that exists, else
  // defaultExtensionIcon().
  ImageURL iconUrl() const override;
  bool isExtension() const override { return true; }
  CommandMode mode() const override { return m_command.mode; }
  QString author() const override { return m_extension.author; }
  // The author followed by "@raycast", "@orvanta" or "@local".
  QString authorHandle() const override;
  // The command's own declarations; the extension's are the extension's.
  std::vector<Preference> preferences() const override { return m_command.preferences; }
  std::vector<CommandArgument> arguments() const override { return m_command.arguments; }
  QStringList keywords() const override { return m_command.keywords; }
  QString repositoryDisplayName() const override { return m_extension.title; }
  QString repositoryName() const override { return m_extension.name; }
  bool supportsFallback() const override { return true; }
  // Values are read by the runtime at each launch.
  void preferenceValuesChanged(const PreferenceValues &) override {}
  bool isInternal() const override { return false; }
  QString subtitleOverride() const override { return m_subtitle.value_or(QString()); }
  QString navigationTitle() const override { return name(); }
  ImageURL navigationIcon() const override { return iconUrl(); }
  bool isDefaultDisabled() const override { return m_command.disabledByDefault; }
  QString extensionId() const override { return m_extension.id; }
  QString commandId() const override { return m_command.name; }
  // A new extension command runtime holding `self`.
  std::unique_ptr<CommandContext> createContext(const std::shared_ptr<AbstractCmd> &self) const override;

  std::filesystem::path extensionFolder() const override { return m_extension.path; }
  std::filesystem::path entrypoint() const override { return m_command.entrypoint; }
  ExtensionOrigin origin() const override { return m_extension.origin; }
  std::vector<Preference> extensionPreferences() const override { return m_extension.preferences; }
  std::vector<Preference> commandPreferences() const override { return m_command.preferences; }
  // An empty text clears the override as none does.
  void setSubtitleOverride(std::optional<QString> subtitle) override;
  // The settings window at the command's entry; false without a settings controller.
  bool openPreferences(ApplicationContext *context) override;

  // The background interval in seconds: only for a command without a view whose manifest gives one.
  std::optional<std::int64_t> interval() const;
  // The root item manager's effective values of the command: the extension's and its own, with
  // their defaults. What a run of the command hands the extension.
  virtual PreferenceValues preferenceValues(const RootItemManager &rootItems) const;

  const ExtensionManifest::Command &manifestCommand() const { return m_command; }

private:
  ExtensionFacts m_extension;
  ExtensionManifest::Command m_command;
  std::optional<QString> m_subtitle;
};

// One AI tool of the manifest in the form of a command without a view, run headless with the
// model's arguments. Its preference values are the extension's, overridden by the tool's own.
class ExtensionToolCommand final : public ExtensionCommand {
public:
  ExtensionToolCommand(ExtensionFacts extension, const ExtensionManifest::Tool &tool);

  PreferenceValues preferenceValues(const RootItemManager &rootItems) const override;
  // The settings window at the AI tool, not at the command; false when the tool registry does not
  // know the tool (nothing opens then) or without a settings controller.
  bool openPreferences(ApplicationContext *context) override;
};

class Extension final : public AbstractCommandRepository {
public:
  // `services` is where its tools run their commands (null: its tools are not available); it
  // outlives the extension.
  explicit Extension(ExtensionManifest manifest, ServiceRegistry *services = nullptr);

  // "@<author>/<folder name>".
  QString id() const override;
  QString displayName() const override { return m_manifest.title; }
  QString name() const override { return m_manifest.name; }
  QString description() const override { return m_manifest.description; }
  QString author() const override { return m_manifest.author; }
  std::vector<std::shared_ptr<AbstractCmd>> commands() const override;
  // One contribution per manifest tool, in manifest order, each with a new tool command; the
  // registry names them "<manifest name>_<tool name>".
  std::vector<AI::ToolContribution> tools() const override;
  // The extension's preferences are stored under its manifest name.
  QString preferenceId() const override { return m_manifest.name; }
  // The icon file in "assets", unchecked, with defaultExtensionIcon() as its fallback; the
  // default alone when the manifest names none.
  ImageURL iconUrl() const override;
  std::vector<Preference> preferences() const override { return m_manifest.preferences; }
  std::vector<SettingsPage> settingsPages() const override { return {}; }
  // Values are read by the runtime at each launch.
  void preferenceValuesLoaded(const PreferenceValues &) override {}
  void applyPreferenceValues(const PreferenceValues &) override {}

  const ExtensionManifest &manifest() const { return m_manifest; }
  const std::vector<std::shared_ptr<ExtensionCommand>> &extensionCommands() const { return m_commands; }

private:
  ExtensionCommand::ExtensionFacts facts() const;

  std::vector<std::shared_ptr<ExtensionCommand>> m_commands;
  ExtensionManifest m_manifest;
  ServiceRegistry *m_services;
};

// The root providers of the installed extensions, kept in step with the registry; the start-up
// connects reload() to ExtensionRegistry::extensionsChanged first of all, directly, so that every
// later receiver (the interval scheduler, open views) finds the new commands in the root item
// manager.
namespace installed_extensions {

// One provider per manifest, in order; a provider whose id is registered already takes the old
// one's place. The ids of the extensions made.
QStringList addProviders(RootItemManager &rootItems, ServiceRegistry *services,
                         const std::vector<ExtensionManifest> &manifests);

// A fresh scan made into providers, then every provider of an installed extension whose id the
// scan did not give is forgotten (its stored preferences and data with it), then one reload of
// the root items. Providers of built-in extensions are never forgotten here.
void reload(ExtensionRegistry &registry, RootItemManager &rootItems, ServiceRegistry *services);

} // namespace installed_extensions
